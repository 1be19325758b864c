// The layout of a problem directory, which `judge verify` judges and
// `judge export --submissions` packages:
//
//   data/sample/<name>.in, .ans   optional, the sample tests
//   data/secret/<name>.in, .ans   the test set
//   submissions/<verdict>/...     programs, each expected to get that verdict
#pragma once

#include <string_view>

namespace judge {

// The folders of submissions/, one for each expected verdict, in the order
// verify judges them; a problem's submissions/ holds nothing else.
inline constexpr std::string_view submission_folders[] = {"accepted", "wrong_answer",
                                                          "time_limit_exceeded", "run_time_error"};

}  // namespace judge
