// The platform under the text-file layer when a program runs inside another
// one, its host, with nothing beyond standard C++: the program's current
// directory is a set of files held in memory, its standard streams are
// strings, and its end returns to the host instead of ending the process.
//
// Built instead of platform_file.cpp (the functions of platform_file.h are
// defined here), only into a host; the programs themselves never have it.
//
// - Names are matched as on the system (name_match.h): letter case does not
//   count, an exact name comes first, a name holding '/' is refused with
//   error_path_not_found. Opening for writing cuts a file or makes a new one.
// - Standard input reads the run's standard_input; standard output and
//   standard error (descriptors 1 and 2) are appended to the run's strings.
//   Nothing is translated: a byte written is a byte kept.
// - end_process throws process_end with the status; the stop sequence has
//   run by then, so everything written is in the run's strings. The host
//   catches it where it called the program's main routine.
// - The program's globals start at zero once per process, so a host runs it
//   once (see the host's own rules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dos::platform {

// What the program sees of the world in one run, and what it leaves.
struct memory_run {
  // The files of the current directory: name and bytes.
  std::vector<std::pair<std::string, std::string>> files;
  std::string standard_input;
  std::string standard_output;
  std::string standard_error;
};

// How the program ended: the exit status it asked for.
struct process_end {
  std::uint8_t status = 0;
};

// Makes run the program's world from now on; it must outlive the run. Every
// descriptor of an earlier run is forgotten.
void use_memory_run(memory_run& run);

// The offset of the next byte a read of descriptor gives, or -1 for a
// descriptor that is not open on a file.
long long reading_offset(int descriptor);

// Sets the offset of descriptor's next read or write; gives the new offset,
// or -1 for a descriptor that is not open on a file or an offset before the
// file's start.
long long set_offset(int descriptor, long long offset);

// The size of the file descriptor is open on, or -1.
long long file_size(int descriptor);

// Reads up to size bytes from offset at, without moving the descriptor's
// offset; gives the count (0 at or after the end) or -1.
long read_at(int descriptor, unsigned char* bytes, std::size_t size, long long at);

}  // namespace dos::platform
