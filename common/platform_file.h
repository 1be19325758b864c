// The operating system under the text-file layer: opening names in the
// current directory without regard to letter case, DOS error numbers for
// the system's failures, and the end of the program.
//
// Two builds implement it: platform_file.cpp, the system's own files and
// process, for the programs; memory_platform.cpp (memory_platform.h), files
// held in memory and an end that returns to a host, for the checker run
// inside another program.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos::platform {

// An open file descriptor, or the error number of the failed open.
struct open_result {
  int descriptor = -1;
  std::uint16_t error = 0;
};

// Opens an existing file for reading: the exact name first, else the first
// entry of the current directory, in byte order of the names, that equals it
// when ASCII letter case is folded. A name holding '/' is refused with
// error_path_not_found, so nothing outside the current directory is reached;
// a directory is refused with error_access_denied.
open_result open_for_reading(std::string_view name);

// Opens a file for writing, cut to length 0: an exact match, else the first
// entry that matches when case is folded, else a new file under the name as
// given. Refuses '/' and directories as open_for_reading does.
open_result open_for_writing(std::string_view name);

// Closes a descriptor; gives 0 or the error number.
std::uint16_t close_descriptor(int descriptor);

// Reads up to size bytes; gives the count, 0 at the end of the file, or -1
// with the error number in error.
long read_bytes(int descriptor, unsigned char* bytes, std::size_t size, std::uint16_t& error);

// Writes all size bytes; gives 0 or the error number. A write the system
// takes only in part is continued with the rest: on this system that is no
// full disk, and a full disk fails the continuation (error_disk_write). A
// write that takes no byte at all gives error_disk_write too.
std::uint16_t write_bytes(int descriptor, const unsigned char* bytes, std::size_t size);

// The operation a failure came from, for the numbers that depend on it.
enum class operation { open, read, write, close };

// Maps a system error (errno) to its DOS error number.
std::uint16_t error_number_for(int system_error, operation failed);

// Gives every standard stream (0, 1, 2) that is closed at start an open
// descriptor on /dev/null, so that no file the program opens later takes its
// number and receives another stream's bytes.
void secure_standard_streams();

// Ends the program with status: here, by ending the process.
[[noreturn]] void end_process(std::uint8_t status);

// Makes a write to a pipe nobody reads, or past the file size limit, fail
// with an error number instead of ending the process by a signal.
void report_write_failures_as_errors();

}  // namespace dos::platform
