/*
 * Turns a test set into a problem package: problem.yaml, the tests under data/secret and an output
 * validator made of the project's own sources with a build and a run script. The command parses
 * its arguments, checks the target directory, the tests and the source folders, and only then
 * starts writing. Writing goes through one package_writer, which remembers its first error, so
 * success is decided by a single check at the end. Bad arguments or an unsuitable target give exit
 * status 2, later failures 1.
 */
#include "export.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

#include "lint.h"
#include "test_set.h"

#ifndef KORLANE_SOURCE_DIR
#define KORLANE_SOURCE_DIR ""
#endif

namespace judge {
namespace {

namespace fs = std::filesystem;

// The folders of the project whose sources build the checker and the judge.
constexpr const char* source_folders[] = {"common", "checker", "judge"};

constexpr const char* validator_name = "korlane";

// The source folders are copied beside this script, so its relative paths hold once it has changed
// to its own directory. CXXFLAGS stays unquoted so that several flags split into separate
// arguments, and set -e stops the script when the checker does not compile.
constexpr std::string_view build_script =
    "#!/bin/sh\n"
    "# Builds the checker and the judge, whose validator mode runs it, from the\n"
    "# sources beside this script.\n"
    "set -e\n"
    "cd \"$(dirname \"$0\")\"\n"
    "CXX=\"${CXX:-g++}\"\n"
    "CXXFLAGS=\"${CXXFLAGS:--O2}\"\n"
    "\"$CXX\" -std=c++20 $CXXFLAGS -Icommon -o checker/checker checker/*.cpp common/*.cpp\n"
    "\"$CXX\" -std=c++20 $CXXFLAGS -pthread -Icommon -Ijudge -o judge/judge judge/*.cpp \\\n"
    "  common/*.cpp\n";

// With exec the judge takes the shell's place, so it reads the team output on standard input
// directly and its exit status is the validator's.
constexpr std::string_view run_script =
    "#!/bin/sh\n"
    "# Judges one team output: run input_file judge_answer feedback_dir [args] < team_output\n"
    "exec \"$(dirname \"$0\")/judge/judge\" validator \"$@\"\n";

struct export_options {
  fs::path test_set;
  fs::path package;
  std::string name = "korlane";
  fs::path sources = KORLANE_SOURCE_DIR;
};

constexpr std::string_view usage =
    "usage: judge export TESTSET OUTDIR [--name NAME] [--sources DIR]\n";

// Gives nothing on a usage error. An option that needs a value but stands last fails the bounds
// test, falls through to the '-' branch and is refused there; --help ends there too, and
// export_command tells it apart afterwards. A value may itself begin with '-', and a repeated
// option takes its last value.
std::optional<export_options> parse(const std::vector<std::string>& arguments) {
  export_options options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--name" && i + 1 < arguments.size()) {
      options.name = arguments[++i];
    } else if (argument == "--sources" && i + 1 < arguments.size()) {
      options.sources = arguments[++i];
    } else if (!argument.empty() && argument[0] == '-') {
      return std::nullopt;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) return std::nullopt;
  options.test_set = positional[0];
  options.package = positional[1];
  return options;
}

// The package's short name: lower-case letters and digits.
bool is_package_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A YAML double-quoted string.
std::string yaml_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // A quote or backslash gets a backslash before it, so a"b becomes "a\"b". A line break becomes
    // a space, which keeps the value on one line of problem.yaml.
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n' || c == '\r') c = ' ';
    quoted += c;
  }
  return quoted + "\"";
}

// The source files (.h and .cpp) of one folder, in name order.
std::vector<fs::path> source_files(const fs::path& folder, std::string& error) {
  // error is set on failure but never cleared, so the caller must pass it empty and stop once it
  // is filled. A folder without sources counts as an error too.
  std::vector<fs::path> files;
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
    fs::path extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
      files.push_back(entry.path());
  }
  if (failure) error = "cannot read the sources in " + folder.string() + ": " + failure.message();
  if (!failure && files.empty()) error = "no sources in " + folder.string();
  // Directory iteration has no specified order; sorting makes the result the same on every
  // machine.
  std::sort(files.begin(), files.end());
  return files;
}

// Writes files below root_, making parent directories as needed. After the first failure every
// later copy or write returns at once, so error() still holds the first cause.
class package_writer {
 public:
  explicit package_writer(const fs::path& root) : root_(root) {}

  void copy(const fs::path& from, const fs::path& to) {
    if (!error_.empty()) return;
    std::error_code failure;
    fs::create_directories((root_ / to).parent_path(), failure);
    if (!failure) fs::copy_file(from, root_ / to, failure);
    if (failure) error_ = "cannot copy " + from.string() + ": " + failure.message();
  }

  void write(const fs::path& to, std::string_view text, bool executable = false) {
    if (!error_.empty()) return;
    std::error_code failure;
    fs::create_directories((root_ / to).parent_path(), failure);
    std::ofstream out(root_ / to, std::ios::binary | std::ios::trunc);
    out << text;
    // Buffered text may reach the disk only here, so the stream is tested after closing. That test
    // also catches a file that could not be opened.
    out.close();
    if (failure || !out) error_ = "cannot write " + (root_ / to).string();
    if (executable && error_.empty()) {
      fs::permissions(root_ / to, fs::perms::owner_exec | fs::perms::group_exec |
                                      fs::perms::others_exec,
                      fs::perm_options::add, failure);
      if (failure) error_ = "cannot make " + (root_ / to).string() + " executable";
    }
  }

  const std::string& error() const { return error_; }

 private:
  fs::path root_;
  std::string error_;
};

// The digits of the largest test number: the width of every test's name.
int name_width(const std::vector<test_case>& tests) {
  // Needs a non-empty list whose last test has the largest number; export_command refuses an empty
  // one beforehand.
  return static_cast<int>(std::to_string(tests.back().number).size());
}

// Zeros in front make name order equal number order: 7 at width 3 gives "007". The width must be
// at least the number of digits, or the unsigned subtraction wraps round.
std::string padded(int number, int width) {
  std::string digits = std::to_string(number);
  return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

int fail(const std::string& message) {
  std::cerr << "judge export: " << message << '\n';
  return 1;
}

}  // namespace

int export_command(const std::vector<std::string>& arguments) {
  std::optional<export_options> options = parse(arguments);
  if (!options) {
    bool help = arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h");
    (help ? std::cout : std::cerr) << usage;
    return help ? 0 : 2;
  }
  fs::path package_path = options->package.lexically_normal();
  // A trailing slash leaves an empty file name: "out/pkg/" is cut to "out/pkg" so that "pkg" is
  // what gets checked.
  if (package_path.filename().empty()) package_path = package_path.parent_path();
  std::string package_name = package_path.filename().string();
  if (!is_package_name(package_name)) {
    std::cerr << "judge export: the package directory's name \"" << package_name
              << "\" must be made of lower-case letters and digits only\n";
    return 2;
  }
  std::error_code failure;
  bool existed = fs::exists(options->package, failure);
  if (existed && !(fs::is_directory(options->package) && fs::is_empty(options->package))) {
    std::cerr << "judge export: " << options->package.string()
              << " exists and is not an empty directory\n";
    return 2;
  }

  std::string error;
  test_set_listing listing = list_test_set(options->test_set);
  if (!listing.error.empty()) return fail(listing.error);
  const std::vector<test_case>* tests = &listing.tests;
  if (tests->empty()) return fail(options->test_set.string() + " holds no tests");
  for (const test_case& test : *tests) {
    // One faulty test refuses the whole export, before anything is written.
    if (!test.fault.empty()) return fail("test " + std::to_string(test.number) + ": " + test.fault);
  }
  std::vector<std::vector<fs::path>> sources;
  for (const char* folder : source_folders) {
    sources.push_back(source_files(options->sources / folder, error));
    if (!error.empty()) return fail(error + " (give the project's tree with --sources DIR)");
  }
  // Layout faults are only reported; the tests are exported as they are.
  for (const std::string& fault : describe(lint_test_set(options->test_set)))
    std::cerr << "judge export: warning: " << fault << '\n';

  package_writer package(options->package);
  package.write("problem.yaml", "name: " + yaml_quoted(options->name) + "\nvalidation: custom\n");
  int width = name_width(*tests);
  for (const test_case& test : *tests) {
    fs::path base = fs::path("data") / "secret" / padded(test.number, width);
    package.copy(test.problem_input, base.string() + ".in");
    package.copy(test.reference, base.string() + ".ans");
  }
  fs::path validator = fs::path("output_validators") / validator_name;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // sources was filled in the order of source_folders, so index i names the folder these files
    // came from.
    for (const fs::path& file : sources[i])
      package.copy(file, validator / source_folders[i] / file.filename());
  }
  package.write(validator / "build", build_script, true);
  package.write(validator / "run", run_script, true);
  if (!package.error().empty()) {
    // Removes a half-written package only if this run made the directory; one that was there
    // before is the user's and stays.
    if (!existed) fs::remove_all(options->package, failure);
    return fail(package.error());
  }
  std::cout << "judge export: wrote " << options->package.string() << " with " << tests->size()
            << (tests->size() == 1 ? " test\n" : " tests\n");
  return 0;
}

}  // namespace judge
