#include "program_paths.h"

#include <system_error>

namespace judge {

std::filesystem::path default_checker_path() {
  std::error_code failure;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) return "checker";
  std::filesystem::path installed = self.parent_path() / "checker";
  if (std::filesystem::is_regular_file(installed, failure)) return installed;
  return (self.parent_path() / ".." / "checker" / "checker").lexically_normal();
}

}  // namespace judge
