// The organiser's choice of how a contestant's line ends reach the checker.
//
// The checker reads lines ended by CR LF. A contestant on a judging system of
// today writes LF alone, which the checker would read as an ordinary byte:
// every such answer would be rejected. So everything that judges an answer
// (judge run in both modes and with --answers, judge verify, the adapters,
// the exported output validator and the one-file checkers) turns each LF
// that does not follow a CR into CR LF before the checker reads it, unless
// the organiser asks for the answer as written: the option --keep-lf, or the
// validator flag keep_lf. A CR LF, a lone CR and every other byte pass
// unchanged, so an answer already in CR LF is read exactly as it was
// written.
#pragma once

#include <string>
#include <string_view>

namespace judge {

enum class line_ends {
  lf_to_crlf,  // each lone LF becomes CR LF (the default)
  as_written,  // the bytes unchanged: --keep-lf, keep_lf
};

// The one default of every path that judges.
inline constexpr line_ends default_line_ends = line_ends::lf_to_crlf;

// Converts a stream of bytes given in pieces: the CR that ends one piece
// counts for the LF that begins the next.
class line_end_converter {
 public:
  explicit line_end_converter(line_ends mode) : mode_(mode) {}

  // The converted bytes of the next piece.
  std::string convert(std::string_view piece);

 private:
  line_ends mode_;
  bool after_cr_ = false;
};

// Whether the bytes seen so far, given in pieces, hold an LF not right
// behind a CR: an answer whose lines end with LF alone.
struct line_feed_watch {
  bool after_return = false;
  bool lone = false;
  void look(std::string_view bytes) {
    for (char byte : bytes) {
      if (byte == '\n' && !after_return) lone = true;
      after_return = byte == '\r';
    }
  }
};

}  // namespace judge
