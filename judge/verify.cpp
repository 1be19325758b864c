#include "verify.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "process.h"
#include "test_set.h"
#include "verdict.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view usage_text =
    "usage: judge verify PROBLEM [options]\n"
    "\n"
    "Judges every submission of PROBLEM over its tests and compares each verdict\n"
    "with the one expected of it:\n"
    "  PROBLEM/data/sample/<n>.in, <n>.ans   optional sample tests, judged first\n"
    "  PROBLEM/data/secret/<n>.in, <n>.ans   the tests\n"
    "  PROBLEM/submissions/accepted/             expected AC on every test\n"
    "  PROBLEM/submissions/wrong_answer/         expected WA (or PE)\n"
    "  PROBLEM/submissions/time_limit_exceeded/  expected TLE\n"
    "  PROBLEM/submissions/run_time_error/       expected RTE (or MLE)\n"
    "A submission is a program or #! script, run as it is, or a source:\n"
    "  NAME.c          gcc -O2 -o PROGRAM NAME.c -lm\n"
    "  NAME.cpp, .cc   g++ -O2 -std=c++20 -o PROGRAM NAME.cpp\n"
    "  NAME.py         python3 NAME.py\n"
    "Its verdict is that of its first test not AC. The proposed time limit is\n"
    "twice the slowest CPU time of an accepted submission, rounded up to 0.1 s.\n"
    "\n"
    "options:\n"
    "  --time-limit S    CPU-time limit in seconds for every test (default 2)\n"
    "  -j, --jobs N      tests run at once (default: the number of cores)\n"
    "  --checker PATH    the checker (default: the one built beside judge)\n"
    "\n"
    "Exit status: 0 when every submission got its expected verdict, 1 when one\n"
    "did not, 2 when the problem could not be verified.\n";

struct verify_options {
  fs::path problem;
  double time_limit = 2;
  std::string jobs;     // passed on to judge run; empty for its default
  std::string checker;  // passed on to judge run; empty for its default
  std::string error;    // what is wrong with the command line; empty when nothing
};

verify_options parse_options(const std::vector<std::string>& arguments) {
  verify_options options;
  bool have_problem = false;
  for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    if (std::size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    bool takes_value =
        name == "--time-limit" || name == "-j" || name == "--jobs" || name == "--checker";
    if (takes_value && !value) {
      if (i + 1 >= arguments.size()) {
        options.error = name + " needs a value";
        break;
      }
      value = arguments[++i];
    }
    if (name == "--time-limit") {
      char* end = nullptr;
      errno = 0;
      options.time_limit = std::strtod(value->c_str(), &end);
      if (value->empty() || *end != '\0' || errno != 0 || !(options.time_limit > 0))
        options.error = "--time-limit needs a positive number of seconds, not '" + *value + "'";
    } else if (name == "-j" || name == "--jobs") {
      options.jobs = *value;
    } else if (name == "--checker") {
      options.checker = *value;
    } else if (value || (name.starts_with("-") && name != "-")) {
      options.error = "unknown option " + arguments[i];
    } else if (!have_problem) {
      options.problem = name;
      have_problem = true;
    } else {
      options.error = "unexpected argument '" + name + "'";
    }
  }
  if (options.error.empty() && !have_problem) options.error = "no problem directory given";
  return options;
}

// What a submission directory promises: the verdicts that meet it.
struct expectation {
  std::string_view directory;  // under submissions/
  std::string_view shown;      // in the table's expected column
  std::array<verdict, 2> verdicts;
};

constexpr expectation expectations[] = {
    {"accepted", "AC", {verdict::accepted, verdict::accepted}},
    {"wrong_answer", "WA", {verdict::wrong_answer, verdict::presentation_error}},
    {"time_limit_exceeded", "TLE", {verdict::time_limit, verdict::time_limit}},
    {"run_time_error", "RTE", {verdict::runtime_error, verdict::memory_limit}},
};

struct submission {
  std::string label;  // "accepted/greedy.py"
  fs::path file;      // absolute
  const expectation* expected = nullptr;
};

struct submission_list {
  std::vector<submission> submissions;
  std::vector<std::string> warnings;
  std::string error;
};

// The submissions of problem in the order of expectations, each directory in
// name order.
submission_list list_submissions(const fs::path& problem) {
  submission_list found;
  fs::path root = fs::absolute(problem) / "submissions";
  std::error_code failure;
  if (!fs::is_directory(root, failure)) {
    found.error = (problem / "submissions").string() + ": no such directory";
    return found;
  }
  for (const auto& entry : fs::directory_iterator(root, failure)) {
    std::string name = entry.path().filename().string();
    bool known = std::any_of(std::begin(expectations), std::end(expectations),
                             [&](const expectation& e) { return e.directory == name; });
    if (!known && !name.starts_with("."))
      found.warnings.push_back((problem / "submissions" / name).string() +
                               ": not a verdict directory; ignored");
  }
  for (const expectation& expected : expectations) {
    fs::path directory = root / expected.directory;
    if (!fs::is_directory(directory, failure)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory, failure)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".")) continue;
      if (entry.is_directory(failure)) {
        found.warnings.push_back((problem / "submissions" / expected.directory / name).string() +
                                 ": a directory; only single-file submissions are judged");
        continue;
      }
      files.push_back(entry.path());
    }
    if (failure) {
      found.error = directory.string() + ": " + failure.message();
      return found;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
      found.submissions.push_back(
          {std::string(expected.directory) + "/" + file.filename().string(), file, &expected});
  }
  return found;
}

// The line of a compiler's message that says what failed: the first one
// that mentions an error, else the first one.
std::string error_line_of(const std::string& output) {
  std::string first;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == output.npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (first.empty()) first = line;
    if (line.find("error") != line.npos) return line;
    start = end + 1;
  }
  return first;
}

struct prepared_program {
  std::vector<std::string> command;
  std::string error;  // why it cannot run: it does not compile, or is of no known kind
};

// The command that runs the submission, after compiling it into
// build_directory when it is a C or C++ source.
prepared_program prepare(const submission& entry, const fs::path& build_directory) {
  prepared_program prepared;
  std::string extension = entry.file.extension().string();
  fs::path program = build_directory / entry.file.stem();
  std::vector<std::string> compile;
  if (extension == ".c") {
    compile = {"gcc", "-O2", "-o", program.string(), entry.file.string(), "-lm"};
  } else if (extension == ".cpp" || extension == ".cc") {
    compile = {"g++", "-O2", "-std=c++20", "-o", program.string(), entry.file.string()};
  } else if (extension == ".py") {
    prepared.command = {"python3", entry.file.string()};
    return prepared;
  } else if (access(entry.file.c_str(), X_OK) == 0) {
    prepared.command = {entry.file.string()};
    return prepared;
  } else {
    prepared.error = "neither executable nor a .c, .cpp, .cc or .py source";
    return prepared;
  }

  std::error_code failure;
  fs::create_directories(build_directory, failure);
  process_limits limits;
  limits.wall_seconds = 300;
  process_result compiled = run_process(compile, build_directory, limits);
  if (compiled.ending == process_ending::failed_to_start) {
    prepared.error = "cannot start " + compile[0] + ": " + compiled.start_error;
  } else if (compiled.ending != process_ending::exited || compiled.exit_status != 0) {
    prepared.error = "does not compile: " + error_line_of(compiled.standard_error);
  } else {
    prepared.command = {program.string()};
  }
  return prepared;
}

// The few kinds of JSON value that judge run's report holds.
struct json_value {
  enum class kind { null, literal, number, string, array, object };
  kind type = kind::null;
  double number = 0;
  std::string text;                       // a string's bytes, or a literal's word
  std::vector<json_value> items;          // an array's, or an object's member values
  std::vector<std::string> member_names;  // an object's, one for each of items

  // The value of the member called name of an object, or nothing.
  const json_value* member(std::string_view name) const {
    for (std::size_t i = 0; i < member_names.size(); ++i)
      if (member_names[i] == name) return &items[i];
    return nullptr;
  }
};

// Reads one JSON document; error() says where it is malformed.
class json_reader {
 public:
  explicit json_reader(std::string_view text) : text_(text) {}

  json_value document() {
    json_value value = read_value();
    skip_blanks();
    if (error_.empty() && position_ != text_.size()) fail("text after the document");
    return value;
  }

  const std::string& error() const { return error_; }

 private:
  void fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at byte " + std::to_string(position_);
    position_ = text_.size();
  }

  void skip_blanks() {
    while (position_ < text_.size() && std::strchr(" \t\r\n", text_[position_]) != nullptr)
      ++position_;
  }

  bool next_is(char c) {
    skip_blanks();
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!next_is(c)) fail(std::string("'") + c + "' expected");
  }

  json_value read_value() {
    json_value value;
    skip_blanks();
    if (position_ >= text_.size()) {
      fail("a value expected");
    } else if (next_is('{')) {
      value.type = json_value::kind::object;
      if (next_is('}')) return value;
      do {
        value.member_names.push_back(read_string());
        expect(':');
        value.items.push_back(read_value());
      } while (next_is(','));
      expect('}');
    } else if (next_is('[')) {
      value.type = json_value::kind::array;
      if (next_is(']')) return value;
      do value.items.push_back(read_value());
      while (next_is(','));
      expect(']');
    } else if (text_[position_] == '"') {
      value.type = json_value::kind::string;
      value.text = read_string();
    } else if (std::strchr("-0123456789", text_[position_]) != nullptr) {
      value.type = json_value::kind::number;
      std::string digits;
      while (position_ < text_.size() && std::strchr("+-.eE0123456789", text_[position_]))
        digits += text_[position_++];
      value.number = std::strtod(digits.c_str(), nullptr);
    } else {
      value.type = json_value::kind::literal;
      while (position_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[position_])))
        value.text += text_[position_++];
      if (value.text != "true" && value.text != "false" && value.text != "null")
        fail("a value expected");
    }
    return value;
  }

  std::string read_string() {
    std::string bytes;
    expect('"');
    while (position_ < text_.size() && text_[position_] != '"') {
      char c = text_[position_++];
      if (c != '\\') {
        bytes += c;
        continue;
      }
      if (position_ >= text_.size()) break;
      char escaped = text_[position_++];
      switch (escaped) {
        case 'n':
          bytes += '\n';
          break;
        case 'r':
          bytes += '\r';
          break;
        case 't':
          bytes += '\t';
          break;
        case 'b':
          bytes += '\b';
          break;
        case 'f':
          bytes += '\f';
          break;
        case 'u': {
          unsigned long code =
              std::strtoul(std::string(text_.substr(position_, 4)).c_str(), nullptr, 16);
          position_ = std::min(position_ + 4, text_.size());
          bytes += code < 256 ? static_cast<char>(code) : '?';
          break;
        }
        default:
          bytes += escaped;
      }
    }
    expect('"');
    return bytes;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::string error_;
};

std::optional<verdict> verdict_named(std::string_view name) {
  for (verdict value :
       {verdict::accepted, verdict::wrong_answer, verdict::presentation_error, verdict::time_limit,
        verdict::memory_limit, verdict::runtime_error, verdict::judge_error})
    if (verdict_name(value) == name) return value;
  return std::nullopt;
}

struct test_outcome {
  int number = 0;
  verdict result = verdict::judge_error;
  bool program_ran = false;  // cpu_seconds means something
  double cpu_seconds = 0;
  std::string message;
};

struct test_set_outcome {
  std::vector<test_outcome> tests;
  std::string error;  // why the test set could not be judged; empty when it was
};

// The tests of a JSON report of judge run.
test_set_outcome read_report(const std::string& text) {
  test_set_outcome outcome;
  json_reader reader(text);
  json_value report = reader.document();
  const json_value* tests = report.member("tests");
  if (!reader.error().empty() || tests == nullptr) {
    outcome.error = "the report of judge run cannot be read: " +
                    (reader.error().empty() ? std::string("no tests in it") : reader.error());
    return outcome;
  }
  for (const json_value& test : tests->items) {
    test_outcome row;
    const json_value* number = test.member("test");
    const json_value* name = test.member("verdict");
    std::optional<verdict> result = name ? verdict_named(name->text) : std::nullopt;
    if (number == nullptr || !result) {
      outcome.error = "the report of judge run holds a test without its number or verdict";
      return outcome;
    }
    row.number = static_cast<int>(number->number);
    row.result = *result;
    if (const json_value* cpu = test.member("cpu_seconds")) {
      row.program_ran = true;
      row.cpu_seconds = cpu->number;
    }
    if (const json_value* message = test.member("message")) row.message = message->text;
    outcome.tests.push_back(std::move(row));
  }
  return outcome;
}

// Judges program over one test set with `judge run`, run as a child of this
// very binary, and reads its JSON report from scratch.
test_set_outcome judge_test_set(const fs::path& test_set, const std::vector<std::string>& program,
                                const verify_options& options, const fs::path& scratch) {
  test_set_outcome outcome;
  std::error_code failure;
  fs::path self = fs::read_symlink("/proc/self/exe", failure);
  if (failure) {
    outcome.error = "cannot find the judge binary: " + failure.message();
    return outcome;
  }
  fs::path report = scratch / "report.json";
  fs::remove(report, failure);
  char time_limit[32];
  std::snprintf(time_limit, sizeof time_limit, "%g", options.time_limit);
  std::vector<std::string> command = {self.string(),   "run",          test_set.string(), "--json",
                                      report.string(), "--time-limit", time_limit};
  if (!options.jobs.empty()) command.insert(command.end(), {"--jobs", options.jobs});
  if (!options.checker.empty()) command.insert(command.end(), {"--checker", options.checker});
  command.push_back("--");
  command.insert(command.end(), program.begin(), program.end());

  process_result run = run_process(command, fs::current_path(), process_limits{});
  if (run.ending != process_ending::exited || (run.exit_status != 0 && run.exit_status != 1)) {
    std::string said = run.standard_error;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    outcome.error = said.empty() ? "judge run failed" : said.substr(said.rfind('\n') + 1);
    return outcome;
  }
  std::ifstream in(report, std::ios::binary);
  return read_report(std::string(std::istreambuf_iterator<char>(in), {}));
}

struct submission_outcome {
  std::string got;  // a verdict name, or "CE"
  bool as_expected = false;
  std::optional<double> slowest;  // CPU seconds on its slowest test
  std::string note;               // the first test not AC and why, or why it did not run
  std::string error;              // why it could not be judged at all; empty when it was
};

struct test_data {
  std::string name;  // "sample" or "secret"
  fs::path directory;
};

// Prepares the submission in scratch and judges it over every test set in
// turn; its verdict is that of its first test not AC.
submission_outcome judge_submission(const submission& entry, const std::vector<test_data>& data,
                                    const verify_options& options, const fs::path& scratch) {
  submission_outcome outcome;
  std::error_code failure;
  if (!fs::create_directories(scratch, failure)) {
    outcome.error = "cannot make a scratch directory " + scratch.string() + ": " + failure.message();
    return outcome;
  }
  prepared_program program = prepare(entry, scratch / "build");
  if (!program.error.empty()) {
    outcome.got = "CE";
    outcome.note = program.error;
    return outcome;
  }
  std::optional<test_outcome> first_failure;
  std::string first_failure_set;
  for (const test_data& set : data) {
    test_set_outcome judged = judge_test_set(set.directory, program.command, options, scratch);
    if (!judged.error.empty()) {
      outcome.error = judged.error;
      return outcome;
    }
    for (const test_outcome& test : judged.tests) {
      if (test.program_ran)
        outcome.slowest = std::max(outcome.slowest.value_or(0), test.cpu_seconds);
      if (test.result != verdict::accepted && !first_failure) {
        first_failure = test;
        first_failure_set = set.name;
      }
    }
  }
  verdict result = first_failure ? first_failure->result : verdict::accepted;
  outcome.got = verdict_name(result);
  if (first_failure)
    outcome.note = first_failure_set + " " + std::to_string(first_failure->number) + ": " +
                   first_failure->message;
  const auto& verdicts = entry.expected->verdicts;
  outcome.as_expected = std::find(verdicts.begin(), verdicts.end(), result) != verdicts.end();
  return outcome;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fs", seconds);
  return text;
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string right_aligned(const std::string& text, std::size_t width) {
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

// One row of the table; the header is a row too.
void write_row(std::size_t label_width, const std::string& label, std::string_view expected,
               const std::string& got, const std::string& slowest, const std::string& note) {
  std::cout << padded(label, label_width) << padded(std::string(expected), 10) << padded(got, 5)
            << right_aligned(slowest, 7) << (note.empty() ? "" : "  ") << note << '\n'
            << std::flush;
}

}  // namespace

long proposed_time_limit_tenths(double slowest_accepted_seconds) {
  // In whole milliseconds, as judge run reports them, so that no binary
  // fraction rounds 0.05 s up to 0.2 s.
  long milliseconds = std::lround(slowest_accepted_seconds * 1000);
  return std::max(1L, (2 * milliseconds + 99) / 100);
}

int verify_command(const std::vector<std::string>& arguments) {
  if (std::find_if(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument == "--help" || argument == "-h";
      }) != arguments.end()) {
    std::cout << usage_text;
    return 0;
  }
  verify_options options = parse_options(arguments);
  if (!options.error.empty()) {
    std::cerr << "judge verify: " << options.error << " (see judge verify --help)\n";
    return 2;
  }

  std::vector<test_data> data;
  for (const char* name : {"sample", "secret"}) {
    fs::path directory = fs::absolute(options.problem) / "data" / name;
    std::error_code failure;
    if (name == std::string_view("sample") && !fs::exists(directory, failure)) continue;
    test_set_listing listing = list_test_set(directory);
    if (!listing.error.empty() || listing.tests.empty()) {
      std::cerr << "judge verify: " << (options.problem / "data" / name).string() << ": "
                << (listing.error.empty() ? "no tests (<n>.in with <n>.ans)" : listing.error)
                << '\n';
      return 2;
    }
    data.push_back({name, directory});
  }

  submission_list listed = list_submissions(options.problem);
  for (const std::string& warning : listed.warnings)
    std::cerr << "judge verify: warning: " << warning << '\n';
  if (!listed.error.empty() || listed.submissions.empty()) {
    std::cerr << "judge verify: "
              << (listed.error.empty()
                      ? (options.problem / "submissions").string() + ": no submissions"
                      : listed.error)
              << '\n';
    return 2;
  }

  std::string scratch_pattern = (fs::temp_directory_path() / "judge-verify-XXXXXX").string();
  if (mkdtemp(scratch_pattern.data()) == nullptr) {
    std::cerr << "judge verify: cannot make a scratch directory: " << std::strerror(errno) << '\n';
    return 2;
  }
  fs::path scratch = scratch_pattern;

  std::size_t label_width = std::string_view("submission").size();
  for (const submission& entry : listed.submissions)
    label_width = std::max(label_width, entry.label.size());
  label_width += 2;
  write_row(label_width, "submission", "expected", "got", "slowest", "first test not AC");

  std::optional<double> slowest_accepted;
  std::vector<std::string> unexpected;
  int exit_status = 0;
  for (std::size_t i = 0; i < listed.submissions.size() && exit_status != 2; ++i) {
    const submission& entry = listed.submissions[i];
    submission_outcome outcome =
        judge_submission(entry, data, options, scratch / std::to_string(i));
    if (!outcome.error.empty()) {
      std::cerr << "judge verify: " << outcome.error << '\n';
      exit_status = 2;
      break;
    }
    if (outcome.as_expected && entry.expected->directory == "accepted" && outcome.slowest)
      slowest_accepted = std::max(slowest_accepted.value_or(0), *outcome.slowest);
    if (!outcome.as_expected) {
      unexpected.push_back(entry.label + " (" + outcome.got + ")");
      exit_status = 1;
      outcome.note = "NOT AS EXPECTED; " + outcome.note;
    }
    std::string slowest = outcome.slowest ? seconds_text(*outcome.slowest) : "-";
    write_row(label_width, entry.label, entry.expected->shown, outcome.got, slowest, outcome.note);
  }

  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  if (exit_status == 2) return 2;

  if (slowest_accepted) {
    long tenths = proposed_time_limit_tenths(*slowest_accepted);
    std::cout << "proposed time limit: " << tenths / 10 << '.' << tenths % 10
              << " s (twice the slowest accepted CPU time, " << seconds_text(*slowest_accepted)
              << ", rounded up to a tenth of a second)\n";
  } else {
    std::cout << "no proposed time limit: no accepted submission got AC\n";
  }
  std::size_t count = listed.submissions.size();
  if (unexpected.empty()) {
    std::cout << count << (count == 1 ? " submission" : " submissions")
              << ": each got its expected verdict\n";
  } else {
    std::cout << count << (count == 1 ? " submission" : " submissions") << ": " << unexpected.size()
              << " did not get the expected verdict:";
    for (const std::string& label : unexpected) std::cout << ' ' << label;
    std::cout << '\n';
  }
  return exit_status;
}

}  // namespace judge
