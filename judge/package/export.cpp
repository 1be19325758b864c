#include "export.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <system_error>

#include "judges_data.h"
#include "lint.h"
#include "program_paths.h"
#include "reference_check.h"
#include "name_uuid.h"
#include "package_files.h"
#include "package_metadata.h"
#include "problem_layout.h"
#include "test_set.h"
#include "command_failure.h"
#include "command_options.h"
#include "zip_writer.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

constexpr int written = 0, not_written = 1;

constexpr const char* help =
    "usage: judge export TESTSET OUTDIR [options]\n"
    "Writes the test set as a problem package for DOMjudge, problemtools and\n"
    "BAPCtools. OUTDIR must not exist or be empty; its name, lower-case letters and\n"
    "digits only, is the package's short name. TESTSET may be a problem directory:\n"
    "its data/sample, data/secret and submissions/ go into the package.\n"
    "  --format F         the package format version: legacy (default; problemtools,\n"
    "                     DOMjudge), 2023-07 (problemtools, DOMjudge) or 2025-09\n"
    "                     (BAPCtools, DOMjudge)\n"
    "  --zip FILE         also write the package as a ZIP archive, problem.yaml at\n"
    "                     its root, as the systems import it; FILE must not exist\n"
    "  --overwrite        replace an existing --zip FILE\n"
    "  --name NAME        the problem's name (default: the short name)\n"
    "  --author NAME      an author; give it once for each\n"
    "  --license L        unknown, public domain, cc0, cc by, cc by-sa, educational\n"
    "                     or permission\n"
    "  --rights-owner R   who holds the rights\n"
    "  --source S         where the problem comes from (a contest, a book)\n"
    "  --time-limit S     the time limit in seconds (legacy: the file .timelimit;\n"
    "                     2023-07, 2025-09: limits: time_limit, in 2025-09 with\n"
    "                     the time_resolution it is a multiple of)\n"
    "  --samples A,B...   these tests go to data/sample instead of data/secret\n"
    "  --submissions DIR  copy DIR/submissions/{accepted,wrong_answer,\n"
    "                     time_limit_exceeded,run_time_error} into the package\n"
    "  --keep-lf          the validator judges the team output as written; by\n"
    "                     default each LF not after a CR becomes CR LF first, as\n"
    "                     teams on these systems end their lines with LF\n"
    "  --allow-lint-faults  export tests whose files judge lint finds at fault;\n"
    "                     without it such a test stops the export, naming the file\n"
    "                     and line\n"
    "Names, authors and the rights owner must be printable UTF-8 text.\n"
    "Exit status: 0 written, 1 could not be written, 2 wrong command line.\n";

struct export_options {
  fs::path test_set;
  fs::path package;
  package_format format = package_format::legacy;
  problem_metadata metadata;
  std::set<std::string> samples;
  std::optional<fs::path> submissions;
  std::optional<fs::path> zip;
  bool keep_lf = false;
  bool overwrite = false;  // an existing --zip archive may be replaced
  bool allow_lint_faults = false;
  bool help = false;
};

// --time-limit's value: a positive number of seconds, at most 1000000.
expected<double> parse_seconds(const std::string& text) {
  double seconds = 0;
  auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (code != std::errc() || end != text.data() + text.size() || !(seconds > 0) || seconds > 1e6)
    return usage_failure("--time-limit takes a positive number of seconds");
  return seconds;
}

// --samples' value: test names separated by commas.
expected<std::set<std::string>> parse_names(const std::string& text) {
  std::set<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(',', start), text.size());
    std::string name = text.substr(start, end - start);
    if (!is_test_name(name))
      return usage_failure("--samples takes test names separated by commas, as 1,2");
    names.insert(name);
    start = end + 1;
  }
  return names;
}

// Applies one option with its value; a bad value is a usage failure.
expected<void> apply(export_options& options, const std::string& name, const std::string& value) {
  problem_metadata& metadata = options.metadata;
  if (name == "--format") {
    if (value == "legacy") {
      options.format = package_format::legacy;
    } else if (value == "2023-07" || value == "2023-07-draft") {
      options.format = package_format::v2023_07;
    } else if (value == "2025-09") {
      options.format = package_format::v2025_09;
    } else {
      return usage_failure("--format takes legacy, 2023-07 or 2025-09, not \"" + value + "\"");
    }
  } else if (name == "--zip") {
    options.zip = value;
  } else if (name == "--name") {
    metadata.name = value;
  } else if (name == "--author") {
    metadata.authors.push_back(value);
  } else if (name == "--license") {
    const auto& known = package_licenses();
    if (std::find(known.begin(), known.end(), value) == known.end())
      return usage_failure(
          "--license takes unknown, public domain, cc0, cc by, cc by-sa, educational or "
          "permission");
    metadata.license = value;
  } else if (name == "--rights-owner") {
    metadata.rights_owner = value;
  } else if (name == "--source") {
    metadata.source = value;
  } else if (name == "--time-limit") {
    expected<double> seconds = parse_seconds(value);
    if (!seconds) return seconds.error();
    metadata.time_limit = *seconds;
  } else if (name == "--samples") {
    expected<std::set<std::string>> names = parse_names(value);
    if (!names) return names.error();
    options.samples = *names;
  } else if (name == "--submissions") {
    options.submissions = value;
  } else {
    return usage_failure("unknown option " + name);
  }
  return {};
}

expected<export_options> parse(const std::vector<std::string>& arguments) {
  static constexpr std::string_view with_value[] = {
      "--format", "--zip", "--name", "--author", "--license", "--rights-owner", "--source",
      "--time-limit", "--samples", "--submissions"};
  export_options options;
  option_reader reader(arguments);
  std::vector<std::string> positional;
  while (reader.more() && reader.status()) {
    if (reader.flag("--help") || reader.flag("-h")) {
      options.help = true;
      return options;
    }
    if (reader.flag("--keep-lf")) {
      options.keep_lf = true;
      continue;
    }
    if (reader.flag("--overwrite")) {
      options.overwrite = true;
      continue;
    }
    if (reader.flag("--allow-lint-faults")) {
      options.allow_lint_faults = true;
      continue;
    }
    bool taken = false;
    for (std::string_view name : with_value) {
      std::string value;
      if (!reader.value(name, value)) continue;
      if (!reader.status()) break;
      if (expected<void> applied = apply(options, std::string(name), value); !applied)
        return applied.error();
      taken = true;
      break;
    }
    if (taken || !reader.status()) continue;
    std::string argument = reader.next();
    if (!argument.empty() && argument[0] == '-') return usage_failure("unknown option " + argument);
    positional.push_back(argument);
  }
  if (expected<void> read = reader.status(); !read) return read.error();
  if (reader.has_program_separator()) return usage_failure("judge export runs no program");
  if (positional.size() != 2) return usage_failure("takes a test set and an output directory");
  options.test_set = positional[0];
  options.package = positional[1];
  return options;
}

// The package's short name: lower-case letters and digits.
bool is_package_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Whether a command line's values can make a package; why not.
expected<void> check_values(export_options& options, const std::string& short_name) {
  problem_metadata& metadata = options.metadata;
  if (!is_package_name(short_name))
    return usage_failure("the package directory's name \"" + short_name +
                         "\" must be made of lower-case letters and digits only");
  if (metadata.name.empty()) metadata.name = short_name;
  if (!is_printable_text(metadata.name)) return usage_failure("--name must be printable UTF-8 text");
  for (const std::string& author : metadata.authors) {
    if (author.empty() || !is_printable_text(author))
      return usage_failure("--author must be printable UTF-8 text");
  }
  if (!is_printable_text(metadata.rights_owner))
    return usage_failure("--rights-owner must be printable UTF-8 text");
  if (!is_printable_text(metadata.source))
    return usage_failure("--source must be printable UTF-8 text");
  metadata.uuid = name_uuid(short_name + "\n" + metadata.name);
  return {};
}

// One file of the package: its path inside it ('/' between folders).
struct package_file {
  std::string path;
  std::string bytes;
  bool executable = false;
};

bool is_executable(const fs::path& file) {
  struct stat status {};
  return stat(file.c_str(), &status) == 0 && (status.st_mode & 0111) != 0;
}

// The entries of root, a submissions folder, that the format has no place
// for (the newer verdict folders and submissions.yaml before 2025-09); a
// failure names an entry that no format has a place for.
expected<std::vector<std::string>> folders_left_out(const fs::path& root, package_format format) {
  bool newest = format == package_format::v2025_09;
  std::vector<std::string> left_out;
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, code)) {
    std::string name = entry.path().filename().string();
    bool older = std::find(std::begin(submission_folders), std::end(submission_folders), name) !=
                 std::end(submission_folders);
    bool known = older || std::find(std::begin(newer_submission_folders),
                                    std::end(newer_submission_folders),
                                    name) != std::end(newer_submission_folders);
    if (newest && name == "submissions.yaml" && entry.is_regular_file()) continue;
    if (!newest && (name == "submissions.yaml" || (known && !older))) {
      left_out.push_back(name);
      continue;
    }
    if (!known || !entry.is_directory())
      return failure{failure_kind::malformed, entry.path(),
                     "submissions/ may hold only the folders accepted, wrong_answer, "
                     "time_limit_exceeded and run_time_error" +
                         (newest ? std::string(", rejected and brute_force, and submissions.yaml")
                                 : "")};
  }
  if (code) return file_failure(root, "cannot be read", code);
  return left_out;
}

// Every regular file below root, in path order; a failure names anything
// else (a symbolic link, a FIFO) found there.
expected<std::vector<fs::path>> files_below(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code code;
  for (auto it = fs::recursive_directory_iterator(root, code);
       !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
    if (it->is_symlink() || (!it->is_directory() && !it->is_regular_file()))
      return failure{failure_kind::unusable, it->path(), "not a regular file or a directory"};
    if (it->is_regular_file()) found.push_back(it->path());
  }
  if (code) return file_failure(root, "cannot be read", code);
  std::sort(found.begin(), found.end());
  return found;
}

// The files of the package, in the order they are written.
class package_builder {
 public:
  void add(std::string path, std::string bytes, bool executable = false) {
    files_.push_back({std::move(path), std::move(bytes), executable});
  }

  // A file of the test set or a submission, read as test_set.h says a
  // packaging tool must: a regular file, without blocking, within bounds.
  void add_file(std::string path, const fs::path& from) {
    if (!status_) return;
    expected<std::string> read = read_test_file(from);
    if (!read)
      status_ = read.error();
    else
      add(std::move(path), std::move(*read), is_executable(from));
  }

  // A validator folder: the build script and one source.
  void add_validator(const std::string& folder, const std::string& source_name,
                     std::string_view source) {
    add(folder + "/build", std::string(package_files::build_script), true);
    add(folder + "/" + source_name, std::string(source));
  }

  // Every file under directory/submissions/<verdict>/, keeping their paths;
  // of the folders (and submissions.yaml) the format has no place for, a
  // warning, and they are left out.
  void add_submissions(const fs::path& directory, package_format format) {
    fs::path root = directory / "submissions";
    std::error_code code;
    if (!fs::is_directory(root, code)) {
      status_ = failure{failure_kind::missing, root,
                        "not a directory (--submissions takes a problem directory holding "
                        "submissions/<verdict>/)"};
      return;
    }
    expected<std::vector<std::string>> left_out = folders_left_out(root, format);
    expected<std::vector<fs::path>> found = left_out ? files_below(root) : left_out.error();
    if (!found) {
      status_ = found.error();
      return;
    }
    for (const std::string& name : *left_out)
      warnings_.push_back("submissions/" + name +
                          " left out: the format of this version has no place for it "
                          "(2025-09 has)");
    for (const fs::path& file : *found) {
      std::string path = fs::relative(file, root).generic_string();
      std::string top = path.substr(0, path.find('/'));
      if (std::find(left_out->begin(), left_out->end(), top) != left_out->end()) continue;
      add_file("submissions/" + path, file);
    }
  }

  const std::vector<std::string>& warnings() const { return warnings_; }

  const std::vector<package_file>& files() const { return files_; }

  // Whether every file was added; the first failure, after which nothing
  // more was read.
  expected<void> status() const { return status_; }

 private:
  std::vector<package_file> files_;
  std::vector<std::string> warnings_;
  expected<void> status_;
};

// Writes the package's files under directory.
expected<void> write_directory(const fs::path& directory, const std::vector<package_file>& files) {
  for (const package_file& file : files) {
    fs::path path = directory / file.path;
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file.bytes;
    out.close();
    if (code || !out) return failure{failure_kind::unwritable, path, "cannot be written"};
    if (file.executable) {
      fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::add, code);
      if (code) return file_failure(path, "cannot be made executable", code);
    }
  }
  return {};
}

// Writes the package's files as a ZIP archive.
expected<void> write_zip(const fs::path& archive, const std::vector<package_file>& files) {
  zip_writer zip(archive);
  for (const package_file& file : files) zip.add(file.path, file.bytes, file.executable);
  return zip.finish();
}

// The command's one way out on a failure: a wrong command line is a usage
// error, anything else a package not written.
int fail(const failure& failed) { return command_failed("export", failed, not_written); }

// Whether OUTDIR and the archive can be written to.
expected<void> check_destination(const export_options& options) {
  std::error_code code;
  if (fs::exists(options.package, code) &&
      !(fs::is_directory(options.package, code) && fs::is_empty(options.package, code)))
    return usage_failure(options.package.string() + " exists and is not an empty directory");
  if (options.zip && !options.overwrite && fs::exists(fs::symlink_status(*options.zip, code)))
    return usage_failure(options.zip->string() + " exists (give --overwrite to replace it)");
  return {};
}

// Whether the listed tests can make a package: a fault of a test's files
// fails it, --samples naming what is not there is a usage error.
expected<void> check_listing(const export_options& options, const test_set_listing& listing) {
  if (listing.tests.empty())
    return failure{failure_kind::malformed, options.test_set, "holds no tests"};
  if (listing.problem && !options.samples.empty())
    return usage_failure(
        "--samples is for a test set; a problem directory's samples are its data/sample");
  std::set<std::string> names;
  for (const test_case& test : listing.tests) {
    if (test.fault) return failure{test.fault->kind, {}, "test " + test.name + ": " + describe(*test.fault)};
    names.insert(test.name);
  }
  for (const std::string& sample : options.samples) {
    if (!names.count(sample))
      return usage_failure("--samples names test " + sample + ", which " +
                           options.test_set.string() + " does not hold");
  }
  return {};
}

// Every file of the package: problem.yaml, the tests, the validators and the
// submissions; samples counts the tests in data/sample.
package_builder build_package(const export_options& options, const test_set_listing& listing,
                              std::size_t& samples) {
  bool legacy = options.format == package_format::legacy;
  package_builder package;
  package.add("problem.yaml", problem_yaml(options.metadata, options.format));
  if (legacy && options.metadata.time_limit)
    package.add(".timelimit", yaml_seconds(*options.metadata.time_limit) + "\n");
  samples = 0;
  for (const test_case& test : listing.tests) {
    // Each test keeps its name; the systems run tests in name order too.
    std::string group = listing.problem ? test.group
                        : options.samples.count(test.name) ? "sample"
                                                           : "secret";
    std::string name = listing.problem ? test.name.substr(test.group.size() + 1) : test.name;
    if (group == "sample") ++samples;
    std::string base = "data/" + group + "/" + name;
    package.add_file(base + ".in", test.problem_input);
    package.add_file(base + ".ans", test.reference);
  }
  // The organiser's choice of line ends is compiled in: the systems pass
  // validator flags under different keys, or not at all.
  std::string validator_source(package_files::output_validator_source);
  if (options.keep_lf) validator_source.insert(0, "#define KORLANE_KEEP_LF 1\n");
  package.add_validator(legacy ? "output_validators/korlane" : "output_validator",
                        "korlane_validator.cpp", validator_source);
  // 2025-09 passes the flag too, where a system reads it.
  if (options.keep_lf && options.format == package_format::v2025_09)
    package.add("data/test_group.yaml", "output_validator_args: [keep_lf]\n");
  package.add_validator("input_validators/korlane", "korlane_input_validator.cpp",
                        package_files::input_validator_source);
  if (options.submissions) package.add_submissions(*options.submissions, options.format);
  return package;
}

// Judges' data with layout faults (LF line ends, a broken roster) would be
// judged so in every system the package goes to: it stops the export unless
// the organiser says it is meant. A reference the checker does not accept as
// its own answer would make every correct submission fail there: a warning.
// Why the export stops.
expected<void> check_judges_data(const export_options& options, const scratch_space& scratch) {
  if (expected<void> clean = lint_judges_data(options.test_set, "export", options.allow_lint_faults,
                                              "written", "exports");
      !clean)
    return clean;
  expected<std::vector<lint_fault>> references =
      check_references(options.test_set, default_checker_path(), scratch);
  if (!references)
    std::cerr << "judge export: warning: the references were not judged: "
              << describe(references.error()) << '\n';
  else
    for (const lint_fault& warning : *references)
      std::cerr << "judge export: " << describe(warning) << '\n';
  return {};
}

// Writes the package's directory and archive; on a failure nothing
// half-written is left: the directory was empty or did not exist.
expected<void> write_package(const export_options& options, const package_builder& package) {
  std::error_code code;
  bool existed = fs::exists(options.package, code);
  expected<void> wrote = write_directory(options.package, package.files());
  if (wrote && options.zip) wrote = write_zip(*options.zip, package.files());
  if (!wrote) {
    if (!existed) fs::remove_all(options.package, code);
    for (const fs::directory_entry& entry : fs::directory_iterator(options.package, code))
      fs::remove_all(entry.path(), code);
  }
  return wrote;
}

}  // namespace

int export_command(const std::vector<std::string>& arguments) {
  expected<export_options> parsed = parse(arguments);
  if (!parsed) return fail(parsed.error());
  export_options& options = *parsed;
  if (options.help) {
    std::cout << help;
    return 0;
  }
  fs::path package_path = options.package.lexically_normal();
  if (package_path.filename().empty()) package_path = package_path.parent_path();
  if (expected<void> valid = check_values(options, package_path.filename().string()); !valid)
    return fail(valid.error());
  if (expected<void> free = check_destination(options); !free) return fail(free.error());

  // Where the checker judges the references, made before any work.
  scratch_space scratch;
  if (expected<void> made = scratch.made(); !made) return command_failed("export", made.error());
  expected<test_set_listing> listed = list_test_set(options.test_set);
  if (!listed) return fail(listed.error());
  const test_set_listing& listing = *listed;
  print_warnings(listing, "export");
  if (expected<void> usable = check_listing(options, listing); !usable) return fail(usable.error());
  // A problem directory brings its own submissions.
  std::error_code no_submissions;
  if (listing.problem && !options.submissions &&
      fs::is_directory(options.test_set / "submissions", no_submissions))
    options.submissions = options.test_set;

  std::size_t samples = 0;
  package_builder package = build_package(options, listing, samples);
  if (expected<void> built = package.status(); !built) return fail(built.error());
  for (const std::string& warning : package.warnings())
    std::cerr << "judge export: warning: " << warning << '\n';
  if (expected<void> usable = check_judges_data(options, scratch); !usable)
    return fail(usable.error());
  if (expected<void> wrote = write_package(options, package); !wrote) return fail(wrote.error());

  std::size_t tests = listing.tests.size();
  std::cout << "judge export: wrote " << options.package.string() << " with " << tests
            << (tests == 1 ? " test" : " tests");
  if (samples > 0) std::cout << " (" << samples << (samples == 1 ? " sample)" : " samples)");
  if (options.zip) std::cout << " and " << options.zip->string();
  std::cout << '\n';
  return written;
}

}  // namespace judge
