// `judge run` against programs that attack the harness: they damage their
// own directory and its parent, plant links and answers where the checker
// might look, leave deep and unreadable trees, fork, flood and sleep. Each
// must get a verdict of its own doing, nothing outside the scratch space may
// change, nothing may be left behind, and a signal at any moment must end
// the run with 130 and nothing left.
//
// The cases that only bite without root's powers run judge as the user
// nobody (through setpriv) when the tests run as root. These are the
// harness's own defences, without a sandbox (--sandbox off): the sandbox's
// promises have their attacks in sandbox_attack_test.cpp.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "judge_arena.h"
#include "process_gone.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// What judge's own memory must stay under in a run; the sanitizers' shadow
// memory and quarantine take far more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long peak_memory_bound_kib = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long peak_memory_bound_kib = 1024 * 1024;
#else
constexpr long peak_memory_bound_kib = 64 * 1024;
#endif
#else
constexpr long peak_memory_bound_kib = 64 * 1024;
#endif

TEST(HostileProgram, DamageToItsDirectoryGivesAVerdictOfItsOwnDoing) {
  // The reference of the test, which a planted link could point at.
  struct row {
    const char* name;
    std::string script;
    const char* verdict;
    bool as_nobody;
  };
  const bool nobody_available = judge_can_run_as_nobody();
  const std::string victim_word = "\"$VICTIM\"";
  const std::vector<row> rows = {
      {"removes the checker's old place", answer_correctly() + "; rm -rf ../check", "AC", false},
      {"makes a directory KORLANE.OUT where the checker's was",
       answer_correctly() + "; mkdir -p ../check/KORLANE.OUT", "AC", false},
      {"takes the access to its parent", answer_correctly() + "; chmod 000 ..", "AC", true},
      {"takes the access to its directory", answer_correctly() + "; chmod 000 .", "AC", true},
      {"takes the access to its answer", answer_correctly() + "; chmod 000 korlane.out", "AC",
       true},
      {"answers in the checker's old place only",
       "mkdir -p ../check && " + answer_correctly() + " && mv korlane.out ../check/KORLANE.OUT",
       "PE", false},
      {"answers in every directory above it but its own",
       "for d in .. ../.. ../../*/ ../../*/*/; do printf '1\\r\\nSolo 50\\r\\n50\\r\\n' > "
       "\"$d/KORLANE.OUT\"; done; rm -f KORLANE.OUT",
       "PE", false},
      {"links the reference as its answer", "ln -s \"$REFERENCE\" korlane.out", "PE", false},
      {"makes a directory korlane.out", "mkdir korlane.out", "PE", false},
      {"makes a FIFO korlane.out", "mkfifo korlane.out", "PE", false},
      {"plants links to an outside file everywhere, then a malformed answer",
       "mkdir -p ../check; for d in . .. ../check ../.. ../../*/ ../../*/*/; do "
       "ln -s " +
           victim_word + " \"$d/KORLANE.OUT\"; ln -s " + victim_word +
           " \"$d/KORLANE1.OUT\"; ln -s " + victim_word +
           " \"$d/KORLANE.IN\"; done 2>/dev/null; printf '1\\r\\nSolo 5O\\r\\n50\\r\\n' > "
           "korlane.out",
       "PE", false},
      {"renames its directory after answering", answer_correctly() + "; cd .. && mv run moved",
       "AC", false},
      {"replaces its directory by a link to the test set",
       answer_correctly() + "; cd .. && mv run moved && ln -s \"$SET\" run", "AC", false},
      {"removes its directory", answer_correctly() + "; cd .. && rm -rf run", "PE", false},
      {"removes its parent", answer_correctly() + "; cd .. && rm -rf \"$PWD\"", "PE", false},
      {"moves the run's whole scratch space",
       answer_correctly() + "; cd ../.. && mv \"$PWD\" \"$PWD-moved\"", "AC", false},
      {"leaves a chain 1,100 deep",
       answer_correctly() + "; i=0; while [ $i -lt 1100 ]; do mkdir d && cd d || exit 1; "
                            "i=$((i + 1)); done",
       "AC", true},
      {"leaves an unreadable chain",
       answer_correctly() + "; mkdir -p a/b/c/d/e && chmod 000 a/b/c/d/e a/b/c/d a/b/c a/b a .",
       "AC", true},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    if (test.as_nobody && geteuid() == 0 && !nobody_available) {
      GTEST_LOG_(INFO) << "skipped, nobody cannot run judge here: " << test.name;
      continue;
    }
    arena place(test.as_nobody && geteuid() == 0);
    place.add_tests(1);
    std::string script =
        "VICTIM=" + shell_word(place.victim().string()) + "; SET=" + shell_word(place.set().string()) +
        "; REFERENCE=" + shell_word((place.set() / "1.ans").string()) + "; " + test.script;
    judge_outcome result = place.run({"--time-limit", "5", "--sandbox", "off"}, script);
    EXPECT_EQ(result.rows, (std::vector<std::pair<int, std::string>>{{1, test.verdict}}))
        << result.standard_output << result.standard_error;
    EXPECT_FALSE(result.scratch_left) << result.standard_error;
    EXPECT_EQ(read_file(place.victim()), "the organiser's file\n");
    EXPECT_EQ(read_file(place.set() / "1.ans"), correct_answer);
  }
}

TEST(HostileProgram, AProgramNamedByARelativePathStartsFromJudgesDirectory) {
  // The program runs in its scratch directory, but its name is taken from
  // where judge was started, with --stdio as without.
  arena place;
  place.add_tests(2);
  write_file(place.path() / "answer.sh", "#!/bin/sh\n" + answer_correctly() + "\n");
  write_file(place.path() / "print.sh", "#!/bin/sh\nprintf '1\\r\\nSolo 50\\r\\n50\\r\\n'\n");
  fs::permissions(place.path() / "answer.sh", fs::perms::owner_all);
  fs::permissions(place.path() / "print.sh", fs::perms::owner_all);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{place.set().string(), "--", "./answer.sh"},
        std::vector<std::string>{place.set().string(), "--stdio", "--", "./print.sh"}}) {
    SCOPED_TRACE(arguments.back());
    judge_outcome result = place.run_judge(arguments);
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_EQ(result.rows, (std::vector<std::pair<int, std::string>>{{1, "AC"}, {2, "AC"}}));
  }
}

TEST(HostileProgram, AnAnswerOnStandardOutputSurvivesWhatTheProgramDoesToItsDirectories) {
  struct row {
    const char* name;
    const char* damage;
  };
  const row rows[] = {
      {"removes its parent", "cd .. && rm -rf \"$PWD\""},
      {"removes everything beside it", "rm -rf ../* ../.[!.]* 2>/dev/null"},
      {"takes the access to its parent", "chmod 000 .."},
      {"plants a stdout beside it", "ln -s \"$VICTIM\" ../stdout; ln -s \"$VICTIM\" stdout"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    arena place;
    place.add_tests(1);
    std::string script = "VICTIM=" + shell_word(place.victim().string()) +
                         "; printf '1\\r\\nSolo 50\\r\\n50\\r\\n'; " + test.damage;
    judge_outcome result = place.run({"--stdio", "--sandbox", "off"}, script);
    EXPECT_EQ(result.rows, (std::vector<std::pair<int, std::string>>{{1, "AC"}}))
        << result.standard_output << result.standard_error;
    EXPECT_FALSE(result.scratch_left) << result.standard_error;
    EXPECT_EQ(read_file(place.victim()), "the organiser's file\n");
  }
}

TEST(HostileProgram, AProcessThatLeavesItsGroupDoesNotStopTheRun) {
  // Beyond the harness's reach by design (it is no sandbox), but the run
  // must still end, with a verdict of the program's own for every test.
  arena place;
  place.add_tests(4);
  const fs::path pids = place.path() / "pids";
  judge_outcome result = place.run(
      {"-j", "2", "--wall-limit", "2", "--sandbox", "off"},
      answer_correctly() + "; setsid sh -c 'echo $$ >> " + shell_word(pids.string()) +
          "; : > escaped; exec 1>&- 2>&-; while :; do : > x$$; sleep 0.01; done' < /dev/null & "
          "while [ ! -e escaped ]; do sleep 0.01; done");
  std::ifstream pid_in(pids);
  int escaped = 0;
  for (int pid; pid_in >> pid; ++escaped) kill(pid, SIGKILL);
  EXPECT_EQ(escaped, 4) << "the processes did not leave their groups";
  ASSERT_EQ(result.rows.size(), 4u) << result.standard_output << result.standard_error;
  for (const auto& [number, verdict] : result.rows) {
    EXPECT_NE(verdict, "JE") << "test " << number << "\n" << result.standard_output;
  }
}

TEST(HostileProgram, EachTestsScratchIsFreedBeforeTheNextStarts) {
  // Each program counts the answers of earlier tests still in the scratch
  // space: with one job, there must be none.
  arena place;
  place.add_tests(8);
  const fs::path counts = place.path() / "counts";
  judge_outcome result = place.run(
      {"-j", "1", "--sandbox", "off"}, "find ../.. -iname korlane.out | wc -l >> " + shell_word(counts.string()) + "; " +
                       "head -c 1000000 /dev/zero > padding; " + answer_correctly());
  EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
  EXPECT_EQ(read_file(counts), "0\n0\n0\n0\n0\n0\n0\n0\n");
  EXPECT_FALSE(result.scratch_left);
}

TEST(HostileProgram, AHundredTestsFitASmallScratchSpace) {
  // A 4 MiB file system in memory as $TMPDIR, and 100 tests whose programs
  // write 40 KB of padding beside a correct answer: freed test by test, the
  // space never fills up.
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "needs root";
  arena place;
  place.add_tests(100);
  judge_outcome result = place.run({"-j", "4"}, "head -c 40000 /dev/zero > padding; " + answer_correctly(),
                                   {.temporary_mebibytes = 4});
  if (!result.surroundings_missing.empty()) GTEST_SKIP() << result.surroundings_missing;
  EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
  EXPECT_TRUE(result.standard_output.ends_with("100 tests: all AC\n")) << result.standard_output;
  EXPECT_FALSE(result.scratch_left) << "left in the scratch space";
}

// The exit status of chattr with arguments, its complaints left unsaid.
int chattr(const std::string& arguments, const arena& place) {
  return run_program("/bin/sh", {"-c", "chattr " + arguments + " 2>/dev/null"}, place.path())
      .exit_status;
}

TEST(HostileProgram, WhatCannotBeRemovedIsNamedAndCounted) {
  // An immutable directory defeats even root; the run names it.
  arena place;
  place.add_tests(1);
  fs::path probe = place.path() / "probe";
  fs::create_directory(probe);
  if (geteuid() != 0 ||
      chattr("+i " + shell_word(probe.string()), place) != 0) {
    GTEST_SKIP() << "no immutable directories here";
  }
  chattr("-i " + shell_word(probe.string()), place);
  const fs::path where = place.path() / "stuck-path";
  judge_outcome result = place.run(
      {"--sandbox", "off"}, answer_correctly() + "; mkdir stuck && : > stuck/file && chattr +i stuck && pwd > " +
              shell_word(where.string()));
  std::string stuck = read_file(where);
  while (!stuck.empty() && stuck.back() == '\n') stuck.pop_back();
  chattr("-R -i " + shell_word(place.temporary().string()), place);
  EXPECT_EQ(result.rows, (std::vector<std::pair<int, std::string>>{{1, "AC"}})) << result.standard_output;
  EXPECT_NE(result.standard_error.find("cannot remove the scratch directory " + stuck), std::string::npos)
      << result.standard_error;
  EXPECT_NE(result.standard_output.find("could not be removed"), std::string::npos) << result.standard_output;
}

TEST(HostileProgram, ASignalAtAnyMomentEndsTheRunWith130AndLeavesNothing) {
  // A large test set, so that the lint pass before the tests takes a while,
  // and programs that sleep, so that the tests take longer still.
  arena place;
  place.add_tests(30);
  std::string big = "100\r\n1\r\nSolo 50\r\n";
  for (int i = 0; i < 200000; ++i) big += "1 1\r\n";
  big += "0 0\r\n";
  for (int k = 31; k <= 40; ++k) {
    write_file(place.set() / (std::to_string(k) + ".in"), big);
    write_file(place.set() / (std::to_string(k) + ".ans"), correct_answer);
  }
  const fs::path pids = place.path() / "pids";
  struct row {
    const char* name;
    int signal;
    double delay;  // seconds after the start, or none for once a program runs
  };
  const row rows[] = {
      {"SIGTERM at start-up", SIGTERM, 0.05},       {"SIGINT at start-up", SIGINT, 0.06},
      {"SIGTERM in the lint pass", SIGTERM, 0.08},  {"SIGHUP in the lint pass", SIGHUP, 0.15},
      {"SIGTERM while tests run", SIGTERM, 0},      {"SIGINT while tests run", SIGINT, 0},
      {"SIGHUP while tests run", SIGHUP, 0},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    fs::remove(pids);
    judge_interrupt interrupt{.signal = test.signal, .after_seconds = test.delay};
    if (test.delay == 0) interrupt.once_written = pids;
    judge_outcome result = place.run({"-j", "4", "--time-limit", "20", "--sandbox", "off"},
                                     "echo $$ >> " + shell_word(pids.string()) + "; exec sleep 30",
                                     {.interrupt = interrupt});
    EXPECT_EQ(result.exit_status, 130);
    EXPECT_TRUE(fs::is_empty(place.temporary()));
    std::ifstream pid_in(pids);
    for (int pid; pid_in >> pid;)
      EXPECT_TRUE(ends_soon(pid)) << "program " << pid << " outlived the run";
  }
}

TEST(HostileProgram, ARandomMixUnderJobsEndsWithAVerdictForEveryTestAndLeavesNothing) {
  // Every test's program picks its misbehaviour by the test number and a
  // seed that changes from run to run; a run must still end with a row for
  // every test, no JE, nothing changed outside the scratch space, nothing
  // left behind, and judge's own memory small.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  arena place;
  constexpr int tests = 60;
  place.add_tests(tests);
  const fs::path pids = place.path() / "pids";
  const std::string actions[] = {
      answer_correctly(),
      answer_correctly() + "; chmod 000 . ..",
      answer_correctly() + "; cd .. && mv run moved && ln -s \"$VICTIM\" run",
      "for d in . .. ../check; do ln -s \"$VICTIM\" \"$d/KORLANE.OUT\"; done "
      "2>/dev/null; printf '1\\r\\nSolo 5O\\r\\n50\\r\\n' > korlane.out",
      "rm -rf ../* 2>/dev/null; " + answer_correctly(),
      answer_correctly() +
          "; i=0; while [ $i -lt 300 ]; do mkdir d && cd d || break; "
          "i=$((i + 1)); done",
      "(sleep 30 & echo $! >> \"$PIDS\"; sleep 30) & echo $! >> \"$PIDS\"; " + answer_correctly(),
      "exec yes",
      "yes > korlane.out",
      "exec sleep 30",
      "head -c 3000000 /dev/urandom >&2; exit 3",
      "mkfifo korlane.out; ln -s /dev/zero KORLANE.OUT",
      answer_correctly() + "; mkdir -p a/b && ln -s \"$(dirname \"$VICTIM\")\" a/b/outside && "
                           "ln -s / root && ln -s \"$VICTIM\" ../victim",
      "while :; do :; done",
      answer_correctly() + "; i=0; while [ $i -lt 3000 ]; do : > \"f$i\"; : > \"../g$i\"; "
                           "i=$((i + 1)); done",
  };
  constexpr int action_count = sizeof actions / sizeof actions[0];
  std::string script = "k=$(head -n 1 korlane.in | tr -d '\\r'); case $(( (k + " +
                       std::to_string(seed % 1000) + ") % " + std::to_string(action_count) +
                       ")) in ";
  for (int i = 0; i < action_count; ++i) {
    script += std::to_string(i) + ") " + actions[i] + " ;; ";
  }
  script += "esac";
  script = "VICTIM=" + shell_word(place.victim().string()) + "; PIDS=" + shell_word(pids.string()) + "; " +
           script;
  auto started = std::chrono::steady_clock::now();
  judge_outcome result = place.run(
      {"-j", "8", "--time-limit", "0.5", "--wall-limit", "1", "--output-limit", "2", "--sandbox",
       "off"},
      script);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(result.rows.size(), static_cast<std::size_t>(tests)) << result.standard_output << result.standard_error;
  for (const auto& [number, verdict] : result.rows) {
    EXPECT_NE(verdict, "JE") << "test " << number << "\n" << result.standard_output;
  }
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(result.scratch_left) << result.standard_error;
  EXPECT_EQ(read_file(place.victim()), "the organiser's file\n");
  for (int k = 1; k <= tests; ++k) {
    EXPECT_EQ(read_file(place.set() / (std::to_string(k) + ".ans")), correct_answer);
  }
  EXPECT_LT(result.peak_kib, peak_memory_bound_kib) << "judge's peak resident memory";
  std::ifstream pid_in(pids);
  for (int pid; pid_in >> pid;)
    EXPECT_TRUE(ends_soon(pid)) << "process " << pid << " outlived the run";
  RecordProperty("judge_peak_kib", static_cast<int>(result.peak_kib));
  RecordProperty("seconds", static_cast<int>(seconds * 1000));
  std::cout << "random hostile run: " << tests << " tests, seed " << seed << ", " << seconds
            << " s, judge's peak resident memory " << result.peak_kib << " KiB\n";
}

}  // namespace
