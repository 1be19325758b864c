#include "package_metadata.h"

#include <cmath>
#include <cstdio>

namespace judge {

const std::vector<std::string_view>& package_licenses() {
  static const std::vector<std::string_view> licenses = {
      "unknown", "public domain", "cc0", "cc by", "cc by-sa", "educational", "permission"};
  return licenses;
}

bool is_printable_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x20 || lead == 0x7F) return false;
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                         : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length]) return false;  // an overlong form
    // What YAML may hold: no C1 control, no surrogate, not U+FFFE or U+FFFF;
    // nor the byte order mark inside the text, nor U+2028 and U+2029, which
    // YAML reads as line breaks and folds with the blanks around them.
    bool line_break = code == 0x2028 || code == 0x2029;
    bool yaml_character = code < 0x7F || (code >= 0xA0 && code <= 0xD7FF) ||
                          (code >= 0xE000 && code <= 0xFFFD && code != 0xFEFF) ||
                          (code >= 0x10000 && code <= 0x10FFFF);
    if (line_break || !yaml_character) return false;
    i += length;
  }
  return true;
}

std::string yaml_string(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string yaml_seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

std::optional<double> time_resolution_for(double time_limit) {
  long long milliseconds = std::llround(time_limit * 1000);
  if (milliseconds % 1000 == 0) return std::nullopt;
  if (milliseconds % 100 == 0) return 0.1;
  if (milliseconds % 10 == 0) return 0.01;
  return 0.001;
}

std::string problem_yaml(const problem_metadata& metadata, package_format format) {
  bool legacy = format == package_format::legacy;
  std::string yaml = "problem_format_version: ";
  yaml += legacy                                 ? "legacy\n"
          : format == package_format::v2023_07 ? "2023-07-draft\n"
                                                 : "2025-09\n";
  yaml += "name: " + yaml_string(metadata.name) + "\n";
  yaml += "uuid: " + yaml_string(metadata.uuid) + "\n";
  if (!legacy) yaml += "type: pass-fail\n";
  if (!metadata.authors.empty()) {
    if (legacy) {
      std::string joined;
      for (const std::string& author : metadata.authors)
        joined += (joined.empty() ? "" : ", ") + author;
      yaml += "author: " + yaml_string(joined) + "\n";
    } else {
      yaml += "credits:\n  authors:\n";
      for (const std::string& author : metadata.authors)
        yaml += "    - " + yaml_string(author) + "\n";
    }
  }
  if (!metadata.source.empty()) yaml += "source: " + yaml_string(metadata.source) + "\n";
  if (!metadata.license.empty()) yaml += "license: " + yaml_string(metadata.license) + "\n";
  if (!metadata.rights_owner.empty())
    yaml += "rights_owner: " + yaml_string(metadata.rights_owner) + "\n";
  if (legacy) {
    yaml += "validation: custom\n";
  } else if (metadata.time_limit) {
    yaml += "limits:\n  time_limit: " + yaml_seconds(*metadata.time_limit) + "\n";
    std::optional<double> resolution = time_resolution_for(*metadata.time_limit);
    if (format == package_format::v2025_09 && resolution)
      yaml += "  time_resolution: " + yaml_seconds(*resolution) + "\n";
  }
  return yaml;
}

}  // namespace judge
