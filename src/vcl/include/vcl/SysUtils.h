// SPDX-License-Identifier: GPL-3.0-or-later
// Exceptions and the run-time library's conversions.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The class library's names for the integer widths.
using Byte = unsigned char;
using Word = unsigned short;
using Cardinal = unsigned int;

// An integer division or remainder by zero.
class EDivByZero : public Exception {
 public:
  EDivByZero() : Exception("Division by zero") {}
};

// ---- File names and the program's own path (SysUtilsPaths.cpp) ----------------------------

// `FileName` with its extension replaced by `Extension` (given with its full stop), or with
// `Extension` appended when it has none. The extension is what follows the last full stop
// after the last "/", "\" or ":", so a full stop in a folder's name never counts.
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);

// The letters A..Z turned into a..z; every other byte, letters beyond A..Z included, unchanged.
std::string LowerCase(const std::string& S);

// ParamStr(0) is the full path of the running executable, ParamStr(1) .. ParamStr(ParamCount())
// the arguments it was started with; any other index gives the empty text.
std::string ParamStr(int Index);
int ParamCount();

// ---- Number conversions ----------------------------------------------------------------
// Text to numbers and back, with the decimal separator of the user's locale.

// Extended precision for floating-point values.
using Extended = long double;

// A text that is not a number of the kind asked for.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A floating-point division by zero.
class EZeroDivide : public Exception {
 public:
  EZeroDivide() : Exception("Floating point division by zero") {}
};

// The character between the integer part and the decimals, read from the user's locale at
// start-up; the same one for reading and writing numbers.
extern char DecimalSeparator;

// Leading blanks, an optional sign, then decimal digits or "$" and up to 8 hexadecimal
// digits (giving the 32-bit pattern, so "$FFFFFFFF" is -1). Raises EConvertError for
// anything else and for a decimal number outside the 32-bit range.
int StrToInt(const std::string& S);
// Blanks around an optional sign, digits with at most one DecimalSeparator, and an optional
// exponent. Raises EConvertError for anything else and for a number out of range.
Extended StrToFloat(const std::string& S);

enum TFloatFormat { ffGeneral, ffFixed };
// ffFixed: rounded to Precision significant digits and to Digits decimals, the decimals filled
// with zeros; a number with more than Precision digits before the separator is written in
// ffGeneral instead. ffGeneral: the shortest form with at most Precision significant digits,
// in scientific notation (1.5E20, 1E-7) when the exponent is at least Precision or below -5.
// Ties round away from zero.
std::string FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits);

std::string IntToStr(int Value);
std::string IntToStr(long long Value);
// Upper-case hexadecimal of the value taken as an unsigned 32-bit number, with leading zeros
// up to Digits digits when Digits is at most 16.
std::string IntToHex(int Value, int Digits);
// Compares without regard to the case of ASCII letters: below, at or above 0.
int CompareText(const std::string& S1, const std::string& S2);
// ---- End of number conversions ---------------------------------------------------------
