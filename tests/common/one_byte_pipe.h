// A named pipe in the current directory that gives its bytes one at a time:
// a thread writes the next byte only once the reader has taken the last, so
// every read of it gives exactly one byte. A reader's refill logic meets its
// buffer edge at every byte.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

namespace layer_testing {

class one_byte_pipe {
 public:
  // Makes the pipe under name and starts feeding bytes into it as soon as a
  // reader opens it; the pipe ends after the last byte.
  one_byte_pipe(std::string name, std::string_view bytes);
  // Stops feeding (a reader that closed early is fine) and removes the pipe.
  ~one_byte_pipe();
  one_byte_pipe(const one_byte_pipe&) = delete;
  one_byte_pipe& operator=(const one_byte_pipe&) = delete;

 private:
  void feed();
  // Waits until the reader has taken every byte written; false when it has
  // closed the pipe or the pipe is being stopped.
  bool wait_until_taken(int descriptor) const;

  std::string name_;
  std::string bytes_;
  std::atomic<bool> stopping_{false};
  std::thread feeder_;
};

}  // namespace layer_testing
