// The time limit settings of a problem directory's problem.yaml, as the
// problem package format gives them, with the format's defaults:
//
//   limits:
//     time_limit: 2            seconds; none when not given
//     time_resolution: 1.0     a time limit is a whole multiple of it
//     time_multipliers:
//       ac_to_time_limit: 2.0  the limit is at least the slowest accepted
//                              time times this
//       time_limit_to_tle: 1.5 a submission expected to time out must take
//                              longer than the limit times this
//
// The legacy names limits: time_multiplier and time_safety_margin are read
// as the two multipliers. A directory without problem.yaml has the defaults.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "failure.h"

namespace judge {

struct problem_limits {
  std::optional<double> time_limit;
  double time_resolution = 1.0;
  double ac_to_time_limit = 2.0;
  double time_limit_to_tle = 1.5;
};

// The settings, or the failure when problem.yaml cannot be read or a value
// is not a positive number.
expected<problem_limits> read_problem_limits(const std::filesystem::path& problem);

// The smallest whole multiple of resolution that is at least seconds, in
// whole milliseconds so that no binary fraction rounds 0.5 s up to 0.6 s.
double round_up_to_resolution(double seconds, double resolution);

}  // namespace judge
