// Finds the file that a path written in a script names: absolute paths as
// they are, relative ones beside the script file, then under VELK_LIB_DIR.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace libs::path {

// `script_path` is the path of the script file holding `path` (empty for a
// script given as text). Absent when nothing was found, and always in the
// sandbox (base/sandbox.h); prints nothing.
std::optional<std::filesystem::path> path_from_string(const std::string& path,
                                                      const std::filesystem::path& script_path);

}  // namespace libs::path
