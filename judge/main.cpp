// judge: the judging harness and the adapters that let the checker run
// inside other judging systems. The first argument names the subcommand.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "adapters.h"
#include "as_answer.h"
#include "export.h"
#include "generate.h"
#include "harness_limits.h"
#include "lint.h"
#include "process.h"
#include "reference.h"
#include "run_command.h"
#include "sandbox.h"
#include "scratch.h"
#include "strength.h"
#include "stress.h"
#include "verify_command.h"

namespace {

// One subcommand: its name, its one-line usage, and its entry point, which
// gets the arguments after the name and returns the exit status.
struct subcommand {
  std::string_view name;
  std::string_view usage;
  int (*entry)(const std::vector<std::string>& arguments);
};

// Add a subcommand with one line here.
constexpr subcommand subcommands[] = {
    {"run", "run TESTSET [options] -- PROGRAM [ARGUMENTS...]", judge::run_command},
    {"lint", "lint TESTSET [--checker PATH]", judge::lint_command},
    {"validator", "validator input_file judge_answer feedback_dir [args] < team_output",
     judge::validator_command},
    {"testlib", "testlib [--testset T] [--group G] input output answer [report [-appes]]",
     judge::testlib_command},
    {"cms", "cms input correct_output user_output", judge::cms_command},
    {"export", "export TESTSET OUTDIR [--format legacy|2023-07|2025-09] [--zip FILE] [options]",
     judge::export_command},
    {"verify", "verify PROBLEM [options]", judge::verify_command},
    {"reference", "reference TESTSET (--out DIR | --in-place) [--solver PATH]",
     judge::reference_command},
    {"generate", "generate OUTDIR [--count N] [--seed S] [--family F]... [--list-families]",
     judge::generate_command},
    {"stress", "stress TESTSET_OR_PROBLEM [options] -- PROGRAM [ARGUMENTS...]",
     judge::stress_command},
    {"strength", "strength TESTSET [--fill DIR] [options]", judge::strength_command},
    {"as-answer", "as-answer -- PROGRAM [ARGUMENTS...]", judge::as_answer_command},
};

void print_usage(std::ostream& out) {
  out << "usage:\n";
  for (const subcommand& command : subcommands) out << "  judge " << command.usage << '\n';
  out << "  judge SUBCOMMAND --help\n";
}

// SIGINT, SIGTERM and SIGHUP are blocked in every thread from the first
// line of main on, and taken by one thread that waits for them: no handler
// ever interrupts the harness, so a signal at any moment (start-up, the
// lint, a test) ends it the same way. The first one stops the run: the
// programs under test are killed and no more start; the subcommand winds
// down, removes its scratch space and main exits 130. When it has nothing
// to wind down (no scratch space), or does not within stop_grace, or a
// second signal comes, the watcher removes the scratch spaces itself and
// exits 130 at once.
constexpr auto stop_grace = std::chrono::seconds(5);

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal_number);
  return signals;
}

[[noreturn]] void end_now() {
  judge::kill_running_groups();
  judge::remove_every_scratch_space();
  std::_Exit(130);
}

void watch_for_stop(sigset_t signals) {
  int received = 0;
  while (sigwait(&signals, &received) != 0) {
  }
  judge::request_stop();
  if (!judge::scratch_space_exists()) end_now();
  timespec grace{static_cast<time_t>(stop_grace.count()), 0};
  siginfo_t info{};
  while (sigtimedwait(&signals, &info, &grace) < 0 && errno == EINTR) {
  }
  end_now();
}

// Standard streams that are closed are opened on /dev/null, so that no pipe
// or file the harness opens takes their place.
void open_standard_streams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) < 0 && open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY) < 0) {
      std::_Exit(2);
    }
  }
}

// The subcommand named by the first argument, run with the rest.
int run_subcommand(int argc, char** argv) {
  if (argc < 2) {
    print_usage(std::cerr);
    return 2;
  }
  std::string_view name = argv[1];
  if (name == "--version") return std::cout << "judge 1.0\n", 0;
  if (name == "--help" || name == "-h" || name == "help") {
    print_usage(std::cout);
    return 0;
  }
  for (const subcommand& command : subcommands) {
    if (command.name != name) continue;
    // A failure the subcommand did not foresee still ends it in one line
    // with the status of a run that could not be made, never an abort.
    try {
      return command.entry(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& failure) {
      std::cerr << "judge " << name << ": " << failure.what() << '\n';
      return 2;
    }
  }
  std::cerr << "judge: unknown subcommand '" << name << "'\n";
  print_usage(std::cerr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A sandbox's keeper is judge started again, before anything else.
  if (argc > 1 && std::string_view(argv[1]) == "sandbox-keeper") {
    return judge::sandbox_keeper_command(argc, argv);
  }
  judge::raise_descriptor_limit();
  sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(watch_for_stop, signals).detach();
  open_standard_streams();
  int status = run_subcommand(argc, argv);
  return judge::stop_requested() ? 130 : status;
}
