// The recorder of checker-explain: the reading positions the reasons need,
// and the reason line itself. Built only with KORLANE_CHECKER_EXPLAIN.
#include "reasons.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "checker_state.h"

namespace checker {
namespace {

using dos::text_file;

// The offset in f of the next byte the layer will hand out, or -1 when f is
// not open for reading (or not a file with offsets).
off_t reading_offset(const text_file& f) {
  if (f.mode != dos::file_mode::reading) return -1;
  off_t kernel = ::lseek(f.descriptor, 0, SEEK_CUR);
  if (kernel < 0) return -1;
  return kernel - (f.count - f.position);
}

// The end of the item last read from each file, by file.
off_t problem_input_mark = 0;
off_t answer_mark = 0;
off_t reference_mark = 0;

off_t& mark_of(const text_file& f) {
  if (&f == &answer_file) return answer_mark;
  if (&f == &reference_file) return reference_mark;
  return problem_input_mark;
}

// The number of the line that holds the byte before offset: lines end at a
// CR, and an LF right behind it belongs to the same line end. 0 when the
// file cannot be read again.
long line_before(const text_file& f, off_t offset) {
  if (offset < 0 || f.mode != dos::file_mode::reading) return 0;
  long line = 1;
  off_t last = offset > 0 ? offset - 1 : 0;
  unsigned char bytes[4096];
  for (off_t at = 0; at < last;) {
    std::size_t want = static_cast<std::size_t>(std::min<off_t>(sizeof bytes, last - at));
    ssize_t got = ::pread(f.descriptor, bytes, want, at);
    if (got <= 0) return 0;
    for (ssize_t i = 0; i < got; ++i) line += bytes[i] == dos::carriage_return;
    at += got;
  }
  return line;
}

// The token that ends at offset: the bytes 33 to 255 before it, at most as
// many as read_number collects.
std::string token_before(const text_file& f, off_t offset) {
  off_t start = std::max<off_t>(0, offset - static_cast<off_t>(dos::token_limit));
  unsigned char bytes[dos::token_limit];
  ssize_t got = offset > start ? ::pread(f.descriptor, bytes, offset - start, start) : 0;
  if (got <= 0) return {};
  ssize_t begin = got;
  while (begin > 0 && bytes[begin - 1] > 32) --begin;
  return std::string(reinterpret_cast<const char*>(bytes) + begin,
                     static_cast<std::size_t>(got - begin));
}

const text_file* file_of(step what) {
  switch (what) {
    case step::open_problem_input:
    case step::budget:
    case step::roster_size:
    case step::roster_line:
    case step::pair: return &problem_input;
    case step::open_answer:
    case step::answer_count:
    case step::listed_line:
    case step::answer_total: return &answer_file;
    case step::open_reference:
    case step::reference_count:
    case step::reference_line:
    case step::reference_total: return &reference_file;
    case step::conflict_line: break;
  }
  return &dos::output_text;
}

std::string_view file_key(const text_file* f) {
  if (f == &problem_input) return "problem-input";
  if (f == &answer_file) return "answer";
  if (f == &reference_file) return "reference";
  return "standard-output";
}

std::string_view step_key(step what) {
  switch (what) {
    case step::open_problem_input:
    case step::open_answer:
    case step::open_reference: return "open";
    case step::budget: return "budget";
    case step::roster_size: return "roster-size";
    case step::roster_line: return "roster-line";
    case step::pair: return "pair";
    case step::answer_count: return "answer-count";
    case step::listed_line: return "listed-line";
    case step::answer_total: return "answer-total";
    case step::reference_count: return "reference-count";
    case step::reference_line: return "reference-line";
    case step::reference_total: return "reference-total";
    case step::conflict_line: return "conflict-line";
  }
  return "unknown";
}

// One reason line, built field by field.
class reason_line {
 public:
  explicit reason_line(std::string_view cause) {
    text_ = "checker-reason";
    add("cause", cause);
  }

  reason_line& add(std::string_view key, std::string_view value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    text_ += ' ';
    text_ += key;
    text_ += '=';
    for (char byte : value) {
      auto code = static_cast<unsigned char>(byte);
      if (code > 32 && code < 127 && byte != '%' && byte != '=') {
        text_ += byte;
      } else {
        text_ += '%';
        text_ += digits[code >> 4];
        text_ += digits[code & 0xF];
      }
    }
    return *this;
  }

  reason_line& add(std::string_view key, long value) { return add(key, std::to_string(value)); }

  // The step, its file and the line of offset in it.
  reason_line& at(reading where, off_t offset) {
    const text_file* f = file_of(where.what);
    add("step", step_key(where.what));
    if (where.item != 0) add("item", where.item);
    add("file", file_key(f));
    if (f != &dos::output_text) add("name", f->name.view());
    if (long line = line_before(*f, offset); line > 0) add("line", line);
    return *this;
  }

  // Written straight to the process's standard error, as the error stop line
  // is to its standard output; nothing is left to report a failure to.
  void write() {
    text_ += '\n';
    const char* bytes = text_.data();
    std::size_t left = text_.size();
    while (left > 0) {
      ssize_t put = ::write(STDERR_FILENO, bytes, left);
      if (put <= 0) return;
      bytes += put;
      left -= static_cast<std::size_t>(put);
    }
  }

 private:
  std::string text_;
};

}  // namespace

namespace detail {

void note_item_end(text_file& f) { mark_of(f) = reading_offset(f); }

void explain_error_stop(std::uint16_t error, reading where) {
  const text_file* f = file_of(where.what);
  // A failed statement changes nothing after its failure, so the position
  // is still just behind what failed; a range stop comes after the whole
  // statement and names the item read.
  off_t offset = error == dos::error_range ? mark_of(*f) : reading_offset(*f);
  reason_line line("error-stop");
  line.add("error", error).at(where, offset);
  if (error == dos::error_invalid_number) line.add("text", token_before(*f, offset));
  if (where.what == step::roster_size) line.add("found", roster_size);
  if (where.what == step::answer_count) line.add("found", answer_count);
  line.write();
}

void explain_rejection(cause why, std::int16_t item) {
  switch (why) {
    case cause::counts_differ:
      reason_line("count")
          .at({step::answer_count}, answer_mark)
          .add("expected", reference_count)
          .add("found", answer_count)
          .write();
      return;
    case cause::unknown_name:
      reason_line("unknown-name")
          .at({step::listed_line, item}, answer_mark)
          .add("text", current_name.view())
          .write();
      return;
    case cause::wrong_salary:
      reason_line("salary")
          .at({step::listed_line, item}, answer_mark)
          .add("text", current_name.view())
          .add("expected", roster[current_employee].salary)
          .add("found", listed_value)
          .write();
      return;
    case cause::conflict: {
      reason_line line("conflict");
      line.at({step::listed_line, item}, answer_mark).add("text", current_name.view());
      for (std::int16_t j = 1; j < item; ++j) {
        if (!allowed[chosen[j]][current_employee]) line.add("with", roster[chosen[j]].name.view());
      }
      line.write();
      return;
    }
    case cause::answer_total:
      reason_line("answer-total")
          .at({step::answer_total}, answer_mark)
          .add("expected", running_sum)
          .add("found", listed_value)
          .write();
      return;
    case cause::reference_total:
      reason_line("reference-total")
          .at({step::reference_total}, reference_mark)
          .add("expected", running_sum)
          .add("found", listed_value)
          .write();
      return;
  }
}

void explain_incomplete_line(text_file& f, reading where, bool space_seen) {
  off_t offset = reading_offset(f);
  bool ended = dos::at_file_end(f);
  const name_text& name = where.what == step::roster_line ? roster[where.item].name : current_name;
  reason_line line(ended ? "file-ended" : "incomplete-line");
  line.at(where, offset).add("text", name.view());
  if (where.what == step::listed_line) line.add("expected", answer_count);
  if (where.what == step::roster_line) line.add("expected", roster_size);
  if (!ended) line.add("space", space_seen ? "yes" : "no");
  line.write();
}

void explain_acceptance() {
  reason_line("accepted").add("count", answer_count).add("sum", running_sum).write();
}

}  // namespace detail
}  // namespace checker
