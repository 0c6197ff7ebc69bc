// The value byte encoding between the interpreter and its libraries: one tag
// byte, then the kind's fields, numbers big-endian.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "libs/pipe_io.h"
#include "script/val_data.h"

namespace libs {

// Why a value could not be encoded or decoded; the call site turns it into
// the fatal stop with `message`.
struct BytesError {
  std::string message;
};

// Appends the encoding of `value` to `out`. Functions, threads and
// references cannot cross to a library.
std::optional<BytesError> data_to_bytes(const script::VData& value, std::string& out);

// Reads exactly one value. Never allocates more than the bytes that have
// actually arrived, and handles any nesting depth without recursion.
base::Result<script::VData, BytesError> data_from_bytes(BufferedReader& in);

}  // namespace libs
