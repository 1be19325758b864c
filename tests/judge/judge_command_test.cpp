// The driver of judge's tests sets up what each option says: a shell run in
// judge's place shows the surroundings judge would find. A surrounding that
// were silently left out would let the tests that rely on it pass without
// trying anything.
#include "judge_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::judge_command;
using testing_support::judge_outcome;
using testing_support::scratch_directory;

// Runs a shell script in judge's place, in a fresh directory.
judge_outcome run_shell(const std::string& script, judge_command command,
                        const scratch_directory& directory) {
  // The command comes by value, so binary and arguments are replaced in a copy, and the other
  // fields reach the driver as the row set them. The directory stays the caller's, who can look
  // into it after the run or use it for another one.
  command.binary = "/bin/sh";
  command.arguments = {"-c", script};
  return testing_support::run_judge(directory.path(), command);
}

TEST(JudgeCommand, SetsUpWhatEachOptionSays) {
  struct row {
    const char* name;
    std::string script;
    judge_command command;
    std::string standard_output;
  };
  // Each script prints what it finds, so a surrounding left out shows as a different text.
  // ${PATH:+path} gives the word path when PATH is set and not empty, which shows that the
  // environment is inherited without depending on its value.
  const std::vector<row> rows = {
      {"standard input from /dev/null", "wc -c", {}, "0\n"},
      {"standard input from bytes", "cat", {.standard_input = "x\r\ny\x1a"}, "x\r\ny\x1a"},
      {"standard input from a file",
       "cat",
       {.files = {{"in", "a\nb"}}, .standard_input_file = "in"},
       "a\nb"},
      {"standard output to a file read while it runs",
       "echo first; read line < table; echo \"$line again\"",
       {.standard_output_file = "table"},
       "first\nfirst again\n"},
      {"the files placed", "cat one two/three",
       {.files = {{"one", "1 "}, {"two", testing_support::file_entry::directory()},
                  {"two/three", "3"}}},
       "1 3"},
      {"the environment, beside what is inherited",
       "printf '%s|%s' \"$KORLANE_ONE\" \"${PATH:+path}\"",
       {.environment = {{"KORLANE_ONE", "a b'c"}}},
       "a b'c|path"},
      {"the open-file limit", "ulimit -n", {.open_file_limit = 64}, "64\n"},
      {"$TMPDIR made empty", "ls -A \"$TMPDIR\"; basename \"$TMPDIR\"", {.temporary = "scratch"},
       "scratch\n"},
      // What a process left behind writes once the program has ended is not
      // the program's, and is not waited for.
      {"a process left behind holding standard output", "(sleep 1; echo late) & echo done", {},
       "done\n"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    scratch_directory directory;
    judge_outcome result = run_shell(test.script, test.command, directory);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, test.standard_output);
    // No script here writes into $TMPDIR (table lies in the working directory), so nothing may be
    // reported as left there.
    EXPECT_FALSE(result.scratch_left);
  }
}

TEST(JudgeCommand, TellsTheStatusTheStreamsAndWhatWasLeftInTmpdir) {
  scratch_directory directory;
  judge_outcome result = run_shell(
      "printf '   1  AC\\n   2  WA   x\\n1 tests\\n'; echo complaint >&2; : > \"$TMPDIR/left\"; "
      "exit 3",
      {}, directory);
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.standard_error, "complaint\n");
  // The last line printed, "1 tests", also begins with a number but has no verdict, and must not
  // become a third row. The x after WA is not part of the verdict.
  EXPECT_EQ(result.rows, (std::vector<std::pair<int, std::string>>{{1, "AC"}, {2, "WA"}}));
  EXPECT_TRUE(result.scratch_left);

  judge_outcome killed = run_shell("kill -KILL $$", {}, directory);
  // A process ended by a signal has no exit status, so -1 stands in its place and the signal is
  // told in a field of its own.
  EXPECT_EQ(killed.exit_status, -1);
  EXPECT_EQ(killed.signal, SIGKILL);

  // The name differs from that of the earlier runs in this directory, so that nothing can be there
  // already. $TMPDIR must still be set, to a path at which no directory is made.
  judge_outcome missing = run_shell("printf '%s' \"$TMPDIR\"",
                                    {.temporary = "absent", .temporary_missing = true}, directory);
  EXPECT_EQ(missing.standard_output, (directory.path() / "absent").string());
  EXPECT_FALSE(fs::exists(directory.path() / "absent"));
}

TEST(JudgeCommand, SendsTheSignalWhenAsked) {
  struct row {
    const char* name;
    testing_support::judge_interrupt interrupt;
  };
  // The rows share one directory because the second row needs the path of started before any run
  // begins.
  scratch_directory directory;
  const fs::path started = directory.path() / "started";
  const std::vector<row> rows = {
      {"after a delay", {.signal = SIGTERM, .after_seconds = 0.1}},
      {"once a file holds anything", {.signal = SIGTERM, .once_written = started}},
      {"once a directory in $TMPDIR holds anything",
       {.signal = SIGTERM, .once_scratch_in_use = true}},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    // A started file or a job directory from the row before could meet the next row's condition at
    // once, and the signal would then come before the shell has set its trap.
    fs::remove(started);
    fs::remove_all(directory.path() / "tmp");
    // The trap is set before the files that the conditions wait for are written. The loop sleeps
    // in short steps because a shell runs a trap only once its foreground command has ended.
    // Without a signal the loop goes on forever, and an untrapped one would give -1, so 7 proves
    // that the signal came and was caught.
    judge_outcome result =
        run_shell("trap 'exit 7' TERM; mkdir \"$TMPDIR/job\"; : > \"$TMPDIR/job/test\"; "
                  "echo go > started; while :; do sleep 0.01; done",
                  {.interrupt = test.interrupt}, directory);
    EXPECT_EQ(result.exit_status, 7);
  }
}

TEST(JudgeCommand, RunsAsNobodyAndWithASmallTmpdirOfItsOwn) {
  if (!testing_support::judge_can_run_as_nobody()) GTEST_SKIP() << "nobody cannot run judge here";
  scratch_directory directory;
  // The second number is the owner of $TMPDIR: changing the user alone would not do, since judge
  // must be able to write there.
  judge_outcome as_nobody = run_shell("id -u; stat -c %u \"$TMPDIR\"",
                                      {.user = testing_support::judge_user::nobody}, directory);
  EXPECT_EQ(as_nobody.standard_output, "65534\n65534\n") << as_nobody.standard_error;

  judge_outcome small = run_shell("stat -f -c %T \"$TMPDIR\"; : > \"$TMPDIR/left\"",
                                  {.temporary_mebibytes = 1}, directory);
  if (!small.surroundings_missing.empty()) GTEST_SKIP() << small.surroundings_missing;
  EXPECT_EQ(small.standard_output, "tmpfs\n");
  EXPECT_TRUE(small.scratch_left) << "the listing is taken inside the run's namespace";
  // From outside the namespace only the plain directory under the mount is seen. It is empty
  // although the script wrote a file, which is why scratch_left has to be found out inside.
  EXPECT_TRUE(fs::is_empty(directory.path() / "tmp")) << "the file system went with the run";
}

}  // namespace
