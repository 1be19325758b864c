#include "layer_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace layer_testing {
namespace {

void reset_standard(dos::text_file& stream, bool reading) {
  if (!stream.name.empty() && stream.mode != dos::file_mode::closed) dos::close_file(stream);
  dos::bind_name(stream, "");
  if (reading) {
    dos::open_read(stream);
  } else {
    dos::open_write(stream);
  }
}

}  // namespace

void reset_layer() {
  reset_standard(dos::input_text, true);
  reset_standard(dos::output_text, false);
  dos::io_status = 0;
}

layer_test::layer_test() : previous_directory_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory.path());
  reset_layer();
}

layer_test::~layer_test() {
  close_fixture();
  reset_layer();
  std::filesystem::current_path(previous_directory_);
}

void layer_test::close_fixture() {
  if (f.mode != dos::file_mode::closed) dos::close_file(f);
  pipe_.reset();
}

void layer_test::open_fixture(std::string_view bytes, const std::string& name) {
  close_fixture();
  dos::io_status = 0;
  if (source == fixture_source::one_byte_pipe) {
    std::filesystem::remove(name);
    pipe_ = std::make_unique<one_byte_pipe>(name, bytes);
  } else {
    directory.write(name, bytes);
  }
  dos::bind_name(f, name);
  dos::open_read(f);
  ASSERT_EQ(dos::io_status, 0) << "cannot open fixture " << name;
}

void layer_test::write_through(const std::string& name, std::string_view bytes) {
  dos::io_status = 0;
  dos::bind_name(f, name);
  dos::open_write(f);
  dos::write_string(f, bytes);
  dos::close_file(f);
}

std::string source_name(const ::testing::TestParamInfo<fixture_source>& info) {
  return info.param == fixture_source::file ? "File" : "OneBytePipe";
}

void PrintTo(fixture_source source, std::ostream* out) {
  *out << (source == fixture_source::file ? "a regular file" : "a pipe giving one byte per read");
}

std::string rest_of(dos::text_file& f) {
  std::string rest;
  while (dos::detail::peek_byte(f) != -1) rest.push_back(static_cast<char>(dos::read_char(f)));
  return rest;
}

void capture_standard_output(const std::string& name) {
  std::fflush(stdout);
  int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (descriptor < 0 || ::dup2(descriptor, 1) < 0) _exit(250);
  ::close(descriptor);
}

}  // namespace layer_testing
