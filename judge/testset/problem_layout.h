// The layout of a problem directory, which `judge verify` judges and
// `judge export --submissions` packages:
//
//   data/sample/<name>.in, .ans   optional, the sample tests
//   data/secret/<name>.in, .ans   the test set
//   submissions/<verdict>/...     programs, each expected to get that verdict
#pragma once

#include <string_view>

namespace judge {

// The folders of submissions/ that every version of the format has, one for
// each expected verdict.
inline constexpr std::string_view submission_folders[] = {"accepted", "wrong_answer",
                                                          "time_limit_exceeded", "run_time_error"};
// The folders only the 2025-09 version has (with submissions.yaml).
inline constexpr std::string_view newer_submission_folders[] = {"rejected", "brute_force"};

}  // namespace judge
