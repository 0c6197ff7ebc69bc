// Byte data as the language holds it: a list of ints, one per byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/val_data.h"

namespace script::builtins {

// One byte per value, each int saturated to 0..255; nothing when any value
// is not an int.
std::optional<std::string> vdata_to_bytes(const std::vector<VData>& values);

// A list with element type int holding each byte's value.
VData bytes_to_vdata(std::string_view bytes);

}  // namespace script::builtins
