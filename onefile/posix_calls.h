// The POSIX calls that code run inside the one-file checkers makes on its
// own (the checker's reason recorder: lseek, pread, and write to standard
// error), served by the memory platform (memory_platform.h), so that the
// code builds unchanged with nothing beyond standard C++.
//
// The generator puts this header where that code includes <unistd.h> or
// <sys/types.h>. The names are declared in the global namespace, as the
// system declares them: should a system header declare them too, the build
// stops on the conflict instead of calling the system's.
#pragma once

#include <cstddef>
#include <cstdio>

#include "memory_platform.h"
#include "platform_file.h"

using off_t = long;
using ssize_t = std::ptrdiff_t;

// Some systems' C headers define it too, to the same number.
#ifndef STDERR_FILENO
#define STDERR_FILENO 2
#endif

inline off_t lseek(int descriptor, off_t offset, int whence) {
  long long base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? dos::platform::reading_offset(descriptor)
                                        : dos::platform::file_size(descriptor);
  if (base < 0) return -1;
  return static_cast<off_t>(dos::platform::set_offset(descriptor, base + offset));
}

inline ssize_t pread(int descriptor, void* bytes, std::size_t size, off_t at) {
  return dos::platform::read_at(descriptor, static_cast<unsigned char*>(bytes), size, at);
}

inline ssize_t write(int descriptor, const void* bytes, std::size_t size) {
  if (dos::platform::write_bytes(descriptor, static_cast<const unsigned char*>(bytes), size) != 0)
    return -1;
  return static_cast<ssize_t>(size);
}
