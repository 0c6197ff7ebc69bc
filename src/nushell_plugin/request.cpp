/*
 * Turns the bytes of one request into a PluginCall and lets a command read its arguments from the
 * decoded call. decode_request unpacks the bytes into a tree of MessagePack objects, which the
 * helpers above it walk by recursive descent: as_plugin_call picks the kind of call, and as_call
 * and as_input hand each value to as_value. A helper that meets a wrong shape throws, and
 * decode_request turns that into a ReadFailure. The results own their texts and values, so nothing
 * refers to the tree once it is freed. The EvaluatedCall readers run later and return shell errors
 * instead of throwing.
 */
#include "nushell_plugin/request.h"

#include <cstdint>
#include <exception>
#include <map>
#include <msgpack.hpp>

#include "base/utf8.h"

namespace nushell_plugin {
namespace {

using msgpack::object;

// A request that decodes as MessagePack but not as a request.
struct BadShape {
  // The struct does not derive from std::exception, so decode_request needs a catch clause of its
  // own for it.
  std::string what;
};

[[noreturn]] void bad(std::string what) { throw BadShape{std::move(what)}; }

// Texts must be UTF-8, as Nushell's own decoder demands.
std::string as_string(const object& o) {
  std::string text;
  if (o.type == msgpack::type::STR) text.assign(o.via.str.ptr, o.via.str.size);
  else if (o.type == msgpack::type::BIN) text.assign(o.via.bin.ptr, o.via.bin.size);
  else bad("expected a string");
  if (!base::is_valid_utf8(text)) bad("invalid utf-8 in a string");
  return text;
}

int64_t as_int(const object& o) {
  // The bound keeps the cast from wrapping: 9223372036854775807 passes, while 9223372036854775808
  // falls through to the error instead of turning negative.
  if (o.type == msgpack::type::POSITIVE_INTEGER && o.via.u64 <= INT64_MAX)
    return static_cast<int64_t>(o.via.u64);
  if (o.type == msgpack::type::NEGATIVE_INTEGER) return o.via.i64;
  bad("expected an integer");
}

// Integers are accepted too, so 3 reads as 3.0; beyond 2^53 such a number may be rounded.
double as_float(const object& o) {
  if (o.type == msgpack::type::FLOAT32 || o.type == msgpack::type::FLOAT64) return o.via.f64;
  return static_cast<double>(as_int(o));
}

bool as_bool(const object& o) {
  if (o.type != msgpack::type::BOOLEAN) bad("expected a bool");
  return o.via.boolean;
}

// The fields of a struct: an array of exactly `n` elements.
const object* fields(const object& o, uint32_t n) {
  // The exact count is what lets callers index f[0] to f[n - 1] without further checks.
  if (o.type != msgpack::type::ARRAY || o.via.array.size != n)
    bad("expected " + std::to_string(n) + " fields");
  return o.via.array.ptr;
}

const msgpack::object_array& as_array(const object& o) {
  if (o.type != msgpack::type::ARRAY) bad("expected an array");
  return o.via.array;
}

// An enum value: its variant name and payload (nil for a unit variant).
std::pair<std::string, const object*> variant_of(const object& o) {
  // Static, so the returned pointer outlives this call and callers can dereference the payload
  // without a null check.
  static const object kNil;
  if (o.type == msgpack::type::STR) return {as_string(o), &kNil};
  // A variant with a payload is a map of one entry: {"Int": [5, [0, 2]]} gives "Int" and a pointer
  // to the array [5, [0, 2]].
  if (o.type != msgpack::type::MAP || o.via.map.size != 1) bad("expected an enum");
  return {as_string(o.via.map.ptr[0].key), &o.via.map.ptr[0].val};
}

Span as_span(const object& o) {
  const object* f = fields(o, 2);
  return {as_int(f[0]), as_int(f[1])};
}

// Kinds of value that velk-nu only ever names.
const std::map<std::string, std::string, std::less<>>& other_kinds() {
  static const std::map<std::string, std::string, std::less<>> kinds = {
      {"Filesize", "filesize"}, {"Duration", "duration"}, {"Date", "date"},
      {"Range", "range"},       {"Binary", "binary"},     {"Block", "block"},
      {"Closure", "closure"},   {"MatchPattern", "match-pattern"}};
  return kinds;
}

// Declared ahead because as_values and as_value call each other for nested lists and records.
NuValue as_value(const object& o);

std::vector<NuValue> as_values(const object& o) {
  const auto& arr = as_array(o);
  std::vector<NuValue> out;
  out.reserve(arr.size);
  for (uint32_t i = 0; i < arr.size; ++i) out.push_back(as_value(arr.ptr[i]));
  return out;
}

// Builds the dotted text from the first field of each member: String "a" followed by Int 0 gives
// "a.0". The other fields must be present but are not read.
std::string cell_path_text(const object& members) {
  std::string text;
  const auto& arr = as_array(members);
  for (uint32_t i = 0; i < arr.size; ++i) {
    auto [kind, payload] = variant_of(arr.ptr[i]);
    const auto& f = as_array(*payload);
    if (f.size < 2) bad("expected a path member");
    if (i > 0) text += '.';
    if (kind == "String") text += as_string(f.ptr[0]);
    else if (kind == "Int") text += std::to_string(as_int(f.ptr[0]));
    else bad("expected a path member");
  }
  return text;
}

NuValue as_value(const object& o) {
  auto [kind, payload] = variant_of(o);
  const object& p = *payload;
  if (kind == "Bool") {
    const object* f = fields(p, 2);
    return {NuValue::Bool{as_bool(f[0])}, as_span(f[1])};
  }
  if (kind == "Int") {
    const object* f = fields(p, 2);
    return {NuValue::Int{as_int(f[0])}, as_span(f[1])};
  }
  if (kind == "Float") {
    const object* f = fields(p, 2);
    return {NuValue::Float{as_float(f[0])}, as_span(f[1])};
  }
  if (kind == "String") {
    const object* f = fields(p, 2);
    return {NuValue::String{as_string(f[0])}, as_span(f[1])};
  }
  if (kind == "List") {
    const object* f = fields(p, 2);
    return {NuValue::List{as_values(f[0])}, as_span(f[1])};
  }
  if (kind == "Record") {
    const object* f = fields(p, 3);
    NuValue::Record record;
    const auto& cols = as_array(f[0]);
    for (uint32_t i = 0; i < cols.size; ++i) record.cols.push_back(as_string(cols.ptr[i]));
    record.vals = as_values(f[1]);
    // Column i names value i, so arrays of unequal length cannot form a record.
    if (record.cols.size() != record.vals.size()) bad("record columns and values differ");
    return {std::move(record), as_span(f[2])};
  }
  if (kind == "Nothing") return {NuValue::Nothing{}, as_span(fields(p, 1)[0])};
  if (kind == "Error") {
    // Only the kind of a shell error that comes in is kept.
    const object* f = fields(p, 1);
    return NuValue::Error{ShellError{ShellError::Other{variant_of(f[0]).first}}};
  }
  if (kind == "CellPath") {
    const object* f = fields(p, 2);
    return {NuValue::CellPath{cell_path_text(f[0])}, as_span(f[1])};
  }
  // The remaining kinds differ in how many fields precede the span, so the span is taken from the
  // last position and the fields before it are dropped.
  auto other = other_kinds().find(kind);
  if (other == other_kinds().end()) bad("unknown value kind " + kind);
  const auto& f = as_array(p);
  if (f.size < 2) bad("expected the fields of " + kind);
  return {NuValue::Other{other->second}, as_span(f.ptr[f.size - 1])};
}

EvaluatedCall as_call(const object& o) {
  const object* f = fields(o, 3);
  EvaluatedCall call;
  call.head = as_span(f[0]);
  call.positional = as_values(f[1]);
  const auto& named = as_array(f[2]);
  for (uint32_t i = 0; i < named.size; ++i) {
    // Each named entry has the form [[name, span], value].
    const object* pair = fields(named.ptr[i], 2);
    const object* item = fields(pair[0], 2);
    EvaluatedCall::Named entry{as_string(item[0]), as_span(item[1]), std::nullopt};
    // A bare nil means that no value was given. A Nushell "nothing" is a variant of its own, so it
    // is still stored as a value.
    if (pair[1].type != msgpack::type::NIL) entry.value = as_value(pair[1]);
    call.named.push_back(std::move(entry));
  }
  return call;
}

NuValue as_input(const object& o) {
  auto [kind, payload] = variant_of(o);
  if (kind == "Value") return as_value(*payload);
  // The payload is not looked at, and the value gets the empty span.
  if (kind == "Data") return NuValue::Other{"custom"};
  bad("unknown call input " + kind);
}

PluginCall as_plugin_call(const object& o) {
  auto [kind, payload] = variant_of(o);
  if (kind == "Signature" && payload->type == msgpack::type::NIL) return SignatureRequest{};
  if (kind != "CallInfo") bad("unsupported request " + kind);
  const object* f = fields(*payload, 3);
  return CallInfo{as_string(f[0]), as_call(f[1]), as_input(f[2])};
}

// What the value's conversion to a text fails with.
ShellError cant_convert(const NuValue& value) {
  // An argument that is itself an error passes on that error rather than a complaint about its
  // type.
  if (const auto* e = value.as<NuValue::Error>()) return e->error;  // it has no span of its own
  return {ShellError::CantConvert{"string", type_name(value), value.span}};
}

}  // namespace

Result<PluginCall, ReadFailure> decode_request(std::string_view bytes) {
  // Every element takes at least one byte, so the message's size bounds
  // every count; the depth bound matches the one the message was read with.
  const msgpack::unpack_limit limit(bytes.size(), bytes.size(), bytes.size(), bytes.size(),
                                    bytes.size(), kMaxMessageDepth + 1);
  try {
    size_t offset = 0;
    msgpack::object_handle handle =
        msgpack::unpack(bytes.data(), bytes.size(), offset, nullptr, nullptr, limit);
    // unpack stops after the first object and leaves its end in offset: a 10-byte object in a
    // 12-byte message gives 10, which is refused.
    if (offset != bytes.size()) return ReadFailure{"trailing bytes after the request"};
    return as_plugin_call(handle.get());
  } catch (const BadShape& e) {
    return ReadFailure{"invalid request: " + e.what};
  } catch (const std::exception& e) {
    // Covers what the unpacker throws, such as for truncated input or an exceeded limit, as well
    // as a failed allocation.
    return ReadFailure{std::string("invalid request: ") + e.what()};
  }
}

Result<std::string, ShellError> EvaluatedCall::req_string(size_t pos) const {
  if (pos >= positional.size()) {
    // Handled apart because there is no last index to report. With two arguments, asking for
    // position 2 reports a max_idx of 1.
    if (positional.empty()) return ShellError{ShellError::AccessEmptyContent{head}};
    return ShellError{
        ShellError::AccessBeyondEnd{static_cast<int64_t>(positional.size()) - 1, head}};
  }
  const NuValue& value = positional[pos];
  if (const auto* s = value.as<NuValue::String>()) return s->val;
  if (const auto* p = value.as<NuValue::CellPath>()) return p->text;
  return cant_convert(value);
}

Result<std::optional<std::vector<std::string>>, ShellError> EvaluatedCall::opt_strings(
    size_t pos) const {
  // An absent argument is a success holding nullopt, which callers can tell from an empty list
  // given explicitly.
  if (pos >= positional.size()) return std::optional<std::vector<std::string>>();
  const auto* list = positional[pos].as<NuValue::List>();
  if (list == nullptr) return cant_convert(positional[pos]);
  std::vector<std::string> out;
  for (const auto& item : list->vals) {
    // Only strings count here, whereas req_string also takes a cell path; the first other item
    // fails the whole list.
    const auto* s = item.as<NuValue::String>();
    if (s == nullptr) return cant_convert(item);
    out.push_back(s->val);
  }
  return std::optional<std::vector<std::string>>(std::move(out));
}

bool EvaluatedCall::has_flag(std::string_view name) const {
  // Names are compared exactly, and the first match settles it, so a repeated switch changes
  // nothing.
  for (const auto& entry : named)
    if (entry.item == name) return true;
  return false;
}

}  // namespace nushell_plugin
