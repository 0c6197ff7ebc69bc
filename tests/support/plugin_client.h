// Test client for the plugin binary: plays Nushell's side of one request.
// It builds request bytes, runs a program with them on its standard input,
// and decodes the answer with a MessagePack reader of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velk_test {

// ---- Processes ----

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  bool timed_out = false;  // killed when its time was up
};

// Runs `argv` (argv[0] is the program's path) with `input` on its standard
// input, which is then closed, and collects both output streams.
// `close_stdout`: the program's standard output is a pipe whose reader has
// already gone. `env` entries are added to the environment. `time_limit`:
// the program is killed when it has not ended by then (and its output is
// read for a few seconds more at most, for children that hold the streams).
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::map<std::string, std::string>& env = {},
                          bool close_stdout = false,
                          std::optional<std::chrono::seconds> time_limit = std::nullopt);

// ---- A generic MessagePack tree ----

struct Msg {
  using Array = std::vector<Msg>;
  using Map = std::vector<std::pair<Msg, Msg>>;
  std::variant<std::nullptr_t, bool, int64_t, double, std::string, Array, Map> v;

  // {"key": value} as Nushell writes enum variants.
  static Msg variant(std::string key, Msg value);
  static Msg str(std::string s) { return Msg{std::move(s)}; }
  static Msg arr(Array a) { return Msg{std::move(a)}; }
  static Msg span(int64_t start, int64_t end) { return arr({Msg{start}, Msg{end}}); }
};

std::string pack(const Msg& msg);
// One whole object; nothing when the bytes are not exactly one object.
std::optional<Msg> unpack(const std::string& bytes);

// ---- Requests ----

inline const std::string kSignatureRequest = "\xa9Signature";

// A Nushell value as the request carries it, with a span.
Msg nu_string(std::string s, int64_t start = 0, int64_t end = 0);
Msg nu_int(int64_t i, int64_t start = 0, int64_t end = 0);
Msg nu_list(std::vector<Msg> vals, int64_t start = 0, int64_t end = 0);
Msg nu_nothing(int64_t start = 0, int64_t end = 0);

// A call of velk-nu with these positionals (and the execute switch), the
// spans of a command line "velk-nu ...": head 0..7.
std::string call_request(std::vector<Msg> positional, bool execute,
                         std::optional<Msg> input = std::nullopt);
// The common call: the script (its text with `execute`) and optionally args.
std::string velk_call(const std::string& velk, bool execute,
                      std::optional<std::vector<std::string>> args = std::nullopt);

// ---- Answers ----

struct Reply {
  std::string problem;    // why the output is not one announced answer
  std::string kind;       // "Value", "Error" or "Signature"
  Msg payload;
  std::string body;       // the answer's bytes after the announcement
};

// Checks the announcement and that exactly one object follows it.
Reply parse_reply(const std::string& out);

// A value in a compact text, nuon-like: 1, 1.5, "a", true, null, [1, "a"],
// {Enum: "Err", Value: "x"}, error FileNotFound, error IncorrectValue "msg".
// A value that is not in Nushell's canonical form, or whose span is not
// 0..0, shows as "<bad ...>".
std::string value_text(const Msg& value);

// The message of the error value answered for a result nested too deeply
// for Nushell to read.
inline const std::string kTooDeepMessage =
    "The result is nested too deeply for Nushell to read: Nushell decodes at most 1023 levels of "
    "nesting, and each nested list or record takes two.";

// A labelled error answer: "label | msg | span" (span "none" or "s..e").
std::string error_text(const Msg& payload);

// Runs the plugin binary with one request; the answer is `value_text` of a
// value, `error_text` of an error (prefixed "labeled: "), or the problem.
struct PluginAnswer {
  ProcessResult process;
  Reply reply;
  std::string text;
};
PluginAnswer ask_program(const std::string& program, const std::string& request,
                         const std::map<std::string, std::string>& env = {});
#ifdef VELK_PLUGIN_PATH
inline PluginAnswer ask_plugin(const std::string& request,
                               const std::map<std::string, std::string>& env = {}) {
  return ask_program(VELK_PLUGIN_PATH, request, env);
}
#endif

}  // namespace velk_test
