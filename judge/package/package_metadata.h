// The metadata of an exported problem package: problem.yaml, and the test
// data's settings, in either version of the problem package format.
//
// Which option of `judge export` fills which field:
//
//   option            legacy                  2023-07 and 2025-09
//   (always)          problem_format_version  problem_format_version
//                     legacy                  2023-07-draft, 2025-09
//   --name            name                    name
//   (always)          uuid                    uuid
//   (always)          -                       type: pass-fail
//   --author (each)   author, joined by ", "  credits: authors (a list)
//   --source          source                  source
//   --license         license                 license
//   --rights-owner    rights_owner            rights_owner
//   --time-limit      the file .timelimit     limits: time_limit; in 2025-09
//                                             with time_resolution when the
//                                             limit is no whole second, the
//                                             coarsest of 0.1, 0.01 and
//                                             0.001 s it is a multiple of
//   (always)          validation: custom      (the output_validator folder)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace judge {

enum class package_format { legacy, v2023_07, v2025_09 };

struct problem_metadata {
  std::string name;
  std::string uuid;
  std::vector<std::string> authors;
  std::string license;       // empty: not given
  std::string rights_owner;  // empty: not given
  std::string source;        // empty: not given
  std::optional<double> time_limit;
};

// The licences the format knows.
const std::vector<std::string_view>& package_licenses();

// Whether text is valid UTF-8 of characters YAML may hold, without control
// characters: what a field of problem.yaml may hold.
bool is_printable_text(std::string_view text);

// text as a YAML double-quoted scalar: '"' and '\' escaped, everything else
// as it is (text must be printable, see is_printable_text).
std::string yaml_string(std::string_view text);

// The time limit as YAML and .timelimit write it: "2", "1.5".
std::string yaml_seconds(double seconds);

// The time_resolution a 2025-09 package needs for time_limit to be a whole
// multiple of it: none for whole seconds (the default, 1 s), else the
// coarsest of 0.1, 0.01 and 0.001 s that divides it.
std::optional<double> time_resolution_for(double time_limit);

// The text of problem.yaml.
std::string problem_yaml(const problem_metadata& metadata, package_format format);

}  // namespace judge
