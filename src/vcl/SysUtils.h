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
