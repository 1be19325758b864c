// The command line of `judge verify` (verify.h): PROBLEM, --files,
// --allow-lint-faults and the options of `judge run` that say how a program
// runs, read as judge run reads them (run_command.h).
#pragma once

#include <string>
#include <vector>

namespace judge {

// `judge verify` with the arguments after "verify"; returns the exit status.
int verify_command(const std::vector<std::string>& arguments);

}  // namespace judge
