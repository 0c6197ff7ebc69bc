// Built-in group "functions" (stub until the real bodies land).
#include "script/builtins/groups.h"
#include "script/code_runnable.h"
#include "script/fatal.h"

namespace script::builtins {

bool can_take_functions(BuiltinFunction, const std::vector<VType>&, const GlobalScriptInfo&) {
  internal_error("functions built-ins not built yet");
}

VType returns_functions(BuiltinFunction, const std::vector<VType>&, const GlobalScriptInfo&) {
  internal_error("functions built-ins not built yet");
}

VData run_functions(BuiltinFunction, const std::vector<RStatement>&, VariableTable&, const GSInfo&) {
  internal_error("functions built-ins not built yet");
}

}  // namespace script::builtins
