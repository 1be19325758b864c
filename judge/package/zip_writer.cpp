#include "zip_writer.h"

#include <array>
#include <limits>

namespace judge {
namespace {

constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint16_t version_needed = 20;
// Made by Unix (3) with version 2.0: the external attributes hold the mode.
constexpr std::uint16_t version_made_by = (3 << 8) | 20;
constexpr std::uint16_t dos_date_1980 = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

std::array<std::uint32_t, 256> crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void little_endian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = crc_table();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

zip_writer::zip_writer(const std::filesystem::path& file)
    : path_(file), out_(file, std::ios::binary | std::ios::trunc) {
  if (!out_) status_ = failure{failure_kind::unwritable, file, "cannot be created"};
}

void zip_writer::put(std::string_view bytes) {
  if (!status_) return;
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  written_ += bytes.size();
  if (!out_) status_ = failure{failure_kind::unwritable, path_, "cannot be written"};
}

void zip_writer::add(std::string_view name, std::string_view bytes, bool executable) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
  if (!status_) return;
  if (entries_.size() == 0xFFFF) {
    status_ = failure{failure_kind::unwritable, path_, "cannot be written: more than 65535 files"};
    return;
  }
  if (bytes.size() >= largest || written_ + bytes.size() + name.size() + 30 >= largest) {
    status_ = failure{failure_kind::unwritable, path_,
                      "cannot be written: the archive would exceed 4 GiB"};
    return;
  }
  entry added{std::string(name), crc32(bytes), static_cast<std::uint32_t>(bytes.size()),
              static_cast<std::uint32_t>(written_), executable};
  std::string header;
  little_endian(header, local_signature, 4);
  little_endian(header, version_needed, 2);
  little_endian(header, 0, 2);  // flags
  little_endian(header, 0, 2);  // stored
  little_endian(header, 0, 2);  // time 00:00
  little_endian(header, dos_date_1980, 2);
  little_endian(header, added.crc, 4);
  little_endian(header, added.size, 4);  // compressed
  little_endian(header, added.size, 4);
  little_endian(header, added.name.size(), 2);
  little_endian(header, 0, 2);  // extra field
  header += added.name;
  put(header);
  put(bytes);
  entries_.push_back(std::move(added));
}

expected<void> zip_writer::finish() {
  std::uint64_t directory_start = written_;
  for (const entry& file : entries_) {
    std::uint32_t mode = 0100000 | (file.executable ? 0755 : 0644);  // a regular file
    std::string header;
    little_endian(header, central_signature, 4);
    little_endian(header, version_made_by, 2);
    little_endian(header, version_needed, 2);
    little_endian(header, 0, 2);
    little_endian(header, 0, 2);
    little_endian(header, 0, 2);
    little_endian(header, dos_date_1980, 2);
    little_endian(header, file.crc, 4);
    little_endian(header, file.size, 4);
    little_endian(header, file.size, 4);
    little_endian(header, file.name.size(), 2);
    little_endian(header, 0, 2);  // extra field
    little_endian(header, 0, 2);  // comment
    little_endian(header, 0, 2);  // disk
    little_endian(header, 0, 2);  // internal attributes
    little_endian(header, static_cast<std::uint64_t>(mode) << 16, 4);
    little_endian(header, file.offset, 4);
    header += file.name;
    put(header);
  }
  std::string end;
  little_endian(end, end_signature, 4);
  little_endian(end, 0, 2);
  little_endian(end, 0, 2);
  little_endian(end, entries_.size(), 2);
  little_endian(end, entries_.size(), 2);
  little_endian(end, written_ - directory_start, 4);
  little_endian(end, directory_start, 4);
  little_endian(end, 0, 2);  // comment
  put(end);
  out_.close();
  if (status_ && !out_) status_ = failure{failure_kind::unwritable, path_, "cannot be written"};
  return status_;
}

}  // namespace judge
