// amalgamate: joins sources of the project into one self-contained C++ file,
// and embeds text files into a C++ source as string constants.
//
//   amalgamate source OUTPUT --root DIR [--depfile FILE] [--define NAME]...
//                     [--entry FILE NAME]... [--include FOLDER]...
//                     [--system-header HEADER FILE]... [--standard-only] FILE...
//   amalgamate embed OUTPUT NAMESPACE [NAME=FILE]...
//
// `source` writes the FILEs (paths relative to --root) one after another.
// Each `#include "..."` of a project header is replaced by that header the
// first time (it is looked up beside the including file, then in the folder
// of every FILE, then in each --include FOLDER, relative to --root), and by
// nothing after that; every `#include <...>` is moved
// to the top, once. `#line` directives keep the file names and line numbers of
// the originals, so that a failing check names the same place as in the
// normal build. The anonymous namespace of each file becomes a namespace of
// its own, which stays visible to the files after it. So that none of its
// functions joins an overload set of a later file unseen, each is renamed
// within its file (open_file becomes open_file_korlane_unit_9), unless a
// header's code holds that name too; such a helper that a later file
// also calls or declares stops the generation. --entry
// renames the function `main` of FILE to NAME; --define NAME defines the
// macro NAME at the top, as the target's compile definitions do. --depfile writes the files
// read, for the build to know when to generate OUTPUT again.
// --system-header puts the project header FILE (relative to --root) where a
// file includes <HEADER>, as if it included FILE: a build that serves a
// system's interface itself. --standard-only stops the generation when the
// joined source would still include a header that is not of the C++20
// standard library, naming it and the file that includes it, so that a source
// meant for every compiler never reaches one with a system's header missing.
//
// `embed` writes, for each NAME=FILE, a definition
// `extern const std::string_view NAME` in NAMESPACE holding FILE's bytes.
//
// Exit status 0 when OUTPUT was written, 1 when it could not be, 2 for a
// wrong command line.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct failure {
  std::string error;
};

std::string read_file(const fs::path& path, failure& fault) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) fault.error = "cannot read " + path.string();
  return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string trimmed(const std::string& line) {
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// The name inside `#include "name"` or `#include <name>`, with its brackets.
std::string include_target(const std::string& line) {
  std::string text = trimmed(line);
  if (text.rfind("#include", 0) != 0) return "";
  std::string target = trimmed(text.substr(8));
  if (target.size() < 2) return "";
  char close = target[0] == '"' ? '"' : target[0] == '<' ? '>' : '\0';
  std::size_t end = close ? target.find(close, 1) : std::string::npos;
  return end == std::string::npos ? "" : target.substr(0, end + 1);
}

// The code of a text without its comments and literals, each byte of them a
// space, so that only code is looked at.
std::string code_only(const std::string& text) {
  std::string code = text;
  for (std::size_t i = 0; i < code.size();) {
    auto blank_to = [&](std::size_t end) {
      for (; i < end && i < code.size(); ++i)
        if (code[i] != '\n') code[i] = ' ';
    };
    if (code.compare(i, 2, "//") == 0) {
      blank_to(code.find('\n', i));
    } else if (code.compare(i, 2, "/*") == 0) {
      std::size_t end = code.find("*/", i + 2);
      blank_to(end == std::string::npos ? code.size() : end + 2);
    } else if (code[i] == 'R' && i + 1 < code.size() && code[i + 1] == '"') {
      std::size_t open = code.find('(', i);
      std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
      std::size_t end = code.find(close, open);
      blank_to(end == std::string::npos ? code.size() : end + close.size());
    } else if (code[i] == '"' || code[i] == '\'') {
      char quote = code[i];
      std::size_t end = i + 1;
      while (end < code.size() && code[end] != quote && code[end] != '\n')
        end += code[end] == '\\' ? 2 : 1;
      blank_to(end + 1);
    } else {
      ++i;
    }
  }
  return code;
}

bool is_identifier_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether an identifier at i of code is reached through an object or a
// scope ("x.f", "p->f", "n::f") rather than by unqualified lookup.
bool is_qualified(const std::string& code, std::size_t i) {
  return (i >= 1 && code[i - 1] == '.') ||
         (i >= 2 && (code.compare(i - 2, 2, "->") == 0 || code.compare(i - 2, 2, "::") == 0));
}

// text with every unqualified identifier of names, in code only, followed
// by suffix.
std::string with_suffix(const std::string& text, const std::set<std::string>& names,
                        const std::string& suffix) {
  if (names.empty()) return text;
  std::string code = code_only(text);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_identifier_byte(code[i]) || (i > 0 && is_identifier_byte(code[i - 1]))) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < code.size() && is_identifier_byte(code[end])) ++end;
    std::string word = text.substr(i, end - i);
    out += word;
    if (names.count(word) && !is_qualified(code, i)) out += suffix;
    i = end;
  }
  return out;
}

// The function names one unit declares in its anonymous namespaces, and the
// names it calls or declares unqualified: each identifier followed by '('.
struct unit_names {
  std::string file;
  std::set<std::string> helpers;
  std::set<std::string> called;

  void scan(const std::string& text) {
    static const std::set<std::string> keywords = {
        "if", "for", "while", "switch", "return", "sizeof", "catch", "decltype", "alignof",
        "noexcept", "static_assert", "static_cast", "const_cast", "reinterpret_cast",
        "dynamic_cast", "alignas", "defined", "operator", "throw", "requires", "main"};
    std::string code = code_only(text);
    int depth = 0;
    std::vector<int> anonymous_depths;  // the brace depth inside each open one
    bool namespace_pending = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
      char c = code[i];
      if (c == '{') {
        ++depth;
        if (namespace_pending) anonymous_depths.push_back(depth);
        namespace_pending = false;
      } else if (c == '}') {
        if (!anonymous_depths.empty() && anonymous_depths.back() == depth)
          anonymous_depths.pop_back();
        --depth;
      } else if (is_identifier_byte(c) && (i == 0 || !is_identifier_byte(code[i - 1]))) {
        std::size_t end = i;
        while (end < code.size() && is_identifier_byte(code[end])) ++end;
        std::string word = code.substr(i, end - i);
        std::size_t next = code.find_first_not_of(" \t\n", end);
        namespace_pending = word == "namespace" && next != std::string::npos && code[next] == '{';
        if (next != std::string::npos && code[next] == '(' && !is_qualified(code, i) &&
            !keywords.count(word) && !(word[0] >= '0' && word[0] <= '9')) {
          called.insert(word);
          if (!anonymous_depths.empty() && anonymous_depths.back() == depth) helpers.insert(word);
        }
        i = end - 1;
      } else if (c != ' ' && c != '\t' && c != '\n') {
        namespace_pending = false;
      }
    }
  }
};

// The headers of the C++20 standard library, the C library's among them.
const std::set<std::string>& standard_headers() {
  static const std::set<std::string> headers = {
      "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "cassert", "cctype",
      "cerrno", "cfenv", "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale",
      "cmath", "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine",
      "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring",
      "ctime", "cuchar", "cwchar", "cwctype", "deque", "exception", "execution", "filesystem",
      "format", "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip",
      "ios", "iosfwd", "iostream", "istream", "iterator", "latch", "limits", "list", "locale",
      "map", "memory", "memory_resource", "mutex", "new", "numbers", "numeric", "optional",
      "ostream", "queue", "random", "ranges", "ratio", "regex", "scoped_allocator", "semaphore",
      "set", "shared_mutex", "source_location", "span", "sstream", "stack", "stdexcept",
      "stop_token", "streambuf", "string", "string_view", "syncstream", "system_error", "thread",
      "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map", "unordered_set",
      "utility", "valarray", "variant", "vector", "version"};
  return headers;
}

class amalgamation {
 public:
  amalgamation(fs::path root, std::vector<fs::path> search)
      : root_(std::move(root)), search_(std::move(search)) {
    // Every name the headers' code holds: a helper of such a name (an
    // overload of a declared function, a type's name) is not renamed.
    for (const fs::path& folder : search_) {
      std::error_code failure;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        if (entry.path().extension() != ".h") continue;
        std::string code = code_only(read_file(entry.path(), fault_));
        for (std::size_t i = 0; i < code.size();) {
          std::size_t end = i;
          while (end < code.size() && is_identifier_byte(code[end])) ++end;
          if (end > i) header_names_.insert(code.substr(i, end - i));
          i = end + 1;
        }
      }
    }
  }

  void add(const fs::path& file, const std::string& entry) {
    ++unit_;
    unit_names names{file.generic_string(), {}, {}};
    names.scan(read_file(root_ / file, fault_));
    std::set<std::string> renamed;
    for (const std::string& helper : names.helpers) {
      if (!header_names_.count(helper)) renamed.insert(helper);
    }
    for (const std::string& helper : renamed) {
      names.helpers.erase(helper);
      names.called.erase(helper);
    }
    units_.push_back(names);
    if (!entry.empty()) body_ << "#define main " << entry << '\n';
    emit(root_ / file, renamed);
    if (!entry.empty()) body_ << "#undef main\n";
  }

  void define(const std::string& name) { defines_.push_back(name); }

  // Where a file includes <header>, file (relative to the root) goes instead.
  void serve_system_header(const std::string& header, const fs::path& file) {
    served_["<" + header + ">"] = fs::weakly_canonical(root_ / file);
  }

  // Stops at a system header that is not standard C++.
  void check_standard_only() {
    for (const std::string& include : system_includes_) {
      if (!fault_.error.empty()) return;
      if (standard_headers().count(include.substr(1, include.size() - 2))) continue;
      fault_.error = included_by_.at(include) + " includes " + include +
                     ", which is not of the C++ standard library: serve it with "
                     "--system-header or leave the file out";
    }
  }

  std::string text() const {
    std::ostringstream out;
    out << "// Generated from the project's sources by onefile/amalgamate; do not edit.\n";
    for (const std::string& name : defines_) out << "#define " << name << " 1\n";
    for (const std::string& include : system_includes_) out << "#include " << include << '\n';
    out << body_.str();
    return out.str();
  }

  const std::string& error() const { return fault_.error; }

  // Stops at a helper of an anonymous namespace, kept by its name, that a
  // later unit calls or declares.
  void check_helper_names() {
    for (std::size_t i = 0; i < units_.size() && fault_.error.empty(); ++i) {
      for (std::size_t j = i + 1; j < units_.size() && fault_.error.empty(); ++j) {
        for (const std::string& helper : units_[i].helpers) {
          if (!units_[j].called.count(helper)) continue;
          fault_.error = "the helper " + helper + "() of " + units_[i].file +
                         "'s anonymous namespace would be seen by " + units_[j].file +
                         ", which calls or declares " + helper + "() too: rename one of them";
          break;
        }
      }
    }
  }

  // "output: file file ..." for the build tool.
  std::string dependencies(const std::string& output) const {
    std::string line = output + ":";
    for (const fs::path& file : included_) {
      line += ' ';
      for (char byte : file.string()) line += byte == ' ' ? std::string("\\ ") : std::string(1, byte);
    }
    return line + "\n";
  }

 private:
  std::string shown_name(const fs::path& file) const {
    return fs::relative(file, root_).generic_string();
  }

  fs::path resolve(const std::string& name, const fs::path& including) const {
    fs::path beside = including.parent_path() / name;
    if (fs::exists(beside)) return fs::weakly_canonical(beside);
    for (const fs::path& folder : search_) {
      if (fs::exists(folder / name)) return fs::weakly_canonical(folder / name);
    }
    return {};
  }

  void emit(const fs::path& file, const std::set<std::string>& renamed = {}) {
    if (!fault_.error.empty()) return;
    std::string unit = "korlane_unit_" + std::to_string(unit_);
    std::string text = with_suffix(read_file(file, fault_), renamed, "_" + unit);
    if (!fault_.error.empty()) return;
    std::string name = shown_name(file);
    body_ << "#line 1 \"" << name << "\"\n";
    std::vector<std::string> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      std::string target = include_target(line);
      if (trimmed(line) == "#pragma once") {
        body_ << '\n';
      } else if (!target.empty() && target[0] == '<' && !served_.count(target)) {
        if (seen_system_.insert(target).second) {
          system_includes_.push_back(target);
          included_by_[target] = name;
        }
        body_ << '\n';
      } else if (!target.empty()) {
        fs::path header = target[0] == '<' ? served_.at(target)
                                            : resolve(target.substr(1, target.size() - 2), file);
        if (header.empty()) {
          fault_.error = name + ":" + std::to_string(i + 1) + ": cannot find " + target;
          return;
        }
        if (included_.insert(header).second) {
          emit(header);
          body_ << "#line " << i + 2 << " \"" << name << "\"\n";
        } else {
          body_ << '\n';
        }
      } else if (trimmed(line) == "namespace {") {
        body_ << "namespace " << unit << " {} using namespace " << unit << "; namespace " << unit
              << " {\n";
      } else {
        body_ << line << '\n';
      }
    }
    included_.insert(fs::weakly_canonical(file));
  }

  fs::path root_;
  std::vector<fs::path> search_;
  int unit_ = 0;
  std::ostringstream body_;
  std::vector<unit_names> units_;
  std::set<std::string> header_names_;
  std::vector<std::string> defines_;
  std::vector<std::string> system_includes_;
  std::set<std::string> seen_system_;
  std::map<std::string, std::string> included_by_;  // the first file to include each
  std::map<std::string, fs::path> served_;          // system header to project header
  std::set<fs::path> included_;
  failure fault_;
};

bool write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// A C++ string literal of bytes, one piece per line of text.
std::string literal(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char byte : bytes) {
    if (byte == '\n') {
      out += "\\n\"\n    \"";
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 32 || byte >= 127) {
      static constexpr char octal[] = "01234567";
      out += '\\';
      out += octal[byte >> 6];
      out += octal[(byte >> 3) & 7];
      out += octal[byte & 7];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out + "\"";
}

int embed(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return 2;
  std::ostringstream out;
  out << "// Generated by onefile/amalgamate; do not edit.\n#include <string_view>\n\nnamespace "
      << arguments[1] << " {\n";
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    std::size_t equals = arguments[i].find('=');
    if (equals == std::string::npos) return 2;
    failure fault;
    std::string bytes = read_file(arguments[i].substr(equals + 1), fault);
    if (!fault.error.empty()) {
      std::cerr << "amalgamate: " << fault.error << '\n';
      return 1;
    }
    out << "extern const std::string_view " << arguments[i].substr(0, equals) << ";\n"
        << "const std::string_view " << arguments[i].substr(0, equals) << "{\n    "
        << literal(bytes) << ",\n    " << bytes.size() << "};\n";
  }
  out << "}\n";
  if (write_file(arguments[0], out.str())) return 0;
  std::cerr << "amalgamate: cannot write " << arguments[0] << '\n';
  return 1;
}

int source(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return 2;
  fs::path root, depfile;
  std::map<std::string, std::string> entries;
  std::vector<std::pair<std::string, std::string>> served;
  std::vector<std::string> defines, files, include_folders;
  bool standard_only = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--root" && i + 1 < arguments.size()) {
      root = fs::weakly_canonical(arguments[++i]);
    } else if (arguments[i] == "--define" && i + 1 < arguments.size()) {
      defines.push_back(arguments[++i]);
    } else if (arguments[i] == "--depfile" && i + 1 < arguments.size()) {
      depfile = arguments[++i];
    } else if (arguments[i] == "--include" && i + 1 < arguments.size()) {
      include_folders.push_back(arguments[++i]);
    } else if (arguments[i] == "--entry" && i + 2 < arguments.size()) {
      entries[arguments[i + 1]] = arguments[i + 2];
      i += 2;
    } else if (arguments[i] == "--system-header" && i + 2 < arguments.size()) {
      served.emplace_back(arguments[i + 1], arguments[i + 2]);
      i += 2;
    } else if (arguments[i] == "--standard-only") {
      standard_only = true;
    } else {
      files.push_back(arguments[i]);
    }
  }
  if (root.empty() || files.empty()) return 2;
  std::vector<fs::path> search;
  for (const std::string& file : files) search.push_back((root / file).parent_path());
  for (const std::string& folder : include_folders) search.push_back(root / folder);
  amalgamation joined(root, search);
  for (const std::string& name : defines) joined.define(name);
  for (const auto& [header, file] : served) joined.serve_system_header(header, file);
  for (const std::string& file : files) {
    auto entry = entries.find(file);
    joined.add(file, entry == entries.end() ? "" : entry->second);
  }
  joined.check_helper_names();
  if (standard_only) joined.check_standard_only();
  if (!joined.error().empty()) {
    std::cerr << "amalgamate: " << joined.error() << '\n';
    return 1;
  }
  if (write_file(arguments[0], joined.text()) &&
      (depfile.empty() || write_file(depfile, joined.dependencies(arguments[0]))))
    return 0;
  std::cerr << "amalgamate: cannot write " << arguments[0] << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 2;
  if (!arguments.empty() && arguments[0] == "source") {
    status = source({arguments.begin() + 1, arguments.end()});
  } else if (!arguments.empty() && arguments[0] == "embed") {
    status = embed({arguments.begin() + 1, arguments.end()});
  }
  if (status == 2) {
    std::cerr << "usage: amalgamate source OUTPUT --root DIR [--depfile FILE] [--define NAME]... "
                 "[--entry FILE NAME]... [--include FOLDER]... [--system-header HEADER FILE]...\n"
                 "       [--standard-only] FILE...\n"
                 "       amalgamate embed OUTPUT NAMESPACE [NAME=FILE]...\n";
  }
  return status;
}
