// Checks the files of a test set against the layouts that the solver and the
// checker assume: problem inputs and reference answers, byte for byte.
//
// Memory stays bounded whatever the files hold: a file is read only within
// the test-file limit (test_set.h), its lines are looked at one at a time,
// and of its faults only the first faults_kept_per_file are kept; the rest
// are counted.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "test_set.h"

namespace judge {

// One layout fault: the file, the line it is on (from 1; 0 when it concerns
// the file as a whole) and what is wrong.
struct lint_fault {
  std::filesystem::path file;
  int line = 0;
  std::string message;
};

// "file:line: message", or "file: message" for line 0.
std::string describe(const lint_fault& fault);

constexpr std::size_t faults_kept_per_file = 20;

// The faults of one file.
struct file_lint {
  std::vector<lint_fault> faults;  // the first faults_kept_per_file found
  std::size_t fault_count = 0;     // all faults found, kept or not
};

// Faults of a problem input: every line ending in CR LF, no empty lines, the
// budget, a roster size from 1 to 100, one roster line per employee (a name
// without CR or byte 26, a space, a salary from -32768 to 32767), names
// distinct in their first 15 bytes, at most 99 pair lines of two employee
// numbers from 1 to the roster size, the terminating line "0 0" last, and
// nothing after it but an optional byte 26. file names the faults; bytes is
// the file's content. Faults of the line ends come first.
file_lint lint_problem_input(const std::filesystem::path& file, std::string_view bytes);

// Faults of a reference answer: every line ending in CR LF, a count line from
// 0 to 100, that many listed lines (their content is not looked at), a total
// line, and nothing after it but an optional byte 26.
file_lint lint_reference_answer(const std::filesystem::path& file, std::string_view bytes);

// The faults of a whole test set.
struct test_set_lint {
  std::vector<file_lint> files;  // each file with a fault, in test order
  std::size_t fault_count = 0;   // over all files
  std::vector<std::string> warnings;  // of its listing: files that are no part of a test
};

// Faults of every problem input and reference answer of the test set (or
// problem directory) in directory, test by test in the order they run. A missing file, and one that
// cannot be read as a test file (test_set.h), are faults of their own. A
// failure, and nothing looked at, when the test set cannot be listed or
// holds no tests.
expected<test_set_lint> lint_test_set(const std::filesystem::path& directory);

// The same for one test, from its files as read_test_files gave them: each
// of its two files that has a fault, problem input first.
std::vector<file_lint> lint_test(const test_case& test, const test_files& files);

// Adds the faults of one test, as lint_test gives them, to a whole lint.
void add_test_lint(test_set_lint& lint, std::vector<file_lint> test_faults);

// The lines that show the faults kept: one per fault, and for a file with
// more faults than were kept, a line saying how many more it has.
std::vector<std::string> describe(const test_set_lint& lint);

// `judge lint TESTSET [--fix-line-ends DIR]`: writes each fault on standard
// output, one per line, and a summary line. With --fix-line-ends, a copy of
// every test file is written into DIR first, each lone LF made CR LF, and
// the copy is linted. Exit status 0 when there is none, 1 when there are
// faults, 2 when the test set cannot be read or holds no tests, or for a
// wrong command line.
int lint_command(const std::vector<std::string>& arguments);

}  // namespace judge
