/*
 * Packs message trees into MessagePack requests, feeds them to a child process and turns its
 * answer into a short text that tests can compare. ask_program ties the steps together:
 * run_process collects the output, parse_reply checks the announcement and unpacks the object
 * behind it, and value_text or error_text renders the payload. The request builders only produce
 * bytes, so a test can also send bytes of its own making. Output that lacks the announcement or
 * does not unpack is reported as a problem text.
 */
#include "support/plugin_client.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <msgpack.hpp>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

extern char** environ;

namespace velk_test {

// ---- Processes ----

namespace {

// A pipe may take only part of the bytes at once, so the loop goes on from what was written.
void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored by run_process, a closed pipe arrives here as an error; the rest of the
    // input is dropped quietly, since a program may end without reading it all.
    if (n <= 0) return;  // the program stopped reading
    done += static_cast<size_t>(n);
  }
}

using Clock = std::chrono::steady_clock;

// Reads both streams to their ends. Past `deadline` it calls `expire` once,
// then reads on until the grace period after it is over.
void drain(int out_fd, int err_fd, std::string& out, std::string& err,
           std::optional<Clock::time_point> deadline, const std::function<void()>& expire) {
  constexpr auto kGrace = std::chrono::seconds(5);
  std::vector<pollfd> fds;
  // A closed stream must stay out of the list: poll ignores a negative descriptor, so its entry
  // would never be removed and the loop would not end.
  if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
  fds.push_back({err_fd, POLLIN, 0});
  char buf[65536];
  bool expired = false;
  while (!fds.empty()) {
    int wait_ms = -1;
    if (deadline) {
      auto now = Clock::now();
      if (!expired && now >= *deadline) {
        expired = true;
        expire();
      }
      // After the kill, a child of the program may still hold the pipes open, so the end of the
      // streams may not come; five more seconds bound the wait.
      auto until = expired ? *deadline + kGrace : *deadline;
      if (expired && now >= until) return;
      // Rounding up keeps the last fraction of a millisecond from becoming a zero timeout, which
      // would spin: 0.4 ms waits 1 ms.
      wait_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
    }
    if (::poll(fds.data(), fds.size(), wait_ms) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Going backwards, an erase moves only entries that were already visited.
    for (size_t i = fds.size(); i-- > 0;) {
      // A hang-up or error also sets revents, even though only POLLIN was asked for; the read then
      // returns the remaining bytes, the end or the error.
      if (fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (fds[i].fd == out_fd ? out : err).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::map<std::string, std::string>& env, bool close_stdout,
                          std::optional<std::chrono::seconds> time_limit) {
  // This changes the whole test process, and the spawned program inherits the ignored signal too.
  std::signal(SIGPIPE, SIG_IGN);
  ProcessResult result;
  int in[2], out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the child except for the copies made by dup2 below.
  // If the child held the write end of its own input, it would never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    return result;
  // Closing the reader before the spawn makes sure that even the program's first write finds
  // nobody there.
  if (close_stdout) {
    ::close(out[0]);
    out[0] = -1;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // An inherited entry is dropped when env sets the same name, so the child sees one value for
    // it. The name is the part before the first equals sign.
    if (!env.count(entry.substr(0, entry.find('=')))) env_strings.push_back(entry);
  }
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  // The pointers lead into the strings of env_strings, so that vector must be complete here and
  // must not change until the spawn.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn takes args[0] as a path and does not search PATH. It returns the error number
  // itself instead of setting errno.
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  // Next the parent gives up its copies of the child's pipe ends; while it held the write ends,
  // drain would never reach the end of the streams.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    if (out[0] >= 0) ::close(out[0]);
    ::close(err[0]);
    result.err = std::string("spawn failed: ") + std::strerror(rc);
    return result;
  }
  // Input is written on its own thread while this one reads. Done in turn, both sides could block
  // for good, each on a full pipe the other is not emptying. Closing the descriptor afterwards
  // tells the program that its input is over.
  std::thread writer([fd = in[1], &input] {
    write_all(fd, input);
    ::close(fd);
  });
  std::optional<Clock::time_point> deadline;
  if (time_limit) deadline = Clock::now() + *time_limit;
  // The child has not been waited for yet, so its pid cannot have passed to another process when
  // the kill is sent.
  drain(out[0], err[0], result.out, result.err, deadline, [&] {
    result.timed_out = true;
    ::kill(pid, SIGKILL);
  });
  // The thread refers to the caller's input, so it must end before this function returns.
  writer.join();
  if (out[0] >= 0) ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed at its time limit by SIGKILL, signal 9, gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// ---- MessagePack ----

Msg Msg::variant(std::string key, Msg value) {
  return Msg{Map{{Msg{std::move(key)}, std::move(value)}}};
}

namespace {

// Walks the tree depth first. Strings, arrays and maps are written as a length header followed by
// exactly that many bytes, elements or pairs, so the header and the loop must use the same size.
void pack_into(msgpack::packer<msgpack::sbuffer>& pk, const Msg& m) {
  struct V {
    msgpack::packer<msgpack::sbuffer>& pk;
    void operator()(std::nullptr_t) { pk.pack_nil(); }
    void operator()(bool b) { b ? pk.pack_true() : pk.pack_false(); }
    void operator()(int64_t i) { pk.pack_int64(i); }
    void operator()(double d) { pk.pack_double(d); }
    void operator()(const std::string& s) {
      pk.pack_str(static_cast<uint32_t>(s.size()));
      pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
    }
    void operator()(const Msg::Array& a) {
      pk.pack_array(static_cast<uint32_t>(a.size()));
      for (const auto& e : a) pack_into(pk, e);
    }
    void operator()(const Msg::Map& m) {
      pk.pack_map(static_cast<uint32_t>(m.size()));
      for (const auto& [k, v] : m) {
        pack_into(pk, k);
        pack_into(pk, v);
      }
    }
  };
  std::visit(V{pk}, m.v);
}

Msg from_object(const msgpack::object& o) {
  switch (o.type) {
    case msgpack::type::NIL: return Msg{nullptr};
    case msgpack::type::BOOLEAN: return Msg{o.via.boolean};
    case msgpack::type::POSITIVE_INTEGER: return Msg{static_cast<int64_t>(o.via.u64)};
    case msgpack::type::NEGATIVE_INTEGER: return Msg{o.via.i64};
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64: return Msg{o.via.f64};
    case msgpack::type::STR: return Msg{std::string(o.via.str.ptr, o.via.str.size)};
    // Binary data becomes a string like STR does, so a Msg no longer tells the two apart.
    case msgpack::type::BIN: return Msg{std::string(o.via.bin.ptr, o.via.bin.size)};
    case msgpack::type::ARRAY: {
      Msg::Array a;
      for (uint32_t i = 0; i < o.via.array.size; ++i) a.push_back(from_object(o.via.array.ptr[i]));
      return Msg{std::move(a)};
    }
    case msgpack::type::MAP: {
      Msg::Map m;
      for (uint32_t i = 0; i < o.via.map.size; ++i)
        m.emplace_back(from_object(o.via.map.ptr[i].key), from_object(o.via.map.ptr[i].val));
      return Msg{std::move(m)};
    }
    // Extension types have no alternative in Msg; the placeholder text lets the rest of the object
    // still be read.
    default: return Msg{std::string("<ext>")};
  }
}

}  // namespace

std::string pack(const Msg& msg) {
  msgpack::sbuffer buf;
  msgpack::packer<msgpack::sbuffer> pk(buf);
  pack_into(pk, msg);
  return std::string(buf.data(), buf.size());
}

std::optional<Msg> unpack(const std::string& bytes) {
  const size_t n = bytes.size();
  try {
    size_t off = 0;
    // No genuine array, map or string can have more elements than there are bytes, so n as the
    // limit refuses false lengths. The depth limit of 2000 lies above the 1023 levels Nushell
    // decodes, so an answer can be examined here even when it is too deep for Nushell.
    msgpack::object_handle h =
        msgpack::unpack(bytes.data(), n, off, nullptr, nullptr,
                        msgpack::unpack_limit(n, n, n, n, n, 2000));
    if (off != n) return std::nullopt;
    return from_object(h.get());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// ---- Requests ----

namespace {
// Builds the shape shared by values with content: nu_int(5) becomes {"Int": [5, [0, 0]]}. Nothing
// has no content, so nu_nothing writes the span alone.
Msg value(const char* kind, Msg val, int64_t start, int64_t end) {
  return Msg::variant(kind, Msg::arr({std::move(val), Msg::span(start, end)}));
}
}  // namespace

Msg nu_string(std::string s, int64_t start, int64_t end) {
  return value("String", Msg{std::move(s)}, start, end);
}
Msg nu_int(int64_t i, int64_t start, int64_t end) { return value("Int", Msg{i}, start, end); }
Msg nu_list(std::vector<Msg> vals, int64_t start, int64_t end) {
  return value("List", Msg::arr(std::move(vals)), start, end);
}
Msg nu_nothing(int64_t start, int64_t end) {
  return Msg::variant("Nothing", Msg::arr({Msg::span(start, end)}));
}

std::string call_request(std::vector<Msg> positional, bool execute, std::optional<Msg> input) {
  // A switch goes among the named arguments as its name with a span and nil for the missing value.
  // The span 8..17 covers the nine characters of --execute after "velk-nu ".
  Msg::Array named;
  if (execute)
    named.push_back(Msg::arr({Msg::arr({Msg::str("execute"), Msg::span(8, 17)}), Msg{nullptr}}));
  Msg call = Msg::arr({Msg::span(0, 7), Msg::arr(std::move(positional)), Msg::arr(std::move(named))});
  Msg in = Msg::variant("Value", input ? std::move(*input) : nu_nothing(0, 7));
  return pack(Msg::variant("CallInfo", Msg::arr({Msg::str("velk-nu"), std::move(call), std::move(in)})));
}

// The script starts at 18, one space after --execute, and the same position is used without the
// switch. A script of three bytes gets the span 18..21.
std::string velk_call(const std::string& velk, bool execute,
                      std::optional<std::vector<std::string>> args) {
  // Spans as on the line "velk-nu <velk> [args...]".
  std::vector<Msg> positional{nu_string(velk, 18, 18 + static_cast<int64_t>(velk.size()))};
  // Absent args leave the second positional out, while an empty vector sends an empty list.
  if (args) {
    std::vector<Msg> items;
    for (const auto& a : *args) items.push_back(nu_string(a, 100, 101));
    positional.push_back(nu_list(std::move(items), 99, 120));
  }
  return call_request(std::move(positional), execute);
}

// ---- Answers ----

Reply parse_reply(const std::string& out) {
  Reply r;
  const std::string announce = "\x07msgpack";
  if (out.compare(0, announce.size(), announce) != 0) {
    r.problem = "no announcement";
    return r;
  }
  r.body = out.substr(announce.size());
  std::optional<Msg> m = unpack(r.body);
  if (!m) {
    r.problem = "not exactly one object after the announcement";
    return r;
  }
  const auto* map = std::get_if<Msg::Map>(&m->v);
  // The key stays null unless the object is a map with a single entry whose key is a string.
  const std::string* key = map && map->size() == 1 ? std::get_if<std::string>(&(*map)[0].first.v)
                                                   : nullptr;
  if (key == nullptr) {
    r.problem = "the answer is no enum variant";
    return r;
  }
  r.kind = *key;
  r.payload = (*map)[0].second;
  return r;
}

namespace {

// The (key, payload) of {"key": payload}.
std::optional<std::pair<std::string, const Msg*>> as_variant(const Msg& m) {
  const auto* map = std::get_if<Msg::Map>(&m.v);
  if (!map || map->size() != 1) return std::nullopt;
  const auto* key = std::get_if<std::string>(&(*map)[0].first.v);
  if (!key) return std::nullopt;
  // The pointer leads into m, so the pair is usable only as long as m lives.
  return std::make_pair(*key, &(*map)[0].second);
}

bool is_span(const Msg& m, int64_t start, int64_t end) {
  const auto* a = std::get_if<Msg::Array>(&m.v);
  return a && a->size() == 2 && std::get_if<int64_t>(&(*a)[0].v) &&
         std::get<int64_t>((*a)[0].v) == start && std::get_if<int64_t>(&(*a)[1].v) &&
         std::get<int64_t>((*a)[1].v) == end;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string span_text(const Msg& m) {
  const auto* a = std::get_if<Msg::Array>(&m.v);
  if (!a || a->size() != 2) return "?";
  return std::to_string(std::get<int64_t>((*a)[0].v)) + ".." +
         std::to_string(std::get<int64_t>((*a)[1].v));
}

}  // namespace

std::string value_text(const Msg& m) {
  auto var = as_variant(m);
  if (!var) return "<bad: not a value>";
  const auto& [kind, payload] = *var;
  const auto* f = std::get_if<Msg::Array>(&payload->v);
  if (!f) return "<bad: " + kind + " without fields>";
  // Error is handled before the span check below because its only field is the shell error, which
  // carries the span inside.
  if (kind == "Error") {
    if (f->size() != 1) return "<bad: Error fields>";
    auto err = as_variant((*f)[0]);
    if (!err) return "<bad: shell error>";
    if (err->first == "FileNotFound" && is_span(*err->second, 0, 0)) return "error FileNotFound";
    const auto* ef = std::get_if<Msg::Array>(&err->second->v);
    if (err->first == "IncorrectValue" && ef && ef->size() == 2 &&
        std::get_if<std::string>(&(*ef)[0].v) && is_span((*ef)[1], 0, 0))
      return "error IncorrectValue " + quoted(std::get<std::string>((*ef)[0].v));
    return "<bad: shell error " + err->first + ">";
  }
  // For the other kinds the last field is the span. The check runs again for each nested value, so
  // a wrong span deep in a list shows up in its place.
  if (f->empty() || !is_span(f->back(), 0, 0)) return "<bad: " + kind + " span>";
  if (kind == "Nothing" && f->size() == 1) return "null";
  if (f->size() == 2) {
    const Msg& val = (*f)[0];
    if (kind == "Int" && std::get_if<int64_t>(&val.v)) return std::to_string(std::get<int64_t>(val.v));
    if (kind == "Bool" && std::get_if<bool>(&val.v)) return std::get<bool>(val.v) ? "true" : "false";
    if (kind == "Float" && std::get_if<double>(&val.v)) {
      std::ostringstream s;
      // Seventeen significant digits tell any two doubles apart: 1.5 prints as 1.5, but 0.1 as
      // 0.10000000000000001.
      s.precision(17);
      s << std::get<double>(val.v);
      return s.str();
    }
    if (kind == "String" && std::get_if<std::string>(&val.v)) return quoted(std::get<std::string>(val.v));
    if (kind == "List" && std::get_if<Msg::Array>(&val.v)) {
      std::string out = "[";
      for (const auto& e : std::get<Msg::Array>(val.v)) {
        // The opening bracket alone has size 1, so a comma comes only after a first element.
        if (out.size() > 1) out += ", ";
        out += value_text(e);
      }
      return out + "]";
    }
  }
  // A record holds its column names and values as two parallel arrays, paired by index, with the
  // span as third field.
  if (kind == "Record" && f->size() == 3) {
    const auto* cols = std::get_if<Msg::Array>(&(*f)[0].v);
    const auto* vals = std::get_if<Msg::Array>(&(*f)[1].v);
    if (!cols || !vals || cols->size() != vals->size()) return "<bad: record>";
    std::string out = "{";
    for (size_t i = 0; i < cols->size(); ++i) {
      const auto* c = std::get_if<std::string>(&(*cols)[i].v);
      if (!c) return "<bad: record column>";
      if (i > 0) out += ", ";
      out += *c + ": " + value_text((*vals)[i]);
    }
    return out + "}";
  }
  return "<bad: " + kind + ">";
}

std::string error_text(const Msg& payload) {
  const auto* f = std::get_if<Msg::Array>(&payload.v);
  if (!f || f->size() != 3 || !std::get_if<std::string>(&(*f)[0].v) ||
      !std::get_if<std::string>(&(*f)[1].v))
    return "<bad: labelled error>";
  // A nil third field means the error points at no place in the command line.
  std::string span = std::get_if<std::nullptr_t>(&(*f)[2].v) ? "none" : span_text((*f)[2]);
  return std::get<std::string>((*f)[0].v) + " | " + std::get<std::string>((*f)[1].v) + " | " + span;
}

PluginAnswer ask_program(const std::string& program, const std::string& request,
                         const std::map<std::string, std::string>& env) {
  PluginAnswer a;
  // No time limit is passed, so this waits until the program has closed its streams and ended. The
  // exit status is kept in process and does not affect the text.
  a.process = run_process({program}, request, env);
  a.reply = parse_reply(a.process.out);
  if (!a.reply.problem.empty()) a.text = "problem: " + a.reply.problem;
  else if (a.reply.kind == "Value") a.text = value_text(a.reply.payload);
  else if (a.reply.kind == "Error") a.text = "labeled: " + error_text(a.reply.payload);
  else a.text = "answer " + a.reply.kind;
  return a;
}

}  // namespace velk_test
