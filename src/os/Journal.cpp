// SPDX-License-Identifier: GPL-3.0-or-later
#include "Journal.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace os {
namespace {

// Builds journal records and checks them by composing the closing line again from the content and
// comparing it whole, so nothing has to be parsed. The explicit length keeps the leading NUL,
// which would otherwise end the string at once.
constexpr std::string_view kClosingStart{"\0profile journal: ", 18};

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : bytes) {
    // Without the cast, bytes above 0x7F could be sign-extended and change the hash.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string ClosingLine(std::string_view content) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%zu bytes, FNV-1a %016" PRIx64 "\n", content.size(), Fnv1a(content));
  return std::string(kClosingStart) + numbers;
}

}  // namespace

std::string JournalRecord(std::string_view content) { return std::string(content) + ClosingLine(content); }

std::optional<std::string> JournalContent(std::string_view record) {
  // Searched from the end, since the content may hold the same marker.
  const auto closing = record.rfind(kClosingStart);
  if (closing == std::string_view::npos) return std::nullopt;
  const std::string_view content = record.substr(0, closing);
  if (record.substr(closing) != ClosingLine(content)) return std::nullopt;
  return std::string(content);
}

}  // namespace os
