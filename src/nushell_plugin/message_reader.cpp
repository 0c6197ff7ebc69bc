#include "nushell_plugin/message_reader.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nushell_plugin {
namespace {

constexpr const char* kEndOfInput = "failed to fill whole buffer";

class Reader {
 public:
  explicit Reader(const ByteSource& source) : source_(source) {}

  // Appends exactly `n` bytes to the message; false at the end of input.
  // The buffer grows by what arrives, never by what a length field claims.
  bool take(size_t n) {
    constexpr size_t kChunk = 64 * 1024;
    while (n > 0) {
      size_t start = out_.size();
      size_t want = n < kChunk ? n : kChunk;
      out_.resize(start + want);
      size_t got = source_(out_.data() + start, want);
      out_.resize(start + got);
      if (got == 0) return false;
      n -= got;
    }
    return true;
  }

  // Room for `n` more bytes within the message bound.
  bool fits(uint64_t n) const { return n <= kMaxMessageBytes - out_.size(); }

  // The big-endian number in the last `width` bytes read.
  uint64_t last_number(size_t width) const {
    uint64_t n = 0;
    for (size_t i = out_.size() - width; i < out_.size(); ++i)
      n = (n << 8) | static_cast<unsigned char>(out_[i]);
    return n;
  }

  std::string& bytes() { return out_; }

 private:
  const ByteSource& source_;
  std::string out_;
};

// How one marker continues: a fixed number of bytes, then (when
// `length_width` is set) a big-endian length and that many payload bytes or
// child objects.
struct MarkerShape {
  size_t fixed = 0;          // bytes right after the marker (ext type byte, numbers)
  size_t length_width = 0;   // width of the length field that follows
  uint64_t inline_length = 0;  // the length for fix* forms
  bool has_length = false;
  enum Kind { kScalar, kPayload, kArray, kMap } kind = kScalar;
};

std::optional<MarkerShape> shape_of(unsigned char m) {
  MarkerShape s;
  auto payload = [&](size_t width, size_t fixed = 0) {
    s.kind = MarkerShape::kPayload;
    s.has_length = true;
    s.length_width = width;
    s.fixed = fixed;
  };
  if (m <= 0x7f || m >= 0xe0 || m == 0xc0 || m == 0xc2 || m == 0xc3) return s;
  if (m >= 0xa0 && m <= 0xbf) {
    s.kind = MarkerShape::kPayload;
    s.has_length = true;
    s.inline_length = m & 0x1f;
    return s;
  }
  if (m >= 0x90 && m <= 0x9f) {
    s.kind = MarkerShape::kArray;
    s.has_length = true;
    s.inline_length = m & 0x0f;
    return s;
  }
  if (m >= 0x80 && m <= 0x8f) {
    s.kind = MarkerShape::kMap;
    s.has_length = true;
    s.inline_length = m & 0x0f;
    return s;
  }
  switch (m) {
    case 0xc4: payload(1); return s;
    case 0xc5: payload(2); return s;
    case 0xc6: payload(4); return s;
    case 0xc7: payload(1, 1); return s;  // ext: the type byte follows the length
    case 0xc8: payload(2, 1); return s;
    case 0xc9: payload(4, 1); return s;
    case 0xca: s.fixed = 4; return s;
    case 0xcb: s.fixed = 8; return s;
    case 0xcc: case 0xd0: s.fixed = 1; return s;
    case 0xcd: case 0xd1: s.fixed = 2; return s;
    case 0xce: case 0xd2: s.fixed = 4; return s;
    case 0xcf: case 0xd3: s.fixed = 8; return s;
    case 0xd4: s.fixed = 2; return s;
    case 0xd5: s.fixed = 3; return s;
    case 0xd6: s.fixed = 5; return s;
    case 0xd7: s.fixed = 9; return s;
    case 0xd8: s.fixed = 17; return s;
    case 0xd9: payload(1); return s;
    case 0xda: payload(2); return s;
    case 0xdb: payload(4); return s;
    case 0xdc: s.kind = MarkerShape::kArray; s.has_length = true; s.length_width = 2; return s;
    case 0xdd: s.kind = MarkerShape::kArray; s.has_length = true; s.length_width = 4; return s;
    case 0xde: s.kind = MarkerShape::kMap; s.has_length = true; s.length_width = 2; return s;
    case 0xdf: s.kind = MarkerShape::kMap; s.has_length = true; s.length_width = 4; return s;
    default: return std::nullopt;  // 0xc1, never used
  }
}

ReadFailure data_failure() { return {std::string("IO error while reading data: ") + kEndOfInput}; }
ReadFailure too_large() { return {"message too large"}; }

}  // namespace

base::Result<std::string, ReadFailure> read_message(const ByteSource& source) {
  Reader reader(source);
  std::vector<uint64_t> open;  // child objects still to come, per open container
  do {
    if (!reader.fits(1)) return too_large();
    if (!reader.take(1))
      return ReadFailure{std::string("IO error while reading marker: ") + kEndOfInput};
    auto marker = static_cast<unsigned char>(reader.bytes().back());
    std::optional<MarkerShape> shape = shape_of(marker);
    if (!shape) return ReadFailure{"wrong msgpack marker Reserved"};

    uint64_t length = shape->inline_length;
    if (shape->length_width > 0) {
      if (!reader.fits(shape->length_width)) return too_large();
      if (!reader.take(shape->length_width)) return data_failure();
      length = reader.last_number(shape->length_width);
    }
    uint64_t tail = shape->fixed + (shape->kind == MarkerShape::kPayload ? length : 0);
    if (!reader.fits(tail)) return too_large();
    if (tail > 0 && !reader.take(tail)) return data_failure();

    uint64_t children = shape->kind == MarkerShape::kArray ? length
                        : shape->kind == MarkerShape::kMap ? 2 * length
                                                           : 0;
    if (children > 0) {
      if (open.size() >= kMaxMessageDepth) return ReadFailure{"depth limit exceeded"};
      open.push_back(children);
      continue;
    }
    // One object is complete: close every container it completes.
    while (!open.empty() && --open.back() == 0) open.pop_back();
  } while (!open.empty());
  return std::move(reader.bytes());
}

}  // namespace nushell_plugin
