// SPDX-License-Identifier: GPL-3.0-or-later
// A set of the values of a small enumeration, like the class library's set types.
#pragma once

#include <cstdint>
#include <initializer_list>

template <class Enum>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<Enum> values) {
    for (Enum value : values) Include(value);
  }

  constexpr bool Contains(Enum value) const { return (bits_ & Bit(value)) != 0; }
  constexpr void Include(Enum value) { bits_ |= Bit(value); }
  constexpr void Exclude(Enum value) { bits_ &= ~Bit(value); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const TSet&) const = default;
  // Bit n stands for the value n.
  constexpr std::uint64_t Bits() const { return bits_; }

 private:
  static constexpr std::uint64_t Bit(Enum value) {
    return std::uint64_t{1} << static_cast<unsigned>(value);
  }
  std::uint64_t bits_ = 0;
};
