// A library for the tests. VELK_TEST_LIB_MODE picks how it behaves in the
// start-up handshake; VELK_TEST_LIB_RECORD names a file that receives every
// byte read from the interpreter, and "<closed>" once its input has ended.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string mode;
// Stays null when the variable is unset, and then record() drops everything.
const char* record_path = nullptr;

// Opens, appends and closes on each call, so what was recorded is already in the file when the
// process leaves through _Exit, which runs no cleanup. Failures to open or write are ignored and
// don't disturb the exchange.
void record(const std::string& bytes) {
  if (!record_path) return;
  int fd = ::open(record_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  (void)!::write(fd, bytes.data(), bytes.size());
  ::close(fd);
}

// Writes straight to the descriptor and loops over short writes. Nothing sits in a buffer, so a
// caller may call _Exit right after it without losing output.
void out(const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n <= 0) std::_Exit(3);
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// End of input is the normal way to stop, hence status 0; the other _Exit codes tell which check
// failed.
[[noreturn]] void input_ended() {
  record("<closed>");
  std::_Exit(0);
}

// Reads a single byte per call, so it never takes more input than the caller asked for, and
// records it before it is interpreted.
uint8_t in_byte() {
  uint8_t c;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    input_ended();
  }
  record(std::string(1, static_cast<char>(c)));
  return c;
}

std::string in_bytes(size_t n) {
  std::string s;
  for (size_t k = 0; k < n; ++k) s += static_cast<char>(in_byte());
  return s;
}

void in_line() {
  while (in_byte() != '\n') {
  }
}

// Most significant byte first: 3 becomes seven zero bytes and then 0x03.
std::string u64(uint64_t n) {
  std::string s;
  for (int shift = 56; shift >= 0; shift -= 8) s += static_cast<char>((n >> shift) & 0xFF);
  return s;
}

// The inverse of u64(). The loop variable must be unsigned: a signed char such as 0xFF would be
// sign-extended and overwrite the higher bytes.
uint64_t read_u64(const std::string& s) {
  uint64_t n = 0;
  for (unsigned char c : s) n = (n << 8) | c;
  return n;
}

// The length counts bytes, not characters, and excludes the quote: "hi" takes 1 + 8 + 2 = 11
// bytes.
std::string str(const std::string& text) { return "\"" + u64(text.size()) + text; }
std::string integer(int64_t i) { return "1" + u64(static_cast<uint64_t>(i)); }

// The raw bytes of one value as the interpreter writes it.
std::string in_value() {
  uint8_t tag = in_byte();
  std::string raw(1, static_cast<char>(tag));
  switch (tag) {
    case 'b':
    case 'B': return raw;
    case '1': return raw + in_bytes(8);
    case '6': {
      for (;;) {
        uint8_t c = in_byte();
        raw += static_cast<char>(c);
        if (c == '\n') return raw;
      }
    }
    case '"': {
      // Read into a variable first, because the operands of + have no fixed order of evaluation
      // and the length must leave the input before the text.
      std::string len = in_bytes(8);
      return raw + len + in_bytes(read_u64(len));
    }
    case 'E': {
      std::string number = in_bytes(8);
      return raw + number + in_value();
    }
    case 't':
    case 'l':
      // A marker byte precedes each element and a newline in its place ends the container. A 0x0A
      // inside an element can't end it early, since in_value() consumes that element whole.
      for (;;) {
        uint8_t c = in_byte();
        raw += static_cast<char>(c);
        if (c == '\n') return raw;
        raw += in_value();
      }
    default: std::_Exit(4);
  }
}

// Drops the tag unchecked, so it fits only the '1' form with its eight bytes.
int64_t in_int() { return static_cast<int64_t>(read_u64(in_value().substr(1))); }

std::string canned_answer(int64_t k) {
  switch (k) {
    case 0: return "b";
    case 1: return "B";
    case 2: return integer(-1);
    case 3: return "2-17\n";
    case 4: {
      double d = 2.5;
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      return "5" + u64(bits);
    }
    case 5: return "62.5\n";
    case 6: return str("hi");
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xff escape.
    case 7: return str("a\xff" "b");
    case 8: return "t+" + integer(3) + "X" + str("x") + std::string(1, '\0') + "B\n";
    case 9: return "l+" + integer(1) + "+" + integer(2) + "\n";
    case 10: return "E" + u64(7) + integer(3);
    case 11: return "2+42\n";
    case 12: return "6-inf\n";
    case 13: return "61e3\n";
    // Three newlines close the empty list, the inner tuple and the outer tuple, in that order.
    case 14: return "t+t+l\n\n\n";
    // Text forms far longer than the read buffer.
    case 15: return "2-" + std::string(100000, '0') + "42\n";
    // The exponent cancels the zeros: 25 * 10^-100002 * 10^100001 is 2.5.
    case 16: return "60." + std::string(100000, '0') + "25e100001\n";
    // Broken answers.
    case 100: return "Z";
    // Sends three of the eight integer bytes and exits, so the output ends in the middle of a
    // value.
    case 101: out("1"); out(std::string(3, '\0')); std::_Exit(0);
    case 102: return "2abc\n";
    case 103: out("\"" + u64(uint64_t{1} << 62) + "abc"); std::_Exit(0);
    case 104: return "6nan?\n";
    // Unlike case 103 the process goes on serving, so the announced length is not followed by an
    // end of output.
    case 105: return "\"" + u64(~uint64_t{0});
    case 106: return "2" + std::string(5000, '1') + "\n";
    default: return "t\n";
  }
}

// The function number is the position of the registration line in mode "ok", counted from 0.
// Reordering the lines in main() means renumbering these cases. The loop ends only through an
// _Exit, normally the one in input_ended().
void serve() {
  for (;;) {
    uint8_t f = in_byte();
    if (f != 'f') std::_Exit(5);
    uint8_t fn = in_byte();
    switch (fn) {
      case 0: {  // sum(int int) int
        int64_t a = in_int();
        int64_t b = in_int();
        out(integer(a + b));
        break;
      }
      case 1:  // echo
      case 4:  // variant
        out(in_value());
        break;
      case 2: out(canned_answer(in_int())); break;
      case 3: {  // slow(int) int: the answer trickles out byte by byte
        std::string answer = integer(in_int());
        for (char c : answer) {
          out(std::string(1, c));
          std::this_thread::yield();
        }
        break;
      }
      case 5: out("t\n"); break;            // none
      case 6: out(integer(6)); break;       // " spaced"
      case 7: in_value(); out("t\n"); break;  // takes a function (never sent)
      case 8: {                             // cwd
        char buf[4096];
        out(str(::getcwd(buf, sizeof buf) ? buf : ""));
        break;
      }
      // The two functions share a name, so the differing answers show which one was called.
      case 9: out(integer(1)); break;   // dup, first
      case 10: out(integer(2)); break;  // dup, second
      default: std::_Exit(6);
    }
  }
}

void handshake_tail() {
  // "I", the set_enum_id lines, "init_finished".
  if (in_byte() != 'I') std::_Exit(7);
  for (;;) {
    std::string line;
    for (uint8_t c = in_byte(); c != '\n'; c = in_byte()) line += static_cast<char>(c);
    if (line == "init_finished") return;
  }
}

}  // namespace

int main() {
  const char* m = std::getenv("VELK_TEST_LIB_MODE");
  mode = m ? m : "ok";
  record_path = std::getenv("VELK_TEST_LIB_RECORD");

  if (mode == "noversion") return 0;
  in_line();  // "i\n"
  out(std::string("\x01\x02", 2));
  if (mode == "longline") {
    // 2 MiB without a newline, after which the output ends.
    out(std::string(size_t{2} << 20, 'a'));
    return 0;
  }
  out("  test lib \t\n");
  if (mode == "eofdesc") return 0;  // name and count of 0 come from the end
  // The count of description lines that follow, as one raw byte. The second of them starts with x,
  // like the line that ends the registrations.
  out(std::string(1, '\x02'));
  out("first line\n");
  out("x not the end\r\n");

  if (mode == "ok") {
    out("fsum(int int)int\n");
    out("fecho(int/float/string/bool/[]/[int string]/[int ...]/[string ...]/[float ...]/"
        "Ok(int)/Err(string))int/float/string/bool/[]/[int string]/[int ...]/[string ...]/"
        "[float ...]/Ok(int)/Err(string)\n");
    out("fanswer(int)bool/int/float/string/[int string bool]/[int ...]/Found(int)/[[[]] "
        "...]\n");
    out("fslow(int)int\n");
    out("fvariant(Yes(int)/No([]))Yes(int)/No([])\n");
    out("fnone(  )[]\n");
    out("f spaced()int\n");
    out("ftakes_fn(fn((int int)))[]\n");
    out("fcwd()string\n");
    out("fdup()int\n");
    out("fdup()int\n");
    out("x\n");
  } else if (mode == "empty") {
    out("x and the rest is ignored\n");
  } else if (mode == "noparen") {
    out("fbroken\n");
  } else if (mode == "badtype") {
    out("fbad(int)\n");
  } else if (mode == "other") {
    out("zzz\n");
  } else if (mode == "emptyline") {
    out("\n");
  } else if (mode == "eofreg") {
    return 0;
  } else if (mode == "many") {
    // One more than the 256 functions a single number byte can tell apart.
    for (int k = 0; k < 257; ++k) out("fn" + std::to_string(k) + "()int\n");
    out("x\n");
  } else if (mode == "custom") {
    out("fc([int mytype])int\n");
    out("x\n");
  }
  // Modes with a malformed registration get here too, and wait for the next byte or the end of
  // input, which records "<closed>".
  handshake_tail();
  serve();
}
