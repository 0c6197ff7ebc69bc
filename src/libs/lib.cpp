#include "libs/lib.h"

#include "script/fatal.h"

namespace libs {

Lib::~Lib() = default;

script::VData Lib::call(uint64_t, const std::vector<script::VData>&) {
  script::internal_error("library calls are not available yet");
}

}  // namespace libs
