// The text-file record and every operation the programs read and write with.
//
// Conventions of every file (the bytes themselves are in text_bytes.h):
//  - A byte is a character; nothing is translated.
//  - A blank is any byte from 0 to 32. Bytes 128 to 255 are not blanks.
//  - On input a line ends at a CR; an LF right behind the CR belongs to the
//    same line end. An LF alone is an ordinary byte for skip_line and
//    at_line_end, and a blank for read_number.
//  - The byte 26 marks the end of the data: read_number, read_string,
//    skip_line, at_line_end and at_file_end stop in front of it and never pass
//    it. Only read_char gives it and moves past it.
//  - On output every line end is CR LF, and the layer writes no byte 26.
//
// Every operation below except bind_name, the opens and close_file does
// nothing while io_status is not 0 and gives its neutral result: number 0,
// empty string, byte 26, test true. A reading operation on a file not open for
// reading, or a writing one on a file not open for writing, sets io_status to
// error_file_not_open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bounded_string.h"
#include "io_status.h"
#include "number_token.h"
#include "text_bytes.h"

namespace dos {

enum class file_mode : std::uint8_t { closed, reading, writing };

inline constexpr std::size_t buffer_size = 128;
inline constexpr std::size_t name_limit = 79;

// One file of a program. The empty name stands for the standard stream:
// standard input when opened for reading, standard output for writing.
struct text_file {
  bounded_string<name_limit> name;
  file_mode mode = file_mode::closed;
  int descriptor = -1;
  // Reading: bytes [position, count) are still to be handed out. Writing:
  // bytes [0, position) wait to be passed to the file.
  // Reading: 0 <= position <= count <= buffer_size. Writing: count is 0 and
  // 0 <= position <= buffer_size.
  std::uint8_t position = 0;
  std::uint8_t count = 0;
  // Reading: the file has given zero bytes (or a read failed); no more reads
  // are made.
  bool input_ended = false;
  // Writing: a write to the file failed; the buffer then stays full and takes
  // no more bytes.
  bool write_failed = false;
  std::array<unsigned char, buffer_size> buffer{};
};

// Standard input and standard output, open from program start.
extern text_file input_text;
extern text_file output_text;

// Binds f to the first 79 bytes of name (a zero byte ends it earlier) and
// marks it closed. A file f had open is not closed and waiting bytes are
// dropped. Never fails; io_status is not looked at.
void bind_name(text_file& f, std::string_view name);

// Opens f for reading, closing it first if it is open. The file must exist.
// A failure leaves f closed with the error number in io_status. The open is
// made even while an earlier error is pending.
void open_read(text_file& f);

// Opens f for writing: creates the file or cuts it to length 0. Otherwise as
// open_read.
void open_write(text_file& f);

// Closes f. A file open for writing first passes on its waiting bytes, and is
// closed even when that fails. Closing a closed file gives
// error_file_not_open. The standard streams stay open underneath. Acts
// whatever io_status holds; a failure here overwrites it.
void close_file(text_file& f);

// Skips blanks other than 26, collects a token of at most 32 bytes from 33 to
// 255, and gives its value (grammar in number_token.h). Line ends are blanks,
// so a number may stand on a later line. A token longer than 32 bytes ends
// after 32; the rest begins the next token. No token (the file ended, or a 26
// is next) gives 0 with no error. A malformed token is consumed and gives 0
// with error_invalid_number.
std::int32_t read_number(text_file& f);

// Takes up to max_length bytes (1 to Max), stopping in front of a CR or a 26
// or at the end of the file. Blanks and LF are taken unchanged. In front of a
// line end the result is empty and nothing is consumed. Max is the declared
// maximum of the string that receives the result.
template <std::size_t Max = string_limit>
bounded_string<Max> read_string(text_file& f, std::size_t max_length = Max);

// Gives the next byte, whatever it is, and moves past it; 26 at the end of the
// file, with no error, as often as it is called.
inline unsigned char read_char(text_file& f);

// Passes every byte up to and including the next CR, and an LF right behind
// it, even when that LF only arrives with the next buffer. Stops in front of a
// 26 met before any CR, and at the end of the file, with no error.
void skip_line(text_file& f);

// True at the end of the file or in front of a CR or a 26; false in front of
// anything else, an LF included. Consumes nothing.
inline bool at_line_end(text_file& f);

// True at the end of the file or in front of a 26. Consumes nothing, so a file
// whose remaining bytes are blanks or line ends is not at its end.
inline bool at_file_end(text_file& f);

// Closes a read statement; changes nothing.
inline void finish_statement(text_file&) {}

// Writes v in decimal, "-" in front when negative, padded on the left with
// spaces to width. A width never cuts a value.
void write_number(text_file& f, std::int32_t v, std::size_t width = 0);

// Writes the bytes of s, padded on the left with spaces to width.
void write_string(text_file& f, std::string_view s, std::size_t width = 0);

// Writes the byte c, padded on the left with spaces to width.
void write_char(text_file& f, unsigned char c, std::size_t width = 0);

// Writes CR LF, closing a write-line statement.
void write_line_end(text_file& f);

// End of public interface. The byte-level steps the operations share follow.
namespace detail {

// Fills a used-up buffer of a file open for reading. Gives false at the end of
// the file or after a failed read, which has set io_status.
bool fill_buffer(text_file& f);

// Passes the waiting bytes of a file open for writing to the file, whatever
// io_status holds. A failure sets io_status and drops the bytes, and every
// later byte of the file with them, so that nothing after a failed write
// reaches the file.
void flush_buffer(text_file& f);

// The next byte, or -1 at the end of the file. One comparison when the buffer
// holds bytes.
inline int peek_byte(text_file& f) {
  if (f.position != f.count) return f.buffer[f.position];
  return fill_buffer(f) ? f.buffer[f.position] : -1;
}

// Moves past the byte peek_byte gave.
inline void advance(text_file& f) { ++f.position; }

// The slow path of ready_to_read: gives false, and sets error_file_not_open
// when no error is pending.
bool refuse_to_read(text_file& f);

// Whether a reading operation may act on f: no error pending and f open for
// reading. A file not open for reading sets error_file_not_open.
inline bool ready_to_read(text_file& f) {
  if (io_status == 0 && f.mode == file_mode::reading) [[likely]]
    return true;
  return refuse_to_read(f);
}

// Collects one byte for a file open for writing; dropped once a flush failed.
inline void put_byte(text_file& f, unsigned char byte) {
  if (f.position == buffer_size) {
    flush_buffer(f);
    if (f.position == buffer_size) return;
  }
  f.buffer[f.position++] = byte;
}

}  // namespace detail

inline unsigned char read_char(text_file& f) {
  if (!detail::ready_to_read(f)) return end_of_data;
  int byte = detail::peek_byte(f);
  if (byte < 0) return end_of_data;
  detail::advance(f);
  return static_cast<unsigned char>(byte);
}

inline bool at_line_end(text_file& f) {
  if (!detail::ready_to_read(f)) return true;
  int byte = detail::peek_byte(f);
  return byte < 0 || byte == carriage_return || byte == end_of_data;
}

inline bool at_file_end(text_file& f) {
  if (!detail::ready_to_read(f)) return true;
  int byte = detail::peek_byte(f);
  return byte < 0 || byte == end_of_data;
}

template <std::size_t Max>
bounded_string<Max> read_string(text_file& f, std::size_t max_length) {
  bounded_string<Max> taken;
  if (!detail::ready_to_read(f)) return taken;
  if (max_length > Max) max_length = Max;
  while (taken.size() < max_length) {
    int byte = detail::peek_byte(f);
    if (byte < 0 || byte == carriage_return || byte == end_of_data) break;
    taken.push_back(static_cast<char>(byte));
    detail::advance(f);
  }
  return taken;
}

}  // namespace dos
