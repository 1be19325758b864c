#include "name_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace dos {
namespace {

unsigned char fold_case(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool equal_folded(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (fold_case(static_cast<unsigned char>(left[i])) !=
        fold_case(static_cast<unsigned char>(right[i])))
      return false;
  }
  return true;
}

// The entries of directory, on a descriptor of their own that closedir
// closes, so that the caller's stays open. The current directory is opened
// by name: the programs open their files there, and fdopendir would cost two
// more system calls each time.
DIR* open_listing(int directory) {
  if (directory == AT_FDCWD) return ::opendir(".");
  int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return nullptr;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) ::close(listing);
  return entries;
}

}  // namespace

std::optional<long_string> find_name(int directory, std::string_view name) {
  DIR* entries = open_listing(directory);
  if (entries == nullptr) return std::nullopt;
  std::optional<long_string> match;
  while (const dirent* entry = ::readdir(entries)) {
    std::string_view candidate(entry->d_name);
    if (!equal_folded(candidate, name)) continue;
    if (candidate == name) {
      match = long_string(candidate);
      break;
    }
    if (!match || candidate < match->view()) match = long_string(candidate);
  }
  ::closedir(entries);
  return match;
}

}  // namespace dos
