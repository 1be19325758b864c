// One line-end policy wherever an answer is judged: a correct answer written
// with LF alone gets one verdict from every path, accepted by default and
// rejected with the one opt-out (--keep-lf, or the validator flag keep_lf).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crlf_lines.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::crlf;
using testing_support::scratch_directory;

const std::string problem_input = crlf({"60", "1", "Solo 50", "0 0"});
const std::string reference = crlf({"1", "Solo 50", "50"});
const std::string lf_answer = "1\nSolo 50\n50\n";

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// One way of judging the answer: the shell command, the opt-out it adds,
// and how its output tells acceptance.
struct judging_path {
  const char* name;
  std::string command;  // run in the work directory; $KEEP holds the opt-out or nothing
  std::string keep;     // the opt-out, as this path takes it
  // Whether the run accepted: from its exit status and standard output.
  bool (*accepted)(int exit_status, const std::string& output);
};

bool exit_zero(int status, const std::string&) { return status == 0; }
bool exit_42(int status, const std::string&) { return status == 42; }
bool score_one(int status, const std::string& output) {
  return status == 0 && output.starts_with("1.0");
}

// The work directory: a test set "set" of one test, a problem "problem"
// whose one accepted submission writes the answer, the answer as a file, and
// the program that writes it to standard output or to korlane.out.
void lay_out(const scratch_directory& work) {
  fs::create_directories(work.path() / "set");
  work.write("set/1.in", problem_input);
  work.write("set/1.ans", reference);
  fs::create_directories(work.path() / "answers");
  work.write("answers/1.out", lf_answer);
  work.write("team.out", lf_answer);
  fs::create_directories(work.path() / "feedback");
  work.write("to_stdout.sh", "#!/bin/sh\nprintf '1\\nSolo 50\\n50\\n'\n");
  work.write("to_file.sh", "#!/bin/sh\nprintf '1\\nSolo 50\\n50\\n' > korlane.out\n");
  fs::create_directories(work.path() / "problem/data/secret");
  fs::create_directories(work.path() / "problem/submissions/accepted");
  work.write("problem/data/secret/1.in", problem_input);
  work.write("problem/data/secret/1.ans", reference);
  work.write("problem/submissions/accepted/lf.sh", "#!/bin/sh\nprintf '1\\nSolo 50\\n50\\n'\n");
  for (const char* script : {"to_stdout.sh", "to_file.sh", "problem/submissions/accepted/lf.sh"})
    fs::permissions(work.path() / script, fs::perms::owner_all);
}

TEST(LineEndPolicy, EveryPathJudgesAnAnswerWithLfAloneAlike) {
  const std::string judge = quoted(JUDGE_BINARY);
  const std::vector<judging_path> paths = {
      {"judge run --stdio", judge + " run set --stdio $KEEP -- \"$PWD/to_stdout.sh\"", "--keep-lf",
       exit_zero},
      {"judge run, korlane.out", judge + " run set $KEEP -- \"$PWD/to_file.sh\"", "--keep-lf",
       exit_zero},
      {"judge run --answers", judge + " run set --answers answers $KEEP", "--keep-lf", exit_zero},
      {"judge verify", judge + " verify problem --stdio $KEEP", "--keep-lf", exit_zero},
      {"judge validator", judge + " validator set/1.in set/1.ans feedback $KEEP < team.out",
       "keep_lf", exit_42},
      {"judge testlib", judge + " testlib $KEEP set/1.in team.out set/1.ans", "--keep-lf",
       exit_zero},
      {"judge cms", judge + " cms $KEEP set/1.in set/1.ans team.out", "--keep-lf", score_one},
      {"one-file output validator",
       quoted(OUTPUT_VALIDATOR) + " set/1.in set/1.ans feedback $KEEP < team.out", "keep_lf",
       exit_42},
      {"one-file testlib checker", quoted(TESTLIB_CHECKER) + " $KEEP set/1.in team.out set/1.ans",
       "--keep-lf", exit_zero},
      {"one-file CMS checker", quoted(CMS_CHECKER) + " $KEEP set/1.in set/1.ans team.out",
       "--keep-lf", score_one},
  };
  for (const judging_path& path : paths) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(path.name) + (keep ? ", kept as written" : ", by default"));
      scratch_directory work;
      lay_out(work);
      std::string command = "KEEP=" + (keep ? path.keep : std::string()) + "; " + path.command +
                            " 2>" + quoted(work.path() / "errors");
      testing_support::program_result run =
          testing_support::run_program("/bin/sh", {"-c", command}, work.path());
      EXPECT_EQ(path.accepted(run.exit_status, run.standard_output), !keep)
          << "exit status " << run.exit_status << "\n"
          << run.standard_output << work.read("errors").value_or("");
    }
  }
}

}  // namespace
