// SPDX-License-Identifier: GPL-3.0-or-later
// TIniFile: a settings file read and written key by key through the profile functions.
#pragma once

#include <string>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

// A write to the settings file that could not be made.
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

class TIniFile : public TObject {
 public:
  // Only keeps the path; the file is touched by each read and write, never here or at Free.
  explicit TIniFile(std::string FileName) : fileName_(std::move(FileName)) {}

  const std::string& FileName() const { return fileName_; }

  // The key's text with blanks around it removed; `Default` when the file, the section or the
  // key is missing. Texts longer than 2047 characters are cut there.
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  // The key's value as a 32-bit integer: decimal with an optional sign, or hexadecimal after
  // "$", "x", "X", "0x" or "0X" (at most 8 significant digits, giving the 32-bit pattern);
  // `Default` for a missing key and for any other text.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  // Whether the file has the key in the section, with any value, an empty one included.
  bool ValueExists(const std::string& Section, const std::string& Ident) const;

  // Raise EIniFileException "Unable to write to <path>" when the file cannot be written, with
  // the path of the file that the write went to (os/ProfileStore.h).
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);

 private:
  std::string fileName_;
};
