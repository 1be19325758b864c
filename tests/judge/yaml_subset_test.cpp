// The YAML subset of a package's own files: what it reads, and that it
// refuses, naming the line, what it does not read.
#include "yaml_subset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using judge::parse_yaml;
using judge::yaml_node;

// A node written back in one line: scalars quoted, [..] and {k: v}.
std::string shown(const yaml_node& node) {
  // Both tests depend on this text: every node of the three kinds gives at least two characters,
  // so an empty string can never be the form of a document that was read.
  switch (node.type) {
    case yaml_node::kind::scalar: return "'" + node.scalar + "'";
    case yaml_node::kind::sequence: {
      std::string text = "[";
      // A length above 1 means an item already follows the bracket. Even an empty scalar adds its
      // two quotes, so the separator is right after it too, as in ['', 'x'].
      for (const yaml_node& item : node.items) text += (text.size() > 1 ? ", " : "") + shown(item);
      return text + "]";
    }
    case yaml_node::kind::mapping: {
      std::string text = "{";
      // Keys are written without quotes, unlike scalars, so a quoted key and a plain one look the
      // same here: 'it''s': x becomes {it's: 'x'}.
      for (const auto& [key, value] : node.entries)
        text += (text.size() > 1 ? ", " : "") + key + ": " + shown(value);
      return text + "}";
    }
  }
  // Reached only if the type holds none of the values handled above; without it, that path would
  // leave a non-void function with no return.
  return "";
}

TEST(YamlSubset, ReadsTheFormsAPackageUses) {
  struct row {
    const char* name;
    std::string text;
    std::string read;
  };
  // An empty third column marks a text that must be refused. It can't be confused with an empty
  // document, whose expected form is {}.
  const std::vector<row> rows = {
      {"empty", "", "{}"},
      {"comments and a document start", "---\n# a comment\n\n", "{}"},
      {"a mapping", "a: 1\nb: two words\n", "{a: '1', b: 'two words'}"},
      {"nested by indentation", "limits:\n  time_limit: 2\n  time_multipliers:\n"
                                "    ac_to_time_limit: 1.5\nname: x\n",
       "{limits: {time_limit: '2', time_multipliers: {ac_to_time_limit: '1.5'}}, name: 'x'}"},
      {"flow sequences", "p: [AC, WA]\nq: []\nr: ['a b', \"c\"]\n",
       "{p: ['AC', 'WA'], q: [], r: ['a b', 'c']}"},
      {"block sequences, indented or not", "p:\n  - AC\n  - WA\nq:\n- TLE\n",
       "{p: ['AC', 'WA'], q: ['TLE']}"},
      {"comments after values", "a: 1 # one\nb: '#not' # but this\n", "{a: '1', b: '#not'}"},
      {"quoted keys and escapes", "\"secret/*{ 4 }\": \"a\\\"b\\\\\"\n'it''s': x\n",
       "{secret/*{ 4 }: 'a\"b\\', it's: 'x'}"},
      {"glob keys", "expansion/ac.{py,cpp}:\n  permitted: [AC]\nwa/ac*: {}\n", ""},
      {"an empty value", "a:\nb: 1\n", "{a: '', b: '1'}"},
      {"CR LF line ends", "a: 1\r\nb:\r\n  c: 2\r\n", "{a: '1', b: {c: '2'}}"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    // The result is kept in a variable because the checks below need both its error and its root.
    judge::expected<judge::yaml_document> document = parse_yaml(test.text);
    if (test.read.empty()) {
      EXPECT_FALSE(document);  // a flow mapping is not read
      continue;
    }
    // Must come before the root is read, since a refused text has none. A failure here ends the
    // whole test, so the rows after it do not run.
    ASSERT_TRUE(document) << document.error().message;
    EXPECT_EQ(shown(document->root), test.read);
  }
}

TEST(YamlSubset, RefusesWhatItDoesNotReadNamingTheLine) {
  struct row {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::vector<row> rows = {
      {"a tab indents", "a:\n\tb: 1\n", "line 2: a tab indents the line"},
      {"no key", "a: 1\njust text\n", "line 2: no \"key: value\""},
      {"a key twice", "a: 1\na: 2\n", "line 2: the key \"a\" is given twice"},
      {"deeper for no reason", "a: 1\n   b: 2\n", "line 2: indented deeper than the mapping it follows"},
      {"an anchor", "a: &x 1\n", "line 1: \"&x 1\" is not a scalar this reader takes"},
      {"a flow sequence not closed", "a: [AC, WA\n", "line 1: a flow sequence must end on its line with ']'"},
      {"nested flow", "a: [[AC]]\n", "line 1: a flow sequence may hold only plain or quoted scalars"},
      {"a mapping in an item", "a:\n  - b: 1\n", "line 2: a mapping inside a sequence item is not read here"},
      {"an unclosed quote", "a: 'x\n", "line 1: \"'x\" is not a scalar this reader takes"},
      {"a value that holds a key", "a: b: c\n", "line 1: \"b: c\" is not a scalar this reader takes"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    judge::expected<judge::yaml_document> document = parse_yaml(test.text);
    // The error may be asked for only once the parse is known to have failed, so this ends the
    // test instead of going on to the comparison.
    ASSERT_FALSE(document);
    EXPECT_EQ(describe(document.error()), test.error);
  }
}

}  // namespace
