#include "memory_platform.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "bounded_string.h"
#include "error_number.h"
#include "name_match.h"
#include "platform_file.h"

namespace dos::platform {
namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;
// The first descriptor a file opens as, after the standard streams.
constexpr int first_file = 3;

struct open_file {
  std::size_t file = 0;  // index in memory_run::files
  std::size_t offset = 0;
  bool open = false;
};

memory_run* current = nullptr;
std::vector<open_file> descriptors;  // descriptor first_file + i is entry i
std::size_t input_taken = 0;         // of the run's standard input

open_file* file_of(int descriptor) {
  if (descriptor < first_file) return nullptr;
  std::size_t index = static_cast<std::size_t>(descriptor - first_file);
  if (index >= descriptors.size() || !descriptors[index].open) return nullptr;
  return &descriptors[index];
}

std::string& bytes_of(const open_file& opened) { return current->files[opened.file].second; }

// The index of the file name stands for, or none.
std::optional<std::size_t> find_file(std::string_view name) {
  name_choice choice(name);
  for (const auto& [entry, bytes] : current->files) {
    if (choice.offer(entry)) break;
  }
  if (!choice.match()) return std::nullopt;
  for (std::size_t i = 0; i < current->files.size(); ++i) {
    if (current->files[i].first == choice.match()->view()) return i;
  }
  return std::nullopt;
}

int open_descriptor(std::size_t file) {
  auto unused = std::find_if(descriptors.begin(), descriptors.end(),
                             [](const open_file& opened) { return !opened.open; });
  if (unused == descriptors.end()) unused = descriptors.insert(unused, open_file{});
  *unused = {file, 0, true};
  return first_file + static_cast<int>(unused - descriptors.begin());
}

bool is_plain_name(std::string_view name) { return name.find('/') == std::string_view::npos; }

}  // namespace

void use_memory_run(memory_run& run) {
  current = &run;
  descriptors.clear();
  input_taken = 0;
}

open_result open_for_reading(std::string_view name) {
  if (current == nullptr || !is_plain_name(name)) return {-1, error_path_not_found};
  std::optional<std::size_t> file = find_file(name);
  if (!file) return {-1, error_file_not_found};
  return {open_descriptor(*file), 0};
}

open_result open_for_writing(std::string_view name) {
  if (current == nullptr || !is_plain_name(name)) return {-1, error_path_not_found};
  std::optional<std::size_t> file = find_file(name);
  if (!file) {
    current->files.emplace_back(std::string(name), std::string());
    file = current->files.size() - 1;
  }
  current->files[*file].second.clear();
  return {open_descriptor(*file), 0};
}

std::uint16_t close_descriptor(int descriptor) {
  open_file* opened = file_of(descriptor);
  if (opened == nullptr) return error_close_failed;
  opened->open = false;
  return 0;
}

long read_bytes(int descriptor, unsigned char* bytes, std::size_t size, std::uint16_t& error) {
  if (descriptor == standard_input && current != nullptr) {
    std::size_t count = std::min(size, current->standard_input.size() - input_taken);
    std::copy_n(current->standard_input.data() + input_taken, count, bytes);
    input_taken += count;
    return static_cast<long>(count);
  }
  open_file* opened = file_of(descriptor);
  if (opened == nullptr) {
    error = error_close_failed;
    return -1;
  }
  long got = read_at(descriptor, bytes, size, static_cast<long long>(opened->offset));
  opened->offset += static_cast<std::size_t>(got);
  return got;
}

std::uint16_t write_bytes(int descriptor, const unsigned char* bytes, std::size_t size) {
  if (current == nullptr) return error_close_failed;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (descriptor == standard_output) {
    current->standard_output.append(text, size);
    return 0;
  }
  if (descriptor == standard_error) {
    current->standard_error.append(text, size);
    return 0;
  }
  open_file* opened = file_of(descriptor);
  if (opened == nullptr) return error_close_failed;
  std::string& file = bytes_of(*opened);
  if (file.size() < opened->offset + size) file.resize(opened->offset + size);
  file.replace(opened->offset, size, text, size);
  opened->offset += size;
  return 0;
}

std::uint16_t error_number_for(int, operation failed) {
  return failed == operation::open ? error_access_denied : error_close_failed;
}

void secure_standard_streams() {}

void end_process(std::uint8_t status) { throw process_end{status}; }

void report_write_failures_as_errors() {}

long long reading_offset(int descriptor) {
  open_file* opened = file_of(descriptor);
  return opened == nullptr ? -1 : static_cast<long long>(opened->offset);
}

long long set_offset(int descriptor, long long offset) {
  open_file* opened = file_of(descriptor);
  if (opened == nullptr || offset < 0) return -1;
  opened->offset = static_cast<std::size_t>(offset);
  return offset;
}

long long file_size(int descriptor) {
  open_file* opened = file_of(descriptor);
  return opened == nullptr ? -1 : static_cast<long long>(bytes_of(*opened).size());
}

long read_at(int descriptor, unsigned char* bytes, std::size_t size, long long at) {
  open_file* opened = file_of(descriptor);
  if (opened == nullptr || at < 0) return -1;
  const std::string& file = bytes_of(*opened);
  std::size_t from = std::min(file.size(), static_cast<std::size_t>(at));
  std::size_t count = std::min(size, file.size() - from);
  std::copy_n(file.data() + from, count, bytes);
  return static_cast<long>(count);
}

}  // namespace dos::platform
