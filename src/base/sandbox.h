// Whether the built-ins and the lookups that reach the outside world are
// kept from it: in the fuzz build only, where arbitrary scripts run. There
// the OS-facing helpers answer as a world without files, programs, input,
// time or libraries would: files and programs fail with `kSandboxError`,
// standard input is at its end, sleeping returns at once, `exit` stops the
// run instead of the process, and no library or included script is found.
#pragma once

namespace base {

constexpr bool sandboxed() {
#ifdef VELK_FUZZ_BUILD
  return true;
#else
  return false;
#endif
}

// The error text of every file and program built-in in the sandbox.
inline constexpr const char* kSandboxError = "not available in this build";

}  // namespace base
