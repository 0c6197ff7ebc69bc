/*
 * Turns script values into tagged bytes and reads them back from a library's output. Both
 * directions keep nested values on a heap-allocated stack instead of calling themselves, so deep
 * nesting does not use up the call stack. The writer pops values and single bytes from a work
 * list, while the reader opens a frame for a tuple, list or enum variant and folds finished values
 * into the innermost one. Read errors are recorded in the reader and end its run.
 */
#include "libs/encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/utf8.h"
#include "libs/number_line.h"

namespace libs {
namespace {

using script::VData;
using script::VDataEnum;

constexpr size_t kStringPiece = 64 * 1024;

// The most significant byte goes first: 258 becomes six zero bytes, then 1 and 2. Reader::u64
// depends on this order.
void put_u64(std::string& out, uint64_t n) {
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
}

// ---- writing ----

// One step of the encoder: a value to encode, or a single byte to emit.
struct WriteItem {
  // Null marks an item that emits `byte`. Otherwise it points into the caller's value, which must
  // stay unchanged until data_to_bytes returns.
  const VData* value;
  char byte;
};

}  // namespace

// On an error `out` keeps the bytes appended so far, so the caller must discard it.
std::optional<BytesError> data_to_bytes(const VData& value, std::string& out) {
  std::vector<WriteItem> work{{&value, 0}};
  while (!work.empty()) {
    // Copied before the pop, because the pushes further down may reallocate the list.
    WriteItem item = work.back();
    work.pop_back();
    if (!item.value) {
      out += item.byte;
      continue;
    }
    const VData& v = *item.value;
    const std::vector<VData>* elements = nullptr;
    switch (v.kind()) {
      case VData::Kind::Bool: out += v.as<VDataEnum::Bool>()->value ? 'B' : 'b'; break;
      case VData::Kind::Int:
        out += '1';
        // The cast keeps the two's complement bits, so -1 is sent as eight 0xFF bytes and the
        // reader's cast restores it.
        put_u64(out, static_cast<uint64_t>(v.as<VDataEnum::Int>()->value));
        break;
      case VData::Kind::Float:
        out += '6';
        v.fmtgs(out);  // the shortest positional decimal
        out += '\n';
        break;
      case VData::Kind::String: {
        const std::string& text = v.as<VDataEnum::String>()->text;
        out += '"';
        // The length counts bytes, not characters, and it is what ends the text, so a string may
        // itself contain line feeds or quotes.
        put_u64(out, text.size());
        out += text;
        break;
      }
      case VData::Kind::EnumVariant: {
        const auto* e = v.as<VDataEnum::EnumVariant>();
        out += 'E';
        put_u64(out, e->number);
        // A variant holds exactly one inner value, so it needs no closing byte.
        work.push_back({&e->inner, 0});
        break;
      }
      case VData::Kind::Tuple:
        out += 't';
        elements = &v.as<VDataEnum::Tuple>()->elements;
        break;
      case VData::Kind::List:
        out += 'l';
        elements = &v.as<VDataEnum::List>()->elements;
        break;
      default: return BytesError{"cannot use functions, references or threads in LibFunctions."};
    }
    if (elements) {
      // The list is last in, first out, so everything is pushed backwards: the closing line feed
      // first, then the elements from last to first, each followed by its '+'. A tuple of true and
      // false comes out as "t+B+b" and a line feed; an empty one is just 't' and the line feed.
      work.push_back({nullptr, '\n'});
      for (size_t k = elements->size(); k-- > 0;) {
        work.push_back({&(*elements)[k], 0});
        work.push_back({nullptr, '+'});
      }
    }
  }
  return std::nullopt;
}

// ---- reading ----

namespace {

// A value whose parts are still arriving.
struct ReadFrame {
  enum Kind { Tuple, List, Enum } kind;
  uint64_t number = 0;  // of an enum variant
  std::vector<VData> elements;
};

// Decodes one value per run. The last entry of frames_ is the innermost value still open, and the
// enclosing ones lie below it.
class Reader {
 public:
  explicit Reader(BufferedReader& in) : in_(in) {}

  base::Result<VData, BytesError> run() {
    for (;;) {
      // Read one value start, which either completes a value or opens a frame.
      std::optional<VData> done = read_start();
      // An empty `done` means either a failure or a newly opened frame, and only error_ tells them
      // apart.
      if (error_) return std::move(*error_);
      // Fold finished values into their frames; a tuple or list then wants
      // its next separator.
      while (done) {
        // With no frame open the value is complete. Later bytes stay in the stream for the next
        // read.
        if (frames_.empty()) return std::move(*done);
        ReadFrame& top = frames_.back();
        if (top.kind == ReadFrame::Enum) {
          VData inner = std::move(*done);
          // Taken out before the pop, which destroys the frame that `top` refers to. The finished
          // variant then goes round the loop again as a part of the frame below.
          uint64_t number = top.number;
          frames_.pop_back();
          done = VData::enum_variant(number, std::move(inner));
          continue;
        }
        top.elements.push_back(std::move(*done));
        // A line feed makes the closed tuple or list the next value to fold. Any other byte leaves
        // `done` empty, so the outer loop reads the next element.
        done = after_element();
        if (error_) return std::move(*error_);
      }
    }
  }

 private:
  // At a tuple or list: a line feed closes it, any other byte announces an
  // element. Returns the closed value, or nothing when an element follows.
  std::optional<VData> after_element() {
    uint8_t sep;
    if (!byte(sep, "the byte after a tuple or list element")) return std::nullopt;
    if (sep != '\n') return std::nullopt;
    ReadFrame top = std::move(frames_.back());
    frames_.pop_back();
    // The encoding carries no element type, so the list gets a default-constructed one.
    if (top.kind == ReadFrame::List) return VData::list(script::VType{}, std::move(top.elements));
    return VData::tuple(std::move(top.elements));
  }

  std::optional<VData> read_start() {
    uint8_t tag;
    if (!byte(tag, "the tag of a value")) return std::nullopt;
    switch (tag) {
      case 'b': return VData::boolean(false);
      case 'B': return VData::boolean(true);
      case '1': {
        uint64_t n;
        if (!u64(n, "an integer")) return std::nullopt;
        return VData::integer(static_cast<int64_t>(n));
      }
      case '5': {
        uint64_t n;
        if (!u64(n, "a float")) return std::nullopt;
        double d;
        static_assert(sizeof d == sizeof n);
        // Copies the bits unchanged into the double. The encoder sends floats as text under '6',
        // but an answer may use either form.
        std::memcpy(&d, &n, sizeof d);
        return VData::floating(d);
      }
      case '2': return text_int();
      case '6': return text_float();
      case '"': return string();
      case 't':
      case 'l':
        // The frame must be in place before after_element runs, since that closes the last frame
        // when a line feed follows at once, as in an empty list.
        frames_.push_back({tag == 't' ? ReadFrame::Tuple : ReadFrame::List, 0, {}});
        return after_element();
      case 'E': {
        uint64_t n;
        if (!u64(n, "an enum variant number")) return std::nullopt;
        frames_.push_back({ReadFrame::Enum, n, {}});
        return std::nullopt;
      }
      default: {
        std::string c;
        base::append_utf8(c, tag);
        fail("not yet implemented: data_from_bytes: found '" + c + "'.");
        return std::nullopt;
      }
    }
  }

  std::optional<VData> string() {
    uint64_t len;
    if (!u64(len, "the length of a string")) return std::nullopt;
    std::string bytes;
    if (len > bytes.max_size()) {
      fail("a library sent a string of " + std::to_string(len) + " bytes, more than can be stored");
      return std::nullopt;
    }
    // Grow only with the bytes that actually arrive.
    while (len > 0) {
      // A string of 150000 bytes arrives as pieces of 65536, 65536 and 18928. The loop relies on
      // read_exact appending to `bytes`.
      size_t piece = static_cast<size_t>(std::min<uint64_t>(len, kStringPiece));
      if (!check(in_.read_exact(piece, bytes), "the bytes of a string")) return std::nullopt;
      len -= piece;
    }
    // Decoding waits for the whole string, because a piece may end in the middle of a multi-byte
    // character.
    return VData::string(base::decode_utf8_lossy(bytes));
  }

  // Streams the rest of the line, without its line feed, into `line`; the
  // output's end also ends the line.
  bool number_line(NumberLine& line, const char* what) {
    for (;;) {
      uint8_t c;
      switch (in_.read_byte(c)) {
        case ReadStatus::Ok:
          if (c == '\n') return true;
          line.add(static_cast<char>(c));
          break;
        case ReadStatus::End: return true;
        case ReadStatus::Error: return check(ReadStatus::Error, what);
      }
    }
  }

  std::optional<VData> text_int() {
    NumberLine line;
    if (!number_line(line, "an integer text")) return std::nullopt;
    // "+007" gives 7, while an empty line, "5." or a value outside the int64 range is refused.
    std::optional<int64_t> value = line.as_int();
    if (!value) {
      fail("a library sent an integer text that is not a 64-bit decimal integer: " + line.quoted());
      return std::nullopt;
    }
    return VData::integer(*value);
  }

  std::optional<VData> text_float() {
    NumberLine line;
    if (!number_line(line, "a float text")) return std::nullopt;
    std::optional<double> value = line.as_float();
    if (!value) {
      fail("a library sent a float text that is not a decimal number: " + line.quoted());
      return std::nullopt;
    }
    return VData::floating(*value);
  }

  bool byte(uint8_t& out, const char* what) { return check(in_.read_byte(out), what); }

  bool u64(uint64_t& out, const char* what) {
    std::string bytes;
    if (!check(in_.read_exact(8, bytes), what)) return false;
    out = 0;
    // The loop variable is unsigned so that a byte such as 0xFF is not sign-extended, which would
    // overwrite the higher bytes with ones.
    for (unsigned char c : bytes) out = (out << 8) | c;
    return true;
  }

  bool check(ReadStatus status, const char* what) {
    switch (status) {
      case ReadStatus::Ok: return true;
      case ReadStatus::End:
        fail(std::string("a library's output ended while reading ") + what);
        return false;
      case ReadStatus::Error:
        fail(std::string("couldn't read ") + what + " from a library: " + in_.error());
        return false;
    }
    return false;
  }

  // Only records the message. The caller must still return an empty or false result so that run
  // gets to see error_.
  void fail(std::string message) { error_ = BytesError{std::move(message)}; }

  BufferedReader& in_;
  std::vector<ReadFrame> frames_;
  std::optional<BytesError> error_;
};

}  // namespace

base::Result<VData, BytesError> data_from_bytes(BufferedReader& in) { return Reader(in).run(); }

}  // namespace libs
