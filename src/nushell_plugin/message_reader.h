// Reads exactly one MessagePack object from a byte stream, byte for byte:
// nothing after the object is consumed, and nothing is allocated for a size
// that the stream does not back with real bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/limits.h"
#include "base/result.h"

namespace nushell_plugin {

// Bounds of one message (base/limits.h).
using base::kMaxMessageBytes;
using base::kMaxMessageDepth;

// Reads up to `n` bytes into `buf`; returns how many, 0 at the end of input.
using ByteSource = std::function<size_t(char* buf, size_t n)>;

// Why no whole object could be read, in the words Nushell's own plugin
// library uses where there are such words.
struct ReadFailure {
  std::string message;
};

// The raw bytes of the next object, or why they could not be read.
base::Result<std::string, ReadFailure> read_message(const ByteSource& source);

}  // namespace nushell_plugin
