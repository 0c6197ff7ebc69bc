// The conversion of a script's value into the answer that hands it to Nushell.
#pragma once

#include "nushell_plugin/response.h"
#include "script/global_info.h"
#include "script/val_data.h"

namespace nushell_plugin {

// Consumes `value` and writes it straight into a value answer. Tuples and
// lists become lists, functions nothing, enum variants records {Enum: name,
// Value: inner}; a thread is waited for and its result converted; a
// reference's value is taken out of its cell (the empty tuple stays behind)
// and converted after the cell's lock is released. `info` names the enum
// variants; a number without a name shows as itself. A reference back to a
// cell this conversion already emptied yields what that cell now holds, the
// empty tuple: an empty list. A value that Nushell could not read (see
// finish_response) stops the conversion where that shows, and the answer is
// the error value that says why.
AnswerBytes to_nu_val(script::VData value, const script::GlobalScriptInfo& info);

}  // namespace nushell_plugin
