// judge: the judging harness and the adapters that let the checker run
// inside other judging systems. The first argument names the subcommand.
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "adapters.h"
#include "export.h"
#include "lint.h"
#include "process.h"
#include "reference.h"
#include "run.h"
#include "verify.h"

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
    {"lint", "lint TESTSET", judge::lint_command},
    {"validator", "validator input_file judge_answer feedback_dir [args] < team_output",
     judge::validator_command},
    {"testlib", "testlib [--testset T] [--group G] input output answer [report [-appes]]",
     judge::testlib_command},
    {"cms", "cms input correct_output user_output", judge::cms_command},
    {"export", "export TESTSET OUTDIR [--format legacy|2023-07] [--zip FILE] [options]",
     judge::export_command},
    {"verify", "verify PROBLEM [options]", judge::verify_command},
    {"reference", "reference TESTSET (--out DIR | --in-place) [--solver PATH]",
     judge::reference_command},
};

void print_usage(std::ostream& out) {
  out << "usage:\n";
  for (const subcommand& command : subcommands) out << "  judge " << command.usage << '\n';
  out << "  judge SUBCOMMAND --help\n";
}

// Ctrl-C or a kill of the harness takes the programs under test with it:
// they run in process groups of their own and would not see the signal.
extern "C" void end_on_signal(int signal_number) {
  judge::kill_running_groups();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

int main(int argc, char** argv) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, end_on_signal);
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
    if (command.name == name) return command.entry(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::cerr << "judge: unknown subcommand '" << name << "'\n";
  print_usage(std::cerr);
  return 2;
}
