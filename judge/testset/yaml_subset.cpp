/*
 * Parses a small part of YAML into a tree of mappings, sequences and scalars. The parser's
 * constructor first cuts the text into lines with their indentation, and parse() then descends
 * through them: block picks sequence or mapping, which call block again for deeper lines and value
 * for what stands on the same line. All of them share the position at_ and the first error in
 * error_, which stops the loops. Anything outside the subset is refused with its line number
 * rather than guessed at.
 */
#include "yaml_subset.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "test_set.h"

namespace judge {

// The pointer points into this node's entries, so it is good only while they stay unchanged. A
// node without entries, such as a scalar, finds nothing.
const yaml_node* yaml_node::find(std::string_view key) const {
  for (const auto& [name, value] : entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

namespace {

struct source_line {
  int number = 0;
  std::size_t indent = 0;
  std::string text;  // without indentation, comment and trailing blanks
};

class parser {
 public:
  explicit parser(std::string_view text) { split(text); }

  // An empty text, or one of comments only, gives an empty mapping. The failure carries no path,
  // since the parser knows only text; read_yaml_file adds it.
  expected<yaml_document> parse() {
    yaml_document document;
    document.root.type = yaml_node::kind::mapping;
    if (error_.empty() && !lines_.empty()) {
      document.root = block(lines_[0].indent);
      // Lines left over here belong to no open block: when the first line is indented by 2, a
      // later one at 0 ends the root block early.
      if (error_.empty() && at_ < lines_.size())
        fail(lines_[at_], "indented less than the lines before it, but not as any block");
    }
    if (!error_.empty()) return failure{failure_kind::malformed, {}, error_};
    return document;
  }

 private:
  // Lines with their comments cut; blank ones and "---" left out.
  void split(std::string_view text) {
    int number = 0;
    std::size_t start = 0;
    while (start < text.size() && error_.empty()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(start, end - start);
      start = end + 1;
      // Counted before blank lines are dropped, so messages give the line's number in the file.
      ++number;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      source_line line;
      line.number = number;
      while (line.indent < raw.size() && raw[line.indent] == ' ') ++line.indent;
      if (line.indent < raw.size() && raw[line.indent] == '\t') {
        fail(line, "a tab indents the line");
        return;
      }
      line.text = without_comment(raw.substr(line.indent));
      // Only a "---" before any content is skipped; a later one stays as a line and is not taken
      // as a new document.
      if (line.text.empty() || (line.text == "---" && lines_.empty())) continue;
      lines_.push_back(std::move(line));
    }
  }

  // A quote opens only at the start or after a space, '[' or ',', so the apostrophe in "it's #
  // note" does not hide the comment. A '#' inside a word, as in "a#b", is text.
  static std::string without_comment(std::string_view text) {
    char quote = 0;
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (quote != 0) {
        if (c == '\\' && quote == '"') ++i;
        else if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        if (i == 0 || text[i - 1] == ' ' || text[i - 1] == '[' || text[i - 1] == ',') quote = c;
      } else if (c == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
        end = i;
        break;
      }
    }
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return std::string(text.substr(0, end));
  }

  // Keeps the first error, as later ones may only follow from it. It does not throw, so callers
  // must return or test error_ themselves.
  void fail(const source_line& line, const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line.number) + ": " + message;
  }

  // The blank is required, so "-5" is a scalar and not an item.
  static bool is_item(const std::string& text) { return text == "-" || text.starts_with("- "); }

  // The block that starts at the current line, all of whose lines are
  // indented by indent.
  yaml_node block(std::size_t indent) {
    return is_item(lines_[at_].text) ? sequence(indent) : mapping(indent);
  }

  yaml_node sequence(std::size_t indent) {
    yaml_node node;
    node.type = yaml_node::kind::sequence;
    node.line = lines_[at_].number;
    while (error_.empty() && at_ < lines_.size() && lines_[at_].indent == indent &&
           is_item(lines_[at_].text)) {
      // The reference stays valid through the nested calls, because lines_ does not change after
      // the constructor. Moving at_ on first makes a nested block start at the next line.
      const source_line& line = lines_[at_++];
      std::string rest = line.text == "-" ? "" : line.text.substr(2);
      while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
      if (!rest.empty()) {
        // Refuses "- name: x", while a quoted item such as "a: b" passes because key_end skips the
        // quoted part.
        if (key_end(rest)) {
          fail(line, "a mapping inside a sequence item is not read here");
          return node;
        }
        node.items.push_back(value(line, rest));
      } else if (at_ < lines_.size() && lines_[at_].indent > indent) {
        node.items.push_back(block(lines_[at_].indent));
      } else {
        // A "-" with nothing deeper below it is an empty scalar, not a missing item.
        node.items.push_back(scalar_node(line, ""));
      }
    }
    // Catches a deeper line after an item that already has its value, which would otherwise be
    // reported as indented less.
    if (error_.empty() && at_ < lines_.size() && lines_[at_].indent > indent)
      fail(lines_[at_], "indented deeper than the sequence it follows");
    return node;
  }

  yaml_node mapping(std::size_t indent) {
    yaml_node node;
    node.type = yaml_node::kind::mapping;
    node.line = lines_[at_].number;
    while (error_.empty() && at_ < lines_.size() && lines_[at_].indent == indent) {
      const source_line& line = lines_[at_++];
      if (is_item(line.text)) {
        fail(line, "a sequence item where a mapping's key belongs");
        return node;
      }
      std::optional<std::size_t> colon = key_end(line.text);
      if (!colon) {
        fail(line, "no \"key: value\"");
        return node;
      }
      // Keys are compared without their quotes, so "a" in quotes and a plain a count as the same
      // key given twice.
      std::optional<std::string> key = unquoted(line.text.substr(0, *colon));
      if (!key) {
        fail(line, "the key is not a plain or quoted scalar");
        return node;
      }
      if (node.find(*key) != nullptr) {
        fail(line, "the key \"" + *key + "\" is given twice");
        return node;
      }
      std::string rest = line.text.substr(*colon + 1);
      while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
      if (!rest.empty()) {
        node.entries.push_back({*key, value(line, rest)});
      } else if (at_ < lines_.size() && (lines_[at_].indent > indent ||
                                         (lines_[at_].indent == indent && is_item(lines_[at_].text)))) {
        node.entries.push_back({*key, block(lines_[at_].indent)});
      } else {
        node.entries.push_back({*key, scalar_node(line, "")});
      }
    }
    if (error_.empty() && at_ < lines_.size() && lines_[at_].indent > indent)
      fail(lines_[at_], "indented deeper than the mapping it follows");
    return node;
  }

  // Where the ':' that ends a key is: outside quotes, followed by a blank or
  // the end of the line.
  static std::optional<std::size_t> key_end(const std::string& text) {
    // Only a quote at the very start counts, so in "a: b": 1 the colon after the closing quote is
    // found. In 12:30 there is none, as no blank follows the colon.
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (quote != 0) {
        if (c == '\\' && quote == '"') ++i;
        else if (c == quote) quote = 0;
      } else if ((c == '"' || c == '\'') && i == 0) {
        quote = c;
      } else if (c == ':' && (i + 1 == text.size() || text[i + 1] == ' ')) {
        return i;
      }
    }
    return std::nullopt;
  }

  // A scalar's text without its quotes; nothing when it is not one scalar.
  static std::optional<std::string> unquoted(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return std::string();
    char quote = text.front();
    if (quote != '"' && quote != '\'') {
      // These first characters begin YAML syntax that is not read here, such as anchors, tags and
      // block scalars, so they are refused instead of being kept as text.
      if (std::string_view("[]{}&*!|>%@`").find(quote) != std::string_view::npos)
        return std::nullopt;
      return text;
    }
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
      char c = text[i];
      if (c == quote) {
        // Two single quotes inside a single-quoted scalar stand for one: 'it''s' gives it's.
        if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
          out += '\'';
          ++i;
          continue;
        }
        // The closing quote must be the last character; "a" b is not one scalar.
        if (i + 1 != text.size()) return std::nullopt;
        return out;
      }
      if (c == '\\' && quote == '"' && i + 1 < text.size()) {
        char escaped = text[++i];
        if (escaped == 'n') out += '\n';
        else if (escaped == 't') out += '\t';
        else if (escaped == '"' || escaped == '\\') out += escaped;
        else return std::nullopt;
        continue;
      }
      out += c;
    }
    return std::nullopt;  // no closing quote
  }

  yaml_node scalar_node(const source_line& line, std::string text) {
    yaml_node node;
    node.line = line.number;
    node.scalar = std::move(text);
    return node;
  }

  // The value after "key: " or "- ": a flow sequence of scalars, or a scalar.
  yaml_node value(const source_line& line, const std::string& text) {
    // text must not be empty; both callers test that before calling.
    if (text.front() == '[') {
      yaml_node node;
      node.type = yaml_node::kind::sequence;
      node.line = line.number;
      if (text.back() != ']') {
        fail(line, "a flow sequence must end on its line with ']'");
        return node;
      }
      std::string inside = text.substr(1, text.size() - 2);
      if (inside.find_first_not_of(' ') == std::string::npos) return node;  // []
      std::size_t start = 0;
      // For "1, 2" the pieces start at 0 and 2, then start is 5, past the size 4, and the loop
      // ends. The <= lets a trailing comma, as in [1,], give an empty last piece, which is
      // refused.
      while (start <= inside.size()) {
        std::size_t comma = std::min(inside.find(',', start), inside.size());
        std::string item = inside.substr(start, comma - start);
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        std::optional<std::string> scalar = unquoted(item);
        // The item is tested, not the scalar, so a quoted empty string is allowed.
        if (!scalar || item.empty()) {
          fail(line, "a flow sequence may hold only plain or quoted scalars");
          return node;
        }
        node.items.push_back(scalar_node(line, *scalar));
        start = comma + 1;
      }
      return node;
    }
    std::optional<std::string> scalar = unquoted(text);
    // A plain value with a key's colon in it, as in "a: b: c", is refused; a quoted one may hold
    // it.
    if (!scalar || (text.front() != '"' && text.front() != '\'' && key_end(text))) {
      fail(line, "\"" + text + "\" is not a scalar this reader takes");
      return {};
    }
    return scalar_node(line, *scalar);
  }

  std::vector<source_line> lines_;
  // Index of the next unread line; it only moves forward.
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

expected<yaml_document> parse_yaml(std::string_view text) { return parser(text).parse(); }

// Three outcomes: a failure, an empty optional when there is no such file, or the document.
expected<std::optional<yaml_document>> read_yaml_file(const std::filesystem::path& file) {
  std::error_code code;
  // symlink_status does not follow links, so a dangling link counts as present and fails in the
  // read instead of passing for a missing file.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, code)))
    return std::optional<yaml_document>();
  expected<std::string> read = read_test_file(file);
  if (!read) return read.error();
  expected<yaml_document> document = parse_yaml(*read);
  if (!document) return failure{document.error().kind, file, document.error().message};
  return std::optional<yaml_document>(std::move(*document));
}

}  // namespace judge
