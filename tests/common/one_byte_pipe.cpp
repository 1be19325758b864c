#include "one_byte_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace layer_testing {

one_byte_pipe::one_byte_pipe(std::string name, std::string_view bytes)
    : name_(std::move(name)), bytes_(bytes) {
  // A reader that closes early must not end the test process by a signal.
  signal(SIGPIPE, SIG_IGN);
  if (::mkfifo(name_.c_str(), 0600) != 0) throw std::runtime_error("cannot make pipe " + name_);
  feeder_ = std::thread([this] { feed(); });
}

one_byte_pipe::~one_byte_pipe() {
  stopping_ = true;
  // Releases a feeder still waiting in open for a reader that never came.
  int release = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  feeder_.join();
  if (release >= 0) ::close(release);
  ::unlink(name_.c_str());
}

void one_byte_pipe::feed() {
  int descriptor = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  for (char byte : bytes_) {
    if (!wait_until_taken(descriptor) || ::write(descriptor, &byte, 1) != 1) break;
  }
  ::close(descriptor);
}

bool one_byte_pipe::wait_until_taken(int descriptor) const {
  for (int round = 0;; ++round) {
    if (stopping_) return false;
    pollfd state{descriptor, POLLOUT, 0};
    if (::poll(&state, 1, 0) < 0 || (state.revents & POLLERR) != 0) return false;  // no reader
    int waiting = 0;
    if (::ioctl(descriptor, FIONREAD, &waiting) != 0) return false;
    if (waiting == 0) return true;
    if (round < 100) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
}

}  // namespace layer_testing
