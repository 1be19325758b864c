// One line-end policy wherever an answer is judged: a correct answer written
// with LF alone gets one verdict from every path, accepted by default and
// rejected with the one opt-out (--keep-lf, or the validator flag keep_lf).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crlf_lines.h"
#include "judge_command.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::crlf;
using testing_support::scratch_directory;

const std::string problem_input = crlf({"60", "1", "Solo 50", "0 0"});
const std::string reference = crlf({"1", "Solo 50", "50"});
const std::string lf_answer = "1\nSolo 50\n50\n";

bool exit_zero(int status, const std::string&) { return status == 0; }

// One way of judging the answer: the command line, the opt-out it adds,
// and how its output tells acceptance.
struct judging_path {
  const char* name;
  std::string binary;  // judge's own build that judges; empty: judge
  // Run in the work directory: the arguments before the opt-out, when it is
  // given, and after it.
  std::vector<std::string> before_keep;
  std::vector<std::string> after_keep;
  std::string keep;  // the opt-out, as this path takes it
  const char* program = nullptr;  // the program of the work directory judged, after --
  bool team_output_on_input = false;
  // Whether the run accepted: from its exit status and standard output.
  bool (*accepted)(int exit_status, const std::string& output) = exit_zero;
};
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
  const std::vector<judging_path> paths = {
      {"judge run --stdio", "", {"run", "set", "--stdio"}, {}, "--keep-lf", "to_stdout.sh"},
      {"judge run, korlane.out", "", {"run", "set"}, {}, "--keep-lf", "to_file.sh"},
      {"judge run --answers", "", {"run", "set", "--answers", "answers"}, {}, "--keep-lf"},
      {"judge verify", "", {"verify", "problem", "--stdio"}, {}, "--keep-lf"},
      {"judge validator", "", {"validator", "set/1.in", "set/1.ans", "feedback"}, {}, "keep_lf",
       nullptr, true, exit_42},
      {"judge testlib", "", {"testlib"}, {"set/1.in", "team.out", "set/1.ans"}, "--keep-lf"},
      {"judge cms", "", {"cms"}, {"set/1.in", "set/1.ans", "team.out"}, "--keep-lf", nullptr,
       false, score_one},
      {"one-file output validator", OUTPUT_VALIDATOR, {"set/1.in", "set/1.ans", "feedback"}, {},
       "keep_lf", nullptr, true, exit_42},
      {"one-file testlib checker", TESTLIB_CHECKER, {}, {"set/1.in", "team.out", "set/1.ans"},
       "--keep-lf"},
      {"one-file CMS checker", CMS_CHECKER, {}, {"set/1.in", "set/1.ans", "team.out"},
       "--keep-lf", nullptr, false, score_one},
  };
  for (const judging_path& path : paths) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(path.name) + (keep ? ", kept as written" : ", by default"));
      scratch_directory work;
      lay_out(work);
      testing_support::judge_command command{.arguments = path.before_keep, .binary = path.binary};
      if (keep) command.arguments.push_back(path.keep);
      command.arguments.insert(command.arguments.end(), path.after_keep.begin(),
                               path.after_keep.end());
      if (path.program != nullptr)
        command.arguments.insert(command.arguments.end(), {"--", (work.path() / path.program).string()});
      if (path.team_output_on_input) command.standard_input_file = work.path() / "team.out";
      testing_support::judge_outcome run = testing_support::run_judge(work.path(), command);
      EXPECT_EQ(path.accepted(run.exit_status, run.standard_output), !keep)
          << "exit status " << run.exit_status << "\n"
          << run.standard_output << run.standard_error;
    }
  }
}

}  // namespace
