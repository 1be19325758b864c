/*
 * Turns the judgements of a run into a text table with a summary line, JSON and JUnit XML, and
 * holds the helpers that order rows and write report files. The writers share the same counting
 * functions, in which a test that was not judged falls under no verdict, so it can't pass for
 * accepted. Text that came from programs and checkers is escaped for its format on the way out.
 * ordered_rows holds back finished reports until their predecessors are done; report_file opens
 * its path in the constructor and refuses to write after a first failure.
 */
#include "report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "printable.h"

namespace judge {
namespace {

// Fixes the order in which the summaries list verdicts. A verdict left out here would still be
// counted, but the summary line and the JSON summary would not show it.
constexpr std::array all_verdicts = {verdict::accepted,     verdict::wrong_answer,
                                     verdict::presentation_error, verdict::time_limit,
                                     verdict::memory_limit, verdict::runtime_error,
                                     verdict::judge_error};

// The form must take exactly one double. A result longer than 31 characters is cut.
std::string format(const char* form, double value) {
  char text[32];
  std::snprintf(text, sizeof text, form, value);
  return text;
}

std::string time_text(const test_report& report) {
  return report.program_ran ? format("%.2fs", report.cpu_seconds) : "-";
}

// A MB here is 1024 * 1024 bytes: 1572864 bytes show as "1.5MB".
std::string memory_text(const test_report& report) {
  return report.program_ran
             ? format("%.1fMB", static_cast<double>(report.memory_bytes) / (1024.0 * 1024.0))
             : "-";
}

// Widths count bytes. Longer text comes back whole and pushes the rest of the row to the right;
// the early return also keeps the unsigned subtraction below from wrapping around.
std::string padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

std::string json_string(const std::string& text) {
  std::string quoted = "\"";
  // The byte must be unsigned: as a signed char, one above 127 would be negative, count as less
  // than 32 and be printed with leading FFs.
  for (unsigned char byte : text) {
    switch (byte) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (byte < 32 || byte >= 127) {
          // Bytes are not text of a known encoding: each one stands for itself.
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", byte);
          quoted += escape;
        } else {
          quoted += static_cast<char>(byte);
        }
    }
  }
  return quoted + "\"";
}

// Text for XML 1.0: the five markup characters as entities, line feeds and
// tabs kept, carriage returns dropped, other bytes as \xNN.
std::string xml_text(const std::string& text) {
  // One pass over the input, so the "&" of an entity just added is not escaped again.
  std::string escaped;
  for (char byte : text) {
    switch (byte) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      case '\n':
      case '\t': escaped += byte; break;
      case '\r': break;
      default: escaped += printable(std::string(1, byte));
    }
  }
  return escaped;
}

// The last line of text that holds more than blanks, without its line end,
// at most its last most_bytes bytes.
std::string last_line_of(const std::string& text, std::size_t most_bytes) {
  // For "Traceback\nError: x\n\n" end is at the "x" and start just after the first line feed,
  // which gives "Error: x". Blanks at the start of the line stay.
  std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return "";
  std::size_t start = text.find_last_of("\r\n", end);
  start = start == std::string::npos ? 0 : start + 1;
  std::string line = text.substr(start, end + 1 - start);
  // The three dots come on top of most_bytes: with a limit of 200 the result may be 203 bytes
  // long.
  if (line.size() > most_bytes) line = "..." + line.substr(line.size() - most_bytes);
  return line;
}

// The tests of each verdict; those not judged have none.
std::map<verdict, int> count_verdicts(const std::vector<test_report>& reports) {
  // Holds only verdicts that occurred. Callers read their own copy with [], which yields 0 for the
  // others.
  std::map<verdict, int> counts;
  for (const test_report& report : reports) {
    if (report.judged) ++counts[report.result];
  }
  return counts;
}

int not_judged(const std::vector<test_report>& reports) {
  return static_cast<int>(
      std::count_if(reports.begin(), reports.end(), [](const test_report& r) { return !r.judged; }));
}

// The verdict as the reports show it.
std::string shown_verdict(const test_report& report) {
  return report.judged ? std::string(verdict_name(report.result)) : "not judged";
}

}  // namespace

std::size_t table_width(const std::vector<std::string>& names) {
  std::size_t width = 4;
  for (const std::string& name : names) width = std::max(width, name.size());
  return width;
}

std::string table_header(std::size_t name_width) {
  return padded("test", name_width, false) + "  verdict    time    memory  message\n";
}

std::string message_with_error_line(const test_report& report) {
  constexpr std::size_t most_error_bytes = 200;
  std::string message = report.message;
  // The end is preferred when there is one, since the last line of the kept start need not be the
  // last the program wrote.
  std::string error_line = last_line_of(
      report.standard_error_end.empty() ? report.standard_error : report.standard_error_end,
      most_error_bytes);
  if (report.judged && report.result != verdict::accepted && !error_line.empty())
    message += "; stderr: " + error_line;
  return message;
}

// Columns have minimum widths, not fixed ones: a time of "1000.00s" is 8 bytes in a column of 7
// and shifts the rest of its row.
std::string table_row(const test_report& report, std::size_t name_width) {
  std::string message = message_with_error_line(report);
  return padded(printable(report.name), name_width, true) + "  " +
         padded(report.judged ? std::string(verdict_name(report.result)) : "-", 7, false) +
         padded(time_text(report), 7, true) + padded(memory_text(report), 10, true) + "  " +
         printable(message) + "\n";
}

void write_table(std::ostream& out, const std::vector<test_report>& reports) {
  out << table_header();
  for (const test_report& report : reports) out << table_row(report);
}

std::string summary_line(const std::vector<test_report>& reports) {
  std::map<verdict, int> counts = count_verdicts(reports);
  std::string line = std::to_string(reports.size()) + (reports.size() == 1 ? " test: " : " tests: ");
  // A test without a verdict is missing from the count and so rules out "all AC". An empty list
  // gives "0 tests: all AC".
  if (counts[verdict::accepted] == static_cast<int>(reports.size())) return line + "all AC";
  std::string parts;
  for (verdict value : all_verdicts) {
    if (counts[value] == 0) continue;
    if (!parts.empty()) parts += ", ";
    parts += std::to_string(counts[value]) + " " + std::string(verdict_name(value));
  }
  // With 3 of 5 tests accepted and 2 stopped, the line reads "5 tests: 3 AC, 2 not judged".
  if (int stopped = not_judged(reports); stopped > 0)
    parts += (parts.empty() ? "" : ", ") + std::to_string(stopped) + " not judged";
  return line + parts;
}

void write_json(std::ostream& out, const std::string& test_set,
                const std::vector<test_report>& reports) {
  out << "{\n  \"test_set\": " << json_string(test_set) << ",\n  \"tests\": [";
  // Written before each element and changed after the first, so there is no trailing comma and an
  // empty list is still valid JSON.
  const char* separator = "\n";
  for (const test_report& report : reports) {
    out << separator << "    {\"test\": " << report.number
        << ", \"name\": " << json_string(report.name) << ", \"verdict\": \""
        << shown_verdict(report) << "\"";
    // These keys are left out, not written as zero, when the program did not run; readers must
    // treat them as optional.
    if (report.program_ran) {
      out << ", \"cpu_seconds\": " << format("%.3f", report.cpu_seconds)
          << ", \"wall_seconds\": " << format("%.3f", report.wall_seconds)
          << ", \"memory_bytes\": " << report.memory_bytes
          << ", \"sandboxed\": " << (report.sandboxed ? "true" : "false")
          << ", \"counted_by\": "
          << json_string(report.memory_counted_by.empty() ? "processes" : report.memory_counted_by);
    }
    out << ", \"message\": " << json_string(report.message)
        << ", \"checker_output\": " << json_string(report.checker_output)
        << ", \"standard_error\": " << json_string(report.standard_error);
    if (!report.standard_error_end.empty())
      out << ", \"standard_error_end\": " << json_string(report.standard_error_end);
    out << "}";
    separator = ",\n";
  }
  std::map<verdict, int> counts = count_verdicts(reports);
  out << "\n  ],\n  \"summary\": {\"tests\": " << reports.size();
  // Verdicts with a count of 0 are written too, so the summary has the same keys in every report.
  for (verdict value : all_verdicts) out << ", \"" << verdict_name(value) << "\": " << counts[value];
  out << ", \"not judged\": " << not_judged(reports);
  out << "},\n  \"all_accepted\": "
      << (counts[verdict::accepted] == static_cast<int>(reports.size()) ? "true" : "false")
      << "\n}\n";
}

void write_junit(std::ostream& out, const std::string& test_set,
                 const std::vector<test_report>& reports) {
  std::map<verdict, int> counts = count_verdicts(reports);
  int errors = counts[verdict::judge_error];
  int skipped = not_judged(reports);
  // Found by subtraction: 10 tests with 6 AC, 1 JE and 1 not judged leave 2 failures.
  int failures = static_cast<int>(reports.size()) - counts[verdict::accepted] - errors - skipped;
  double total = 0;
  // The sum over the tests, which exceeds the time that passed when several ran at once.
  for (const test_report& report : reports) total += report.wall_seconds;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<testsuite name=\"" << xml_text(test_set) << "\" tests=\"" << reports.size()
      << "\" failures=\"" << failures << "\" errors=\"" << errors << "\" skipped=\"" << skipped
      << "\" time=\""
      << format("%.3f", total) << "\">\n";
  for (const test_report& report : reports) {
    out << "  <testcase classname=\"" << xml_text(test_set) << "\" name=\"test "
        << xml_text(report.name) << "\" time=\"" << format("%.3f", report.wall_seconds) << "\"";
    if (!report.judged) {
      out << ">\n    <skipped message=\"" << xml_text(report.message) << "\"/>\n  </testcase>\n";
      continue;
    }
    // An accepted test takes the short form only if its program wrote no standard error; otherwise
    // it goes on to the <system-err> below.
    if (report.result == verdict::accepted && report.standard_error.empty()) {
      out << "/>\n";
      continue;
    }
    out << ">\n";
    if (report.result != verdict::accepted) {
      const char* element = report.result == verdict::judge_error ? "error" : "failure";
      std::string name(verdict_name(report.result));
      out << "    <" << element << " type=\"" << name << "\" message=\""
          << xml_text(name + ": " + report.message) << "\">" << xml_text(report.checker_output)
          << "</" << element << ">\n";
    }
    if (!report.standard_error.empty())
      out << "    <system-err>" << xml_text(report.standard_error) << "</system-err>\n";
    out << "  </testcase>\n";
  }
  out << "</testsuite>\n";
}

ordered_rows::ordered_rows(std::size_t count, std::function<void(const test_report&)> on_row)
    : on_row_(std::move(on_row)), reports_(count), done_(count, false) {}

// The index must be below count; it is not checked. If test 1 finishes before test 0, nothing is
// handed on at first; done(0) then hands on both.
void ordered_rows::done(std::size_t index, test_report report) {
  // Held while on_row_ runs, which keeps the rows in order. The callback must therefore not call
  // done or take on this object, as the mutex is not recursive.
  std::lock_guard<std::mutex> hold(lock_);
  reports_[index] = std::move(report);
  done_[index] = true;
  for (; handed_on_ < reports_.size() && done_[handed_on_]; ++handed_on_) {
    if (on_row_) on_row_(reports_[handed_on_]);
  }
}

// Moves the reports out, so it is for one call after the last done.
std::vector<test_report> ordered_rows::take() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::move(reports_);
}

report_file::report_file(std::filesystem::path path) : path_(std::move(path)) {
  // O_NONBLOCK: a FIFO nobody reads fails at once instead of waiting.
  constexpr int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // O_EXCL tells a file made here from one that was there before, and abandon removes only the
  // former. The second open has no O_TRUNC, which leaves old content in place.
  descriptor_ = open(path_.c_str(), flags | O_CREAT | O_EXCL, 0644);
  created_ = descriptor_ >= 0;
  if (descriptor_ < 0 && errno == EEXIST) descriptor_ = open(path_.c_str(), flags);
  if (descriptor_ < 0) {
    status_ = unwritable(errno);
    return;
  }
  // Back to blocking mode: otherwise a write to a full pipe would fail with EAGAIN instead of
  // waiting for the reader.
  fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
}

report_file::~report_file() {
  if (descriptor_ >= 0) close(descriptor_);
}

failure report_file::unwritable(int error) const {
  return {failure_kind::unwritable, path_, std::string("cannot be written: ") + std::strerror(error)};
}

expected<void> report_file::write(const std::string& text) {
  if (!status_) return status_;
  // Set before the first byte goes out, so abandon leaves even a partly written file alone.
  written_ = true;
  struct stat status {};
  // Only a regular file is emptied and rewound; a pipe or terminal can't be, and takes the text as
  // it comes.
  if (fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode) &&
      (ftruncate(descriptor_, 0) != 0 || lseek(descriptor_, 0, SEEK_SET) != 0)) {
    status_ = unwritable(errno);
    return status_;
  }
  // A write may take only part: if 4096 of 10000 bytes go out, the next one starts at 4096.
  for (std::size_t at = 0; at < text.size();) {
    ssize_t wrote = ::write(descriptor_, text.data() + at, text.size() - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk; retrying it could
      // loop for ever.
      status_ = unwritable(wrote < 0 ? errno : ENOSPC);
      return status_;
    }
    at += static_cast<std::size_t>(wrote);
  }
  return {};
}

// Clearing created_ makes a second call do nothing, so a file put at the path since then is not
// removed. The descriptor stays open until the destructor.
void report_file::abandon() {
  if (created_ && !written_) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    created_ = false;
  }
}

}  // namespace judge
