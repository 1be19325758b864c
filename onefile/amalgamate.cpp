// amalgamate: joins sources of the project into one self-contained C++ file,
// and embeds text files into a C++ source as string constants.
//
//   amalgamate source OUTPUT --root DIR [--depfile FILE] [--define NAME]...
//                     [--entry FILE NAME]... FILE...
//   amalgamate embed OUTPUT NAMESPACE [NAME=FILE]...
//
// `source` writes the FILEs (paths relative to --root) one after another.
// Each `#include "..."` of a project header is replaced by that header the
// first time (it is looked up beside the including file, then in the folder
// of every FILE), and by nothing after that; every `#include <...>` is moved
// to the top, once. `#line` directives keep the file names and line numbers of
// the originals, so that a failing check names the same place as in the
// normal build. The anonymous namespace of each file becomes a namespace of
// its own, so that two files' helpers of one name do not collide. --entry
// renames the function `main` of FILE to NAME; --define NAME defines the
// macro NAME at the top, as the target's compile definitions do. --depfile writes the files
// read, for the build to know when to generate OUTPUT again.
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

class amalgamation {
 public:
  amalgamation(fs::path root, std::vector<fs::path> search) : root_(std::move(root)), search_(std::move(search)) {}

  void add(const fs::path& file, const std::string& entry) {
    ++unit_;
    if (!entry.empty()) body_ << "#define main " << entry << '\n';
    emit(root_ / file);
    if (!entry.empty()) body_ << "#undef main\n";
  }

  void define(const std::string& name) { defines_.push_back(name); }

  std::string text() const {
    std::ostringstream out;
    out << "// Generated from the project's sources by onefile/amalgamate; do not edit.\n";
    for (const std::string& name : defines_) out << "#define " << name << " 1\n";
    for (const std::string& include : system_includes_) out << "#include " << include << '\n';
    out << body_.str();
    return out.str();
  }

  const std::string& error() const { return fault_.error; }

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

  void emit(const fs::path& file) {
    if (!fault_.error.empty()) return;
    std::string text = read_file(file, fault_);
    if (!fault_.error.empty()) return;
    std::string name = shown_name(file);
    std::string unit = "korlane_unit_" + std::to_string(unit_);
    body_ << "#line 1 \"" << name << "\"\n";
    std::vector<std::string> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      std::string target = include_target(line);
      if (trimmed(line) == "#pragma once") {
        body_ << '\n';
      } else if (!target.empty() && target[0] == '<') {
        if (seen_system_.insert(target).second) system_includes_.push_back(target);
        body_ << '\n';
      } else if (!target.empty()) {
        fs::path header = resolve(target.substr(1, target.size() - 2), file);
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
  std::vector<std::string> defines_;
  std::vector<std::string> system_includes_;
  std::set<std::string> seen_system_;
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
  std::vector<std::string> defines, files;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--root" && i + 1 < arguments.size()) {
      root = fs::weakly_canonical(arguments[++i]);
    } else if (arguments[i] == "--define" && i + 1 < arguments.size()) {
      defines.push_back(arguments[++i]);
    } else if (arguments[i] == "--depfile" && i + 1 < arguments.size()) {
      depfile = arguments[++i];
    } else if (arguments[i] == "--entry" && i + 2 < arguments.size()) {
      entries[arguments[i + 1]] = arguments[i + 2];
      i += 2;
    } else {
      files.push_back(arguments[i]);
    }
  }
  if (root.empty() || files.empty()) return 2;
  std::vector<fs::path> search;
  for (const std::string& file : files) search.push_back((root / file).parent_path());
  amalgamation joined(root, search);
  for (const std::string& name : defines) joined.define(name);
  for (const std::string& file : files) {
    auto entry = entries.find(file);
    joined.add(file, entry == entries.end() ? "" : entry->second);
  }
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
                 "[--entry FILE NAME]... FILE...\n"
                 "       amalgamate embed OUTPUT NAMESPACE [NAME=FILE]...\n";
  }
  return status;
}
