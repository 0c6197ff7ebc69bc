#include "nushell_plugin/velk_nu_plugin.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "base/utf8.h"
#include "nushell_plugin/to_nu_val.h"
#include "parse/file.h"
#include "parse/script.h"

namespace nushell_plugin {
namespace {

// The whole file as UTF-8 text; nothing when it cannot be read as such.
std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  // The system would read the path only up to a NUL byte: another file.
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Room for the whole file at once, so that the text never holds twice its
  // size while it grows; the size is only a hint (a pipe has none).
  std::string text;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec) text.reserve(size);
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk), in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
  }
  if (in.bad() || !base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

NuValue error_value(ShellError error) { return NuValue::Error{std::move(error)}; }

}  // namespace

std::vector<Signature> VelkNuPlugin::signature() {
  return {Signature::build("velk-nu")
              .required("velk", SyntaxShape::String,
                        "the path to the .velk file to run or the velk source code if -e is set")
              .optional("args", SyntaxShape::ListOfString,
                        "the arguments passed to the velk program. defaults to an empty list.")
              .switch_flag("execute",
                           "instead of reading from a file, interpret the 'velk' input as source "
                           "code",
                           'e')};
}

CallResult VelkNuPlugin::run(const std::string& /*name*/, const EvaluatedCall& call,
                             const NuValue& /*input*/) {
  Result<std::string, ShellError> velk = call.req_string(0);
  if (!velk.ok()) return LabeledError::from(velk.error());

  std::string source;
  std::filesystem::path path;
  if (call.has_flag("execute")) {
    source = std::move(*velk);
  } else {
    path = *velk;
    std::optional<std::string> text = read_text_file(path);
    if (!text) return error_value({ShellError::FileNotFound{kNoSpan}});
    source = std::move(*text);
  }

  std::optional<script::RScript> script;
  std::string compile_error;
  {
    parse::File file(std::move(source), path);  // the File owns the text from here on
    parse::ParseOutcome outcome = parse::parse(file);
    if (!outcome.ok()) {
      const auto& [error, info] = outcome.error();
      compile_error = "Couldn't compile velk, error: " +
                      parse::ScriptErrorWithFileAndInfo{error, file, *info}.to_string();
    } else {
      script = std::move(*outcome);
    }
  }  // the File, the error and its tables (with their libraries) are released here
  if (!script) return error_value({ShellError::IncorrectValue{std::move(compile_error), kNoSpan}});

  Result<std::optional<std::vector<std::string>>, ShellError> args = call.opt_strings(1);
  if (!args.ok()) {
    script.reset();  // the script and its share of the tables go before the answer
    return LabeledError::from(args.error());
  }
  auto arg_texts = std::move(*args).value_or(std::vector<std::string>{});

  script::VData result = script->run(std::move(arg_texts));
  AnswerBytes answer = to_nu_val(std::move(result), *script->info);
  script.reset();  // its main function, then its share of the tables
  return answer;
}

}  // namespace nushell_plugin
