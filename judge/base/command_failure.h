// How a subcommand ends on a failure: one line on standard error, "judge
// NAME: " and the failure; a wrong command line also points at the
// command's help and always ends with status 2, the status of a usage error
// in every subcommand.
#pragma once

#include <string_view>

#include "failure.h"

namespace judge {

// Writes the line for failed, after subject (what its path is: "test set ")
// when one is given, and gives the exit status: 2 for a usage failure, else
// status.
int command_failed(std::string_view command, const failure& failed, int status = 2,
                   std::string_view subject = {});

}  // namespace judge
