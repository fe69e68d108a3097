// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Profile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicFile.h"
#include "FollowedPath.h"
#include "ProfileEncoding.h"
#include "ProfileLock.h"
#include "ProfileWriteBatchLocks.h"
#include "ProfileStoreFiles.h"
#include "TemporaryFiles.h"

namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// One line of a profile file as it stands, and what it means.
struct Line {
  enum class Kind { Other, Section, Key };

  std::string text;    // without its line end
  std::string ending;  // "\n", "\r\n", "\r", or empty on a last line that has none
  Kind kind = Kind::Other;
  std::string name;               // section or key name, blanks removed
  std::size_t valueBegin = 0;     // where the value starts in `text`, after "=" and blanks
  std::string_view Value() const { return Trim(std::string_view(text).substr(valueBegin)); }
};

Line Classify(std::string text, std::string ending) {
  Line line;
  line.text = std::move(text);
  line.ending = std::move(ending);
  const std::string_view content = Trim(line.text);
  if (content.empty() || content.front() == ';') return line;
  if (content.front() == '[') {
    const auto close = content.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = Line::Kind::Section;
    line.name = Trim(content.substr(1, close - 1));
    return line;
  }
  const auto equals = line.text.find('=');
  if (equals == std::string::npos) return line;
  const std::string_view name = Trim(std::string_view(line.text).substr(0, equals));
  if (name.empty()) return line;
  line.kind = Line::Kind::Key;
  line.name = name;
  line.valueBegin = line.text.find_first_not_of(" \t", equals + 1);
  if (line.valueBegin == std::string::npos) line.valueBegin = line.text.size();
  return line;
}

// The lines of a profile file; writing them back gives the same bytes, in the file's encoding.
struct ProfileText {
  os::ProfileEncoding encoding = os::ProfileEncoding::EightBit;
  std::vector<Line> lines;

  // A line ends at CR LF, LF or a CR alone, as in the profile functions of Windows.
  static ProfileText Parse(const os::ProfileContent& content) {
    ProfileText profile;
    profile.encoding = content.encoding;
    std::string_view text = content.text;
    while (!text.empty()) {
      const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
      const std::string_view rest = text.substr(end);
      const std::size_t endLength = rest.starts_with("\r\n") ? 2 : rest.empty() ? 0 : 1;
      profile.lines.push_back(Classify(std::string(text.substr(0, end)), std::string(rest.substr(0, endLength))));
      text.remove_prefix(end + endLength);
    }
    return profile;
  }

  std::string Join() const {
    os::ProfileContent content{encoding, {}};
    for (const Line& line : lines) content.text += line.text + line.ending;
    return os::EncodeProfile(content);
  }

  // The line end that new lines get: the file's own, else "\n".
  std::string LineEnd() const {
    for (const Line& line : lines)
      if (!line.ending.empty()) return line.ending;
    return "\n";
  }

  // The index of the first line of `key` in any section named `section`.
  std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == Line::Kind::Section) inSection = SameName(lines[i].name, section);
      if (inSection && lines[i].kind == Line::Kind::Key && SameName(lines[i].name, key)) return i;
    }
    return std::nullopt;
  }

  // The index of the last line that is not blank in the first section named `section`.
  std::optional<std::size_t> EndOfSection(std::string_view section) const {
    std::optional<std::size_t> end;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == Line::Kind::Section) {
        if (end) break;
        if (SameName(lines[i].name, section)) end = i;
      } else if (end && !Trim(lines[i].text).empty()) {
        end = i;
      }
    }
    return end;
  }

  void InsertAfter(std::size_t index, Line line) {
    if (lines[index].ending.empty()) lines[index].ending = LineEnd();
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(line));
  }

  void Append(Line line) {
    if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = LineEnd();
    lines.push_back(std::move(line));
  }

  void SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string lineEnd = LineEnd();
    if (const auto found = FindKey(section, key)) {
      Line& line = lines[*found];
      line.text = line.text.substr(0, line.valueBegin) + std::string(value);
      return;
    }
    Line keyLine = Classify(std::string(key) + "=" + std::string(value), lineEnd);
    if (const auto end = EndOfSection(section)) {
      InsertAfter(*end, std::move(keyLine));
      return;
    }
    if (!lines.empty() && !Trim(lines.back().text).empty()) Append(Classify("", lineEnd));
    Append(Classify("[" + std::string(section) + "]", lineEnd));
    Append(std::move(keyLine));
  }
};

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool IsStorableSection(std::string_view section) {
  return !section.empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool IsStorableKey(std::string_view key) {
  return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
         key.front() != '[' && key.front() != ';';
}

// The file's lines. A file whose text cannot be decoded counts as one that cannot be read: it
// gives no values, and it is not replaced, which would lose its text.
os::FileRead ReadProfile(const std::string& path, ProfileText& profile) {
  if (path.empty()) return os::FileRead::Missing;  // a user's store where the user has no home
  std::string bytes;
  const os::FileRead read = os::ReadWholeFile(path, bytes);
  if (read != os::FileRead::Done) return read;
  const auto content = os::DecodeProfile(bytes);
  if (!content) return os::FileRead::Failed;
  profile = ProfileText::Parse(*content);
  return os::FileRead::Done;
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  if (section == nullptr || key == nullptr) return 0;

  std::string_view result = defaultValue ? defaultValue : "";
  ProfileText profile;
  if (fileName && ReadProfile(os::detail::ProfileFileToRead(fileName), profile) == os::FileRead::Done) {
    if (const auto found = profile.FindKey(Trim(section), Trim(key)))
      result = profile.lines[*found].Value();
  }
  const auto copied = static_cast<DWORD>(std::min<std::size_t>(result.size(), size - 1));
  if (copied > 0) std::memcpy(buffer, result.data(), copied);
  buffer[copied] = '\0';
  return copied;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
  if (section == nullptr || key == nullptr || value == nullptr || fileName == nullptr ||
      *fileName == '\0')
    return FALSE;
  const std::string_view sectionName = Trim(section);
  const std::string_view keyName = Trim(key);
  if (!IsStorableSection(sectionName) || !IsStorableKey(keyName) || HasLineBreak(value))
    return FALSE;

  // The file written may be the user's own store rather than the one named: its lock and its
  // leftovers lie beside it.
  const std::string target = os::detail::ProfileFileToWrite(fileName);
  if (target.empty()) return FALSE;
  // Read, change and replace under the lock, or another writer's change could be lost.
  const auto resolved = os::FollowedPath(target);
  if (!resolved) return FALSE;
  const auto lock = os::LockForWriting(*resolved);
  if (lock->Held()) os::RemoveStaleTemporaries(lock->FilePath());
  // A file that exists but cannot be read is not replaced: its other lines would be lost. The
  // site's defaults that the user's own file starts from are only a start: without them it
  // starts empty.
  const std::string source = os::detail::ProfileFileToRead(fileName);
  ProfileText profile;
  if (ReadProfile(source, profile) == os::FileRead::Failed && source == target) return FALSE;
  profile.SetValue(sectionName, keyName, value);
  return os::ReplaceFileAtomically(target, profile.Join()) ? TRUE : FALSE;
}
