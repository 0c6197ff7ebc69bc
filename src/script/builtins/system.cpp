// Built-ins that reach the operating system: sleep, exit, fs_list, fs_read,
// fs_write, bytes_to_string, string_to_bytes, run_command,
// run_command_get_bytes. Failures of the system are "Err" values.
#include <cstdint>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/utf8.h"
#include "script/builtins/byte_lists.h"
#include "script/builtins/group_args.h"
#include "script/builtins/groups.h"
#include "script/builtins/os.h"

namespace script::builtins {
namespace {

using F = BuiltinFunction;

VType bytes_type() { return list_of(int_type()); }

VData err(const OsError& e) { return VData::err(e.text); }

// The reference points into `v`, so the caller must keep that value alive while it uses the
// elements; the callers here hold it in a local. The last line also relies on wrong_kind not
// returning, since `list` is null in that case.
const std::vector<VData>& list_elements(const VData& v, F who) {
  const auto* list = v.as<VDataEnum::List>();
  if (list == nullptr) wrong_kind(who, "argument isn't a list");
  return list->elements;
}

}  // namespace

// Ints and floats are converted separately: turning a large int into a double first could round
// it, while pause_of_int keeps every second.
VData run_sleep(const Args& args) {
  VData v = eval_arg(args, 0, F::Sleep);
  if (const auto* n = v.as<VDataEnum::Int>()) {
    sleep_for(pause_of_int(n->value));
  } else if (const auto* f = v.as<VDataEnum::Float>()) {
    sleep_for(pause_of_float(f->value));
  } else {
    wrong_kind(F::Sleep, "of a value that isn't an int or a float");
  }
  return VData::empty_tuple();
}

VData run_exit(const Args& args) {
  // This stays the code when there is no argument, and also when the argument isn't an int.
  int code = 1;
  if (!args.empty()) {
    VData v = args.run(0);
    if (const auto* n = v.as<VDataEnum::Int>()) {
      // Keeps the low 32 bits, read as signed: 4294967299 (2^32 + 3) becomes 3, 2147483648 becomes
      // -2147483648, and -1 stays -1.
      code = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n->value)));
    }
  }
  end_with_exit_code(code);
}

VData run_fs_list(const Args& args) {
  std::string dir = eval_string(args, 0, F::FsList);
  if (args.size() > 1) {
    base::write_stderr("NOT YET IMPLEMENTED (TODO!): " + std::string(name(F::FsList)) +
                       " advanced filters\n");
  }
  auto listed = list_directory(dir);
  if (!listed.ok()) return err(listed.error());
  // Each result is the directory joined to the name: "src" and "src/" both give "src/a" for an
  // entry "a". The empty test must come first, because back() on an empty string is undefined.
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::vector<VData> paths;
  for (const auto& name : *listed) {
    // File names are arbitrary bytes, so they are decoded here to give valid text.
    paths.push_back(VData::string(base::decode_utf8_lossy(dir + name)));
  }
  return VData::list(string_type(), std::move(paths));
}

VData run_fs_read(const Args& args) {
  auto content = read_file(eval_string(args, 0, F::FsRead));
  if (!content.ok()) return err(content.error());
  return bytes_to_vdata(*content);
}

// Both arguments are evaluated and the whole list converted before write_file opens anything, so a
// bad element stops the call while an existing file still has its old content.
VData run_fs_write(const Args& args) {
  expect_args(F::FsWrite, args, 2);
  std::string path = eval_string(args, 0, F::FsWrite);
  VData data = eval_arg(args, 1, F::FsWrite);
  auto bytes = vdata_to_bytes(list_elements(data, F::FsWrite));
  if (!bytes) wrong_kind(F::FsWrite, "with a byte that isn't an int");
  if (auto e = write_file(path, *bytes)) return err(*e);
  return VData::empty_tuple();
}

VData run_bytes_to_string(const Args& args) {
  VData data = eval_arg(args, 0, F::BytesToString);
  auto bytes = vdata_to_bytes(list_elements(data, F::BytesToString));
  if (!bytes) wrong_kind(F::BytesToString, "with a byte that isn't an int");
  auto error = base::first_utf8_error(*bytes);
  // Valid input needs no decoding: the bytes become the string as they are.
  if (!error) return VData::string(std::move(*bytes));
  // The pair holds the lossy text first and the description of the error second, the order
  // returns_system declares. It is wrapped by hand because err() carries only a single text.
  std::vector<VData> pair;
  pair.push_back(VData::string(base::decode_utf8_lossy(*bytes)));
  pair.push_back(VData::string(base::utf8_error_text(*error)));
  return VData::enum_variant(0, VData::tuple(std::move(pair)));
}

namespace {

// Both run_command built-ins end here; `as_bytes` changes only the name used in error messages and
// the form of the two outputs.
VData command(const Args& args, bool as_bytes) {
  const F who = as_bytes ? F::RunCommandGetBytes : F::RunCommand;
  std::string program = eval_string(args, 0, who);
  std::vector<std::string> program_args;
  if (args.size() > 1) {
    VData list = eval_arg(args, 1, who);
    for (const auto& element : list_elements(list, who)) {
      const auto* s = element.as<VDataEnum::String>();
      if (s == nullptr) wrong_kind(who, "argument that isn't a string");
      // The text is copied because `list` is gone by the time run_program is called.
      program_args.push_back(s->text);
    }
  }
  auto ran = run_program(program, program_args);
  if (!ran.ok()) return err(ran.error());
  auto& result = *ran;
  std::vector<VData> fields;
  // A program ended by a signal has no exit code and gives an empty tuple here. A non-zero code is
  // still an ordinary result, not an "Err".
  fields.push_back(result.exit_code ? VData::integer(*result.exit_code) : VData::empty_tuple());
  if (as_bytes) {
    fields.push_back(bytes_to_vdata(result.out));
    fields.push_back(bytes_to_vdata(result.err));
  } else {
    fields.push_back(VData::string(base::decode_utf8_lossy(result.out)));
    fields.push_back(VData::string(base::decode_utf8_lossy(result.err)));
  }
  return VData::tuple(std::move(fields));
}

VType run_command_type(VType output) {
  VType code = VType::empty_tuple() | int_type();
  return err_of(string_type()) | tuple_of({code, output, output});
}

}  // namespace

bool can_take_system(BuiltinFunction f, const std::vector<VType>& args,
                     const GlobalScriptInfo& info) {
  // Doesn't check `i` against the size, so each case tests args.size() before calling it.
  const auto fits_at = [&](size_t i, const VType& t) { return fits(args[i], t, info); };
  switch (f) {
    case F::Sleep:
      return args.size() == 1 && fits_at(0, VType(VSingleType::Int{}) | VType(VSingleType::Float{}));
    case F::Exit: return args.empty() || (args.size() == 1 && fits_at(0, int_type()));
    case F::FsList: return !args.empty() && fits_at(0, string_type());
    case F::FsRead:
    case F::StringToBytes: return args.size() == 1 && fits_at(0, string_type());
    case F::FsWrite:
      return args.size() == 2 && fits_at(0, string_type()) && fits_at(1, bytes_type());
    case F::BytesToString: return args.size() == 1 && fits_at(0, bytes_type());
    case F::RunCommand:
    case F::RunCommandGetBytes:
      return (args.size() == 1 || args.size() == 2) && fits_at(0, string_type()) &&
             (args.size() == 1 || fits_at(1, list_of(string_type())));
    default: base::internal_error("not a system built-in");
  }
}

// Has to agree with what the run functions build: a new result shape there needs the same change
// here.
VType returns_system(BuiltinFunction f, const std::vector<VType>&, const GlobalScriptInfo&) {
  switch (f) {
    case F::Sleep: return VType::empty_tuple();
    // run_exit never returns, so there is no value to describe.
    case F::Exit: return VType();
    case F::FsList: return list_of(string_type()) | err_of(string_type());
    case F::FsRead: return bytes_type() | err_of(string_type());
    case F::FsWrite: return VType::empty_tuple() | err_of(string_type());
    case F::BytesToString:
      return string_type() | err_of(tuple_of({string_type(), string_type()}));
    case F::StringToBytes: return bytes_type();
    case F::RunCommand: return run_command_type(string_type());
    case F::RunCommandGetBytes: return run_command_type(bytes_type());
    default: base::internal_error("not a system built-in");
  }
}

VData run_string_to_bytes(const Args& args) {
  return bytes_to_vdata(eval_string(args, 0, F::StringToBytes));
}

VData run_run_command(const Args& args) { return command(args, false); }

VData run_run_command_get_bytes(const Args& args) { return command(args, true); }

}  // namespace script::builtins
