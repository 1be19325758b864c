// How judge fails: one value, carried back by every function that can fail
// to the command that called it, which prints it as one line and ends with
// status 2. Nothing is thrown across a function that returns one: the file
// system is called through its error_code overloads, and what a call cannot
// do becomes a failure here.
#pragma once

#include <cassert>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace judge {

// What kind of thing went wrong, for a caller that treats kinds apart (a
// check that is skipped when its input is missing, say) without reading the
// message.
enum class failure_kind {
  usage,      // the command line is not one the command takes
  missing,    // a file or directory named is not there
  unusable,   // it is there, but cannot be read as it must be: not a regular
              // file, too large, no permission
  malformed,  // its content is not in the layout it must have
  unwritable, // an output cannot be made or written
  system,     // the machine refused a resource: a process, a pipe, memory
  stopped,    // a stop was requested (an interrupt) before the work was done
};

struct failure {
  failure_kind kind = failure_kind::system;
  std::filesystem::path path;  // the file or directory it concerns; empty when none
  std::string message;         // what went wrong, one line, without the path
};

// The failure as one line: "path: message", or the message alone.
std::string describe(const failure& failed);

// The failure of a file system call on path, its kind read from the code.
failure file_failure(const std::filesystem::path& path, std::string_view doing,
                     const std::error_code& code);

// A value, or the failure that kept it from being made; what C++23 calls
// std::expected<T, failure>. Reads like a pointer: test it, then take *it.
template <class T>
class [[nodiscard]] expected {
 public:
  expected()
    requires std::is_default_constructible_v<T>
      : state_(std::in_place_index<0>) {}
  expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  expected(failure failed) : state_(std::in_place_index<1>, std::move(failed)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(value()); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& value() {
    assert(has_value());
    return std::get<0>(state_);
  }
  const T& value() const {
    assert(has_value());
    return std::get<0>(state_);
  }
  const failure& error() const {
    assert(!has_value());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, failure> state_;
};

// Done, or the failure that kept it from being done.
template <>
class [[nodiscard]] expected<void> {
 public:
  expected() = default;
  expected(failure failed) : failed_(std::move(failed)) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const failure& error() const {
    assert(failed_);
    return *failed_;
  }

 private:
  std::optional<failure> failed_;
};

}  // namespace judge
