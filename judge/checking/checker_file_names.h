// The names the checker reads its three files by, in its current directory:
// the problem input, the answer, and the reference answer of test n.
#pragma once

#include <string>
#include <string_view>

namespace judge {

inline constexpr std::string_view checker_input_name = "KORLANE.IN";
inline constexpr std::string_view checker_answer_name = "KORLANE.OUT";

// "KORLANE<n>.OUT", for the checker started with the argument n.
inline std::string checker_reference_name(int test_number) {
  return "KORLANE" + std::to_string(test_number) + ".OUT";
}

}  // namespace judge
