#include "name_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "name_match.h"

namespace dos {
namespace {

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
  name_choice choice(name);
  while (const dirent* entry = ::readdir(entries)) {
    if (choice.offer(entry->d_name)) break;
  }
  ::closedir(entries);
  return choice.match();
}

}  // namespace dos
