// run_process with small shell programs that misbehave in each way a program
// under test can.
#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>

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

process_result run_shell(const std::string& script, const std::filesystem::path& directory,
                         process_limits limits) {
  return run_process({"sh", "-c", script}, directory, limits);
}

TEST(Process, RunsInItsDirectoryWithEmptyInputAndCapturesBothStreams) {
  scratch_directory scratch;
  scratch.write("here", "x");
  process_result run =
      run_shell("cat; ls; echo oops >&2; exit 3", scratch.path(), process_limits{});
  EXPECT_EQ(run.ending, process_ending::exited);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.standard_output, "here\n");
  EXPECT_EQ(run.standard_error, "oops\n");
  EXPECT_FALSE(run.output_cut);
}

TEST(Process, EachWayOfEndingIsToldApart) {
  struct row {
    const char* name;
    const char* script;
    process_limits limits;
    process_ending ending;
    int signal;
  };
  const row rows[] = {
      {"never ends", "sleep 30", {.wall = 500ms}, process_ending::wall_limit, 0},
      {"spins", "while :; do :; done", {.wall = 20s, .cpu = 500ms},
       process_ending::cpu_limit, 0},
      {"crashes", "kill -SEGV $$", {.wall = 20s}, process_ending::signalled, SIGSEGV},
      {"writes a file too large", "exec head -c 3000000 /dev/zero > big",
       {.wall = 20s, .file_bytes = 1000000}, process_ending::signalled, SIGXFSZ},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    scratch_directory scratch;
    auto started = std::chrono::steady_clock::now();
    process_result run = run_shell(test.script, scratch.path(), test.limits);
    EXPECT_EQ(run.ending, test.ending);
    EXPECT_EQ(run.signal, test.signal);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  }
}

TEST(Process, AFloodOfOutputIsCutAtTheCap) {
  scratch_directory scratch;
  process_limits limits{.wall = 500ms, .captured_bytes = 1000};
  process_result endless = run_shell("yes", scratch.path(), limits);
  EXPECT_EQ(endless.ending, process_ending::wall_limit);
  EXPECT_EQ(endless.standard_output.size(), 1000u);
  EXPECT_TRUE(endless.output_cut);

  process_result finite = run_shell("head -c 5000000 /dev/zero", scratch.path(), limits);
  EXPECT_EQ(finite.ending, process_ending::exited);
  EXPECT_EQ(finite.exit_status, 0);
  EXPECT_EQ(finite.standard_output.size(), 1000u);
}

TEST(Process, ChildrenLeftBehindAreKilledWithTheGroup) {
  scratch_directory scratch;
  for (const char* script : {"sleep 30 & echo $!", "sleep 30 & echo $!; sleep 30"}) {
    SCOPED_TRACE(script);
    auto started = std::chrono::steady_clock::now();
    process_result run = run_shell(script, scratch.path(), {.wall = 500ms});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    pid_t left_behind = std::stoi(run.standard_output);
    EXPECT_TRUE(ends_soon(left_behind)) << "process " << left_behind << " still runs";
  }
}

TEST(Process, AnAllocationBeyondTheMemoryLimitFails) {
  scratch_directory scratch;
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
    EXPECT_EQ(run.start_error, test.reason);
  }
}

}  // namespace
