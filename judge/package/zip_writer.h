// Writes a ZIP archive of stored (uncompressed) entries, as judging systems
// import problem packages. Each entry keeps its Unix permissions, so that
// scripts stay executable when unpacked. Times are all 1980-01-01 00:00, so
// the same files give the same archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace judge {

class zip_writer {
 public:
  // Creates file, replacing what was there.
  explicit zip_writer(const std::filesystem::path& file);

  // Adds an entry named name ("data/secret/1.in": '/' separates folders).
  void add(std::string_view name, std::string_view bytes, bool executable);

  // Writes the central directory and closes the file; the first failure of
  // any write. Nothing is added after.
  expected<void> finish();

 private:
  struct entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    bool executable = false;
  };

  std::filesystem::path path_;
  std::ofstream out_;
  std::vector<entry> entries_;
  std::uint64_t written_ = 0;
  expected<void> status_;  // the first; later writes are not tried

  void put(std::string_view bytes);
};

// The CRC-32 of bytes, as ZIP and PNG use it.
std::uint32_t crc32(std::string_view bytes);

}  // namespace judge
