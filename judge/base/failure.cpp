/*
 * Builds failures from file system error codes and turns failures into text. The path stays apart
 * from the message until describe joins them.
 */
#include "failure.h"

namespace judge {

std::string describe(const failure& failed) {
  if (failed.path.empty()) return failed.message;
  return failed.path.string() + ": " + failed.message;
}

failure file_failure(const std::filesystem::path& path, std::string_view doing,
                     const std::error_code& code) {
  failure_kind kind = failure_kind::system;
  // not_a_directory counts as missing too: "a/b" cannot exist when "a" is a plain file.
  if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory)
    kind = failure_kind::missing;
  else if (code == std::errc::permission_denied || code == std::errc::is_a_directory ||
           code == std::errc::too_many_symbolic_link_levels)
    kind = failure_kind::unusable;
  std::string message(doing);
  // A code of zero adds nothing, leaving the message as doing alone.
  if (code) message += (message.empty() ? "" : ": ") + code.message();
  return {kind, path, message};
}

}  // namespace judge
