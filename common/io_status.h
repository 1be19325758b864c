// The layer's error state: one process-wide error number and the check that
// closes every statement.
//
// A failing operation stores its number in io_status; while it is not 0 every
// read, write and test does nothing and gives its neutral result. check_io,
// which closes every statement, turns a pending number into an error stop.
// There is no other error channel.
#pragma once

#include <cstdint>

#include "code_location.h"
#include "error_number.h"

namespace dos {

// 0 means no error. Reads, writes and tests set it only while it is 0; opens
// and closes set it whatever it held.
extern std::uint16_t io_status;

namespace detail {

// The error stop for the pending number; defined with the stops (program.cpp),
// so that the error state needs nothing of them.
[[noreturn]] void stop_for_io_status(code_location where);

}  // namespace detail

// Ends the program with error_stop(io_status) when a number is pending. The
// location of the call names the failing check in the error stop line.
inline void check_io(code_location where = code_location::current()) {
  if (io_status != 0) [[unlikely]] detail::stop_for_io_status(where);
}

}  // namespace dos
