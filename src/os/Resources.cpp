// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Resources.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace os {
namespace {

// Holds the registered resources in one table and finds them by type and by name, whatever the
// letter case. The search runs in order of registration, so the earlier of two matching entries
// wins.
struct Entry {
  std::string name;
  ResourceType type;
  ResourceBytes bytes;
};

// A function-local table, so that registrations from other units' static initialisers find it.
std::vector<Entry>& Table() {
  static std::vector<Entry> table;
  return table;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // toupper is undefined for negative values other than EOF, which a plain char can hold.
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::optional<ResourceBytes> FindResource(std::string_view name, ResourceType type) {
  for (const Entry& entry : Table())
    if (entry.type == type && SameName(entry.name, name)) return entry.bytes;
  return std::nullopt;
}

void RegisterResource(std::string_view name, ResourceType type, ResourceBytes bytes) {
  Table().push_back(Entry{std::string(name), type, bytes});
}

}  // namespace os
