// The layer's tests work on real files: each test runs in a fresh scratch
// directory made the current directory, with the layer's globals as at
// program start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "one_byte_pipe.h"
#include "scratch_directory.h"
#include "text_file.h"

namespace layer_testing {

// Where a fixture's bytes come from: a regular file, which a read fills the
// whole buffer from, or a pipe that gives one byte per read.
enum class fixture_source { file, one_byte_pipe };

// Puts io_status, input_text and output_text back as at program start. A
// named file either of them had open is closed first; waiting bytes of the
// standard output are dropped.
void reset_layer();

class layer_test : public ::testing::Test {
 protected:
  layer_test();
  ~layer_test() override;

  // Places a file holding exactly bytes (from source) and opens f on it for
  // reading, with io_status back at 0: the start of one row of a table.
  void open_fixture(std::string_view bytes, const std::string& name = "fixture.txt");

  // Writes bytes through f to the file bound as name, from a clean error
  // state, and closes it.
  void write_through(const std::string& name, std::string_view bytes);

  // The bytes of a file in the directory, or nothing when it does not exist.
  std::optional<std::string> file(const std::string& name) const { return directory.read(name); }

  testing_support::scratch_directory directory;
  // The file most tests read or write; closed again after the test.
  dos::text_file f;
  fixture_source source = fixture_source::file;

 private:
  void close_fixture();

  std::filesystem::path previous_directory_;
  std::unique_ptr<one_byte_pipe> pipe_;
};

// A test of reading, run once over regular files and once over one-byte pipes.
class reading_test : public layer_test, public ::testing::WithParamInterface<fixture_source> {
 protected:
  reading_test() { source = GetParam(); }
};

// Names a source in the names of the tests (TextRead.X/OneBytePipe) and in
// their messages.
std::string source_name(const ::testing::TestParamInfo<fixture_source>& info);
void PrintTo(fixture_source source, std::ostream* out);

// Every byte left in f up to the end of the file, a byte 26 included.
std::string rest_of(dos::text_file& f);

// Sends the process's standard output to a new file of this name. Used inside
// the child of a death test, so that the parent can then read what went there.
void capture_standard_output(const std::string& name);

// n copies of byte.
inline std::string repeated(std::size_t n, char byte) { return std::string(n, byte); }

}  // namespace layer_testing
