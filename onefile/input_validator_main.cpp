// The one-file input validator of the problem package format: checks one
// problem input, read from standard input, by the rules of `judge lint`.
// Exit status 42 when it has no fault, 43 with each fault on standard error;
// arguments (the package's input validator flags) are ignored.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "lint.h"
#include "test_set.h"

namespace {

constexpr int valid = 42, invalid = 43;

// What lies beyond the test-file limit is not read: no valid problem input
// is anywhere near it.
constexpr std::size_t largest_input = judge::largest_test_file;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << "usage: run [flags...] < INPUT\n"
                 "Checks a problem input by the rules of `judge lint`: exit status 42 when\n"
                 "it has no fault, 43 with each fault on standard error.\n";
    return 0;
  }
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    ssize_t got = read(0, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::cerr << "cannot read standard input: " << std::strerror(errno) << '\n';
      return invalid;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > largest_input) {
      std::cerr << "standard input: larger than " << (largest_input >> 20)
                << " MiB, which no valid problem input is\n";
      return invalid;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  judge::file_lint lint = judge::lint_problem_input("standard input", bytes);
  for (const judge::lint_fault& fault : lint.faults) std::cerr << judge::describe(fault) << '\n';
  if (lint.fault_count > lint.faults.size())
    std::cerr << "standard input: " << lint.fault_count - lint.faults.size()
              << " more faults not shown\n";
  return lint.fault_count == 0 ? valid : invalid;
}
