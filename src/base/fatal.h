// Fatal stops: the one way the system ends a run that cannot go on.
//
// On the plugin's main thread a stop writes its message to standard error and
// ends the process with status 101 without answering Nushell. On a script
// thread it ends only that thread: the message is written, the stop unwinds
// the thread (releasing every cell lock it holds on the way) and is recorded
// in the thread's join result; whoever awaits the thread then stops in turn.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline constexpr int kFatalExitStatus = 101;

// Thrown only on script threads; caught at the top of the thread's body.
struct ScriptThreadStop {
  std::string message;
};

// Marks the calling OS thread as a script thread for its whole life.
void mark_script_thread();
bool on_script_thread();

[[noreturn]] void fatal_stop(std::string_view message);

// A stop for a state that the type checker or the compiler rules out.
// The message is "internal error: entered unreachable code", followed by
// ": " and `detail` when one is given.
[[noreturn]] void internal_error(std::string_view detail = {});

// The stop of a thread whose awaited script thread ended with a fatal stop:
// an internal error by its message, though whatever went wrong went wrong in
// the awaited thread.
[[noreturn]] void awaited_thread_stopped();

// Stops for a value whose kind its static type rules out. The compiler
// admits one only where a variable that no assignment has reached yet is
// read (it still holds the empty tuple), so the message says so: `what`,
// then " (was a variable read before any assignment reached it?)".
[[noreturn]] void unassigned_stop(std::string_view what);
// The same as an internal error, whose prefix comes first.
[[noreturn]] void unassigned_internal_error(std::string_view what);

// Writes one whole text to standard error as one unit, so that texts of
// different threads never interleave.
void write_stderr(std::string_view text);

// Flushes the standard streams and ends the process at once: threads that
// still run never see globals destroyed under them.
[[noreturn]] void end_process(int status);

}  // namespace base
