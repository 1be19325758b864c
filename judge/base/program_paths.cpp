/*
 * Locates companion programs from the path of the running executable rather than from the current
 * directory or PATH. Each public function passes its build folder and its names, in order of
 * preference, to one search.
 */
#include "program_paths.h"

#include <initializer_list>
#include <string_view>
#include <system_error>

namespace judge {
namespace {

// The first of names found beside judge or in the build folder
// ../<folder>/; else the build-tree path of the first name.
std::filesystem::path find_beside_judge(std::string_view folder,
                                        std::initializer_list<std::string_view> names) {
  std::error_code failure;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  // Without /proc the bare first name is all that can be given.
  if (failure) return std::filesystem::path(*names.begin());
  // For /b/judge/judge and the folder "checker" this gives /b/checker.
  std::filesystem::path build_folder = (self.parent_path() / ".." / folder).lexically_normal();
  // The directory outranks the name: a plain checker beside judge is taken before a
  // checker-explain in the build folder.
  for (const std::filesystem::path& directory : {self.parent_path(), build_folder}) {
    for (std::string_view name : names) {
      std::filesystem::path candidate = directory / name;
      if (std::filesystem::is_regular_file(candidate, failure)) return candidate;
    }
  }
  return build_folder / *names.begin();
}

}  // namespace

std::filesystem::path default_checker_path() {
  return find_beside_judge("checker", {"checker-explain", "checker"});
}

std::filesystem::path default_solver_path() { return find_beside_judge("solver", {"solver"}); }

std::filesystem::path program_path(std::string_view folder, const std::string& name) {
  return find_beside_judge(folder, {name});
}

}  // namespace judge
