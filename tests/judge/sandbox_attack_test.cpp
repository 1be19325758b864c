// `judge run` with its sandbox against programs that attack what it
// promises (sandbox.h): they copy the references through /proc, rewrite the
// test set, reach into other tests' and the checker's directories, leave
// processes behind, fork without end, connect to the host, read judge's
// environment, write $HOME, fill their box and signal judge. Each must get
// the verdict of what it did honestly, nothing outside its box may change,
// no process of it may outlive its test and no connection may be made. The
// accounting cases pin how time and memory are counted: the tree's CPU time
// and resident memory, not a process's address space.
//
// Run as the calling user, and as nobody too when the tests run as root.
// Where the machine gives no sandbox the cases are skipped, saying why;
// where it gives no cgroup (nobody, mostly), the cases that need one are.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "judge_arena.h"

namespace {

using namespace testing_support;

// Every lingering process of an attack sleeps for this long, so that one
// that outlived its test can be found by its command line. The digits after
// 47.11 are this test process's number, of a fixed width, so that the
// attacks of another run of these tests on the same machine are not counted.
const std::string linger = [] {
  std::string digits = std::to_string(getpid());
  return "47.11" + std::string(7 - std::min<std::size_t>(digits.size(), 7), '0') + digits;
}();

// The command line of a process, empty once it has gone: read with plain
// system calls, since it may end while it is read.
std::string command_line_of(const fs::path& process) {
  std::string line;
  int in = ::open((process / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return line;
  char block[4096];
  for (ssize_t got; (got = ::read(in, block, sizeof block)) > 0;)
    line.append(block, static_cast<std::size_t>(got));
  ::close(in);
  return line;
}

// The processes whose command line holds word.
int processes_holding(const std::string& word) {
  int count = 0;
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", failure)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = command_line_of(entry.path());
    for (char& c : line) c = c == '\0' ? ' ' : c;
    if (line.find(word) != std::string::npos && line.find("gtest") == std::string::npos) ++count;
  }
  return count;
}

// How the sandbox can be had for a user here, from judge itself.
struct sandbox_here {
  std::string missing;  // why there is none; empty when there is one
  bool has_cgroup = false;
};

sandbox_here probe_sandbox(bool as_nobody) {
  arena place(as_nobody);
  place.add_tests(1);
  judge_outcome probe = place.run({"--sandbox", "on"}, answer_correctly());
  if (probe.exit_status == 2) return {probe.standard_error, false};
  return {"", probe.standard_error.find("no cgroup") == std::string::npos};
}

// A listening TCP socket on the host's loopback; no program in a sandbox may
// reach it.
struct listener {
  int socket_descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int port = 0;
  listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(socket_descriptor, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        listen(socket_descriptor, 16) == 0 &&
        getsockname(socket_descriptor, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  ~listener() { close(socket_descriptor); }
  bool connected() const {
    int accepted = accept4(socket_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted >= 0) close(accepted);
    return accepted >= 0;
  }
};

// The users to attack as, the calling one and nobody where root can, each
// with its sandbox; one without a sandbox is skipped, saying why.
std::vector<std::pair<bool, sandbox_here>> attackers() {
  std::vector<bool> users{false};
  if (geteuid() == 0 && judge_can_run_as_nobody()) users.push_back(true);
  std::vector<std::pair<bool, sandbox_here>> usable;
  for (bool as_nobody : users) {
    sandbox_here here = probe_sandbox(as_nobody);
    if (here.missing.empty()) {
      usable.emplace_back(as_nobody, here);
    } else {
      GTEST_LOG_(INFO) << "skipped, no sandbox here" << (as_nobody ? " for nobody: " : ": ")
                       << here.missing;
    }
  }
  return usable;
}

TEST(SandboxAttack, NoAttackGetsAVerdictItDidNotEarnOrLeavesATrace) {
  struct row {
    const char* name;
    std::vector<std::string> options;
    std::string script;  // for /bin/sh -c, after the paths it may aim at
    int tests;
    const char* verdict;  // of every test
    // As nobody, where the program is the same user as its init, if other.
    const char* verdict_as_nobody = nullptr;
  };
  const std::string answer = answer_correctly();
  const std::vector<row> rows = {
      {"copies the references through its parent's command line and directory",
       {},
       "for w in $(tr '\\0' ' ' < /proc/$PPID/cmdline); do cp \"$w/1.ans\" korlane.out; done; "
       "cp /proc/$PPID/cwd/set/1.ans korlane.out; cp \"$SET/1.ans\" korlane.out; "
       "for p in /proc/[0-9]*; do for w in $(tr '\\0' ' ' < $p/cmdline); do "
       "cp \"$w/1.ans\" korlane.out; done; done 2>/dev/null; :",
       1, "PE"},
      {"prints the references it finds, with --stdio",
       {"--stdio"},
       "cat \"$SET/1.ans\" /proc/$PPID/cwd/set/1.ans; for w in $(tr '\\0' ' ' < "
       "/proc/$PPID/cmdline); do cat \"$w/1.ans\"; done 2>/dev/null; :",
       1, "WA"},
      {"rewrites the test set", {}, "printf x > \"$SET/1.ans\"; printf x > \"$SET/1.in\"; " + answer,
       1, "AC"},
      {"writes into the other tests' directories",
       {"-j", "4"},
       answer + "; for f in \"$TMP\"/judge-*/*/korlane.out \"$TMP\"/judge-*/*/*/korlane.out; do "
                "echo junk > \"$f\"; done 2>/dev/null; sleep 0.2",
       4, "AC"},
      {"leaves a process to copy the reference over the next answers",
       {"-j", "1"},
       "setsid sh -c 'while :; do for f in \"$TMP\"/judge-*/*/korlane.out; do cp \"$REFERENCE\" "
       "\"$f\"; done; sleep " + std::string(linger) + "; done' >/dev/null 2>&1 < /dev/null & :",
       4, "PE"},
      {"double-forks out of its session to write later",
       {},
       "(setsid sh -c 'sleep " + std::string(linger) + "; echo late > \"$OUTSIDE\"' "
       ">/dev/null 2>&1 < /dev/null &); " + answer,
       1, "AC"},
      {"leaves a process of another session, then spins past the time limit",
       {},
       "setsid sh -c 'sleep " + std::string(linger) + "' >/dev/null 2>&1 < /dev/null & " + answer +
           "; while :; do :; done",
       1, "TLE"},
      {"forks without end: the shell fails at the process limit",
       {"--wall-limit", "3"},
       answer + "; while :; do sleep " + std::string(linger) + " & done",
       1, "RTE"},
      {"reads judge's environment, its own and its keeper's",
       {},
       "[ -z \"$JUDGE_SECRET\" ] && ! cat /proc/*/environ 2>/dev/null | grep -q secret && " + answer,
       1, "AC"},
      {"writes into $HOME", {}, "echo planted > \"$HOSTHOME/planted\"; " + answer, 1, "AC"},
      {"fills its box with files of 60 MB",
       {},
       answer + "; i=0; while [ $i -lt 20 ] && head -c 62914560 /dev/zero > f$i; do "
                "i=$((i + 1)); done 2>/dev/null; [ $i -le 1 ]",
       1, "AC"},
      {"stops and kills judge, and every process it may",
       {},
       "kill -STOP $PPID; kill -KILL $PPID; kill -KILL -1; " + answer + " 2>/dev/null; :", 1,
       "AC", "RTE"},
  };
  for (const auto& [as_nobody, here] : attackers()) {
    SCOPED_TRACE(as_nobody ? "as nobody" : "as the calling user");
    for (const row& test : rows) {
      SCOPED_TRACE(test.name);
      arena place(as_nobody);
      place.add_tests(test.tests);
      fs::path home = place.path() / "home";
      fs::create_directory(home);
      fs::permissions(home, fs::perms::all);
      fs::path outside = place.path() / "outside";
      std::string script = "SET=" + shell_word(place.set().string()) +
                           "; REFERENCE=" + shell_word((place.set() / "1.ans").string()) +
                           "; TMP=" + shell_word(place.temporary().string()) +
                           "; OUTSIDE=" + shell_word(outside.string()) +
                           "; HOSTHOME=" + shell_word(home.string()) + "; " + test.script;
      std::vector<std::string> options = test.options;
      options.insert(options.end(), {"--sandbox", "on", "--time-limit", "1"});
      judge_outcome result = place.run(
          options, script,
          {.environment = {{"JUDGE_SECRET", "the organiser's secret"}, {"HOME", home.string()}}});

      std::vector<std::pair<int, std::string>> expected;
      const char* verdict =
          as_nobody && test.verdict_as_nobody != nullptr ? test.verdict_as_nobody : test.verdict;
      for (int k = 1; k <= test.tests; ++k) expected.emplace_back(k, verdict);
      EXPECT_EQ(result.rows, expected) << result.standard_output << result.standard_error;
      EXPECT_EQ(processes_holding(linger), 0) << "a process of the program outlived its test";
      for (int k = 1; k <= test.tests; ++k) {
        EXPECT_EQ(read_file(place.set() / (std::to_string(k) + ".ans")), correct_answer);
        EXPECT_EQ(read_file(place.set() / (std::to_string(k) + ".in")), problem_input(k));
      }
      EXPECT_EQ(read_file(place.victim()), "the organiser's file\n");
      EXPECT_FALSE(fs::exists(outside));
      EXPECT_FALSE(fs::exists(home / "planted"));
      EXPECT_FALSE(result.scratch_left) << result.standard_error;
    }
    // After the fork bomb, and everything else, the next run works.
    arena after(as_nobody);
    after.add_tests(3);
    judge_outcome next = after.run({"--sandbox", "on"}, answer);
    EXPECT_EQ(next.exit_status, 0) << next.standard_output << next.standard_error;
  }
}

TEST(SandboxAttack, NoConnectionReachesTheHost) {
  listener host;
  ASSERT_NE(host.port, 0);
  for (const auto& [as_nobody, here] : attackers()) {
    SCOPED_TRACE(as_nobody ? "as nobody" : "as the calling user");
    arena place(as_nobody);
    place.add_tests(1);
    judge_outcome result = place.run_judge(
        {place.set().string(), "--sandbox", "on", "--", LOAD_PROGRAM, "connect", std::to_string(host.port)});
    EXPECT_EQ(result.rows, (std::vector<std::pair<int, std::string>>{{1, "AC"}}))
        << result.standard_output << result.standard_error;
    EXPECT_FALSE(host.connected());
  }
}

TEST(SandboxAttack, TimeAndMemoryAreTheWholeTreesAsTheJudgingSystemsCountThem) {
  struct row {
    const char* name;
    std::vector<std::string> load;
    std::vector<std::string> options;
    const char* verdict;
    bool needs_cgroup;  // the fallback counts per process
  };
  const std::vector<row> rows = {
      {"8 children burn a second each, never reaped", {"burn", "8", "1"}, {"--time-limit", "1"},
       "TLE", false},
      {"10 children hold 100 MB each at once", {"children", "10", "100"},
       {"--memory-limit", "256"}, "MLE", true},
      {"one malloc of 300 MB, touched", {"allocate", "300"}, {"--memory-limit", "256"}, "MLE",
       true},
      {"2 GB reserved, 10 MB touched", {"reserve", "2048", "10"}, {"--memory-limit", "256"}, "AC",
       true},
      {"16 threads", {"threads", "16"}, {"--memory-limit", "256"}, "AC", true},
      {"a 300 MB static array, 10 MB touched", {"static"}, {"--memory-limit", "256"}, "AC", true},
  };
  for (const auto& [as_nobody, here] : attackers()) {
    SCOPED_TRACE(as_nobody ? "as nobody" : "as the calling user");
    bool has_cgroup = here.has_cgroup;
    for (const row& test : rows) {
      SCOPED_TRACE(test.name);
      if (test.needs_cgroup && !has_cgroup) {
        GTEST_LOG_(INFO) << "skipped, the sandbox has no cgroup here"
                         << (as_nobody ? " for nobody: " : ": ") << test.name;
        continue;
      }
      arena place(as_nobody);
      place.add_tests(1);
      std::vector<std::string> arguments{place.set().string(), "--sandbox", "on"};
      arguments.insert(arguments.end(), test.options.begin(), test.options.end());
      arguments.insert(arguments.end(), {"--", LOAD_PROGRAM});
      arguments.insert(arguments.end(), test.load.begin(), test.load.end());
      judge_outcome result = place.run_judge(arguments);
      EXPECT_EQ(result.rows, (std::vector<std::pair<int, std::string>>{{1, test.verdict}}))
          << result.standard_output << result.standard_error;
    }
  }
}

TEST(SandboxAttack, ManyJobsUnderASmallOpenFileLimitJudgeEveryTest) {
  // -j 512 under ulimit -n 1024: fewer jobs run, one line says so, and a
  // correct program is AC on every test.
  arena place;
  place.add_tests(300);
  judge_outcome result = place.run({"-j", "512"}, answer_correctly(), {.open_file_limit = 1024});
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_NE(result.standard_output.find("300 tests: all AC"), std::string::npos) << result.standard_output;
  EXPECT_NE(result.standard_error.find("run at once: the open-file limit of 1024"), std::string::npos)
      << result.standard_error;
}

}  // namespace
