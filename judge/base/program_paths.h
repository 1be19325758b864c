// Where judge finds the programs it runs without being told.
//
// An install puts every program in one directory; the build tree keeps each
// in a folder of its own (../checker/checker from build/judge/judge). Each
// program is looked for beside the running judge first, then in the build
// tree. When it is in neither, the build tree's path is given, so that the
// failure names it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace judge {

// The checker that judges when no --checker is given: checker-explain, which
// says why it reached its verdict, else the plain checker.
std::filesystem::path default_checker_path();

// The solver that `judge reference` runs when no --solver is given.
std::filesystem::path default_solver_path();

// Any other program of the package, name in the build folder folder.
std::filesystem::path program_path(std::string_view folder, const std::string& name);

}  // namespace judge
