#include "text_file.h"

#include "platform_file.h"

namespace dos {

// Both standard streams are open from program start, with no constructor to
// run: descriptor 0 for reading and 1 for writing, bound to the empty name.
constinit text_file input_text{.name = {}, .mode = file_mode::reading, .descriptor = 0};
constinit text_file output_text{.name = {}, .mode = file_mode::writing, .descriptor = 1};

namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;

bool is_standard(const text_file& f) { return f.name.empty(); }

void reset_buffer(text_file& f) {
  f.position = 0;
  f.count = 0;
  f.input_ended = false;
  f.write_failed = false;
}

void open_file(text_file& f, file_mode mode) {
  if (f.mode != file_mode::closed) close_file(f);
  f.mode = mode;
  reset_buffer(f);
  if (is_standard(f)) {
    f.descriptor = mode == file_mode::reading ? standard_input : standard_output;
    return;
  }
  platform::open_result opened = mode == file_mode::reading
                                     ? platform::open_for_reading(f.name)
                                     : platform::open_for_writing(f.name);
  f.descriptor = opened.descriptor;
  if (opened.error != 0) {
    io_status = opened.error;
    f.mode = file_mode::closed;
  }
}

}  // namespace

void bind_name(text_file& f, std::string_view name) {
  f.name.assign(name.substr(0, name.find('\0')));
  f.mode = file_mode::closed;
  reset_buffer(f);
}

void open_read(text_file& f) { open_file(f, file_mode::reading); }

void open_write(text_file& f) { open_file(f, file_mode::writing); }

void close_file(text_file& f) {
  if (f.mode == file_mode::closed) {
    io_status = error_file_not_open;
    return;
  }
  if (f.mode == file_mode::writing) detail::flush_buffer(f);
  f.mode = file_mode::closed;
  reset_buffer(f);
  if (is_standard(f)) return;
  std::uint16_t error = platform::close_descriptor(f.descriptor);
  f.descriptor = -1;
  if (error != 0) io_status = error;
}

namespace detail {

bool fill_buffer(text_file& f) {
  if (f.input_ended) return false;
  f.position = 0;
  f.count = 0;
  std::uint16_t error = 0;
  long got = platform::read_bytes(f.descriptor, f.buffer.data(), buffer_size, error);
  if (got <= 0) {
    // A failed read leaves the buffer empty, which reads as the end of the file.
    f.input_ended = true;
    if (got < 0) io_status = error;
    return false;
  }
  f.count = static_cast<std::uint8_t>(got);
  return true;
}

void flush_buffer(text_file& f) {
  if (f.position == 0 || f.write_failed) return;
  std::uint16_t error = platform::write_bytes(f.descriptor, f.buffer.data(), f.position);
  if (error != 0) {
    // The buffer stays full, so the rest of the statement writes nothing.
    f.write_failed = true;
    f.position = buffer_size;
    io_status = error;
    return;
  }
  f.position = 0;
}

}  // namespace detail
}  // namespace dos
