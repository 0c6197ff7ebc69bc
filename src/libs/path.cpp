#include "libs/path.h"

#include <cstdlib>
#include <system_error>

#include "base/sandbox.h"
#include "base/utf8.h"

namespace libs::path {
namespace fs = std::filesystem;

namespace {

// Whether the entry's metadata can be read, following symbolic links.
bool can_query(const fs::path& p) {
  std::error_code ec;
  (void)fs::status(p, ec);
  return !ec;
}

}  // namespace

std::optional<fs::path> path_from_string(const std::string& path, const fs::path& script_path) {
  // Nothing outside the sandbox is found, not even an absolute path.
  if constexpr (base::sandboxed()) return std::nullopt;
  fs::path written(path);
  if (written.is_absolute()) return written;

  std::error_code ec;
  fs::path script = fs::canonical(script_path, ec);
  if (ec) script = script_path;
  if (script.has_parent_path()) {
    fs::path joined = script.parent_path() / written;
    if (can_query(joined)) return joined;
  }

  const char* dir = std::getenv("VELK_LIB_DIR");
  if (dir && base::is_valid_utf8(dir)) {
    fs::path joined = fs::path(dir) / written;
    if (can_query(joined)) return joined;
  }
  return std::nullopt;
}

}  // namespace libs::path
