// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/IniFiles.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "os/Profile.h"
#include "os/ProfileStore.h"

namespace {

// Where an installed copy's user has no home folder (os/ProfileStore.h).
const std::string kNoStore = "the settings file: no home folder is known";

// Reads and writes single settings of an ini file through the profile calls, with fileName_ naming
// the file each time. Reads go through ReadString: ReadInteger parses its text, and ValueExists
// gives it a default that no stored value can equal. Writes go through WriteString, which throws
// on failure. The buffer size includes the terminating null, so a value can have at most 2047
// characters.
constexpr DWORD kValueBufferSize = 2048;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One or more hexadecimal digits, at most 8 after leading zeros, as a 32-bit pattern.
std::optional<int> ParseHexPattern(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t pattern = 0;
  int significant = 0;
  for (char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // Leading zeros do not count: "0000000012" has two significant digits and is accepted.
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 8) return std::nullopt;
    pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
  }
  // The bits are kept as they are, so FFFFFFFF becomes -1.
  return static_cast<int>(pattern);
}

// An optional sign and one or more decimal digits, within the 32-bit signed range.
std::optional<int> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// "$1F", "x1F" and "0x1F" all give 31. Spaces before the number are skipped, but spaces after it
// make it invalid. A sign goes only with decimal digits: "-12" is read, "-$C" is not.
std::optional<int> ParseSettingInteger(std::string text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.replace(0, 2, "$");
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  if (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X')
    return ParseHexPattern(rest.substr(1));
  // Reached by a prefix with spaces before it, as in " 0x1F", since one at the very start has
  // become "$" above. A bare "0x" also comes here and gives no number.
  if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
    return ParseHexPattern(rest.substr(2));
  return ParseDecimal(rest);
}

}  // namespace

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  char buffer[kValueBufferSize];
  const DWORD length = GetPrivateProfileString(Section.c_str(), Ident.c_str(), Default.c_str(),
                                               buffer, kValueBufferSize, fileName_.c_str());
  return std::string(buffer, length);
}

// A missing key, an empty value and text that is no number all give Default.
int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                          int Default) const {
  return ParseSettingInteger(ReadString(Section, Ident, "")).value_or(Default);
}

// A key with an empty value counts as existing.
bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  // A value is one line: a line break comes back only as the default of a missing key.
  const std::string kNoValue = "\n";
  return ReadString(Section, Ident, kNoValue) != kNoValue;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
  if (!WritePrivateProfileString(Section.c_str(), Ident.c_str(), Value.c_str(), fileName_.c_str())) {
    // The file that failed: an installed program's users each write a file of their own, and
    // a user without a home folder has none.
    const std::string store = os::ProfileStore(fileName_);
    throw EIniFileException("Unable to write to " + (store.empty() ? kNoStore : store));
  }
}

// Written in decimal, which ReadInteger reads back over the whole int range.
void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, std::to_string(Value));
}
