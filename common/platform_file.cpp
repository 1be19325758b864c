#include "platform_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bounded_string.h"
#include "error_number.h"
#include "name_lookup.h"

namespace dos::platform {
namespace {

// Large enough for any name a text_file can be bound to, plus the zero byte.
using path_text = bounded_string<string_limit>;

// The zero-terminated copy of a name, for the system calls.
struct c_name {
  explicit c_name(std::string_view name) {
    std::memcpy(text, name.data(), name.size());
    text[name.size()] = '\0';
  }
  char text[string_limit + 1];
};

open_result open_descriptor(std::string_view name, int flags) {
  c_name path(name);
  int descriptor;
  do {
    descriptor = ::open(path.text, flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return {-1, error_number_for(errno, operation::open)};
  // A directory opens for reading on this system; as a file it is refused.
  struct stat status;
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return {-1, error_access_denied};
  }
  return {descriptor, 0};
}

bool is_plain_name(std::string_view name) {
  return name.find('/') == std::string_view::npos;
}

}  // namespace

open_result open_for_reading(std::string_view name) {
  if (!is_plain_name(name)) return {-1, error_path_not_found};
  open_result exact = open_descriptor(name, O_RDONLY);
  if (exact.error != error_file_not_found) return exact;
  std::optional<long_string> match = find_name(AT_FDCWD, name);
  if (!match || *match == name) return exact;
  return open_descriptor(*match, O_RDONLY);
}

open_result open_for_writing(std::string_view name) {
  if (!is_plain_name(name)) return {-1, error_path_not_found};
  open_result exact = open_descriptor(name, O_WRONLY | O_TRUNC);
  if (exact.error != error_file_not_found) return exact;
  std::optional<long_string> match = find_name(AT_FDCWD, name);
  if (match && !(*match == name)) {
    open_result folded = open_descriptor(*match, O_WRONLY | O_TRUNC);
    if (folded.error != error_file_not_found) return folded;
  }
  return open_descriptor(name, O_WRONLY | O_TRUNC | O_CREAT);
}

std::uint16_t close_descriptor(int descriptor) {
  // The descriptor is released even when close reports EINTR; never retry.
  if (::close(descriptor) == 0 || errno == EINTR) return 0;
  return error_number_for(errno, operation::close);
}

long read_bytes(int descriptor, unsigned char* bytes, std::size_t size, std::uint16_t& error) {
  ssize_t got;
  do {
    got = ::read(descriptor, bytes, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) error = error_number_for(errno, operation::read);
  return got;
}

std::uint16_t write_bytes(int descriptor, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(descriptor, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return error_number_for(errno, operation::write);
    if (put == 0) return error_disk_write;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

std::uint16_t error_number_for(int system_error, operation failed) {
  switch (system_error) {
    case ENOENT:
      return error_file_not_found;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return error_path_not_found;
    case EMFILE:
    case ENFILE:
      return error_too_many_open_files;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return error_access_denied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return error_disk_write;
  }
  switch (failed) {
    case operation::open:
      return error_access_denied;
    case operation::read:
      return error_read_fault;
    case operation::write:
      return error_write_fault;
    case operation::close:
      return error_close_failed;
  }
  return error_access_denied;
}

void secure_standard_streams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    // open gives the lowest free number, which is this stream's.
    ::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
  }
}

void end_process(std::uint8_t status) { std::exit(status); }

void report_write_failures_as_errors() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace dos::platform
