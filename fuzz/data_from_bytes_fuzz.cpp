// Arbitrary bytes as a library's answer: the reader must return a value or
// an error, never crash, hang or allocate what has not arrived.
#include <cstddef>
#include <cstdint>
#include <string>

#include "libs/encoding.h"
#include "libs/pipe_io.h"
#include "stop_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  run_guarded([&] {
    libs::BufferedReader in =
        libs::BufferedReader::over_bytes(std::string(reinterpret_cast<const char*>(data), size));
    auto result = libs::data_from_bytes(in);
    if (result.ok()) {
      std::string again;
      (void)libs::data_to_bytes(*result, again);
    }
  });
  return 0;
}
