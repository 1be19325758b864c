// The layout of a test set on disk, and the one safe way to read its files.
//
// A test set is a directory holding, for each test, the problem input
// "<name>.in" and the reference answer "<name>.ans" in the checker's answer
// layout. A name is what the problem package format allows: a letter or a
// digit, then letters, digits, '_', '.' and '-' ("1", "01-small",
// "sample-2", "big_03"); "1" and "01" are two tests. Tests run in the byte
// order of their names, as the judging systems run them ("1", "10", "2").
// Answers judged with `judge run --answers DIR` are named "<name>.out" in
// DIR.
//
// A problem directory, which holds data/secret/ (and may hold data/sample/),
// lists as one test set: the samples first, then the secret tests, each
// named by its folder ("sample/1", "secret/01-small").
//
// A file that is not part of a test is named in a warning of the listing,
// never passed over in silence: a name the format does not allow, an
// extension in another letter case ("4.IN"), anything else but the files the
// format keeps beside a test ("<name>.desc", testdata.yaml, ...). Entries
// whose names start with "." are left alone. An ".in" without its ".ans",
// or the other way round, is a test with a fault.
//
// A file of a test set is used only when it is a regular file (a symlink to
// one counts) of at most largest_test_file bytes. It is opened without
// blocking and checked with fstat before anything is read, so a FIFO, a
// device, a directory or a socket in its place is a fault that names it,
// never a wait or an unbounded read.
//
// For a tool that packages or copies a test set: list it with
// list_test_set, refuse it when the listing failed or any test's fault is set,
// and take each file's bytes from read_test_file, never by copying the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace judge {

// The largest test file read: far above the largest valid problem input (a
// few kilobytes), small enough to hold in memory.
constexpr std::uint64_t largest_test_file = 16 * 1024 * 1024;

struct test_case {
  // Its place in the listing, from 1: the test number the checker is given.
  int number = 0;
  std::string name;   // as shown: "01-small", or "secret/01-small" in a problem
  std::string group;  // "sample" or "secret" in a problem directory; else empty
  std::filesystem::path problem_input;  // empty when the test set has none
  std::filesystem::path reference;      // empty when the test set has none
  // Why the test cannot be judged, naming the file: a part missing, or one
  // that is not a regular file or is too large. None when both are usable.
  std::optional<failure> fault;
};

struct test_set_listing {
  std::vector<test_case> tests;       // in the order they run
  std::vector<std::string> warnings;  // each names a file that is no part of a test
  bool problem = false;               // the directory is a problem directory
};

// Whether a listing opens each file to tell its fault, or leaves that to
// whoever reads the files (read_test_files gives the same fault).
enum class file_faults { told, left_to_reader };

// The tests of directory, a test set or a problem directory: every name
// that has a problem input or a reference answer, or both, each with its
// fault (only a missing part, when file faults are left to the reader). A
// failure when directory (or, in a problem, data/secret) cannot be read.
expected<test_set_listing> list_test_set(const std::filesystem::path& directory,
                               file_faults faults = file_faults::told);

// Whether name is a test name the problem package format allows.
bool is_test_name(std::string_view name);

// Whether directory is a problem directory: it holds a folder data/.
bool is_problem_directory(const std::filesystem::path& directory);

// The listing's warnings, each as one line for standard error.
void print_warnings(const test_set_listing& listing, std::string_view command);

// The whole content of a test file, read as described above.
expected<std::string> read_test_file(const std::filesystem::path& file);

// Whether file is usable as a test file; why not, naming it. Reads nothing
// of its content.
expected<void> check_test_file(const std::filesystem::path& file);

// Both files of a test, each read once (a part the test lacks is not read).
struct test_files {
  expected<std::string> problem_input;  // empty when the test has none
  expected<std::string> reference;      // likewise
  // Why the test cannot be judged: its fault from the listing, else the
  // failure of the first file that could not be read. None when both are
  // usable.
  std::optional<failure> fault;
};

test_files read_test_files(const test_case& test);

}  // namespace judge
