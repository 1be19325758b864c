// Faults of the surroundings, end to end: the real binaries in a fresh
// directory whose standard streams are closed or full, whose directory or
// output file cannot be written, or where a directory stands in place of a
// file under another letter case. Each ends with its documented status and
// leaves no file behind beyond what was there and what the program writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_case.h"
#include "task_fixtures.h"

namespace {

using testing_support::file_entry;
using testing_support::file_tree;
using testing_support::output_to;
using testing_support::program_case;
using testing_support::run_as;
using testing_support::run_cases;
using testing_support::stops_with;
using namespace task_fixtures;

// The checker's files for the argument "1", with this answer.
file_tree judged(const std::string& answer_text) {
  return {{"KORLANE.IN", problem},
          {"KORLANE.OUT", answer_text},
          {"KORLANE1.OUT", reference(2, "80")}};
}

file_tree thirty_judged() {
  const many_conflicts thirty = thirty_in_conflict();
  return {{"KORLANE.IN", thirty.problem},
          {"KORLANE.OUT", thirty.answer},
          {"KORLANE1.OUT", "30\r\n30\r\n"}};
}

program_case checker_row(std::string name, file_tree files, output_to streams, int status) {
  return {.name = std::move(name),
          .arguments = {"1"},
          .files = std::move(files),
          .exit_status = status,
          .standard_streams = streams};
}

TEST(Faults, CheckerStandardOutput) {
  run_cases(CHECKER_BINARY, {
      // A standard output closed at start is /dev/null to the program.
      checker_row("output closed, a conflict line", judged(cy_gus), output_to::closed, 2),
      checker_row("output closed, conflict lines beyond the buffer", thirty_judged(),
                  output_to::closed, 2),
      checker_row("output closed, an error stop keeps its number", judged("2x\r\n"),
                  output_to::closed, 106),
      // A conflict line still in the buffer meets the full output only in the
      // stop sequence, whose failures are ignored: the verdict stands.
      checker_row("output full, a conflict line still in the buffer", judged(cy_gus),
                  output_to::full_device, 2),
      checker_row("output full, accepted: nothing to write", judged(cy_eve),
                  output_to::full_device, 5),
      checker_row("output full, an error stop keeps its number", judged("2x\r\n"),
                  output_to::full_device, 106),
      // A pipe nobody reads fails the write with a number, never ends the
      // program by a signal: a line still in the buffer is lost in the stop
      // sequence, a buffer that fills stops with the write error.
      checker_row("a broken pipe, a conflict line still in the buffer", judged(cy_gus),
                  output_to::broken_pipe, 2),
      checker_row("a broken pipe, conflict lines beyond the buffer", thirty_judged(),
                  output_to::broken_pipe, 29),
  });
}

TEST(Faults, DirectoriesUnderAnotherCase) {
  run_cases(CHECKER_BINARY, {
      {"checker, a directory korlane.out for KORLANE.OUT", {"1"},
       {{"KORLANE.IN", problem}, {"korlane.out", file_entry::directory()},
        {"KORLANE1.OUT", reference(2, "80")}},
       1, stops_with(5)},
  });
  run_cases(SOLVER_BINARY, {
      {"solver, a directory KORLANE.IN for korlane.in", {},
       {{"KORLANE.IN", file_entry::directory()}}, 5, stops_with(5)},
      {"solver, a directory KORLANE.OUT for korlane.out", {},
       {{"korlane.in", worked_example}, {"KORLANE.OUT", file_entry::directory()}}, 5,
       stops_with(5)},
  });
}

TEST(Faults, SolverStandardStreams) {
  run_cases(SOLVER_BINARY, {
      {.name = "a broken pipe, the error stop line of a missing input",
       .exit_status = 2,
       .standard_streams = output_to::broken_pipe},
      // Files the solver opens must not take the numbers of closed standard
      // streams, or an error stop line would land in one.
      {.name = "standard streams closed, a normal run",
       .files = {{"korlane.in", worked_example}},
       .files_after = {{"korlane.out", worked_example_listing}},
       .standard_streams = output_to::all_closed,
       .file_size_limit = 512},
      {.name = "standard streams closed, the output file fails part-way",
       .files = {{"korlane.in", long_names_input()}},
       .exit_status = 101,
       .files_after = {{"korlane.out", long_names_listing().substr(0, 512)}},
       .standard_streams = output_to::all_closed,
       .file_size_limit = 512},
  });
}

// Root writes anywhere: these rows run as a user the permission bits hold for.
TEST(Faults, NothingCanBeWritten) {
  if (!testing_support::write_access_can_be_taken({SOLVER_BINARY}))
    GTEST_SKIP() << "running as root, the user nobody cannot run the solver and no read-only "
                    "bind mount can be made: no way to take away write access";
  run_cases(SOLVER_BINARY, {
      {.name = "read-only directory: no output file is created",
       .files = {{"korlane.in", worked_example}},
       .exit_status = 5,
       .standard_output = stops_with(5),
       .directory_mode = 0555,
       .user = run_as::without_write_access},
      {.name = "read-only output file: it stays as it was",
       .files = {{"korlane.in", worked_example},
                 {"korlane.out", file_entry::with_mode("earlier answer\r\n", 0444)}},
       .exit_status = 5,
       .standard_output = stops_with(5),
       .user = run_as::without_write_access},
  });
}

}  // namespace
