// SPDX-License-Identifier: GPL-3.0-or-later
// The number conversions of SysUtils.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale>

#include "vcl/SysUtils.h"

namespace {

// Converts integers and floating-point numbers to text and back. Formatting goes through
// DecimalDigits: ToDecimal splits a value into digits and an exponent, RoundDigits shortens them,
// Fixed or General lays them out, and FloatToStrF adds the sign last. Parsing checks the grammar
// by hand and raises EConvertError with the whole input in the message. DecimalSeparator, taken
// from the user's locale at start-up or "." if that fails, is shared by StrToFloat and the
// formatting, so text written here reads back under the same separator.
char LocaleDecimalSeparator() {
  try {
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (...) {
    return '.';
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void NotAnInteger(const std::string& s) {
  throw EConvertError("'" + s + "' is not a valid integer value");
}

[[noreturn]] void NotAFloat(const std::string& s) {
  throw EConvertError("'" + s + "' is not a valid floating point value");
}

// A positive number as decimal digits and the power of ten of the first one:
// value = 0.d1d2d3... x 10^(exponent + 1), with no leading zeros; "" for zero.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// The value must be finite and not negative, since a sign would end up among the digits;
// FloatToStrF sees to both. 12.5 prints as 1.2500...e+01 and gives the digits 12500... with
// exponent 1.
DecimalDigits ToDecimal(Extended value) {
  DecimalDigits result;
  if (value == 0) return result;
  // Enough digits that rounding them ourselves is exact for every tie a long double holds.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.40Le", value);
  const char* at = buffer;
  for (; *at && *at != 'e'; ++at)
    if (*at != '.') result.digits += *at;
  result.exponent = std::atoi(at + 1);
  return result;
}

// Keeps `count` digits, rounding the next one half away from zero; a carry may add a digit in
// front. Fewer than one digit kept leaves zero or a single 1.
void RoundDigits(DecimalDigits& number, int count) {
  // The number lies wholly below the place rounded to: 0.04 with no decimals has exponent -2, so
  // the count is -1 and zero is left.
  if (count < 0) {
    number.digits.clear();
    return;
  }
  if (static_cast<int>(number.digits.size()) <= count) return;
  const bool up = number.digits[static_cast<std::size_t>(count)] >= '5';
  number.digits.resize(static_cast<std::size_t>(count));
  if (up) {
    int i = count - 1;
    for (; i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9'; --i)
      number.digits[static_cast<std::size_t>(i)] = '0';
    if (i >= 0) {
      ++number.digits[static_cast<std::size_t>(i)];
    } else {
      // Every kept digit was a 9, or none was kept. 999.5 cut to 3 digits becomes 1000 with
      // exponent 3, then just "1" once the zeros are stripped; 0.6 cut to 0 digits becomes 1.
      number.digits.insert(number.digits.begin(), '1');
      ++number.exponent;
    }
  }
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  if (number.digits.empty()) number.exponent = 0;
}

// Cuts surplus digits without rounding, so callers round first. Places outside the stored digits
// read as 0.
std::string Fixed(const DecimalDigits& number, int decimals) {
  std::string integer;
  std::string fraction;
  const int before = number.digits.empty() ? 0 : number.exponent + 1;
  for (int i = 0; i < before; ++i)
    integer += i < static_cast<int>(number.digits.size()) ? number.digits[static_cast<std::size_t>(i)] : '0';
  if (integer.empty()) integer.push_back('0');
  for (int i = 0; i < decimals; ++i) {
    // Negative for the zeros right after the separator: 0.05 has before = -1, so its two decimals
    // read index -1 as 0 and index 0 as 5.
    const int index = before + i;
    fraction += index >= 0 && index < static_cast<int>(number.digits.size()) ? number.digits[static_cast<std::size_t>(index)]
                                                                             : '0';
  }
  if (decimals > 0) {
    integer += DecimalSeparator;
    integer += fraction;
  }
  return integer;
}

// Takes its own copy, so the caller's digits stay unrounded.
std::string General(DecimalDigits number, int precision) {
  RoundDigits(number, precision);
  if (number.digits.empty()) return "0";
  // With precision 4, 1234567 rounds to 1235 with exponent 6 and becomes 1.235E6 (with "." as
  // separator). On the small side 0.00001 is still written out and 0.000001 becomes 1E-6.
  if (number.exponent >= precision || number.exponent < -5) {
    std::string text(1, number.digits[0]);
    if (number.digits.size() > 1) {
      text += DecimalSeparator;
      text += number.digits.substr(1);
    }
    return text + "E" + std::to_string(number.exponent);
  }
  const int decimals = std::max(static_cast<int>(number.digits.size()) - (number.exponent + 1), 0);
  return Fixed(number, decimals);
}

}  // namespace

char DecimalSeparator = LocaleDecimalSeparator();

// Leading blanks are skipped, but a blank after the sign or at the end is an error.
int StrToInt(const std::string& S) {
  std::size_t at = 0;
  while (at < S.size() && IsBlank(S[at])) ++at;
  bool negative = false;
  if (at < S.size() && (S[at] == '+' || S[at] == '-')) negative = S[at++] == '-';
  if (at < S.size() && S[at] == '$') {
    ++at;
    if (at == S.size()) NotAnInteger(S);
    unsigned long long value = 0;
    for (; at < S.size(); ++at) {
      const int digit = HexDigit(S[at]);
      if (digit < 0) NotAnInteger(S);
      value = value * 16 + static_cast<unsigned>(digit);
      // Tested at each digit, so a long text cannot overflow the 64-bit value.
      if (value > 0xFFFFFFFFull) NotAnInteger(S);
    }
    const auto pattern = static_cast<std::uint32_t>(value);
    // Hexadecimal gives a 32-bit pattern, not a magnitude: $FFFFFFFF is -1. Negating it unsigned
    // wraps without overflow.
    return static_cast<int>(negative ? 0u - pattern : pattern);
  }
  if (at == S.size()) NotAnInteger(S);
  long long value = 0;
  for (; at < S.size(); ++at) {
    if (S[at] < '0' || S[at] > '9') NotAnInteger(S);
    value = value * 10 + (S[at] - '0');
    // Lets 2147483648 through because it is valid after a minus sign; the test after the negation
    // rejects it without one.
    if (value > 2147483648LL) NotAnInteger(S);
  }
  if (negative) value = -value;
  if (value > 2147483647LL) NotAnInteger(S);
  return static_cast<int>(value);
}

Extended StrToFloat(const std::string& S) {
  std::size_t begin = 0;
  std::size_t end = S.size();
  while (begin < end && IsBlank(S[begin])) ++begin;
  while (end > begin && IsBlank(S[end - 1])) --end;
  // Rewritten in the C locale's form for strtold, after checking the grammar ourselves.
  std::string plain;
  std::size_t at = begin;
  if (at < end && (S[at] == '+' || S[at] == '-')) plain += S[at++];
  int mantissaDigits = 0;
  for (; at < end && std::isdigit(static_cast<unsigned char>(S[at])); ++at, ++mantissaDigits) plain += S[at];
  if (at < end && S[at] == DecimalSeparator) {
    plain += '.';
    for (++at; at < end && std::isdigit(static_cast<unsigned char>(S[at])); ++at, ++mantissaDigits) plain += S[at];
  }
  // One digit on either side of the separator is enough: "5" followed by the separator passes, the
  // separator alone does not.
  if (mantissaDigits == 0) NotAFloat(S);
  if (at < end && (S[at] == 'e' || S[at] == 'E')) {
    plain += 'e';
    ++at;
    if (at < end && (S[at] == '+' || S[at] == '-')) plain += S[at++];
    int exponentDigits = 0;
    for (; at < end && std::isdigit(static_cast<unsigned char>(S[at])); ++at, ++exponentDigits) plain += S[at];
    if (exponentDigits == 0) NotAFloat(S);
  }
  // Anything left over is an error, including a "." when the separator is another character.
  if (at != end) NotAFloat(S);
  const Extended value = std::strtold(plain.c_str(), nullptr);
  // Too large a number comes back from strtold as infinity.
  if (!std::isfinite(value)) NotAFloat(S);
  return value;
}

std::string FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  Precision = std::clamp(Precision, 1, 18);
  Digits = std::clamp(Digits, 0, 18);
  DecimalDigits number = ToDecimal(std::fabs(Value));
  std::string text;
  if (Format == ffFixed) {
    RoundDigits(number, Precision);
    // The integer part needs more digits than Precision allows, so 123456 with Precision 3 becomes
    // 1.23E5 instead of gaining invented zeros.
    if (!number.digits.empty() && number.exponent + 1 > Precision) {
      text = General(number, Precision);
    } else {
      RoundDigits(number, number.exponent + 1 + Digits);
      text = Fixed(number, Digits);
    }
  } else {
    text = General(number, Precision);
  }
  // Judged after rounding in the fixed format, so -0.001 with 2 decimals is 0.00 without a minus
  // sign.
  const bool zero = number.digits.empty();
  return Value < 0 && !zero ? "-" + text : text;
}

std::string IntToStr(int Value) { return std::to_string(Value); }

std::string IntToStr(long long Value) { return std::to_string(Value); }

std::string IntToHex(int Value, int Digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto pattern = static_cast<std::uint32_t>(Value);
  std::string text;
  // Runs at least once, so 0 gives "0"; a negative value shows its two's complement, -1 as
  // FFFFFFFF.
  do {
    text.insert(text.begin(), kHex[pattern & 0xF]);
    pattern >>= 4;
  } while (pattern != 0);
  // More than 16 digits asked for means no padding at all.
  if (Digits <= 16 && static_cast<int>(text.size()) < Digits)
    text.insert(0, static_cast<std::size_t>(Digits) - text.size(), '0');
  return text;
}

int CompareText(const std::string& S1, const std::string& S2) {
  const std::size_t common = std::min(S1.size(), S2.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int a = std::toupper(static_cast<unsigned char>(S1[i]));
    const int b = std::toupper(static_cast<unsigned char>(S2[i]));
    if (a != b) return a - b;
  }
  // When one text begins with the other, the shorter sorts first.
  return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
}
