// The conversion of a script's value into a Nushell value.
#pragma once

#include "nushell_plugin/nu_value.h"
#include "script/global_info.h"
#include "script/val_data.h"

namespace nushell_plugin {

// Consumes `value`. Tuples and lists become lists, functions nothing, enum
// variants records {Enum: name, Value: inner}; a thread is waited for and
// its result converted; a reference's value is taken out of its cell (the
// empty tuple stays behind) and converted while the cell stays locked.
// `info` names the enum variants; a number without a name shows as itself.
// A reference back to a cell this conversion already holds yields what that
// cell now holds, the empty tuple: an empty list.
NuValue to_nu_val(script::VData value, const script::GlobalScriptInfo& info);

}  // namespace nushell_plugin
