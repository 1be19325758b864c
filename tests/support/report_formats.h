// Checks of the report formats that judge writes for CI systems: whether a
// text is well-formed JSON (and its strings and numbers on the way), and
// whether it is well-formed XML as far as a report needs.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A small JSON reader: whether text is one well-formed JSON value, with every
// string and number value it holds, in order.
class json_reader {
 public:
  explicit json_reader(std::string text) : text_(std::move(text)) {}

  bool well_formed();

  std::vector<std::string> strings;  // every string value, in order
  std::vector<std::string> numbers;  // every number, in order

 private:
  bool value();
  bool container(char close, bool object);
  bool string(std::string& read);
  void skip_space();

  std::string text_;
  std::size_t position_ = 0;
};

// Whether text is well-formed XML as far as a report needs: one root element,
// elements nested and closed, attribute values quoted, only the five named
// entities, no control bytes.
bool well_formed_xml(const std::string& text);

}  // namespace testing_support
