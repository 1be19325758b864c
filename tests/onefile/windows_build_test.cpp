// The one-file testlib checker as Polygon and Codeforces build it on
// Windows: the generated source, cross-compiled with MinGW-w64 g++
// (windows_build, run once before these tests), run under wine on every row
// of the table below, must give what the Linux build of the same source
// gives: the exit status, standard error (but for its line ends), the report
// file byte for byte, and nothing left behind, neither beside the files nor
// in a temporary directory. Where wine cannot run, each test skips and says
// why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crlf_lines.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::crlf;
using testing_support::scratch_directory;

const fs::path windows_build = WINDOWS_BUILD_DIR;

// Why the Windows build cannot run here, or nothing.
std::optional<std::string> skip_reason() {
  std::ifstream reason(windows_build / "skip");
  if (!reason) {
    if (!fs::exists(windows_build / "checker.exe")) return "windows_build setup has not run";
    return std::nullopt;
  }
  std::string text;
  std::getline(reason, text);
  return text;
}

// Ann and Bob conflict.
const std::string problem = crlf({"1000", "3", "Ann 120", "Bob 75", "Cy 30", "1 2", "0 0"});
const std::string reference = crlf({"2", "Ann 120", "Cy 30", "150"});
const std::string accepted_answer = crlf({"2", "Cy 30", "Ann 120", "150"});
const std::string lf_answer = "2\nCy 30\nAnn 120\n150\n";

// One call of the checker: the files placed beside it (none: the file is
// missing) and its arguments, which name them "in.txt", "out.txt",
// "ans.txt" and, for a report, "report.txt".
struct row {
  const char* name;
  std::optional<std::string> output;
  std::optional<std::string> answer;
  std::string arguments;
  int status;  // of the plain build: 0 accepted, 1 wrong answer, 2 format, 3 failure
  const char* message_begins;
};

const std::string files = " in.txt out.txt ans.txt";

const row rows[] = {
    {"accepted", accepted_answer, reference, files, 0, "ok accepted"},
    {"wrong total", crlf({"2", "Cy 30", "Ann 120", "151"}), reference, files, 1,
     "wrong answer total: the answer says 151"},
    {"conflicting pair", crlf({"2", "Ann 120", "Bob 75", "195"}), reference, files, 1,
     "wrong answer answer line 3: Bob conflicts with Ann; conflict lines: 1 2"},
    {"malformed number in the output", crlf({"2", "Cy 3O", "Ann 120", "150"}), reference, files,
     2, "wrong output format answer line 2: malformed number \"3O\""},
    {"missing output", std::nullopt, reference, files, 2,
     "wrong output format no answer file written"},
    {"missing answer", accepted_answer, std::nullopt, files, 3, "FAIL ans.txt: "},
    {"malformed reference", accepted_answer, crlf({"2O", "x", "x", "150"}), files, 3,
     "FAIL the judges' files: reference line 1: malformed number \"2O\""},
    {"LF line ends", lf_answer, reference, files, 0, "ok accepted"},
    {"LF line ends with --keep-lf", lf_answer, reference, " --keep-lf" + files, 1,
     "wrong answer "},
    {"report file", crlf({"2", "Cy 30", "Ann 120", "151"}), reference, files + " report.txt", 1,
     ""},
    {"report file with -appes", crlf({"2", "Cy 3O", "Ann 120", "150"}), reference,
     files + " report.txt -appes", 2, ""},
    {"test set and group", accepted_answer, reference, " --testset t --group g" + files, 0,
     "ok accepted"},
    {"too few arguments", accepted_answer, reference, " in.txt out.txt", 3,
     "FAIL Program must be run with the following arguments: "},
};

// What one call gave and left.
struct judged {
  int exit_status = -1;
  std::string standard_error;  // its CR LF as LF
  std::optional<std::string> report;
  std::set<std::string> left;  // the entries of its directory
};

std::string lf_only(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

std::set<std::string> entries(const fs::path& directory) {
  std::set<std::string> names;
  std::error_code failure;
  for (fs::recursive_directory_iterator entry(directory, failure), end; !failure && entry != end;
       entry.increment(failure))
    names.insert(fs::relative(entry->path(), directory).generic_string());
  return names;
}

// The temporary directories of the wine prefix, where a Windows program
// makes its scratch directories.
std::set<std::string> wine_temporary_entries() {
  std::set<std::string> names;
  fs::path drive = windows_build / "prefix" / "drive_c";
  std::vector<fs::path> folders = {drive / "windows" / "temp"};
  std::error_code failure;
  for (const fs::directory_entry& user : fs::directory_iterator(drive / "users", failure))
    folders.push_back(user.path() / "Temp");
  for (const fs::path& folder : folders) {
    for (const std::string& name : entries(folder)) names.insert((folder / name).string());
  }
  return names;
}

// How a program finds its temporary directory.
enum class temporary { tmpdir, wine_prefix };

// Runs launcher (a command line that ends with the program) on the row in a
// fresh directory. A Linux program gets an empty TMPDIR of its own, which
// must stay empty; a Windows program under wine uses the prefix's
// temporary directories (wine itself keeps its server beside TMPDIR, so
// that is left as it is).
judged judge_row(const std::string& launcher, const row& r,
                 temporary scratch = temporary::tmpdir) {
  scratch_directory box;
  fs::create_directory(box.path() / "case");
  fs::create_directory(box.path() / "tmp");
  fs::path directory = box.path() / "case";
  auto place = [&](const char* name, const std::optional<std::string>& bytes) {
    if (bytes) box.write(std::string("case/") + name, *bytes);
  };
  place("in.txt", problem);
  place("out.txt", r.output);
  place("ans.txt", r.answer);
  std::set<std::string> placed = entries(directory);
  std::string tmpdir =
      scratch == temporary::tmpdir ? "TMPDIR='" + (box.path() / "tmp").string() + "' " : "";
  std::string command = "cd case && " + tmpdir + launcher + r.arguments + " 2>../stderr.txt";
  testing_support::program_result result =
      testing_support::run_program("/bin/sh", {"-c", command}, box.path());
  judged call;
  call.exit_status = result.exit_status;
  call.standard_error = lf_only(box.read("stderr.txt").value_or(""));
  call.report = box.read("case/report.txt");
  call.left = entries(directory);
  EXPECT_TRUE(fs::is_empty(box.path() / "tmp")) << launcher;
  return call;
}

std::string wine(const std::string& program) {
  return "WINEPREFIX='" + (windows_build / "prefix").string() + "' WINEDEBUG=-all wine '" +
         (windows_build / program).string() + "'";
}

void expect_same(const judged& linux_build, const judged& windows) {
  EXPECT_EQ(windows.exit_status, linux_build.exit_status) << windows.standard_error;
  EXPECT_EQ(windows.standard_error, linux_build.standard_error);
  EXPECT_EQ(windows.report, linux_build.report);
  EXPECT_EQ(windows.left, linux_build.left);
}

TEST(WindowsBuild, JudgesEveryRowAsTheLinuxBuildOfTheSameSource) {
  if (std::optional<std::string> reason = skip_reason()) GTEST_SKIP() << *reason;
  std::set<std::string> temporary_before = wine_temporary_entries();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    judged linux_build = judge_row(TESTLIB_CHECKER, r);
    judged windows = judge_row(wine("checker.exe"), r, temporary::wine_prefix);
    EXPECT_EQ(linux_build.exit_status, r.status) << linux_build.standard_error;
    EXPECT_EQ(linux_build.standard_error.rfind(r.message_begins, 0), 0u)
        << linux_build.standard_error;
    expect_same(linux_build, windows);
    // Only the report is added beside the judged files.
    std::set<std::string> expected = {"in.txt"};
    if (r.output) expected.insert("out.txt");
    if (r.answer) expected.insert("ans.txt");
    if (r.arguments.find("report.txt") != std::string::npos) expected.insert("report.txt");
    EXPECT_EQ(windows.left, expected);
  }
  EXPECT_EQ(wine_temporary_entries(), temporary_before);
}

// Built with -DKORLANE_EJUDGE, the checker gives the statuses of testlib's
// ejudge build, where the plain build gives 0, 1, 2 and 3; like it, it
// writes no report file, whatever follows the three files.
TEST(WindowsBuild, TheEjudgeBuildGivesEjudgesStatuses) {
  const std::map<int, int> ejudge_status = {{0, 0}, {1, 5}, {2, 4}, {3, 6}};
  std::optional<std::string> reason = skip_reason();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    judged plain = judge_row(TESTLIB_CHECKER, r);
    judged linux_build = judge_row(TESTLIB_CHECKER_EJUDGE, r);
    ASSERT_TRUE(ejudge_status.count(plain.exit_status)) << plain.standard_error;
    EXPECT_EQ(linux_build.exit_status, ejudge_status.at(plain.exit_status))
        << linux_build.standard_error;
    EXPECT_FALSE(linux_build.report.has_value());
    if (!reason)
      expect_same(linux_build, judge_row(wine("checker-ejudge.exe"), r, temporary::wine_prefix));
  }
  if (reason) GTEST_SKIP() << "the Linux build passed; the Windows build not run: " << *reason;
}

}  // namespace
