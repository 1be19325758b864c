// The error numbers of the layer and the programs, and what each means.
//
// A leaf: the operating-system layer maps its failures to these numbers
// without seeing the error state or the stops.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

// Numbers below 100 are the operating system's, in DOS numbering; the rest
// are the layer's and the programs' own.
enum error_number : std::uint16_t {
  error_file_not_found = 2,
  error_path_not_found = 3,
  error_too_many_open_files = 4,
  error_access_denied = 5,
  error_close_failed = 6,
  error_write_fault = 29,
  error_read_fault = 30,
  error_disk_write = 101,  // a full disk, or a file beyond the size limit
  error_file_not_open = 103,
  error_invalid_number = 106,
  error_range = 201,  // input beyond a program's fixed tables
  error_stack_exhausted = 202,
  error_overflow = 215,
};

// A few words for a report, "invalid number" for 106; "unknown error" for a
// number not listed above.
std::string_view error_meaning(std::uint16_t error);

}  // namespace dos
