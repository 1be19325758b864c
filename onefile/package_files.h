// The files that `judge export` writes into a problem package's validator
// directories, generated at build time from the project's own sources.
#pragma once

#include <string_view>

namespace judge::package_files {

// The one-file source of the output validator (onefile/validator_main.cpp
// with the checker and the adapters).
extern const std::string_view output_validator_source;

// The one-file source of the input validator (onefile/input_validator_main.cpp
// with the lint).
extern const std::string_view input_validator_source;

// The build script of both validator directories (onefile/build).
extern const std::string_view build_script;

}  // namespace judge::package_files
