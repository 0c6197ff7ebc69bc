// Feeds arbitrary bytes to the request reader and decoder, then to the
// argument readers of a decoded call, as the plugin does with its input;
// the call's input value is encoded as an answer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "nushell_plugin/message_reader.h"
#include "nushell_plugin/request.h"
#include "nushell_plugin/response.h"
#include "stop_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nushell_plugin;
  size_t pos = 0;
  ByteSource source = [&](char* buf, size_t n) {
    size_t k = n < size - pos ? n : size - pos;
    if (k > 0) std::memcpy(buf, data + pos, k);
    pos += k;
    return k;
  };
  run_guarded([&] {
    auto message = read_message(source);
    if (message.ok()) {
      auto request = decode_request(*message);
      if (request.ok()) {
        if (auto* info = std::get_if<CallInfo>(&*request)) {
          auto velk = info->call.req_string(0);
          if (!velk.ok()) encode_error_response(LabeledError::from(velk.error()));
          auto args = info->call.opt_strings(1);
          if (!args.ok()) encode_error_response(LabeledError::from(args.error()));
          for (const auto& value : info->call.positional) type_name(value);
          encode_value_response(info->input);
          info->call.has_flag("execute");
        }
      }
    }
  });
  return 0;
}
