// `judge export`: the package it writes is checked against the rules of the
// problem package format, its YAML is read by a real YAML parser, its ZIP
// archive by a real ZIP reader, and its validators are built in a fresh copy
// by an unprivileged user and run the way a judging system runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crlf_lines.h"
#include "judge_command.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::crlf;
using testing_support::run_program;
using testing_support::scratch_directory;

const fs::path example_set = fs::path(EXAMPLES_DIRECTORY) / "testset";
// One .out file for each test of the set, which the output validator's test feeds in as team
// outputs.
const fs::path example_answers = fs::path(EXAMPLES_DIRECTORY) / "testset-answers";

// Binary mode, so that CR LF reaches the comparisons unchanged. A file that cannot be opened gives
// an empty string, just as an empty file does; where the difference matters, as for .timelimit,
// the caller asks fs::exists first.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Single quotes keep the shell from splitting or expanding the path. The path must not hold a
// single quote itself, since that would end the quoting early.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The command runs with directory as its working directory, so it can name files there without a
// path, as "< input" does.
testing_support::program_result shell(const std::string& command, const fs::path& directory) {
  return run_program("/bin/sh", {"-c", command}, directory);
}

// Callers pass only what follows the subcommand. The vector is taken by value, so putting "export"
// in front leaves the caller's own list as it was.
testing_support::judge_outcome export_package(std::vector<std::string> arguments,
                                              const fs::path& directory) {
  arguments.insert(arguments.begin(), "export");
  return testing_support::run_judge(directory, {arguments});
}

// The YAML file as a real parser reads it, written back as sorted JSON.
std::string parsed_yaml(const fs::path& file) {
  // Sorted keys make the result independent of the order in which the exporter writes its fields.
  // With 2>&1 a parser's error becomes part of the result, so a failed comparison shows it.
  // print() adds a line feed, which callers have to expect.
  return shell("python3 -c 'import json, sys, yaml; "
               "print(json.dumps(yaml.safe_load(open(sys.argv[1], encoding=\"utf-8\")), "
               "sort_keys=True, ensure_ascii=False))' " +
                   quoted(file) + " 2>&1",
               file.parent_path())
      .standard_output;
}

// A file name of the package: letters, digits, '_', '.' and '-', beginning
// with a letter, a digit or '_'; and .timelimit at the top.
bool is_package_file_name(const std::string& name, bool at_top) {
  // Only the ASCII ranges count, whatever the locale, so the bytes of a letter beyond ASCII are
  // refused.
  auto alphanumeric = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  // This has to come before the rule for the first character, which refuses a leading dot and so
  // still turns away a .timelimit in any folder below the top.
  if (at_top && name == ".timelimit") return true;
  // The empty name must be refused before front() is called, which is undefined on an empty
  // string.
  if (name.empty() || name.size() > 255) return false;
  if (!alphanumeric(name.front()) && name.front() != '_') return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return alphanumeric(c) || c == '_' || c == '.' || c == '-'; });
}

// option is the value passed to --format, while name only labels failures. output_validator is
// relative to the package: legacy has a folder of its own below output_validators, the two others
// use output_validator directly.
struct format_row {
  const char* name;
  const char* option;
  const char* output_validator;  // its folder
  std::set<std::string> keys;    // what problem.yaml may hold
};

// The keys are an upper limit, not a list of required fields: a key outside the set fails the
// test, a missing one does not. For instance author is allowed in legacy only, and credits in the
// two others only.
const format_row formats[] = {
    {"legacy", "legacy", "output_validators/korlane",
     {"problem_format_version", "type", "name", "uuid", "author", "source", "source_url",
      "license", "rights_owner", "limits", "validation", "validator_flags", "grading",
      "keywords"}},
    {"2023-07", "2023-07", "output_validator",
     {"problem_format_version", "type", "name", "uuid", "version", "credits", "source",
      "license", "rights_owner", "embargo_until", "limits", "keywords", "languages",
      "allow_file_writing", "constants"}},
    {"2025-09", "2025-09", "output_validator",
     {"problem_format_version", "type", "name", "uuid", "version", "credits", "source",
      "license", "rights_owner", "embargo_until", "limits", "keywords", "languages",
      "allow_file_writing", "constants"}},
};

TEST(Export, FollowsEachFormatsRulesForNamesMetadataAndTextFiles) {
  for (const format_row& format : formats) {
    SCOPED_TRACE(format.name);
    scratch_directory work;
    fs::path package = work.path() / "korlane";
    // The options matter to the check of the keys: without them license, rights_owner, limits and
    // the author's field would not be written, and their names would go unchecked.
    auto result = export_package({example_set.string(), package.string(), "--format",
                                  format.option, "--time-limit", "2", "--author", "A. Author",
                                  "--license", "cc by-sa", "--rights-owner", "Judges"},
                                 work.path());
    ASSERT_EQ(result.exit_status, 0);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(package)) {
      std::string relative = fs::relative(entry.path(), package).string();
      SCOPED_TRACE(relative);
      EXPECT_TRUE(is_package_file_name(entry.path().filename().string(),
                                       entry.path().parent_path() == package));
      // Asked separately because is_regular_file() follows links: a link to a plain file would
      // pass the checks below as if it were one.
      EXPECT_FALSE(entry.is_symlink());
      // Text files: LF line ends, ASCII, a final LF. The test data alone keep
      // the programs' CR LF layout.
      if (entry.is_regular_file() && relative.rfind("data/secret", 0) != 0) {
        std::string text = read_file(entry.path());
        EXPECT_EQ(text.find('\r'), std::string::npos);
        // An ASSERT, because back() on an empty string is undefined. It also means that no text
        // file of the package may be empty.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        for (char c : text) EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0);
      }
    }
    std::ifstream metadata(package / "problem.yaml");
    for (std::string line; std::getline(metadata, line);) {
      // Only keys at the top level are compared. A line that begins with a space belongs to the
      // key above it, as time_limit does to limits.
      if (line.empty() || line[0] == ' ') continue;
      EXPECT_EQ(format.keys.count(line.substr(0, line.find(':'))), 1u) << line;
    }
  }
}

// Each validator folder holds plain files only, no two with one base name:
// DOMjudge flattens it to base names, BAPCtools takes plain files only, and
// an unprivileged builder may not be able to write into shipped folders.
TEST(Export, ValidatorFoldersAreFlat) {
  for (const format_row& format : formats) {
    SCOPED_TRACE(format.name);
    scratch_directory work;
    fs::path package = work.path() / "korlane";
    ASSERT_EQ(export_package({example_set.string(), package.string(), "--format", format.option},
                             work.path())
                  .exit_status,
              0);
    // The output validator's folder depends on the format; the input validator's is the same in
    // all three.
    for (const fs::path& folder : {package / format.output_validator,
                                  package / "input_validators" / "korlane"}) {
      SCOPED_TRACE(folder.string());
      std::set<std::string> names;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        EXPECT_TRUE(names.insert(entry.path().filename().string()).second);
      }
      // build and one other file make up the whole folder, so build has to work from that single
      // file, with nothing to fetch from elsewhere in the package.
      EXPECT_EQ(names.size(), 2u);
      EXPECT_EQ(names.count("build"), 1u);
      // rfind() with position 0 tries only the start of the text, so a result of 0 means that it
      // begins with this line.
      EXPECT_EQ(read_file(folder / "build").rfind("#!/bin/sh\n", 0), 0u);
      // The right to execute is needed for others too, since the user who builds may be neither
      // the owner of the files nor in their group.
      EXPECT_NE(fs::status(folder / "build").permissions() & fs::perms::others_exec,
                fs::perms::none);
    }
  }
}

// The whole parsed problem.yaml is compared, so a field too many fails just like a missing one,
// and an option not given must leave its field out. Legacy joins two authors as "Ann, Bob" and
// puts the time limit in .timelimit; the newer formats write a list of authors and
// limits.time_limit. In 2025-09 a limit of 1.5 also needs a time_resolution of 0.1, while a limit
// of 2 does not.
TEST(Export, EachOptionFillsItsFieldOfTheFormat) {
  struct row {
    const char* name;
    std::vector<std::string> options;
    std::string problem_yaml;  // parsed, without the uuid
    std::string timelimit;     // the file .timelimit, "" when absent
  } rows[] = {
      {"legacy, nothing given",
       {},
       R"({"name": "korlane", "problem_format_version": "legacy", "validation": "custom"})",
       ""},
      {"legacy, everything given",
       {"--name", "Korlane's Roster", "--author", "Ann", "--author", "Bob", "--license", "cc by-sa",
        "--rights-owner", "The Judges", "--time-limit", "1.5", "--keep-lf"},
       R"({"author": "Ann, Bob", "license": "cc by-sa", "name": "Korlane's Roster", )"
       R"("problem_format_version": "legacy", "rights_owner": "The Judges", "validation": "custom"})",
       "1.5\n"},
      {"2023-07, nothing given",
       {"--format", "2023-07"},
       R"({"name": "korlane", "problem_format_version": "2023-07-draft", "type": "pass-fail"})",
       ""},
      {"2023-07, everything given",
       {"--format=2023-07", "--name=Korlane's Roster", "--author=Ann", "--author", "Bob",
        "--license", "cc by-sa", "--rights-owner", "The Judges", "--time-limit", "2", "--keep-lf"},
       R"({"credits": {"authors": ["Ann", "Bob"]}, "license": "cc by-sa", "limits": {"time_limit": 2}, )"
       R"("name": "Korlane's Roster", "problem_format_version": "2023-07-draft", )"
       R"("rights_owner": "The Judges", "type": "pass-fail"})",
       ""},
      {"2025-09, nothing given",
       {"--format", "2025-09"},
       R"({"name": "korlane", "problem_format_version": "2025-09", "type": "pass-fail"})",
       ""},
      {"2025-09, everything given",
       {"--format", "2025-09", "--name=Korlane's Roster", "--author=Ann", "--source", "NWERC 1990",
        "--license", "cc by-sa", "--rights-owner", "The Judges", "--time-limit", "2"},
       R"({"credits": {"authors": ["Ann"]}, "license": "cc by-sa", "limits": {"time_limit": 2}, )"
       R"("name": "Korlane's Roster", "problem_format_version": "2025-09", )"
       R"("rights_owner": "The Judges", "source": "NWERC 1990", "type": "pass-fail"})",
       ""},
      {"2025-09, a time limit of tenths",
       {"--format", "2025-09", "--time-limit", "1.5"},
       R"({"limits": {"time_limit": 1.5, "time_resolution": 0.1}, "name": "korlane", )"
       R"("problem_format_version": "2025-09", "type": "pass-fail"})",
       ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_directory work;
    fs::path package = work.path() / "korlane";
    std::vector<std::string> arguments = {example_set.string(), package.string()};
    arguments.insert(arguments.end(), r.options.begin(), r.options.end());
    ASSERT_EQ(export_package(arguments, work.path()).exit_status, 0);
    // The uuid is checked on its own below; here it is left out.
    std::string yaml = read_file(package / "problem.yaml");
    std::size_t uuid = yaml.find("uuid: ");
    ASSERT_NE(uuid, std::string::npos);
    // Removes the line together with its line feed: if the field starts at 50 and the line feed is
    // at 98, the count is 98 + 1 - 50 = 49. The ASSERT above is needed because erase() throws when
    // it is given npos as the start.
    yaml.erase(uuid, yaml.find('\n', uuid) + 1 - uuid);
    work.write("without_uuid.yaml", yaml);
    EXPECT_EQ(parsed_yaml(work.path() / "without_uuid.yaml"), r.problem_yaml + "\n");
    EXPECT_EQ(fs::exists(package / ".timelimit") ? read_file(package / ".timelimit") : "",
              r.timelimit);
    // The rows with --keep-lf must not leave this file either: in legacy and 2023-07 the choice is
    // not carried by the test data.
    EXPECT_FALSE(fs::exists(package / "data" / "testdata.yaml"));
  }
}

// Each format gets the submission folders it knows; 2025-09 also those of
// its own and submissions.yaml, and the flag keep_lf in output_validator_args.
TEST(Export, CarriesTheSubmissionFoldersEachFormatKnows) {
  scratch_directory work;
  fs::path problem = work.path() / "problem";
  fs::copy(fs::path(EXAMPLES_DIRECTORY) / "problem", problem, fs::copy_options::recursive);
  // The example problem is copied first, so that the folder and the file that only 2025-09 knows
  // can be added without changing the bundled one.
  fs::create_directories(problem / "submissions" / "rejected");
  work.write("problem/submissions/rejected/nothing.sh", "#!/bin/sh\n");
  work.write("problem/submissions/submissions.yaml", "accepted:\n  permitted: [AC]\n");
  // Each format gets a package directory of its own, because an export into a directory that is
  // not empty is refused. Only the first element spells out std::pair; the others take their type
  // from it.
  for (auto [format, name] : {std::pair{"legacy", "legacy"}, {"2023-07", "draft"},
                              {"2025-09", "newest"}}) {
    SCOPED_TRACE(format);
    fs::path package = work.path() / name;
    testing_support::judge_outcome exported = export_package(
        {problem.string(), package.string(), "--format", format, "--keep-lf"}, work.path());
    ASSERT_EQ(exported.exit_status, 0) << exported.standard_error;
    // format is a plain character pointer, so it is made a string first; == on two pointers would
    // compare addresses, not text.
    bool newest = std::string(format) == "2025-09";
    EXPECT_TRUE(fs::exists(package / "submissions/accepted/greedy.py"));
    EXPECT_EQ(fs::exists(package / "submissions/rejected/nothing.sh"), newest);
    EXPECT_EQ(fs::exists(package / "submissions/submissions.yaml"), newest);
    // A folder the format does not know is named in a warning, so that the organiser learns that
    // submissions are missing from the package.
    EXPECT_EQ(exported.standard_error.find("judge export: warning: submissions/rejected left out") !=
                  std::string::npos,
              !newest)
        << exported.standard_error;
    // --keep-lf is given for all three formats, but only 2025-09 writes it into the test data.
    EXPECT_EQ(fs::exists(package / "data/test_group.yaml"), newest);
    if (newest) {
      EXPECT_EQ(read_file(package / "data/test_group.yaml"), "output_validator_args: [keep_lf]\n");
    }
  }
}

// Names a YAML parser reads back exactly, and names that are refused.
TEST(Export, WritesEveryNameAsValidYamlAndRefusesUnprintableOnes) {
  // In the row with the control byte the literal is split in two because \x takes every
  // hexadecimal digit that follows: "\x01B" would be the one byte 0x1B, not the byte 1 and a B.
  struct row {
    const char* name;
    std::string value;
    int exit_status;
  } rows[] = {
      {"quotes and a backslash", "The \"Roster\" \\ it's", 0},
      {"YAML's own marks", "- [a]: {b} # c & *d !e |f >g %h @i `j", 0},
      {"letters beyond ASCII", "Ko\xC5\x99lane \xE2\x80\x94 \xF0\x9F\x93\x8B", 0},
      {"only digits", "2023", 0},
      {"a control byte", "A\x01" "B", 2},
      {"a line feed", "A\nB", 2},
      {"a tab", "A\tB", 2},
      {"delete", "A\x7F", 2},
      {"a byte that is not UTF-8", "A\xFF", 2},
      {"an encoded surrogate", "A\xED\xA0\x80", 2},
      {"U+FFFE, which YAML refuses", "A\xEF\xBF\xBE", 2},
      {"a C1 control, U+0085", "A\xC2\x85", 2},
      {"a paragraph separator, U+2029, a line break to YAML", "A\xE2\x80\xA9 B", 2},
  };
  // Every name is tried in each format, and as the author too, since the author is written in a
  // different shape in legacy than in the others.
  for (const format_row& format : formats) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(format.name) + ": " + r.name);
      scratch_directory work;
      fs::path package = work.path() / "korlane";
      auto result = export_package({example_set.string(), package.string(), "--format",
                                    format.option, "--name", r.value, "--author", r.value},
                                   work.path());
      ASSERT_EQ(result.exit_status, r.exit_status);
      if (r.exit_status != 0) {
        // A refused name must leave no package directory at all, not even an empty one.
        EXPECT_FALSE(fs::exists(package));
        continue;
      }
      // The bytes reach Python through a file, because quotes, backslashes and backquotes would
      // need escaping in the shell command. The comparison is also one of types: written without
      // quotes, 2023 would be read as a number, which does not equal the text "2023".
      work.write("expected.txt", r.value);
      // The parser's name and author, compared with the bytes given.
      auto compared = shell(
          "python3 -c 'import sys, yaml; d = yaml.safe_load(open(sys.argv[1], encoding=\"utf-8\")); "
          "e = open(sys.argv[2], encoding=\"utf-8\").read(); "
          "a = d.get(\"author\") or d[\"credits\"][\"authors\"][0]; "
          "print(d[\"name\"] == e and a == e)' " +
              quoted(package / "problem.yaml") + " expected.txt 2>&1",
          work.path());
      EXPECT_EQ(compared.standard_output, "True\n");
    }
  }
}

TEST(Export, TheUuidIsStableAndFollowsTheName) {
  // Every call exports into a new scratch directory, so equal results show that the uuid does not
  // depend on where the package is written.
  auto uuid_of = [](const std::vector<std::string>& options) {
    scratch_directory work;
    fs::path package = work.path() / "korlane";
    std::vector<std::string> arguments = {example_set.string(), package.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    EXPECT_EQ(export_package(arguments, work.path()).exit_status, 0);
    std::string yaml = read_file(package / "problem.yaml");
    std::size_t start = yaml.find("uuid: \"");
    // The 7 skips the characters of uuid: and the opening quote; 36 is the length of a UUID as
    // text, 32 digits and 4 hyphens. Without the field the result is empty, which the check of the
    // size below catches.
    return start == std::string::npos ? "" : yaml.substr(start + 7, 36);
  };
  std::string first = uuid_of({});
  EXPECT_EQ(uuid_of({}), first);
  // Neither the format nor the time limit enters the uuid, so exporting a problem again with other
  // settings keeps its identity.
  EXPECT_EQ(uuid_of({"--format", "2023-07", "--time-limit", "3"}), first);
  EXPECT_NE(uuid_of({"--name", "Another"}), first);
  // A name-based UUID: version 5, the RFC 4122 variant.
  ASSERT_EQ(first.size(), 36u);
  // The groups have 8, 4, 4, 4 and 12 digits. The third begins at 8 + 1 + 4 + 1 = 14 with the
  // version, the fourth at 14 + 4 + 1 = 19 with the variant, whose two top bits are 10, which
  // leaves 8, 9, a or b.
  EXPECT_EQ(first[14], '5');
  EXPECT_NE(std::string("89ab").find(first[19]), std::string::npos);
}

TEST(Export, HoldsSamplesAndSecretTestsInNumericOrder) {
  scratch_directory work;
  fs::path package = work.path() / "korlane";
  ASSERT_EQ(export_package({example_set.string(), package.string(), "--samples", "1,3"},
                           work.path())
                .exit_status,
            0);
  // Sorted, because directory_iterator promises no order and the lists below are compared element
  // by element.
  auto names_in = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The tests named by --samples go to data/sample and the rest to data/secret, with no test in
  // both.
  EXPECT_EQ(names_in(package / "data" / "sample"),
            (std::vector<std::string>{"1.ans", "1.in", "3.ans", "3.in"}));
  EXPECT_EQ(names_in(package / "data" / "secret"),
            (std::vector<std::string>{"2.ans", "2.in", "4.ans", "4.in", "5.ans", "5.in"}));
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    std::string folder = n == 1 || n == 3 ? "sample" : "secret";
    for (const char* extension : {".in", ".ans"}) {
      std::string name = std::to_string(n) + extension;
      // Compared byte for byte, so a change of the CR LF line ends in the test data would fail
      // here.
      EXPECT_EQ(read_file(package / "data" / folder / name), read_file(example_set / name));
    }
  }
}

// Judges' data with LF line ends stops the export, naming the file and line,
// unless the organiser says it is meant.
TEST(Export, JudgesDataWithLayoutFaultsStopsTheExportUnlessAllowed) {
  scratch_directory set;
  set.write("1.in", crlf({"60", "1", "Ann 1", "0 0"}));
  set.write("1.ans", crlf({"1", "Ann 1", "1"}));
  // The only file at fault. All four of its lines end with LF alone, yet the message below counts
  // 1 fault, so the same mistake repeated through a file is reported once, at its first line.
  set.write("2.in", "60\n1\nAnn 1\n0 0\n");
  set.write("2.ans", crlf({"1", "Ann 1", "1"}));
  fs::path package = set.path() / "pkg";
  testing_support::judge_outcome stopped =
      export_package({set.path().string(), package.string()}, set.path());
  EXPECT_EQ(stopped.exit_status, 1);
  EXPECT_NE(stopped.standard_error.find("judge export: " + (set.path() / "2.in").string() +
                                        ":1: line ends with LF alone, not CR LF"),
            std::string::npos)
      << stopped.standard_error;
  EXPECT_NE(stopped.standard_error.find("the judges' data has 1 fault; nothing written"),
            std::string::npos)
      << stopped.standard_error;
  EXPECT_FALSE(fs::exists(package / "problem.yaml"));

  // The same data with the same fault: the option turns the error into a warning, and the file
  // goes into the package.
  testing_support::judge_outcome allowed =
      export_package({set.path().string(), package.string(), "--allow-lint-faults"}, set.path());
  EXPECT_EQ(allowed.exit_status, 0) << allowed.standard_error;
  EXPECT_NE(allowed.standard_error.find("judge export: warning: " + (set.path() / "2.in").string() +
                                        ":1: line ends with LF alone"),
            std::string::npos)
      << allowed.standard_error;
  EXPECT_TRUE(fs::exists(package / "data" / "secret" / "2.in"));
}

// Tests keep their names, so the package runs them in the order judge does.
TEST(Export, KeepsEachTestsNameAndTakesSamplesByName) {
  scratch_directory set;
  // As text 10 sorts before 2, as numbers after it, and 01-small is not a bare number, so an
  // exporter that renumbered or padded the names would fail the checks below.
  for (const char* n : {"2", "10", "01-small"}) {
    set.write(std::string(n) + ".in", crlf({"60", "1", "Ann 1", "0 0"}));
    set.write(std::string(n) + ".ans", crlf({"1", "Ann 1", "1"}));
  }
  fs::path package = set.path() / "pkg";
  ASSERT_EQ(export_package({set.path().string(), package.string(), "--samples", "01-small"},
                           set.path())
                .exit_status,
            0);
  EXPECT_TRUE(fs::exists(package / "data" / "secret" / "2.in"));
  EXPECT_TRUE(fs::exists(package / "data" / "secret" / "10.ans"));
  EXPECT_TRUE(fs::exists(package / "data" / "sample" / "01-small.in"));
  // A sample is moved out of the secret tests, not copied, or it would be run twice.
  EXPECT_FALSE(fs::exists(package / "data" / "secret" / "01-small.in"));
}

// A problem directory brings its samples and its submissions.
TEST(Export, TakesAProblemDirectoryWithItsSamplesAndSubmissions) {
  scratch_directory work;
  fs::path package = work.path() / "pkg";
  testing_support::judge_outcome exported = export_package(
      {(fs::path(EXAMPLES_DIRECTORY) / "problem").string(), package.string()}, work.path());
  ASSERT_EQ(exported.exit_status, 0) << exported.standard_error;
  // Neither --samples nor --submissions is given, so the one sample and the submission have to
  // come from the problem directory itself.
  EXPECT_NE(exported.standard_output.find("with 6 tests (1 sample)"), std::string::npos) << exported.standard_output;
  EXPECT_TRUE(fs::exists(package / "data" / "sample" / "1.in"));
  EXPECT_TRUE(fs::exists(package / "data" / "secret" / "5.ans"));
  EXPECT_TRUE(fs::exists(package / "submissions" / "accepted" / "greedy.py"));
}

TEST(Export, RefusesWhatCannotMakeAPackage) {
  scratch_directory work;
  fs::create_directory(work.path() / "full");
  work.write("full/kept.txt", "");
  work.write("taken.zip", "kept");
  // This set has an input but no 1.ans beside it.
  scratch_directory incomplete;
  incomplete.write("1.in", crlf({"60", "1", "Ann 1", "0 0"}));
  scratch_directory with_fifo;
  with_fifo.write("1.in", crlf({"60", "1", "Ann 1", "0 0"}));
  with_fifo.write("1.ans", crlf({"1", "Ann 1", "1"}));
  // Nothing ever writes to this FIFO, so a program that opened it for reading like a plain file
  // would wait for ever. The exporter has to look at the type of the file before it opens it.
  ASSERT_EQ(mkfifo((with_fifo.path() / "1.ans.tmp").c_str(), 0600), 0);
  fs::remove(with_fifo.path() / "1.ans");
  fs::rename(with_fifo.path() / "1.ans.tmp", with_fifo.path() / "1.ans");
  scratch_directory bad_submissions;
  // mostly_right is not the name of an expected verdict, so the exporter cannot tell what the
  // submissions in it should do.
  fs::create_directories(bad_submissions.path() / "submissions" / "mostly_right");
  const std::string set = example_set.string();
  // The rows fall into two groups: exit status 2 where an option, the package's name or a target
  // that already exists is refused, and 1 where the test set or the submissions cannot be used.
  struct row {
    const char* name;
    std::vector<std::string> arguments;
    int exit_status;
  } rows[] = {
      {"upper case and dash", {set, (work.path() / "Korlane-1").string()}, 2},
      {"a directory that is not empty", {set, (work.path() / "full").string()}, 2},
      {"an unknown format", {set, (work.path() / "pkg").string(), "--format", "2020"}, 2},
      {"an unknown licence", {set, (work.path() / "pkg").string(), "--license", "gpl"}, 2},
      {"a time limit of 0", {set, (work.path() / "pkg").string(), "--time-limit", "0"}, 2},
      {"a sample the set lacks", {set, (work.path() / "pkg").string(), "--samples", "1,9"}, 2},
      {"an unknown option", {set, (work.path() / "pkg").string(), "--colour"}, 2},
      {"an option without its value", {set, (work.path() / "pkg").string(), "--name"}, 2},
      {"an archive that exists",
       {set, (work.path() / "pkg").string(), "--zip", (work.path() / "taken.zip").string()}, 2},
      {"a test without its reference",
       {incomplete.path().string(), (work.path() / "pkg").string()}, 1},
      {"a FIFO as a reference", {with_fifo.path().string(), (work.path() / "pkg").string()}, 1},
      {"no test set", {(work.path() / "absent").string(), (work.path() / "pkg").string()}, 1},
      {"submissions in an unknown folder",
       {set, (work.path() / "pkg").string(), "--submissions", bad_submissions.path().string()}, 1},
      {"no submissions folder",
       {set, (work.path() / "pkg").string(), "--submissions", work.path().string()}, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto result = export_package(r.arguments, work.path());
    EXPECT_EQ(result.exit_status, r.exit_status);
    // Checked after every row, since most rows share this path: a directory left by one would make
    // the next fail for the wrong reason.
    EXPECT_FALSE(fs::exists(work.path() / "pkg"));
  }
  EXPECT_FALSE(fs::exists(work.path() / "Korlane-1"));
  // The refused targets must still hold what they held before, both the directory here and the
  // archive below.
  EXPECT_EQ(fs::directory_iterator(work.path() / "full")->path().filename(), "kept.txt");
  EXPECT_EQ(read_file(work.path() / "taken.zip"), "kept");
  // The arguments of the refused archive row with --overwrite added, so the option alone makes the
  // difference. It comes last because it does create pkg.
  EXPECT_EQ(export_package({set, (work.path() / "pkg").string(), "--zip",
                            (work.path() / "taken.zip").string(), "--overwrite"},
                           work.path())
                .exit_status,
            0);
  EXPECT_NE(read_file(work.path() / "taken.zip"), "kept");
}

TEST(Export, HelpExplainsEveryOptionAndExitsZero) {
  scratch_directory work;
  // --help needs neither a test set nor a package path, and its text goes to standard output.
  auto result = export_package({"--help"}, work.path());
  EXPECT_EQ(result.exit_status, 0);
  for (const char* option : {"--format", "--zip", "--name", "--author", "--license",
                             "--rights-owner", "--time-limit", "--samples", "--submissions",
                             "--keep-lf", "--overwrite"})
    EXPECT_NE(result.standard_output.find(option), std::string::npos) << option;
}

TEST(Export, CopiesTheSubmissionsByTheirExpectedVerdict) {
  scratch_directory problem;
  // crash is a folder within the verdict's folder: a submission may be a directory of files as
  // well as a single file.
  for (const char* folder : {"accepted", "wrong_answer", "run_time_error/crash",
                             "time_limit_exceeded"})
    fs::create_directories(problem.path() / "submissions" / folder);
  // The doubled backslashes put \r\n into the script as escapes for printf, so the script itself
  // has LF line ends while its output has CR LF.
  const std::string solution = "#!/bin/sh\nprintf '1\\r\\nAnn 1\\r\\n1\\r\\n'\n";
  problem.write("submissions/accepted/right.sh", solution);
  // With perm_options::add the right to execute joins the ones the file has; without it the mode
  // would become that right alone and the file could not be read.
  fs::permissions(problem.path() / "submissions/accepted/right.sh", fs::perms::owner_exec,
                  fs::perm_options::add);
  problem.write("submissions/wrong_answer/wrong.py", "print(0)\n");
  problem.write("submissions/run_time_error/crash/main.c", "int main(void) { return 1; }\n");
  scratch_directory work;
  fs::path package = work.path() / "korlane";
  // --submissions is given the directory that holds the submissions folder, not that folder
  // itself.
  ASSERT_EQ(export_package({example_set.string(), package.string(), "--submissions",
                            problem.path().string()},
                           work.path())
                .exit_status,
            0);
  EXPECT_EQ(read_file(package / "submissions/accepted/right.sh"), solution);
  // The execute bit has to survive the copy, or a judging system could not start the script
  // directly.
  EXPECT_NE(fs::status(package / "submissions/accepted/right.sh").permissions() &
                fs::perms::owner_exec,
            fs::perms::none);
  EXPECT_EQ(read_file(package / "submissions/wrong_answer/wrong.py"), "print(0)\n");
  EXPECT_EQ(read_file(package / "submissions/run_time_error/crash/main.c"),
            "int main(void) { return 1; }\n");
}

// The archive holds the package's files with problem.yaml at its root,
// byte for byte, the scripts executable.
TEST(Export, TheZipArchiveHoldsThePackageAtItsRoot) {
  scratch_directory work;
  fs::path package = work.path() / "korlane";
  fs::path archive = work.path() / "korlane.zip";
  ASSERT_EQ(export_package({example_set.string(), package.string(), "--zip", archive.string(),
                            "--time-limit", "2"},
                           work.path())
                .exit_status,
            0);
  // Prints one line per entry: its name, its mode in octal and its size. The upper 16 bits of
  // external_attr hold the Unix mode, such as 0o100644 for a plain file. testzip() checks every
  // entry's checksum, and a failed assert ends up in the compared text through 2>&1.
  auto listed = shell(
      "python3 -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist(): print(i.filename, oct(i.external_attr >> 16), len(z.read(i)))' " +
          quoted(archive) + " 2>&1",
      work.path());
  std::set<std::string> expected;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(package)) {
    // Directories are left out of the expected set, so an archive with entries for directories
    // would fail the comparison.
    if (!entry.is_regular_file()) continue;
    // The owner's right to execute alone decides between the two modes the archive may hold, 755
    // and 644.
    bool executable = (fs::status(entry).permissions() & fs::perms::owner_exec) != fs::perms::none;
    expected.insert(fs::relative(entry.path(), package).generic_string() +
                    (executable ? " 0o100755 " : " 0o100644 ") +
                    std::to_string(fs::file_size(entry.path())));
  }
  std::set<std::string> got;
  std::string lines = listed.standard_output;
  // Cuts the output after each line feed. Text after the last one would be dropped, but print()
  // ends every line with one.
  for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos;
       start = end + 1)
    got.insert(lines.substr(start, end - start));
  EXPECT_EQ(got, expected) << lines;
  // Looks at the raw listing because the set has lost the archive's order: problem.yaml has to be
  // the first entry.
  EXPECT_EQ(lines.rfind("problem.yaml ", 0), 0u);

  // DOMjudge's import takes every entry that begins with "output_validators/"
  // or "output_validator" as the validator: they must share the folder of
  // the first, and it flattens them to their base names.
  std::vector<std::string> validator_entries;
  for (const std::string& row : got) {
    std::string name = row.substr(0, row.find(' '));
    if (name.rfind("output_validators/", 0) == 0 || name.rfind("output_validator", 0) == 0)
      validator_entries.push_back(name);
  }
  ASSERT_FALSE(validator_entries.empty());
  // Keeps the last slash: output_validators/korlane/build gives output_validators/korlane/. For an
  // entry at the root rfind() gives npos, npos + 1 wraps round to 0, and the folder is empty.
  std::string folder = validator_entries[0].substr(0, validator_entries[0].rfind('/') + 1);
  std::set<std::string> base_names;
  for (const std::string& name : validator_entries) {
    EXPECT_EQ(name.rfind(folder, 0), 0u) << name;
    EXPECT_TRUE(base_names.insert(name.substr(name.rfind('/') + 1)).second) << name;
  }
}

// A judgehost unpacks the validator folder as its own unprivileged user and
// builds it there; here the copy belongs to "nobody" when the tests run as
// root.
class BuiltValidators : public testing::Test {
 protected:
  // Runs once, before the first test of the suite. The tests share the programs built here and
  // only run them.
  static void SetUpTestSuite() {
    work_ = new scratch_directory;
    struct built {
      const char* package;
      std::vector<std::string> options;
      const char* folder;
    } folders[] = {{"korlane", {}, "output_validators/korlane"},
                   {"korlane", {}, "input_validators/korlane"},
                   {"keeplf", {"--keep-lf"}, "output_validators/korlane"}};
    // The chown runs before the cd, so it takes in the whole scratch directory with the newest
    // copy, and nobody can then write run there. su without a dash stays in the current directory,
    // which ./build depends on. Without root both steps fall away and the current user builds.
    std::string owner = geteuid() == 0 ? "chown -R nobody . && " : "";
    std::string as_user = geteuid() == 0 ? "su nobody -s /bin/sh -c ./build" : "./build";
    for (const built& b : folders) {
      fs::path package = work_->path() / b.package;
      // The first two rows share a package, and a second export into it would be refused because
      // it is not empty.
      if (!fs::exists(package)) {
        std::vector<std::string> arguments = {example_set.string(), package.string()};
        arguments.insert(arguments.end(), b.options.begin(), b.options.end());
        ASSERT_EQ(export_package(arguments, work_->path()).exit_status, 0);
      }
      // The name joins the package and the folder above the validator's: korlane and
      // output_validators/korlane give korlane-output_validators. The functions below that return
      // the programs' paths repeat these names, so they have to change together.
      fs::path copy = work_->path() / (std::string(b.package) + "-" +
                                       fs::path(b.folder).parent_path().filename().string());
      // Without the recursive option copy() takes only the files directly in the folder, which is
      // enough because validator folders are flat.
      fs::copy(package / b.folder, copy);
      // Only the copy is built, away from the rest of the package, so a build that needed a file
      // outside its own folder would fail here.
      auto built_result = shell(owner + "cd " + quoted(copy) + " && " + as_user + " 2>&1",
                                work_->path());
      ASSERT_EQ(built_result.exit_status, 0) << built_result.standard_output;
      ASSERT_TRUE(fs::exists(copy / "run"));
    }
  }
  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
  }
  static fs::path output_validator() { return work_->path() / "korlane-output_validators" / "run"; }
  static fs::path input_validator() { return work_->path() / "korlane-input_validators" / "run"; }
  static fs::path keep_lf_validator() { return work_->path() / "keeplf-output_validators" / "run"; }
  // Static, because a new fixture object is made for every test while the built programs have to
  // last for the whole suite.
  static scratch_directory* work_;
};

scratch_directory* BuiltValidators::work_ = nullptr;

TEST_F(BuiltValidators, TheOutputValidatorJudgesTheBundledAnswers) {
  scratch_directory feedback;
  // The bundled answers: accepted, a malformed number, a conflict, a wrong
  // total, accepted.
  for (auto [test, exit_status] : {std::pair{1, 42}, {2, 43}, {3, 43}, {4, 43}, {5, 42}}) {
    SCOPED_TRACE(test);
    std::string n = std::to_string(test);
    // The validator takes the input, the reference and the feedback directory with a slash at its
    // end as arguments, and the team's output on standard input. Exit status 42 means accepted and
    // 43 wrong.
    auto judged = shell(quoted(output_validator()) + " " + quoted(example_set / (n + ".in")) +
                            " " + quoted(example_set / (n + ".ans")) + " " +
                            quoted(feedback.path()) + "/ < " +
                            quoted(example_answers / (n + ".out")),
                        feedback.path());
    EXPECT_EQ(judged.exit_status, exit_status);
    EXPECT_TRUE(feedback.contains("judgemessage.txt"));
  }
}

// A team output with LF line ends is accepted, unless the package was
// exported with --keep-lf.
TEST_F(BuiltValidators, TheOrganisersChoiceOfLineEndsIsCompiledIn) {
  scratch_directory feedback;
  feedback.write("team.out", "2\nAnn 10\nDee 40\n50\n");
  for (auto [validator, exit_status] : {std::pair{output_validator(), 42}, {keep_lf_validator(), 43}}) {
    SCOPED_TRACE(validator.string());
    // Both programs get the same bytes and the same arguments, with no flag for line ends, so a
    // different result can only come from the way each was built.
    auto judged = shell(quoted(validator) + " " + quoted(example_set / "3.in") + " " +
                            quoted(example_set / "3.ans") + " " + quoted(feedback.path()) +
                            "/ < team.out",
                        feedback.path());
    EXPECT_EQ(judged.exit_status, exit_status);
  }
}

TEST_F(BuiltValidators, TheInputValidatorChecksByTheLintsRules) {
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    fs::path input = example_set / (std::to_string(n) + ".in");
    // The input validator takes no arguments here and reads the test from standard input; 42 means
    // that the input is valid.
    EXPECT_EQ(shell(quoted(input_validator()) + " < " + quoted(input), input.parent_path())
                  .exit_status,
              42);
  }
  // reason is a part of the message. ":5:" and ":2:" are line numbers: junk is the fifth line, and
  // the roster size of 0 the second. Empty input has no line to name, so there the message has to
  // name standard input.
  struct row {
    const char* name;
    std::string input;
    const char* reason;
  } rows[] = {
      {"LF alone", "60\n1\nAnn 1\n0 0\n", "LF alone"},
      {"junk after the last line", crlf({"60", "1", "Ann 1", "0 0", "junk"}), ":5:"},
      {"a roster size of 0", crlf({"60", "0", "0 0"}), ":2:"},
      {"empty", "", "standard input"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_directory work;
    work.write("input", r.input);
    // 2>&1 lets the reason be found whether the validator prints it on standard output or standard
    // error.
    auto checked = shell(quoted(input_validator()) + " < input 2>&1", work.path());
    EXPECT_EQ(checked.exit_status, 43);
    EXPECT_NE(checked.standard_output.find(r.reason), std::string::npos)
        << checked.standard_output;
  }
}

}  // namespace
