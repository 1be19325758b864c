// The judges' data checked where a command uses it rather than trusting it:
// a layout fault in it would blame every submission judged with it.
#pragma once

#include <filesystem>
#include <string_view>

#include "failure.h"

namespace judge {

// The judges' data of directory linted where a command uses it (judge
// export, judge verify): faults there would blame every submission. Each
// fault goes to standard error after "judge COMMAND: ", as a warning when
// allowed; unless allowed, a fault is a failure that says nothing was
// done_word ("written") and that --allow-lint-faults does_word ("exports")
// them as they are.
expected<void> lint_judges_data(const std::filesystem::path& directory, std::string_view command,
                                bool allowed, std::string_view done_word,
                                std::string_view does_word);

}  // namespace judge
