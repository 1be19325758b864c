#include "test_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <system_error>

namespace judge {
namespace {

// What a file that is not a regular file is, in words.
std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

std::string not_regular(const std::filesystem::path& file, mode_t mode) {
  return file.string() + ": " + kind_of(mode) + ", not a regular file";
}

std::string too_large(const std::filesystem::path& file) {
  return file.string() + ": larger than " + std::to_string(largest_test_file / (1024 * 1024)) +
         " MiB, the limit for a test file";
}

// The file opened for reading once it is known to be a regular file within
// the limit, with its size; -1 with the reason in error otherwise. Opening
// does not block: O_NONBLOCK makes the open of a FIFO return at once, and
// fstat then tells what was opened before a single byte is read.
int open_test_file(const std::filesystem::path& file, std::string& error, std::size_t& size) {
  int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    int open_error = errno;
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      error = not_regular(file, status.st_mode);  // a socket cannot be opened at all
    } else {
      error = file.string() + ": cannot be opened: " + std::strerror(open_error);
    }
    return -1;
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    error = file.string() + ": cannot be read: " + std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = not_regular(file, status.st_mode);
  } else if (static_cast<std::uint64_t>(status.st_size) > largest_test_file) {
    error = too_large(file);
  } else {
    size = static_cast<std::size_t>(status.st_size);
    return descriptor;
  }
  close(descriptor);
  return -1;
}

// The longest test name: a file name of 255 bytes with ".ans".
constexpr std::size_t longest_name = 251;

// Files the package format keeps in a test folder beside the tests: its
// settings, and a test's other files, "<name>.<extension>".
bool is_format_file(const std::string& name, const std::map<std::string, test_case>& tests) {
  static const std::set<std::string, std::less<>> beside_a_test = {
      "desc", "hint", "png", "jpg", "jpeg", "svg", "files", "args", "interaction", "yaml",
      "out", "in.statement", "ans.statement", "in.download", "ans.download"};
  if (name == "testdata.yaml" || name == "test_group.yaml") return true;
  for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
    if (tests.count(name.substr(0, dot)) && beside_a_test.count(name.substr(dot + 1))) return true;
  }
  return false;
}

// Adds the tests of one folder (group "sample", "secret" or none) to
// listing, in name order; the reason it cannot be read, or empty.
std::string list_folder(const std::filesystem::path& folder, const std::string& group,
                        file_faults faults, test_set_listing& listing) {
  std::error_code failure;
  if (!std::filesystem::is_directory(folder, failure))
    return folder.string() + ": " +
           (std::filesystem::exists(folder, failure) ? "not a directory" : "no such directory");
  std::map<std::string, test_case> tests;
  std::vector<std::pair<std::string, bool>> others;  // name, is a directory
  std::filesystem::directory_iterator entries(folder, failure);
  for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    std::string name = entries->path().filename().string();
    if (name.starts_with(".")) continue;
    bool placed = false;
    for (std::string_view extension : {".in", ".ans"}) {
      if (!name.ends_with(extension)) continue;
      std::string base = name.substr(0, name.size() - extension.size());
      if (!is_test_name(base)) continue;
      test_case& test = tests[base];
      test.name = group.empty() ? base : group + "/" + base;
      test.group = group;
      (extension == ".in" ? test.problem_input : test.reference) = entries->path();
      placed = true;
    }
    std::error_code kind_failure;
    if (!placed) others.emplace_back(name, entries->is_directory(kind_failure));
  }
  if (failure) return folder.string() + ": cannot be read: " + failure.message();
  for (const auto& [name, is_directory] : others) {
    std::string path = (folder / name).string();
    if (!is_directory && is_format_file(name, tests)) continue;
    if (is_directory) {
      listing.warnings.push_back(path + ": a directory; only the tests directly in " +
                                 folder.string() + " are judged");
    } else {
      listing.warnings.push_back(path + ": not part of a test, which is <name>.in with " +
                                 "<name>.ans (lower-case extensions; a name of letters, "
                                 "digits, '_', '.' and '-' that starts with a letter or digit)");
    }
  }
  for (auto& [base, test] : tests) {
    if (test.problem_input.empty()) {
      test.fault = "no problem input " + (folder / (base + ".in")).string();
    } else if (test.reference.empty()) {
      test.fault = "no reference answer " + (folder / (base + ".ans")).string();
    } else if (faults == file_faults::told) {
      test.fault = test_file_fault(test.problem_input);
      if (test.fault.empty()) test.fault = test_file_fault(test.reference);
    }
    listing.tests.push_back(std::move(test));
  }
  return "";
}

}  // namespace

bool is_test_name(std::string_view name) {
  auto letter_or_digit = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  return !name.empty() && name.size() <= longest_name && letter_or_digit(name[0]) &&
         std::all_of(name.begin(), name.end(), [&](char c) {
           return letter_or_digit(c) || c == '_' || c == '.' || c == '-';
         });
}

bool is_problem_directory(const std::filesystem::path& directory) {
  std::error_code failure;
  return std::filesystem::is_directory(directory / "data", failure);
}

void print_warnings(const test_set_listing& listing, std::string_view command) {
  for (const std::string& warning : listing.warnings)
    std::cerr << "judge " << command << ": warning: " << warning << '\n';
}

std::string test_file_fault(const std::filesystem::path& file) {
  std::string error;
  std::size_t size = 0;
  int descriptor = open_test_file(file, error, size);
  if (descriptor >= 0) close(descriptor);
  return error;
}

test_file read_test_file(const std::filesystem::path& file) {
  test_file result;
  std::size_t size = 0;
  int descriptor = open_test_file(file, result.error, size);
  if (descriptor < 0) return result;
  // Read at the size fstat gave, and one byte more to see the file grow:
  // once that size is in, a read that comes short is the file's end, so a
  // file that kept its size takes one read. One that grew is read on up to
  // a byte past the limit, which is enough to tell.
  std::size_t filled = 0;
  result.bytes.resize(size + 1);
  while (true) {
    std::size_t wanted = result.bytes.size() - filled;
    ssize_t got = read(descriptor, result.bytes.data() + filled, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = file.string() + ": cannot be read: " + std::strerror(errno);
      break;
    }
    filled += static_cast<std::size_t>(got);
    if (got == 0 || filled > largest_test_file) break;
    if (static_cast<std::size_t>(got) < wanted) {
      if (filled >= size) break;
      continue;
    }
    result.bytes.resize(std::min<std::size_t>(2 * result.bytes.size(), largest_test_file + 1));
  }
  close(descriptor);
  result.bytes.resize(filled);
  if (result.error.empty() && filled > largest_test_file) result.error = too_large(file);
  if (!result.error.empty()) result.bytes = std::string();
  return result;
}

test_files read_test_files(const test_case& test) {
  test_files files;
  if (!test.problem_input.empty()) files.problem_input = read_test_file(test.problem_input);
  if (!test.reference.empty()) files.reference = read_test_file(test.reference);
  files.fault = !test.fault.empty()                   ? test.fault
                : !files.problem_input.error.empty() ? files.problem_input.error
                                                     : files.reference.error;
  return files;
}

test_set_listing list_test_set(const std::filesystem::path& directory, file_faults faults) {
  test_set_listing listing;
  std::error_code failure;
  if (!std::filesystem::is_directory(directory, failure)) {
    listing.error = directory.string() + ": " +
                    (std::filesystem::exists(directory, failure) ? "not a directory"
                                                                 : "no such directory");
    return listing;
  }
  listing.problem = is_problem_directory(directory);
  if (!listing.problem) {
    listing.error = list_folder(directory, "", faults, listing);
  } else {
    std::filesystem::path samples = directory / "data" / "sample";
    if (std::filesystem::exists(std::filesystem::symlink_status(samples, failure)))
      listing.error = list_folder(samples, "sample", faults, listing);
    if (listing.error.empty())
      listing.error = list_folder(directory / "data" / "secret", "secret", faults, listing);
  }
  if (!listing.error.empty()) listing.tests.clear();
  for (std::size_t i = 0; i < listing.tests.size(); ++i)
    listing.tests[i].number = static_cast<int>(i + 1);
  return listing;
}

}  // namespace judge
