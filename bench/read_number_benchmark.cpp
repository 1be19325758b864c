// read_number over a large file of number tokens, against std::from_chars
// over the same bytes in memory. The layer's figure includes its 128-byte
// buffer and the system calls that fill it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "io_status.h"
#include "text_file.h"

namespace {

constexpr int token_count = 1'000'000;

// Ten tokens a line, CR LF between lines: mostly salaries and employee
// numbers, some budgets of up to ten digits.
std::string make_tokens() {
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::int32_t> salary(-32768, 32767);
  std::uniform_int_distribution<std::int32_t> budget(-2147483647, 2147483647);
  std::string text;
  for (int i = 1; i <= token_count; ++i) {
    text += std::to_string(i % 7 == 0 ? budget(random) : salary(random));
    text += i % 10 == 0 ? "\r\n" : " ";
  }
  return text;
}

const std::string& tokens() {
  static const std::string text = make_tokens();
  return text;
}

// The sum of every token's value, which each reading of the tokens must give.
std::int64_t expected_sum() {
  static const std::int64_t sum = [] {
    std::int64_t total = 0;
    const std::string& text = tokens();
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find_first_of(" \r\n", at);
      if (end == std::string::npos) end = text.size();
      if (end > at) total += std::stoll(text.substr(at, end - at));
      at = end + 1;
    }
    return total;
  }();
  return sum;
}

// The file lives in a directory of its own, which becomes the current one:
// the layer opens plain names only.
void prepare_file() {
  static bool prepared = false;
  if (prepared) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "korlane-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
  std::ofstream("tokens.txt", std::ios::binary) << tokens();
  std::atexit([] {
    std::filesystem::path directory = std::filesystem::current_path();
    std::filesystem::remove_all(directory);
  });
  prepared = true;
}

void layer_read_number(benchmark::State& state) {
  prepare_file();
  dos::text_file f;
  std::int64_t sum = 0;
  for (auto _ : state) {
    dos::bind_name(f, "tokens.txt");
    dos::open_read(f);
    sum = 0;
    for (int i = 0; i < token_count; ++i) sum += dos::read_number(f);
    dos::close_file(f);
    benchmark::DoNotOptimize(sum);
  }
  if (dos::io_status != 0) state.SkipWithError("the layer failed");
  if (sum != expected_sum()) state.SkipWithError("read_number gave a wrong sum");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tokens().size()));
}

void from_chars_in_memory(benchmark::State& state) {
  const std::string& text = tokens();
  std::int64_t sum = 0;
  for (auto _ : state) {
    sum = 0;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at != end) {
      while (at != end && static_cast<unsigned char>(*at) <= 32) ++at;
      std::int32_t value = 0;
      at = std::from_chars(at, end, value).ptr;
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  if (sum != expected_sum()) state.SkipWithError("from_chars gave a wrong sum");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The system calls alone: the same file read in 128-byte blocks, as the
// layer's buffer reads it.
void read_in_128_byte_blocks(benchmark::State& state) {
  prepare_file();
  std::int64_t total = 0;
  for (auto _ : state) {
    int descriptor = ::open("tokens.txt", O_RDONLY);
    unsigned char block[dos::buffer_size];
    total = 0;
    for (ssize_t got; (got = ::read(descriptor, block, sizeof block)) > 0;) total += got;
    ::close(descriptor);
    benchmark::DoNotOptimize(total);
  }
  if (total != static_cast<std::int64_t>(tokens().size())) state.SkipWithError("a short read");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tokens().size()));
}

BENCHMARK(layer_read_number)->Unit(benchmark::kMillisecond);
BENCHMARK(from_chars_in_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(read_in_128_byte_blocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
