// The checker's verdict as its exit status, as the judging harness reads it.
// An error stop never gives the accepted status: the checker moves error 5 to
// status 1 (main.cpp).
#pragma once

#include <cstdint>

namespace checker {

inline constexpr std::uint16_t accepted = 5;
inline constexpr std::uint16_t rejected = 2;

}  // namespace checker
