// Built-in group "console" (stub until the real bodies land).
#include "script/builtins/groups.h"
#include "script/code_runnable.h"
#include "script/fatal.h"

namespace script::builtins {

bool can_take_console(BuiltinFunction, const std::vector<VType>&, const GlobalScriptInfo&) {
  internal_error("console built-ins not built yet");
}

VType returns_console(BuiltinFunction, const std::vector<VType>&, const GlobalScriptInfo&) {
  internal_error("console built-ins not built yet");
}

VData run_console(BuiltinFunction, const std::vector<RStatement>&, VariableTable&, const GSInfo&) {
  internal_error("console built-ins not built yet");
}

}  // namespace script::builtins
