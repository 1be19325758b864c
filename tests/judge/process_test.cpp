// run_process with small shell programs that misbehave in each way a program
// under test can.
#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "process_gone.h"
#include "scratch_directory.h"

namespace {

using namespace std::chrono_literals;
using judge::process_ending;
using judge::process_limits;
using judge::process_result;
using judge::run_process;
using testing_support::ends_soon;
using testing_support::scratch_directory;

// The script travels as a single argument after -c, so the shell alone interprets its quotes,
// redirections and semicolons. The fourth argument of run_process is left at its default here;
// tests that hand over their own files or capture files call run_process directly.
process_result run_shell(const std::string& script, const std::filesystem::path& directory,
                         process_limits limits) {
  return run_process({"sh", "-c", script}, directory, limits);
}

TEST(Process, RunsInItsDirectoryWithEmptyInputAndCapturesBothStreams) {
  scratch_directory scratch;
  scratch.write("here", "x");
  // cat returns at once only if standard input is at its end; an inherited or open input could
  // hold the script there. ls then lists the one file written above, which shows that the working
  // directory is the scratch directory and that run_process puts nothing of its own into it.
  process_result run =
      run_shell("cat; ls; echo oops >&2; exit 3", scratch.path(), process_limits{});
  EXPECT_EQ(run.ending, process_ending::exited);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.standard_output, "here\n");
  EXPECT_EQ(run.standard_error, "oops\n");
  EXPECT_FALSE(run.output_cut);
}

TEST(Process, EachWayOfEndingIsToldApart) {
  // Limits a row does not name keep their defaults. A run ended by a limit is expected to report
  // signal 0, so a signal number appears only with the ending signalled.
  struct row {
    const char* name;
    const char* script;
    process_limits limits;
    process_ending ending;
    int signal;
  };
  // A wall limit of 20 s stands behind the rows that test something else, so it cannot be the
  // limit reported first. $$ is the shell's own process id, and exec puts head in the shell's
  // place: in both cases the signal hits the main process. Without exec the shell would outlive
  // head and exit with a status instead.
  const row rows[] = {
      {"never ends", "sleep 30", {.wall = 500ms}, process_ending::wall_limit, 0},
      {"spins", "while :; do :; done", {.wall = 20s, .cpu = 500ms}, process_ending::cpu_limit, 0},
      {"crashes", "kill -SEGV $$", {.wall = 20s}, process_ending::signalled, SIGSEGV},
      {"writes a file too large",
       "exec head -c 3000000 /dev/zero > big",
       {.wall = 20s, .file_bytes = 1000000},
       process_ending::signalled,
       SIGXFSZ},
      // A limit of 0 is a limit, not "none".
      {"writes a byte under a file limit of 0",
       "echo x > small",
       {.wall = 20s, .file_bytes = 0},
       process_ending::signalled,
       SIGXFSZ},
      {"runs at all under a wall-clock limit of 0",
       "sleep 5",
       {.wall = 0ns},
       process_ending::wall_limit,
       0},
      {"spins under a CPU-time limit of 0",
       "while :; do :; done",
       {.wall = 20s, .cpu = 0ns},
       process_ending::cpu_limit,
       0},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    scratch_directory scratch;
    auto started = std::chrono::steady_clock::now();
    process_result run = run_shell(test.script, scratch.path(), test.limits);
    EXPECT_EQ(run.ending, test.ending);
    EXPECT_EQ(run.signal, test.signal);
    // Ten seconds lies below both the 20 s wall limits and the 30 s sleep, so a CPU or wall limit
    // that is not enforced fails here as well as in the ending.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  }
}

TEST(Process, AFloodOfOutputIsCutAtTheCap) {
  scratch_directory scratch;
  // The same limits serve both runs below: the first is meant to run into the 500 ms, the second
  // to finish well within them.
  process_limits limits{.wall = 500ms, .captured_bytes = 1000};
  process_result endless = run_shell("yes", scratch.path(), limits);
  EXPECT_EQ(endless.ending, process_ending::wall_limit);
  EXPECT_EQ(endless.standard_output.size(), 1000u);
  EXPECT_TRUE(endless.output_cut);

  // Exit status 0 needs the output to be read on past the cap and thrown away. If reading stopped
  // after 1000 bytes, head would block on a full pipe until the wall limit, or die writing to a
  // closed one.
  process_result finite = run_shell("head -c 5000000 /dev/zero", scratch.path(), limits);
  EXPECT_EQ(finite.ending, process_ending::exited);
  EXPECT_EQ(finite.exit_status, 0);
  EXPECT_EQ(finite.standard_output.size(), 1000u);
}

TEST(Process, ChildrenLeftBehindAreKilledWithTheGroup) {
  scratch_directory scratch;
  // In the first script the main process exits at once and leaves the sleep behind; in the second
  // it waits itself until the wall limit ends it. $! is the process id of the background sleep,
  // printed so that the test can look for it.
  for (const char* script : {"sleep 30 & echo $!", "sleep 30 & echo $!; sleep 30"}) {
    SCOPED_TRACE(script);
    auto started = std::chrono::steady_clock::now();
    process_result run = run_shell(script, scratch.path(), {.wall = 500ms});
    // The background sleep inherits the output streams and holds them open. A run that waited for
    // their end without killing the group would take the full 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    pid_t left_behind = std::stoi(run.standard_output);
    EXPECT_TRUE(ends_soon(left_behind)) << "process " << left_behind << " still runs";
  }
}

TEST(Process, TheWholeGroupIsGoneWhenTheRunReturns) {
  // Children that outlive the main process, ignore SIGTERM or keep forking
  // are killed and reaped before run_process returns: nothing of the group
  // can write into its directory afterwards.
  scratch_directory scratch;
  // The first loop ignores SIGTERM, so only SIGKILL can end it. The second starts a new child on
  // each turn, so the group's members change while it is being killed; its closing sleep of 0.05 s
  // lets the loop make some turns before the main process exits.
  for (const char* script :
       {"(trap '' TERM; while :; do sleep 0.01; echo x >> trace; done) & echo $!",
        "(while :; do sleep 0.01 & wait; echo x >> trace; done) & echo $!; sleep 0.05"}) {
    SCOPED_TRACE(script);
    process_result run = run_shell(script, scratch.path(), {.wall = 5s});
    pid_t left_behind = std::stoi(run.standard_output);
    // Signal 0 delivers nothing and only asks whether the process exists. A killed process that
    // nobody has reaped still exists, so this checks the reaping too.
    EXPECT_NE(kill(left_behind, 0), 0) << "process " << left_behind << " is still there";
    std::string trace = scratch.read("trace").value_or("");
    // A surviving loop appends about every 10 ms, so 100 ms is room for several more lines. The
    // comparison is between two readings, so lines left by the first script do not disturb the
    // second.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(scratch.read("trace").value_or(""), trace) << "written after the run";
  }
}

TEST(Process, StandardStreamsCanBeFilesAndTheEndOfStandardErrorIsKept) {
  scratch_directory scratch;
  scratch.write("input", "line one\nline two\n");
  scratch.write("output", "");
  int input = open((scratch.path() / "input").c_str(), O_RDONLY | O_CLOEXEC);
  // There is no O_CREAT, so the empty file written above has to exist. O_CLOEXEC keeps these
  // descriptor numbers out of the started program, which should see the files only as its standard
  // streams.
  int output = open((scratch.path() / "output").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  ASSERT_GE(output, 0);
  process_limits limits{.wall = 20s, .captured_bytes = 100, .error_tail_bytes = 20};
  process_result run = run_process(
      {"sh", "-c", "cat; i=0; while [ $i -lt 50 ]; do echo error line $i >&2; i=$((i + 1)); done"},
      scratch.path(), limits, {.input = input, .output = output});
  close(input);
  close(output);
  EXPECT_EQ(run.ending, process_ending::exited);
  EXPECT_EQ(scratch.read("output"), "line one\nline two\n");
  // Output sent to a file is not captured as well. The cut reported below therefore comes from
  // standard error alone.
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error.size(), 100u);
  EXPECT_EQ(run.standard_error.substr(0, 13), "error line 0\n");
  EXPECT_EQ(run.standard_error_tail, "ne 48\nerror line 49\n");
  EXPECT_TRUE(run.output_cut);
}

TEST(Process, CaptureFilesGiveWhatPipesGiveAndEachRunItsOwnOutput) {
  scratch_directory scratch;
  // One set of capture files serves all four runs, so it must outlive the loop; run_process gets
  // only a pointer to it.
  judge::capture_files files;
  ASSERT_TRUE(files.made());
  process_limits limits{.wall = 20s, .captured_bytes = 100, .error_tail_bytes = 20};
  // The order matters: a run with long output comes before a short one and a silent one. Bytes
  // left in the files by the first script would show up in the results of the second or third.
  const char* scripts[] = {
      "echo out; i=0; while [ $i -lt 50 ]; do echo error line $i >&2; i=$((i + 1)); done",
      "echo second",
      "exit 4",
      "head -c 5000 /dev/zero; echo last >&2",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    process_result piped = run_process({"sh", "-c", script}, scratch.path(), limits);
    process_result filed =
        run_process({"sh", "-c", script}, scratch.path(), limits, {.captures = &files});
    EXPECT_EQ(filed.ending, piped.ending);
    EXPECT_EQ(filed.exit_status, piped.exit_status);
    EXPECT_EQ(filed.standard_output, piped.standard_output);
    EXPECT_EQ(filed.standard_error, piped.standard_error);
    EXPECT_EQ(filed.standard_error_tail, piped.standard_error_tail);
    EXPECT_EQ(filed.output_cut, piped.output_cut);
  }
}

TEST(Process, AStandardOutputFileIsBoundedByTheFileLimit) {
  scratch_directory scratch;
  scratch.write("output", "");
  int output = open((scratch.path() / "output").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(output, 0);
  // exec makes yes the main process, so SIGXFSZ is the ending of the run and not a status passed
  // on by the shell.
  process_result run = run_process({"sh", "-c", "exec yes"}, scratch.path(),
                                   {.wall = 20s, .file_bytes = 10000}, {.output = output});
  close(output);
  EXPECT_EQ(run.ending, process_ending::signalled);
  EXPECT_EQ(run.signal, SIGXFSZ);
  // The kernel shortens the write that crosses the limit and sends the signal at the next one, so
  // the file is filled to exactly 10000 bytes.
  EXPECT_EQ(scratch.read("output")->size(), 10000u);
}

TEST(Process, AnAllocationBeyondTheMemoryLimitFails) {
  scratch_directory scratch;
  // The string doubles on each turn, from 1 byte to 64 MiB after 26 turns (2^26 bytes), so the
  // limit is reached quickly. Shells differ in how they meet a failed allocation, so both a signal
  // and a nonzero exit status are accepted below.
  process_result run = run_shell("a=x; while :; do a=$a$a; done", scratch.path(),
                                 {.wall = 20s, .memory_bytes = 64 << 20});
  EXPECT_TRUE(run.ending == process_ending::signalled ||
              (run.ending == process_ending::exited && run.exit_status != 0));
  EXPECT_LE(run.peak_memory_bytes, 64u << 20);
}

TEST(Process, AProgramThatCannotStartSaysWhy) {
  scratch_directory scratch;
  scratch.write("plain", "not a program");
  struct row {
    std::string command;
    const char* reason;
  };
  // A name without a slash is searched for in PATH, while one with a slash is taken as a path;
  // that is why the two missing programs have different reasons. The last row names the scratch
  // directory itself.
  const row rows[] = {
      {"no-such-program-here", "no such program in PATH"},
      {(scratch.path() / "missing").string(), "no such program"},
      {(scratch.path() / "plain").string(), "not executable"},
      {scratch.path().string(), "not a regular file"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.command);
    process_result run = run_process({test.command}, scratch.path(), process_limits{});
    EXPECT_EQ(run.ending, process_ending::failed_to_start);
    // The reason is read through start_failure on the next line, so the test must stop here if
    // there is none.
    ASSERT_TRUE(run.start_failure);
    EXPECT_EQ(run.start_failure->message, test.reason);
  }
}

}  // namespace
