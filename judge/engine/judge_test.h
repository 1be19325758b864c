// The life cycle of one test of `judge run`: place the files, start the
// program, watch it, reap it and its whole process group, take its answer,
// run the checker, decide the verdict, clean up.
//
// What the program did is judged as the contestant's doing: a program that
// ends abnormally is RTE, TLE or MLE; an answer that cannot be taken (none,
// not a regular file) is left to the checker, which says PE. Only the judges'
// side (a test without its files, the checker, the harness) gives JE.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "line_ends.h"
#include "process.h"
#include "report.h"
#include "scratch_tests.h"
#include "test_set.h"

namespace judge {

// What every test of a run shares.
struct test_settings {
  std::vector<std::string> program;              // empty when answers are judged
  std::optional<std::filesystem::path> answers;  // DIR holding <name>.out, judged instead
  std::filesystem::path checker;
  process_limits limits;  // of the program under test
  // The problem input on standard input and standard output taken as the
  // answer, instead of korlane.in and korlane.out (which stay there too).
  bool stdio = false;
  line_ends ends = default_line_ends;  // how the answer's line ends reach the checker
  // The sandbox each worker runs the program in (sandbox.h); none: the
  // program runs as process.h alone runs it.
  std::optional<sandbox_config> sandbox;
};

// Judges one test, whose files read_test_files gave, in directories, which
// the test leaves clean for the next (or, when the scratch space is kept, as
// they were). Safe to call from several threads at once, each with
// directories of its own.
//
// The steps: the problem input is placed in the program's directory; the
// program runs there and is reaped with its whole group; its answer is
// taken from that directory only as a regular file ("korlane.out" in any
// letter case, never through a link), or from its standard output with
// stdio; only then is the checker's directory made and the checker run;
// the directories are freed. With a kept scratch space, the program's
// standard output and standard error are kept as the files "stdout" and
// "stderr" beside its directory.
test_report judge_test(const test_case& test, const test_files& files,
                       const test_settings& settings, test_directories& directories);

}  // namespace judge
