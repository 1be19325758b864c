// The layout of a test set on disk, and the one safe way to read its files.
//
// A test set is a directory holding, for each test n, the problem input
// "<n>.in" and the reference answer "<n>.ans" in the checker's answer
// layout. n is a decimal number from 0 to 999999999; leading zeros are
// allowed and ignored, however many ("007.in" and "0000000007.in" are test
// 7). Other entries are ignored. Tests run in the numeric order of n.
// Answers judged with `judge run --answers DIR` are named "<n>.out" in DIR.
//
// A file of a test set is used only when it is a regular file (a symlink to
// one counts) of at most largest_test_file bytes. It is opened without
// blocking and checked with fstat before anything is read, so a FIFO, a
// device, a directory or a socket in its place is a fault that names it,
// never a wait or an unbounded read.
//
// For a tool that packages or copies a test set: list it with
// list_test_set, refuse it when listing.error or any test's fault is set,
// and take each file's bytes from read_test_file, never by copying the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace judge {

// The largest test file read: far above the largest valid problem input (a
// few kilobytes), small enough to hold in memory.
constexpr std::uint64_t largest_test_file = 16 * 1024 * 1024;

struct test_case {
  int number = 0;
  std::filesystem::path problem_input;  // empty when the test set has none
  std::filesystem::path reference;      // empty when the test set has none
  // Why the test cannot be judged, naming the file: a part missing, or one
  // that is not a regular file or is too large. Empty when both are usable.
  std::string fault;
};

struct test_set_listing {
  std::vector<test_case> tests;  // in numeric order
  std::string error;             // empty when the directory could be listed
};

// Whether a listing opens each file to tell its fault, or leaves that to
// whoever reads the files (read_test_files gives the same fault).
enum class file_faults { told, left_to_reader };

// The tests of directory: every number that has a problem input or a
// reference answer, or both, each with its fault (only a missing part, when
// file faults are left to the reader). An error, and no tests, when
// directory cannot be read or two files give one test the same part ("1.in"
// and "01.in").
test_set_listing list_test_set(const std::filesystem::path& directory,
                               file_faults faults = file_faults::told);

// The test number of a file name "<n><extension>", if it has that form.
std::optional<int> test_number(const std::string& file_name, const std::string& extension);

struct test_file {
  std::string bytes;
  std::string error;  // empty on success; otherwise names the file
};

// The whole content of a test file, read as described above.
test_file read_test_file(const std::filesystem::path& file);

// Why file is not usable as a test file, naming it; empty when it is. Reads
// nothing of its content.
std::string test_file_fault(const std::filesystem::path& file);

// Both files of a test, each read once (a part the test lacks is not read).
struct test_files {
  test_file problem_input;  // empty, with no error, when the test has none
  test_file reference;      // likewise
  // Why the test cannot be judged: its fault from the listing, else the
  // error of the first file that could not be read. Empty when both are
  // usable.
  std::string fault;
};

test_files read_test_files(const test_case& test);

}  // namespace judge
