#include "error_number.h"

namespace dos {

std::string_view error_meaning(std::uint16_t error) {
  switch (error) {
    case error_file_not_found: return "file not found";
    case error_path_not_found: return "path not found";
    case error_too_many_open_files: return "too many open files";
    case error_access_denied: return "access denied";
    case error_close_failed: return "invalid file handle";
    case error_write_fault: return "write fault";
    case error_read_fault: return "read fault";
    case error_disk_write: return "disk write error";
    case error_file_not_open: return "file not open";
    case error_invalid_number: return "invalid number";
    case error_range: return "range check error";
    case error_stack_exhausted: return "stack overflow";
    case error_overflow: return "arithmetic overflow";
  }
  return "unknown error";
}

}  // namespace dos
