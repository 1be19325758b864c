#include "program_case.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "scratch_directory.h"

namespace testing_support {

namespace fs = std::filesystem;

file_entry file_entry::with_mode(std::string bytes, mode_t mode) {
  return file_entry(kind::regular, std::move(bytes), mode);
}

file_entry file_entry::directory(std::optional<mode_t> mode) {
  return file_entry(kind::directory, "", mode);
}

file_entry file_entry::symlink_to(std::string target) {
  return file_entry(kind::symlink, std::move(target), std::nullopt);
}

file_entry file_entry::absent() { return file_entry(kind::absent, "", std::nullopt); }

expected_output stops_with(int error, std::string text_before) {
  expected_output expected(std::move(text_before));
  expected.error = error;
  return expected;
}

void place_files(const fs::path& root, const file_tree& files) {
  for (const auto& [name, entry] : files) {
    fs::path path = root / name;
    switch (entry.type()) {
      case file_entry::kind::regular: {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(entry.bytes().data(), static_cast<std::streamsize>(entry.bytes().size()));
        if (!out) throw std::runtime_error("cannot place fixture " + name);
        break;
      }
      case file_entry::kind::directory:
        fs::create_directory(path);
        break;
      case file_entry::kind::symlink:
        fs::create_symlink(entry.bytes(), path);
        break;
      case file_entry::kind::absent:
        break;
    }
  }
  // Modes last, inner entries first, so that a read-only directory is filled
  // before it becomes read-only.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if (it->second.mode()) fs::permissions(root / it->first, fs::perms(*it->second.mode()));
  }
}

// Every entry below root, symlinks not followed.
file_tree entries_below(const fs::path& root) {
  file_tree found;
  std::error_code ignored;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string name = it->path().lexically_relative(root).string();
    fs::file_status status = it->symlink_status();
    if (fs::is_directory(status)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      found.emplace(name, file_entry::directory());
    } else if (fs::is_symlink(status)) {
      found.emplace(name, file_entry::symlink_to(fs::read_symlink(it->path()).string()));
    } else if (fs::is_regular_file(status)) {
      fs::permissions(it->path(), fs::perms::owner_read, fs::perm_options::add, ignored);
      std::ifstream in(it->path(), std::ios::binary);
      found.emplace(name, file_entry(std::string(std::istreambuf_iterator<char>(in), {})));
    } else {
      ADD_FAILURE() << name << ": a special file appeared";
    }
  }
  return found;
}

namespace {

std::string describe(const file_entry& entry) {
  std::ostringstream text;
  switch (entry.type()) {
    case file_entry::kind::regular:
      text << "a file of " << entry.bytes().size() << " bytes "
           << ::testing::PrintToString(entry.bytes());
      break;
    case file_entry::kind::directory:
      text << "a directory";
      break;
    case file_entry::kind::symlink:
      text << "a symlink to " << entry.bytes();
      break;
    case file_entry::kind::absent:
      text << "nothing";
      break;
  }
  return text.str();
}

}  // namespace

void expect_entries(const file_tree& placed, const file_tree& changed, const file_tree& found) {
  file_tree expected;
  for (const auto& source : {std::cref(placed), std::cref(changed)}) {
    for (const auto& [name, entry] : source.get()) {
      expected.erase(name);
      if (entry.type() != file_entry::kind::absent) expected.emplace(name, entry);
    }
  }
  std::set<std::string> names;
  for (const auto& entry : expected) names.insert(entry.first);
  for (const auto& entry : found) names.insert(entry.first);
  const file_entry nothing = file_entry::absent();
  for (const std::string& name : names) {
    auto want = expected.find(name);
    auto got = found.find(name);
    const file_entry& wanted = want == expected.end() ? nothing : want->second;
    const file_entry& seen = got == found.end() ? nothing : got->second;
    if (!(wanted == seen))
      ADD_FAILURE() << name << ": expected " << describe(wanted) << ", found " << describe(seen);
  }
}

namespace {

void expect_output(const program_case& row, const std::string& actual) {
  const expected_output& expected = row.standard_output;
  if (row.standard_streams != output_to::captured) {
    if (!expected.text.empty() || expected.error != 0)
      ADD_FAILURE() << "the row expects standard output, but it is not captured";
    return;
  }
  if (expected.error == 0) {
    EXPECT_EQ(actual, expected.text) << "standard output";
    return;
  }
  std::size_t lead = std::min(actual.size(), expected.text.size());
  EXPECT_EQ(actual.substr(0, lead), expected.text) << "standard output before the error stop line";
  EXPECT_TRUE(is_error_line(actual.substr(lead), expected.error))
      << "standard output: " << ::testing::PrintToString(actual) << "\nexpected it to end in the "
      << "error stop line of " << expected.error;
}

// How write access is taken away from a program run as root.
enum class write_protection { permissions, as_nobody, read_only_mount, none };

const char* const read_only_mount_script =
    "mount --bind \"$PWD\" \"$PWD\" && mount -o remount,bind,ro \"$PWD\" && cd \"$PWD\" && "
    "exec \"$0\" \"$@\"";

write_protection protection_for(const std::string& binary) {
  if (geteuid() != 0) return write_protection::permissions;
  static std::map<std::string, write_protection> known;
  auto it = known.find(binary);
  if (it != known.end()) return it->second;
  write_protection found = write_protection::none;
  if (nobody_can_run({binary})) {
    found = write_protection::as_nobody;
  } else if (run_program("/usr/bin/unshare",
                         {"--mount", "--", "/bin/sh", "-c", read_only_mount_script, "/bin/true"},
                         fs::temp_directory_path())
                 .exit_status == 0) {
    found = write_protection::read_only_mount;
  }
  return known[binary] = found;
}

}  // namespace

bool write_access_can_be_taken(const std::vector<std::string>& binaries) {
  for (const std::string& binary : binaries)
    if (protection_for(binary) == write_protection::none) return false;
  return true;
}

void run_case(const std::string& binary, const program_case& row) {
  SCOPED_TRACE(row.name);
  scratch_directory directory;
  place_files(directory.path(), row.files);
  if (row.directory_mode) fs::permissions(directory.path(), fs::perms(*row.directory_mode));

  std::string command = binary;
  std::vector<std::string> arguments = row.arguments;
  if (row.user == run_as::without_write_access) {
    switch (protection_for(binary)) {
      case write_protection::permissions:
        break;
      case write_protection::as_nobody:
        // nobody must reach the directory and list it, never write to it.
        fs::permissions(directory.path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        arguments.insert(arguments.begin(), binary);
        arguments = as_nobody(arguments);
        command = arguments.front();
        arguments.erase(arguments.begin());
        break;
      case write_protection::read_only_mount:
        arguments.insert(arguments.begin(),
                         {"--mount", "--", "/bin/sh", "-c", read_only_mount_script, binary});
        command = "/usr/bin/unshare";
        break;
      case write_protection::none:
        ADD_FAILURE() << "write access cannot be taken away here; the test must ask "
                         "write_access_can_be_taken first";
        return;
    }
  }

  program_result result =
      run_program(command, arguments, directory.path(),
                  run_surroundings{row.standard_streams, row.standard_input, row.file_size_limit});

  EXPECT_EQ(result.exit_status, row.exit_status)
      << (result.signal != 0 ? "ended by signal " + std::to_string(result.signal) : "");
  expect_output(row, result.standard_output);
  expect_entries(row.files, row.files_after, entries_below(directory.path()));
}

void run_cases(const std::string& binary, const std::vector<program_case>& rows) {
  for (const program_case& row : rows) run_case(binary, row);
}

}  // namespace testing_support
