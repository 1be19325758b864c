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

// kept open as the entry name: renamed when it is kept under another name,
// made as a new entry when it is not kept at all.
bool checker_workspace::opened(file& kept, std::string_view name, std::string& error) {
  std::string wanted(name);
  if (kept.descriptor >= 0) {
    if (kept.name == wanted) return true;
    // The directory holds the workspace's files alone, none of them by the
    // new name: nothing is replaced.
    if (renameat(directory_, kept.name.c_str(), directory_, wanted.c_str()) != 0) {
      error = "cannot rename " + (path_ / kept.name).string() + ": " + system_error();
      return false;
    }
    kept.name = wanted;
    return true;
  }
  int made = openat(directory_, wanted.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
  struct stat status {};
  if (made < 0 || fstat(made, &status) != 0) {
    error = "cannot create " + (path_ / wanted).string() + ": " + system_error();
    if (made >= 0) close(made);
    return false;
  }
  kept.descriptor = made;
  kept.name = wanted;
  kept.device = status.st_dev;
  kept.inode = status.st_ino;
  kept.mode = status.st_mode & 07777;
  kept.size = 0;
  return true;
}

std::string checker_workspace::write_file(file& kept, std::string_view name,
                                          std::string_view bytes) {
  std::string error;
  if (!opened(kept, name, error)) return error;
  if (!write_at(kept.descriptor, bytes, 0) || !cut_to(kept.descriptor, kept.size, bytes.size())) {
    error = "cannot write " + (path_ / kept.name).string() + ": " + system_error();
    forget(kept);  // its content is unknown now: made anew next time
  }
  return error;
}

// The contestant's answer file, copied block by block. It is opened without
// following a final symbolic link (which could name the reference) and
// without waiting (a pipe's open would block), and used only when it is a
// regular file.
checker_workspace::placed checker_workspace::copy_answer(const std::filesystem::path& from,
                                                         line_ends ends) {
  placed result;
  int source = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  if (source < 0 || fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
    int cause = errno;
    result.answer_unusable = true;
    result.error = from.string() + (source >= 0      ? " is not a regular file"
                                    : cause == ELOOP ? " is a symbolic link"
                                                     : ": " + std::generic_category().message(cause));
    if (source >= 0) close(source);
    return result;
  }
  if (!opened(answer_, answer_name, result.error)) {
    close(source);
    return result;
  }
  line_feed_watch line_feeds;
  line_end_converter converter(ends);
  char block[65536];
  off_t at = 0;
  while (result.error.empty()) {
    ssize_t got = read(source, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result.error = "cannot read " + from.string() + ": " + system_error();
    if (got <= 0) break;
    std::string bytes = converter.convert({block, static_cast<std::size_t>(got)});
    line_feeds.look(bytes);
    if (!write_at(answer_.descriptor, bytes, at)) {
      result.error = "cannot write " + (path_ / answer_.name).string() + ": " + system_error();
    }
    at += static_cast<off_t>(bytes.size());
  }
  close(source);
  if (result.error.empty() &&
      !cut_to(answer_.descriptor, answer_.size, static_cast<std::uint64_t>(at))) {
    result.error = "cannot write " + (path_ / answer_.name).string() + ": " + system_error();
  }
  if (!result.error.empty()) {
    forget(answer_);
    return result;
  }
  result.answer_placed = true;
  result.lone_line_feeds = line_feeds.lone;
  return result;
}

checker_workspace::placed checker_workspace::place(int test_number, const checker_inputs& inputs) {
  placed result;
  result.error = write_file(input_, input_name, inputs.problem_input);
  if (result.error.empty())
    result.error = write_file(reference_, reference_name(test_number), inputs.reference);
  if (!result.error.empty()) return result;

  if (const auto* given = std::get_if<std::string_view>(&inputs.answer)) {
    std::string converted;
    std::string_view bytes = *given;
    if (inputs.ends != line_ends::as_written) {
      converted = line_end_converter(inputs.ends).convert(bytes);
      bytes = converted;
    }
    result.error = write_file(answer_, answer_name, bytes);
    result.answer_placed = result.error.empty();
    line_feed_watch line_feeds;
    line_feeds.look(bytes);
    result.lone_line_feeds = line_feeds.lone;
  } else if (const auto* from = std::get_if<std::filesystem::path>(&inputs.answer)) {
    result = copy_answer(*from, inputs.ends);
  } else if (answer_.descriptor >= 0) {
    // No answer this time: the checker must find none.
    if (unlinkat(directory_, answer_.name.c_str(), 0) != 0) {
      result.error = "cannot remove " + (path_ / answer_.name).string() + ": " + system_error();
    }
    forget(answer_);
  }
  return result;
}

std::string checker_workspace::empty_answer() {
  std::string error;
  if (!opened(answer_, answer_name, error)) return error;
  if (!cut_to(answer_.descriptor, answer_.size, 0)) {
    error = "cannot write " + (path_ / answer_.name).string() + ": " + system_error();
    forget(answer_);
  }
  return error;
}

}  // namespace judge
