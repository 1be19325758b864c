#include "checker_workspace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "checker_file_names.h"
#include "line_ends.h"

namespace judge {
namespace {

constexpr std::string_view input_name = checker_input_name;
constexpr std::string_view answer_name = checker_answer_name;

std::string reference_name(int test_number) { return checker_reference_name(test_number); }

std::string system_error() { return std::generic_category().message(errno); }

// Writes all of bytes at offset at; false, with errno set, when a write fails.
bool write_at(int descriptor, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    ssize_t wrote = pwrite(descriptor, bytes.data(), bytes.size(), at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    at += wrote;
  }
  return true;
}

// Cuts a kept file of kept_size bytes to size, when it was longer, once the
// bytes up to size are written.
bool cut_to(int descriptor, std::uint64_t& kept_size, std::uint64_t size) {
  if (kept_size > size && ftruncate(descriptor, static_cast<off_t>(size)) != 0) return false;
  kept_size = size;
  return true;
}

}  // namespace

checker_workspace::~checker_workspace() { forget(); }

void checker_workspace::use(int directory, std::filesystem::path path,
                            capture_files* captures) {
  forget();
  directory_ = directory;
  path_ = std::move(path);
  captures_ = captures;
}

void checker_workspace::forget(file& kept) {
  if (kept.descriptor >= 0) close(kept.descriptor);
  kept = file{};
}

void checker_workspace::forget() {
  forget(input_);
  forget(answer_);
  forget(reference_);
}

std::vector<checker_workspace::kept_file> checker_workspace::kept() const {
  std::vector<kept_file> files;
  for (const file* kept : {&input_, &answer_, &reference_}) {
    if (kept->descriptor >= 0) files.push_back(*kept);
  }
  return files;
}

// A failure of the workspace's own file name, with errno's reason.
failure checker_workspace::unwritable(std::string_view doing, const std::string& name) const {
  return {failure_kind::unwritable, path_ / name, std::string(doing) + ": " + system_error()};
}

// kept open as the entry name: renamed when it is kept under another name,
// made as a new entry when it is not kept at all.
expected<void> checker_workspace::open_as(file& kept, std::string_view name) {
  std::string wanted(name);
  if (kept.descriptor >= 0) {
    if (kept.name == wanted) return {};
    // The directory holds the workspace's files alone, none of them by the
    // new name: nothing is replaced.
    if (renameat(directory_, kept.name.c_str(), directory_, wanted.c_str()) != 0)
      return unwritable("cannot be renamed", kept.name);
    kept.name = wanted;
    return {};
  }
  int made = openat(directory_, wanted.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
  struct stat status {};
  if (made < 0 || fstat(made, &status) != 0) {
    failure failed = unwritable("cannot be created", wanted);
    if (made >= 0) close(made);
    return failed;
  }
  kept.descriptor = made;
  kept.name = wanted;
  kept.device = status.st_dev;
  kept.inode = status.st_ino;
  kept.mode = status.st_mode & 07777;
  kept.size = 0;
  return {};
}

expected<void> checker_workspace::write_file(file& kept, std::string_view name,
                                             std::string_view bytes) {
  if (expected<void> open = open_as(kept, name); !open) return open;
  if (!write_at(kept.descriptor, bytes, 0) || !cut_to(kept.descriptor, kept.size, bytes.size())) {
    failure failed = unwritable("cannot be written", kept.name);
    forget(kept);  // its content is unknown now: made anew next time
    return failed;
  }
  return {};
}

// The contestant's answer file, copied block by block. It is opened without
// following a final symbolic link (which could name the reference) and
// without waiting (a pipe's open would block), and used only when it is a
// regular file.
expected<checker_workspace::placed> checker_workspace::copy_answer(
    const std::filesystem::path& from, line_ends ends) {
  int source = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  if (source < 0 || fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
    int cause = errno;
    if (source >= 0) {
      close(source);
      return failure{failure_kind::unusable, from, "not a regular file"};
    }
    if (cause == ELOOP) return failure{failure_kind::unusable, from, "a symbolic link"};
    failure failed = file_failure(from, "", std::error_code(cause, std::generic_category()));
    if (failed.kind == failure_kind::system) failed.kind = failure_kind::unusable;
    return failed;
  }
  if (expected<void> open = open_as(answer_, answer_name); !open) {
    close(source);
    return open.error();
  }
  line_feed_watch line_feeds;
  line_end_converter converter(ends);
  char block[65536];
  off_t at = 0;
  std::optional<failure> failed;
  while (!failed) {
    ssize_t got = read(source, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = failure{failure_kind::system, from, "cannot be read: " + system_error()};
    if (got <= 0) break;
    std::string bytes = converter.convert({block, static_cast<std::size_t>(got)});
    line_feeds.look(bytes);
    if (!write_at(answer_.descriptor, bytes, at)) failed = unwritable("cannot be written", answer_.name);
    at += static_cast<off_t>(bytes.size());
  }
  close(source);
  if (!failed && !cut_to(answer_.descriptor, answer_.size, static_cast<std::uint64_t>(at)))
    failed = unwritable("cannot be written", answer_.name);
  if (failed) {
    forget(answer_);
    return *failed;
  }
  return placed{true, line_feeds.lone};
}

expected<checker_workspace::placed> checker_workspace::place(int test_number,
                                                             const checker_inputs& inputs) {
  if (expected<void> written = write_file(input_, input_name, inputs.problem_input); !written)
    return written.error();
  if (expected<void> written = write_file(reference_, reference_name(test_number), inputs.reference);
      !written)
    return written.error();
  placed result;

  if (const auto* given = std::get_if<std::string_view>(&inputs.answer)) {
    std::string converted;
    std::string_view bytes = *given;
    if (inputs.ends != line_ends::as_written) {
      converted = line_end_converter(inputs.ends).convert(bytes);
      bytes = converted;
    }
    if (expected<void> written = write_file(answer_, answer_name, bytes); !written)
      return written.error();
    result.answer_placed = true;
    line_feed_watch line_feeds;
    line_feeds.look(bytes);
    result.lone_line_feeds = line_feeds.lone;
  } else if (const auto* from = std::get_if<std::filesystem::path>(&inputs.answer)) {
    return copy_answer(*from, inputs.ends);
  } else if (answer_.descriptor >= 0) {
    // No answer this time: the checker must find none.
    std::optional<failure> failed;
    if (unlinkat(directory_, answer_.name.c_str(), 0) != 0)
      failed = unwritable("cannot be removed", answer_.name);
    forget(answer_);
    if (failed) return *failed;
  }
  return result;
}

expected<void> checker_workspace::empty_answer() {
  if (expected<void> open = open_as(answer_, answer_name); !open) return open;
  if (!cut_to(answer_.descriptor, answer_.size, 0)) {
    failure failed = unwritable("cannot be written", answer_.name);
    forget(answer_);
    return failed;
  }
  return {};
}

}  // namespace judge
