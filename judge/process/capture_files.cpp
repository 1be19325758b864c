#include "capture_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <initializer_list>

namespace judge {

capture_files::capture_files() {
  output_ = static_cast<int>(memfd_create("standard-output", MFD_CLOEXEC));
  error_output_ = static_cast<int>(memfd_create("standard-error", MFD_CLOEXEC));
  // Appended to, so that a run writing through the descriptor itself (a
  // copied descriptor table) starts at the end of the emptied file too.
  for (int file : {output_, error_output_}) {
    if (file >= 0) fcntl(file, F_SETFL, O_APPEND);
  }
}

capture_files::~capture_files() { discard(); }

void capture_files::discard() {
  for (int* file : {&output_, &error_output_}) {
    if (*file >= 0) close(*file);
    *file = -1;
  }
}

}  // namespace judge
