#include "test_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

failure not_regular(const std::filesystem::path& file, mode_t mode) {
  return {failure_kind::unusable, file, kind_of(mode) + ", not a regular file"};
}

failure too_large(const std::filesystem::path& file) {
  return {failure_kind::unusable, file,
          "larger than " + std::to_string(largest_test_file / (1024 * 1024)) +
              " MiB, the limit for a test file"};
}

failure unreadable(const std::filesystem::path& file, std::string_view doing, int error) {
  return file_failure(file, doing, std::error_code(error, std::generic_category()));
}

// The file opened for reading once it is known to be a regular file within
// the limit, with its size; why not otherwise. Opening does not block:
// O_NONBLOCK makes the open of a FIFO return at once, and fstat then tells
// what was opened before a single byte is read.
struct open_file {
  int descriptor = -1;
  std::size_t size = 0;
};

expected<open_file> open_test_file(const std::filesystem::path& file) {
  int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    int open_error = errno;
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
      return not_regular(file, status.st_mode);  // a socket cannot be opened at all
    return unreadable(file, "cannot be opened", open_error);
  }
  struct stat status {};
  failure refused;
  if (fstat(descriptor, &status) != 0) {
    refused = unreadable(file, "cannot be read", errno);
  } else if (!S_ISREG(status.st_mode)) {
    refused = not_regular(file, status.st_mode);
  } else if (static_cast<std::uint64_t>(status.st_size) > largest_test_file) {
    refused = too_large(file);
  } else {
    return open_file{descriptor, static_cast<std::size_t>(status.st_size)};
  }
  close(descriptor);
  return refused;
}

// The longest test name: a file name of 255 bytes with ".ans".
constexpr std::size_t longest_name = 251;

// Files the package format keeps in a test folder beside the tests: its
// settings, and a test's other files, "<name>.<extension>".
// Whether path is a directory; why not otherwise.
expected<void> check_directory(const std::filesystem::path& path) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) return {};
  if (std::filesystem::exists(path, code)) return failure{failure_kind::unusable, path, "not a directory"};
  return failure{failure_kind::missing, path, "no such directory"};
}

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
// listing, in name order; the reason it cannot be read.
expected<void> list_folder(const std::filesystem::path& folder, const std::string& group,
                 file_faults faults, test_set_listing& listing) {
  if (expected<void> directory = check_directory(folder); !directory) return directory;
  std::error_code code;
  std::map<std::string, test_case> tests;
  std::vector<std::pair<std::string, bool>> others;  // name, is a directory
  std::filesystem::directory_iterator entries(folder, code);
  for (; !code && entries != std::filesystem::directory_iterator(); entries.increment(code)) {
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
  if (code) return file_failure(folder, "cannot be read", code);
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
      test.fault = failure{failure_kind::missing, folder / (base + ".in"),
                           "missing: the test has no problem input"};
    } else if (test.reference.empty()) {
      test.fault = failure{failure_kind::missing, folder / (base + ".ans"),
                           "missing: the test has no reference answer"};
    } else if (faults == file_faults::told) {
      expected<void> usable = check_test_file(test.problem_input);
      if (usable) usable = check_test_file(test.reference);
      if (!usable) test.fault = usable.error();
    }
    listing.tests.push_back(std::move(test));
  }
  return {};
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
  std::error_code code;
  return std::filesystem::is_directory(directory / "data", code);
}

void print_warnings(const test_set_listing& listing, std::string_view command) {
  for (const std::string& warning : listing.warnings)
    std::cerr << "judge " << command << ": warning: " << warning << '\n';
}

expected<void> check_test_file(const std::filesystem::path& file) {
  expected<open_file> opened = open_test_file(file);
  if (!opened) return opened.error();
  close(opened->descriptor);
  return {};
}

expected<std::string> read_test_file(const std::filesystem::path& file) {
  expected<open_file> opened = open_test_file(file);
  if (!opened) return opened.error();
  auto [descriptor, size] = *opened;
  std::string bytes;
  std::optional<failure> refused;
  // Read at the size fstat gave, and one byte more to see the file grow:
  // once that size is in, a read that comes short is the file's end, so a
  // file that kept its size takes one read. One that grew is read on up to
  // a byte past the limit, which is enough to tell.
  std::size_t filled = 0;
  bytes.resize(size + 1);
  while (true) {
    std::size_t wanted = bytes.size() - filled;
    ssize_t got = read(descriptor, bytes.data() + filled, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      refused = unreadable(file, "cannot be read", errno);
      break;
    }
    filled += static_cast<std::size_t>(got);
    if (got == 0 || filled > largest_test_file) break;
    if (static_cast<std::size_t>(got) < wanted) {
      if (filled >= size) break;
      continue;
    }
    bytes.resize(std::min<std::size_t>(2 * bytes.size(), largest_test_file + 1));
  }
  close(descriptor);
  if (!refused && filled > largest_test_file) refused = too_large(file);
  if (refused) return *refused;
  bytes.resize(filled);
  return bytes;
}

test_files read_test_files(const test_case& test) {
  test_files files;
  files.fault = test.fault;
  for (auto [path, read] : {std::pair{&test.problem_input, &files.problem_input},
                            std::pair{&test.reference, &files.reference}}) {
    if (path->empty()) continue;
    *read = read_test_file(*path);
    if (!*read && !files.fault) files.fault = read->error();
  }
  return files;
}

expected<test_set_listing> list_test_set(const std::filesystem::path& directory,
                                         file_faults faults) {
  if (expected<void> usable = check_directory(directory); !usable) return usable.error();
  test_set_listing listing;
  listing.problem = is_problem_directory(directory);
  expected<void> listed;
  if (!listing.problem) {
    listed = list_folder(directory, "", faults, listing);
  } else {
    std::filesystem::path samples = directory / "data" / "sample";
    std::error_code code;
    if (std::filesystem::exists(std::filesystem::symlink_status(samples, code)))
      listed = list_folder(samples, "sample", faults, listing);
    if (listed) listed = list_folder(directory / "data" / "secret", "secret", faults, listing);
  }
  if (!listed) return listed.error();
  for (std::size_t i = 0; i < listing.tests.size(); ++i)
    listing.tests[i].number = static_cast<int>(i + 1);
  return listing;
}

}  // namespace judge
