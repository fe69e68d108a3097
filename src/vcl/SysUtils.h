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

// ParamStr(0) is the full path of the running executable. The program takes no arguments,
// so every other index gives the empty text.
std::string ParamStr(int Index);
