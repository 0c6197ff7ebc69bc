#include "base/fatal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/fd.h"

namespace base {
namespace {
thread_local bool script_thread = false;
std::mutex stderr_mutex;

std::string internal_error_message(std::string_view detail) {
  std::string message = "internal error: entered unreachable code";
  if (!detail.empty()) {
    message += ": ";
    message += detail;
  }
  return message;
}

std::string with_unassigned_hint(std::string_view what) {
  std::string message(what);
  message += " (was a variable read before any assignment reached it?)";
  return message;
}
}  // namespace

void mark_script_thread() { script_thread = true; }
bool on_script_thread() { return script_thread; }

void write_stderr(std::string_view text) {
  std::lock_guard lock(stderr_mutex);
  // A failed write to standard error has nowhere to be reported.
  (void)write_all(STDERR_FILENO, text);
}

void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

void fatal_stop(std::string_view message) {
  std::string line(message);
  line += '\n';
  write_stderr(line);
#ifdef VELK_FUZZ_BUILD
  // A fuzz run must go on past a script that stops: every thread throws,
  // and the fuzz target catches the stop around its work.
  throw ScriptThreadStop{std::string(message)};
#endif
  if (script_thread) throw ScriptThreadStop{std::string(message)};
  end_process(kFatalExitStatus);
}

void internal_error(std::string_view detail) {
  std::string message = internal_error_message(detail);
#ifdef VELK_FUZZ_BUILD
  // A state the checker rules out, reached by input, is a fault: trap where
  // it is reached, on whichever thread, so the fuzzer keeps the input.
  write_stderr(message + "\n");
  __builtin_trap();
#endif
  fatal_stop(message);
}

void awaited_thread_stopped() {
  fatal_stop(internal_error_message("an awaited script thread ended with a fatal stop"));
}

void unassigned_stop(std::string_view what) { fatal_stop(with_unassigned_hint(what)); }

void unassigned_internal_error(std::string_view what) {
  internal_error(with_unassigned_hint(what));
}

}  // namespace base
