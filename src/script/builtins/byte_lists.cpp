#include "script/builtins/byte_lists.h"

#include <cstdint>

namespace script::builtins {

std::optional<std::string> vdata_to_bytes(const std::vector<VData>& values) {
  std::string bytes;
  bytes.reserve(values.size());
  for (const auto& v : values) {
    const auto* n = v.as<VDataEnum::Int>();
    if (n == nullptr) return std::nullopt;
    const int64_t clamped = n->value < 0 ? 0 : (n->value > 255 ? 255 : n->value);
    bytes.push_back(static_cast<char>(static_cast<uint8_t>(clamped)));
  }
  return bytes;
}

VData bytes_to_vdata(std::string_view bytes) {
  std::vector<VData> values;
  values.reserve(bytes.size());
  for (char c : bytes) values.push_back(VData::integer(static_cast<uint8_t>(c)));
  return VData::list(VType(VSingleType::Int{}), std::move(values));
}

}  // namespace script::builtins
