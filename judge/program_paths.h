// Where judge finds the programs it runs without being told.
#pragma once

#include <filesystem>

namespace judge {

// The checker that judges when no --checker is given: "checker" in the
// directory of the running judge, where an install puts both, else the one
// of the build tree, ../checker/checker from that directory. When neither
// exists, the build tree's path, so that the failure names it.
std::filesystem::path default_checker_path();

}  // namespace judge
