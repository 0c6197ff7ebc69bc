// Script threads: the shared handle of one, running or finished with its
// result, and starting one.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "script/val_data.h"

namespace script {

// What joining a script thread yields: its result, or the message of the
// fatal stop that ended it.
struct ThreadOutcome {
  std::optional<VData> result;
  std::string stop_message;
};

struct VDataThreadEnum {
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;  // set by the thread as its last act
    std::shared_ptr<ThreadOutcome> outcome;    // written by the thread before `ended`
  };
  struct Finished {
    VData result;
  };
  std::variant<Running, Finished> state;

  // Wraps a state into a new handle whose only holder is the result.
  static std::shared_ptr<VDataThread> to(VDataThreadEnum state);
};

class VDataThread {
 public:
  explicit VDataThread(VDataThreadEnum state) : state_(std::move(state)) {}
  ~VDataThread();  // detaches a thread that nobody joined

  // Waits (polling every 100 ms under the state's lock, at once in the
  // sandbox) until the result is known and returns a copy; a thread that
  // stopped stops the waiter too.
  VData get();

 private:
  std::mutex mutex_;
  VDataThreadEnum state_;
};

// Starts `body` on a new script thread and returns its handle. A failure
// to start the thread is a fatal stop.
std::shared_ptr<VDataThread> start_script_thread(std::function<VData()> body);

}  // namespace script
