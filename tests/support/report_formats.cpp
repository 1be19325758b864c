#include "report_formats.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace testing_support {

bool json_reader::well_formed() {
  skip_space();
  if (!value()) return false;
  skip_space();
  return position_ == text_.size();
}

bool json_reader::value() {
  skip_space();
  if (position_ >= text_.size()) return false;
  char c = text_[position_];
  if (c == '{') return container('}', true);
  if (c == '[') return container(']', false);
  if (c == '"') {
    std::string read;
    if (!string(read)) return false;
    strings.push_back(read);
    return true;
  }
  for (std::string_view word : {"true", "false", "null"}) {
    if (text_.compare(position_, word.size(), word) == 0) {
      position_ += word.size();
      return true;
    }
  }
  std::size_t start = position_;
  if (text_[position_] == '-') ++position_;
  while (position_ < text_.size() && std::strchr("0123456789.eE+-", text_[position_])) {
    ++position_;
  }
  if (position_ == start) return false;
  numbers.push_back(text_.substr(start, position_ - start));
  return true;
}

bool json_reader::container(char close, bool object) {
  ++position_;
  skip_space();
  if (position_ < text_.size() && text_[position_] == close) return ++position_, true;
  while (true) {
    skip_space();
    if (object) {
      std::string key;
      if (!string(key)) return false;
      skip_space();
      if (position_ >= text_.size() || text_[position_++] != ':') return false;
    }
    if (!value()) return false;
    skip_space();
    if (position_ >= text_.size()) return false;
    char c = text_[position_++];
    if (c == close) return true;
    if (c != ',') return false;
  }
}

bool json_reader::string(std::string& read) {
  if (position_ >= text_.size() || text_[position_] != '"') return false;
  for (++position_; position_ < text_.size(); ++position_) {
    unsigned char c = static_cast<unsigned char>(text_[position_]);
    if (c == '"') return ++position_, true;
    if (c < 32 || c >= 127) return false;
    if (c == '\\') {
      if (++position_ >= text_.size()) return false;
      char escape = text_[position_];
      if (escape == 'u') {
        if (position_ + 4 >= text_.size()) return false;
        for (int i = 1; i <= 4; ++i) {
          if (!std::isxdigit(static_cast<unsigned char>(text_[position_ + i]))) return false;
        }
        position_ += 4;
      } else if (!std::strchr("\"\\/bfnrt", escape)) {
        return false;
      }
    }
    read += static_cast<char>(c);
  }
  return false;
}

void json_reader::skip_space() {
  while (position_ < text_.size() && std::strchr(" \t\r\n", text_[position_]) &&
         text_[position_] != '\0') {
    ++position_;
  }
}

bool well_formed_xml(const std::string& text) {
  std::vector<std::string> open;
  std::size_t position = 0;
  bool root_seen = false;
  auto valid_text = [](std::string_view part) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(part[i]);
      if (c == '<' || (c < 32 && c != '\n' && c != '\t') || c >= 127) return false;
      if (c == '&') {
        std::size_t end = part.find(';', i);
        if (end == std::string_view::npos) return false;
        std::string_view entity = part.substr(i, end - i + 1);
        if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;" &&
            entity != "&apos;") {
          return false;
        }
      }
    }
    return true;
  };
  if (text.rfind("<?xml ", 0) == 0) position = text.find("?>") + 2;
  while (position < text.size()) {
    std::size_t tag = text.find('<', position);
    if (!valid_text(std::string_view(text).substr(position, tag - position))) return false;
    if (tag == std::string::npos) break;
    std::size_t end = text.find('>', tag);
    if (end == std::string::npos) return false;
    std::string inside = text.substr(tag + 1, end - tag - 1);
    position = end + 1;
    if (inside.starts_with("/")) {
      if (open.empty() || open.back() != inside.substr(1)) return false;
      open.pop_back();
      continue;
    }
    bool empty_element = inside.ends_with("/");
    if (empty_element) inside.pop_back();
    std::string name = inside.substr(0, inside.find(' '));
    if (name.empty() || (open.empty() && root_seen)) return false;
    root_seen = true;
    // Attributes: name="value" pairs.
    std::size_t at = name.size();
    while (at < inside.size()) {
      while (at < inside.size() && inside[at] == ' ') ++at;
      if (at == inside.size()) break;
      std::size_t equals = inside.find("=\"", at);
      if (equals == std::string::npos) return false;
      std::size_t close = inside.find('"', equals + 2);
      if (close == std::string::npos) return false;
      if (!valid_text(std::string_view(inside).substr(equals + 2, close - equals - 2))) return false;
      at = close + 1;
    }
    if (!empty_element) open.push_back(name);
  }
  return root_seen && open.empty();
}

}  // namespace testing_support
