/*
 * Hands the checker's standard error to reason_line::parse to read its reason back.
 */
#include "checker_outcome.h"

namespace judge {

std::optional<checker_reason> parse_checker_reason(std::string_view standard_error) {
  return reason_line::parse(standard_error);
}

}  // namespace judge
