// A reader of the part of YAML that a problem package's own files use:
// problem.yaml's limits and submissions/submissions.yaml.
//
// It reads block mappings ("key: value", or "key:" with an indented block
// below), block sequences ("- item"), flow sequences of scalars
// ("[AC, WA]"), plain scalars, and single- or double-quoted scalars (in
// double quotes the escapes \" \\ \n \t). A "#" that starts a comment (at
// the start of a line or after a blank, outside quotes) ends the line;
// blank lines and a leading "---" are passed over. Tabs may not indent.
// Anything else (anchors, tags, flow mappings, multi-line scalars) is an
// error naming its line: such a file is refused, never misread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace judge {

struct yaml_entry;

struct yaml_node {
  enum class kind { scalar, sequence, mapping };
  kind type = kind::scalar;
  std::string scalar;               // a scalar's text, unquoted
  std::vector<yaml_node> items;     // a sequence's items
  std::vector<yaml_entry> entries;  // a mapping's, in file order
  int line = 0;                     // where it starts, from 1

  // The entry of a mapping with this key, or nullptr.
  const yaml_node* find(std::string_view key) const;
};

struct yaml_entry {
  std::string key;
  yaml_node value;
};

struct yaml_document {
  yaml_node root;  // an empty mapping for an empty file
};

// The document, or the failure "line N: ..." when the text is not of the
// subset.
expected<yaml_document> parse_yaml(std::string_view text);

// The document in file, read as a test file is (test_set.h); none when no
// file is there. A failure names the file.
expected<std::optional<yaml_document>> read_yaml_file(const std::filesystem::path& file);

}  // namespace judge
