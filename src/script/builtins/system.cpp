// Built-in group "system" (stub until the real bodies land).
#include "script/builtins/groups.h"
#include "script/code_runnable.h"
#include "script/fatal.h"

namespace script::builtins {

bool can_take_system(BuiltinFunction, const std::vector<VType>&, const GlobalScriptInfo&) {
  internal_error("system built-ins not built yet");
}

VType returns_system(BuiltinFunction, const std::vector<VType>&, const GlobalScriptInfo&) {
  internal_error("system built-ins not built yet");
}

VData run_system(BuiltinFunction, const std::vector<RStatement>&, VariableTable&, const GSInfo&) {
  internal_error("system built-ins not built yet");
}

}  // namespace script::builtins
