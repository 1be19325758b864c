#include "lint.h"

#include <cstdint>
#include <map>
#include <optional>

#include "number_token.h"
#include "printable.h"
#include "text_bytes.h"
#include "text_lines.h"
#include "problem_input.h"
#include "test_set.h"

namespace judge {
namespace {

constexpr char end_mark = static_cast<char>(dos::end_of_data);
using dos::task::name_bytes_compared;
constexpr int largest_roster = dos::task::roster_size_limit;
constexpr int most_pair_lines = dos::task::pair_lines_limit;
constexpr int most_listed_lines = dos::task::listed_lines_limit;

struct text_line {
  int number = 0;
  std::string_view content;  // the bytes before the line end
};

// Collects the faults of one file: the first faults_kept_per_file in full,
// and the count of all.
class fault_list {
 public:
  explicit fault_list(const std::filesystem::path& file) : file_(file) {}
  void add(int line, std::string message) {
    if (result_.faults.size() < faults_kept_per_file)
      result_.faults.push_back({file_, line, std::move(message)});
    ++result_.fault_count;
  }
  file_lint take() { return std::move(result_); }

 private:
  std::filesystem::path file_;
  file_lint result_;
};

// Bytes shown in a message: at most the first 40, so that a huge line makes
// no huge message.
std::string shown(std::string_view bytes) { return printable(bytes, 40); }

// The programs' blanks, but for the end mark: within a line it is a fault of
// its own, named where it stands rather than read as a separator.
bool is_blank(char byte) { return dos::is_blank(byte) && byte != end_mark; }

std::vector<std::string_view> split_tokens(std::string_view text, std::size_t most) {
  return dos::split_tokens(text, most, is_blank);
}

// Splits a file into lines at CR LF, a lone CR and a lone LF, one line at a
// time, so that every line can be checked even where its line end is wrong
// and no line is held longer than it is looked at. An end mark that directly
// follows a line end ends the data and is no line; one at the very end of a
// last line without a line end is not part of that line. What it met on the
// way is counted for check_line_ends.
class line_reader {
 public:
  explicit line_reader(std::string_view bytes) : bytes_(bytes) {}

  // The next line; false once the data has ended.
  bool next(text_line& line) {
    if (position_ >= bytes_.size()) return false;
    if (bytes_[position_] == end_mark && lines_read_ > 0) {
      bytes_after_end_mark = position_ + 1 < bytes_.size();
      position_ = bytes_.size();
      return false;
    }
    line.number = ++lines_read_;
    std::size_t end = bytes_.find_first_of("\r\n", position_);
    if (end == std::string_view::npos) {
      line.content = bytes_.substr(position_);
      last_end_missing = true;
      if (!line.content.empty() && line.content.back() == end_mark) {
        line.content.remove_suffix(1);
        end_mark_after_last_line = true;
      }
      position_ = bytes_.size();
      return true;
    }
    line.content = bytes_.substr(position_, end - position_);
    if (bytes_[end] == '\n') {
      if (lf_alone++ == 0) first_lf_alone = line.number;
      position_ = end + 1;
    } else if (end + 1 < bytes_.size() && bytes_[end + 1] == '\n') {
      position_ = end + 2;
    } else {
      if (cr_alone++ == 0) first_cr_alone = line.number;
      position_ = end + 1;
    }
    return true;
  }

  int lines_read() const { return lines_read_; }

  int lf_alone = 0, cr_alone = 0, first_lf_alone = 0, first_cr_alone = 0;
  bool last_end_missing = false;
  bool end_mark_after_last_line = false;
  bool bytes_after_end_mark = false;

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
  int lines_read_ = 0;
};

// The faults of the line ends and of what follows the end mark, over the
// whole file: one fault for each kind, at its first line, with a count.
void check_line_ends(std::string_view bytes, fault_list& faults) {
  line_reader reader(bytes);
  for (text_line line; reader.next(line);) {
  }
  if (reader.bytes_after_end_mark)
    faults.add(reader.lines_read() + 1, "bytes after the end mark (byte 26): nothing may follow it");
  if (reader.lf_alone > 0) {
    std::string message = "line ends with LF alone, not CR LF";
    if (reader.lf_alone > 1)
      message += " (as do " + counted(reader.lf_alone - 1, "later line") + ")";
    faults.add(reader.first_lf_alone, message);
  }
  if (reader.cr_alone > 0) {
    std::string message = "line ends with CR alone, not CR LF";
    if (reader.cr_alone > 1)
      message += " (as do " + counted(reader.cr_alone - 1, "later line") + ")";
    faults.add(reader.first_cr_alone, message);
  }
  if (reader.last_end_missing) {
    faults.add(reader.lines_read(), reader.end_mark_after_last_line
                                        ? "last line has no CR LF before the end mark (byte 26)"
                                        : "last line has no CR LF");
  }
}

// A number token as the programs read it, or a fault naming what it is.
std::optional<std::int32_t> read_token(std::string_view token, std::string_view what,
                                       int line, fault_list& faults) {
  if (token.size() > dos::token_limit) {
    faults.add(line, std::string(what) + " \"" + shown(token) + "\" is longer than " +
                         std::to_string(dos::token_limit) + " bytes, the longest number token");
    return std::nullopt;
  }
  std::optional<std::int32_t> value = dos::parse_number_token(token);
  if (!value) faults.add(line, std::string(what) + " \"" + shown(token) + "\" is not a number");
  return value;
}

// A line that holds exactly one number.
std::optional<std::int32_t> read_single_number(const text_line& line, std::string_view what,
                                               fault_list& faults) {
  std::vector<std::string_view> tokens = split_tokens(line.content, 2);
  if (tokens.size() != 1) {
    faults.add(line.number, "the " + std::string(what) + " line must hold one number, not \"" +
                                shown(line.content) + "\"");
    return std::nullopt;
  }
  return read_token(tokens[0], what, line.number, faults);
}

// An end mark within a line: both programs stop reading there.
bool holds_end_mark(const text_line& line, fault_list& faults) {
  if (line.content.find(end_mark) == std::string_view::npos) return false;
  faults.add(line.number, "byte 26 within the data: the programs stop reading at it");
  return true;
}

// Whether the line is usable for its place in the layout; empty lines and
// lines holding an end mark are faults of their own.
bool usable(const text_line& line, fault_list& faults) {
  if (line.content.empty()) {
    faults.add(line.number, "empty line");
    return false;
  }
  return !holds_end_mark(line, faults);
}

void check_roster_line(const text_line& line, std::map<std::string, int>& first_line_of_name,
                       fault_list& faults) {
  if (line.content.empty()) {
    faults.add(line.number, "empty line where a roster line belongs");
    return;
  }
  std::size_t space = line.content.find(' ');
  std::string_view name = line.content.substr(0, space);
  if (name.find(end_mark) != std::string_view::npos)
    faults.add(line.number, "name \"" + shown(name) + "\" holds the byte 26");
  if (space == std::string_view::npos) {
    faults.add(line.number, "roster line \"" + shown(line.content) +
                                "\" has no space after the name");
    return;
  }
  std::string key(name.substr(0, name_bytes_compared));
  auto [earlier, inserted] = first_line_of_name.try_emplace(key, line.number);
  if (!inserted)
    faults.add(line.number, "name \"" + shown(name) +
                                "\" has the same first " + std::to_string(name_bytes_compared) +
                                " bytes as the name on line " +
                                std::to_string(earlier->second));

  std::string_view rest = line.content.substr(space + 1);
  if (rest.find(end_mark) != std::string_view::npos) {
    faults.add(line.number, "byte 26 within the data: the programs stop reading at it");
    return;
  }
  std::vector<std::string_view> tokens = split_tokens(rest, 1);
  if (tokens.empty()) {
    faults.add(line.number, "roster line has no salary after the name");
    return;
  }
  std::optional<std::int32_t> salary = read_token(tokens[0], "salary", line.number, faults);
  if (salary && (*salary < dos::task::salary_min || *salary > dos::task::salary_max))
    faults.add(line.number, "salary " + std::to_string(*salary) + " is outside the 16-bit range " +
                                std::to_string(dos::task::salary_min) + " to " +
                                std::to_string(dos::task::salary_max));
}

// The pair lines and the terminating line: the rest of the lines.
void check_pair_section(line_reader& lines, int roster_size, fault_list& faults) {
  int pair_lines = 0;
  bool terminated = false;
  for (text_line line; lines.next(line);) {
    if (terminated) {
      faults.add(line.number, "line after the terminating line \"0 0\", which must be last");
      return;
    }
    if (!usable(line, faults)) continue;
    std::vector<std::string_view> tokens = split_tokens(line.content, 3);
    if (tokens.size() != 2) {
      faults.add(line.number, "a pair line must hold two numbers, not \"" +
                                  shown(line.content) + "\"");
      continue;
    }
    std::optional<std::int32_t> a = read_token(tokens[0], "pair number", line.number, faults);
    std::optional<std::int32_t> b = read_token(tokens[1], "pair number", line.number, faults);
    if (!a || !b) continue;
    if (*a == 0 && *b == 0) {
      terminated = true;
      continue;
    }
    if (++pair_lines == most_pair_lines + 1)
      faults.add(line.number, "more than " + std::to_string(most_pair_lines) + " pair lines");
    for (std::int32_t number : {*a, *b}) {
      if (number < 1 || number > roster_size)
        faults.add(line.number, "pair number " + std::to_string(number) + " is outside 1 to " +
                                    std::to_string(roster_size) + ", the roster size");
    }
  }
  if (!terminated) faults.add(lines.lines_read(), "no terminating line \"0 0\" at the end");
}

// The layout of a problem input after its line ends.
void check_problem_input(std::string_view bytes, fault_list& faults) {
  line_reader lines(bytes);
  text_line budget, roster;
  if (!lines.next(budget)) {
    faults.add(0, "the problem input is empty");
    return;
  }
  if (usable(budget, faults)) read_single_number(budget, "budget", faults);
  if (!lines.next(roster)) {
    faults.add(budget.number, "the file ends before the roster size");
    return;
  }
  if (!usable(roster, faults)) return;
  std::optional<std::int32_t> roster_size = read_single_number(roster, "roster size", faults);
  if (!roster_size) return;
  if (*roster_size < 1 || *roster_size > largest_roster) {
    faults.add(roster.number, "roster size " + std::to_string(*roster_size) + " is outside 1 to " +
                                  std::to_string(largest_roster));
    return;
  }

  std::map<std::string, int> first_line_of_name;
  for (int read = 0; read < *roster_size; ++read) {
    text_line line;
    if (!lines.next(line)) {
      faults.add(lines.lines_read(), "the file ends after " + counted(read, "roster line") +
                                         "; the roster size is " + std::to_string(*roster_size));
      return;
    }
    check_roster_line(line, first_line_of_name, faults);
  }
  check_pair_section(lines, *roster_size, faults);
}

// The layout of a reference answer after its line ends.
void check_reference_answer(std::string_view bytes, fault_list& faults) {
  line_reader lines(bytes);
  text_line count_line;
  if (!lines.next(count_line)) {
    faults.add(0, "the reference answer is empty: it needs a count line and a total line");
    return;
  }
  if (holds_end_mark(count_line, faults)) return;
  std::optional<std::int32_t> count = read_single_number(count_line, "count", faults);
  if (!count) return;
  if (*count < 0 || *count > most_listed_lines) {
    faults.add(count_line.number, "count " + std::to_string(*count) + " is outside 0 to " +
                                       std::to_string(most_listed_lines));
    return;
  }

  text_line line;
  for (int listed = 0; listed < *count; ++listed) {
    if (!lines.next(line)) {
      faults.add(lines.lines_read(),
                 "the file ends before the total line: after the count " +
                     std::to_string(*count) + " come " + counted(listed, "line") + ", where " +
                     counted(*count, "listed line") + " and the total line belong");
      return;
    }
    holds_end_mark(line, faults);
  }
  if (!lines.next(line)) {
    faults.add(lines.lines_read(),
               "the file ends before the total line: after the count " + std::to_string(*count) +
                   " come only the " + counted(*count, "listed line") + " it counts");
    return;
  }
  if (holds_end_mark(line, faults) || !read_single_number(line, "total", faults)) return;
  if (lines.next(line))
    faults.add(line.number, "line after the total line: the count says " +
                                counted(*count, "listed line"));
}

}  // namespace

std::string describe(const lint_fault& fault) {
  std::string text = fault.file.string();
  if (fault.line > 0) {
    text += ':';
    text += std::to_string(fault.line);
  }
  text += ": ";
  text += fault.message;
  return text;
}

file_lint lint_problem_input(const std::filesystem::path& file, std::string_view bytes) {
  fault_list faults(file);
  check_line_ends(bytes, faults);
  check_problem_input(bytes, faults);
  return faults.take();
}

file_lint lint_reference_answer(const std::filesystem::path& file, std::string_view bytes) {
  fault_list faults(file);
  check_line_ends(bytes, faults);
  check_reference_answer(bytes, faults);
  return faults.take();
}

namespace {

using file_check = file_lint (*)(const std::filesystem::path&, std::string_view);

// One file of the test set: its faults, or the one fault of not being
// readable as a test file.
file_lint check_file(const std::filesystem::path& file, const expected<std::string>& content,
                     file_check check) {
  if (content) return check(file, *content);
  return {{{file, 0, content.error().message}}, 1};
}

file_lint missing(const std::filesystem::path& file, const std::string& what) {
  return {{{file, 0, "missing: the test has no " + what}}, 1};
}

}  // namespace

std::vector<file_lint> lint_test(const test_case& test, const test_files& files) {
  // A test has at least one of its two files; the other is named beside it.
  auto beside = [](std::filesystem::path file, const char* extension) {
    return file.replace_extension(extension);
  };
  std::vector<file_lint> faults;
  for (file_lint file :
       {test.problem_input.empty()
            ? missing(beside(test.reference, ".in"), "problem input")
            : check_file(test.problem_input, files.problem_input, lint_problem_input),
        test.reference.empty()
            ? missing(beside(test.problem_input, ".ans"), "reference answer")
            : check_file(test.reference, files.reference, lint_reference_answer)}) {
    if (file.fault_count > 0) faults.push_back(std::move(file));
  }
  return faults;
}

void add_test_lint(test_set_lint& lint, std::vector<file_lint> test_faults) {
  for (file_lint& file : test_faults) {
    lint.fault_count += file.fault_count;
    lint.files.push_back(std::move(file));
  }
}

expected<test_set_lint> lint_test_set(const std::filesystem::path& directory) {
  test_set_lint lint;
  expected<test_set_listing> listing = list_test_set(directory, file_faults::left_to_reader);
  if (!listing) return listing.error();
  if (listing->tests.empty())
    return failure{failure_kind::malformed, directory,
                   "holds no tests (files <name>.in and <name>.ans)"};
  lint.warnings = listing->warnings;
  for (const test_case& test : listing->tests)
    add_test_lint(lint, lint_test(test, read_test_files(test)));
  return lint;
}

std::vector<std::string> describe(const test_set_lint& lint) {
  std::vector<std::string> lines;
  for (const file_lint& file : lint.files) {
    for (const lint_fault& fault : file.faults) lines.push_back(describe(fault));
    if (file.fault_count > file.faults.size())
      lines.push_back(file.faults[0].file.string() + ": " +
                      counted(file.fault_count - file.faults.size(), "more fault") +
                      " not shown");
  }
  return lines;
}

}  // namespace judge
