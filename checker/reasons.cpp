// The recorder of checker-explain: the reading positions the reasons need,
// and the reason line itself. Built only with KORLANE_CHECKER_EXPLAIN.
#include "reasons.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "checker_state.h"
#include "reason_line.h"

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

reason_line::file file_key(const text_file* f) {
  if (f == &problem_input) return reason_line::file::problem_input;
  if (f == &answer_file) return reason_line::file::answer;
  if (f == &reference_file) return reason_line::file::reference;
  return reason_line::file::standard_output;
}

reason_line::step step_key(step what) {
  switch (what) {
    case step::open_problem_input:
    case step::open_answer:
    case step::open_reference: return reason_line::step::open;
    case step::budget: return reason_line::step::budget;
    case step::roster_size: return reason_line::step::roster_size;
    case step::roster_line: return reason_line::step::roster_line;
    case step::pair: return reason_line::step::pair;
    case step::answer_count: return reason_line::step::answer_count;
    case step::listed_line: return reason_line::step::listed_line;
    case step::answer_total: return reason_line::step::answer_total;
    case step::reference_count: return reason_line::step::reference_count;
    case step::reference_line: return reason_line::step::reference_line;
    case step::reference_total: return reason_line::step::reference_total;
    case step::conflict_line: return reason_line::step::conflict_line;
  }
  return reason_line::step::unknown;
}

// A reason of cause, read at where: the step, its file and the line of
// offset in it.
reason_line::reason reason_at(reason_line::cause cause, reading where, off_t offset) {
  const text_file* f = file_of(where.what);
  reason_line::reason why;
  why.cause = cause;
  why.step = step_key(where.what);
  why.item = where.item;
  why.file = file_key(f);
  if (f != &dos::output_text) why.file_name = std::string(f->name.view());
  why.line = line_before(*f, offset);
  return why;
}

// Written straight to the process's standard error, as the error stop line
// is to its standard output; nothing is left to report a failure to.
void write(const reason_line::reason& why) {
  std::string text = reason_line::format(why);
  const char* bytes = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t put = ::write(STDERR_FILENO, bytes, left);
    if (put <= 0) return;
    bytes += put;
    left -= static_cast<std::size_t>(put);
  }
}

}  // namespace

namespace detail {

void note_item_end(text_file& f) { mark_of(f) = reading_offset(f); }

void explain_error_stop(std::uint16_t error, reading where) {
  const text_file* f = file_of(where.what);
  // A failed statement changes nothing after its failure, so the position
  // is still just behind what failed; a range stop comes after the whole
  // statement and names the item read.
  off_t offset = error == dos::error_range ? mark_of(*f) : reading_offset(*f);
  reason_line::reason why = reason_at(reason_line::cause::error_stop, where, offset);
  why.error = error;
  if (error == dos::error_invalid_number) why.text = token_before(*f, offset);
  if (where.what == step::roster_size) why.found = roster_size;
  if (where.what == step::answer_count) why.found = answer_count;
  write(why);
}

void explain_rejection(cause cause_met, std::int16_t item) {
  switch (cause_met) {
    case cause::counts_differ: {
      reason_line::reason why = reason_at(reason_line::cause::count, {step::answer_count}, answer_mark);
      why.expected = reference_count;
      why.found = answer_count;
      write(why);
      return;
    }
    case cause::unknown_name: {
      reason_line::reason why = reason_at(reason_line::cause::unknown_name, {step::listed_line, item}, answer_mark);
      why.text = std::string(current_name.view());
      write(why);
      return;
    }
    case cause::wrong_salary: {
      reason_line::reason why = reason_at(reason_line::cause::salary, {step::listed_line, item}, answer_mark);
      why.text = std::string(current_name.view());
      why.expected = roster[current_employee].salary;
      why.found = listed_value;
      write(why);
      return;
    }
    case cause::conflict: {
      reason_line::reason why = reason_at(reason_line::cause::conflict, {step::listed_line, item}, answer_mark);
      why.text = std::string(current_name.view());
      for (std::int16_t j = 1; j < item; ++j) {
        if (!allowed[chosen[j]][current_employee])
          why.with.emplace_back(roster[chosen[j]].name.view());
      }
      write(why);
      return;
    }
    case cause::answer_total: {
      reason_line::reason why = reason_at(reason_line::cause::answer_total, {step::answer_total}, answer_mark);
      why.expected = running_sum;
      why.found = listed_value;
      write(why);
      return;
    }
    case cause::reference_total: {
      reason_line::reason why = reason_at(reason_line::cause::reference_total, {step::reference_total}, reference_mark);
      why.expected = running_sum;
      why.found = listed_value;
      write(why);
      return;
    }
  }
}

void explain_incomplete_line(text_file& f, reading where, bool space_seen) {
  off_t offset = reading_offset(f);
  bool ended = dos::at_file_end(f);
  const name_text& name = where.what == step::roster_line ? roster[where.item].name : current_name;
  reason_line::reason why =
      reason_at(ended ? reason_line::cause::file_ended : reason_line::cause::incomplete_line, where, offset);
  why.text = std::string(name.view());
  if (where.what == step::listed_line) why.expected = answer_count;
  if (where.what == step::roster_line) why.expected = roster_size;
  if (!ended) why.space_seen = space_seen;
  write(why);
}

void explain_acceptance() {
  reason_line::reason why;
  why.cause = reason_line::cause::accepted;
  why.count = answer_count;
  why.sum = running_sum;
  write(why);
}

}  // namespace detail
}  // namespace checker
