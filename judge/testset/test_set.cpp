#include "test_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

namespace judge {
namespace {

constexpr std::size_t most_significant_digits = 9;  // 999999999 fits an int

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

}  // namespace

std::optional<int> test_number(const std::string& file_name, const std::string& extension) {
  if (file_name.size() <= extension.size() ||
      file_name.compare(file_name.size() - extension.size(), extension.size(), extension) != 0) {
    return std::nullopt;
  }
  std::string_view digits(file_name.data(), file_name.size() - extension.size());
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::size_t first_significant = digits.find_first_not_of('0');
  if (first_significant == std::string_view::npos) return 0;
  digits.remove_prefix(first_significant);
  if (digits.size() > most_significant_digits) return std::nullopt;
  int number = 0;
  for (char digit : digits) number = number * 10 + (digit - '0');
  return number;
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
  std::map<int, test_case> tests;
  std::filesystem::directory_iterator entries(directory, failure);
  for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    std::string name = entries->path().filename().string();
    for (const char* extension : {".in", ".ans"}) {
      std::optional<int> number = test_number(name, extension);
      if (!number) continue;
      test_case& test = tests[*number];
      test.number = *number;
      std::filesystem::path& part =
          std::string_view(extension) == ".in" ? test.problem_input : test.reference;
      if (!part.empty()) {
        listing.error = directory.string() + ": two files for test " + std::to_string(*number) +
                        ": " + part.filename().string() + " and " + name;
        return listing;
      }
      part = entries->path();
    }
  }
  if (failure) {
    listing.error = directory.string() + ": cannot be read: " + failure.message();
    return listing;
  }
  for (auto& [number, test] : tests) {
    std::string name = std::to_string(number);
    if (test.problem_input.empty()) {
      test.fault = "no problem input " + (directory / (name + ".in")).string();
    } else if (test.reference.empty()) {
      test.fault = "no reference answer " + (directory / (name + ".ans")).string();
    } else if (faults == file_faults::told) {
      test.fault = test_file_fault(test.problem_input);
      if (test.fault.empty()) test.fault = test_file_fault(test.reference);
    }
    listing.tests.push_back(std::move(test));
  }
  return listing;
}

}  // namespace judge
