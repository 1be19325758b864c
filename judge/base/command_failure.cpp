/*
 * Prints the failure of a subcommand as one line and picks its exit status; the caller's status
 * counts just for failures other than usage.
 */
#include "command_failure.h"

#include <iostream>

namespace judge {

int command_failed(std::string_view command, const failure& failed, int status,
                   std::string_view subject) {
  std::cerr << "judge " << command << ": " << subject << describe(failed);
  if (failed.kind == failure_kind::usage) {
    std::cerr << " (see judge " << command << " --help)\n";
    return 2;
  }
  std::cerr << '\n';
  return status;
}

}  // namespace judge
