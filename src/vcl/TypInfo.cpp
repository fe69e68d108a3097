// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/TypInfo.h"

#include "vcl/SysUtils.h"

namespace {

// Looks up published properties, methods, fields and named values by identifier, and answers
// questions about class descent and stored properties. The look-ups go through SameIdentifier,
// which ignores case for A to Z only, and return the first match.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <class Info>
const Info* FindNamed(const std::vector<Info>& list, std::string_view name) {
  // The result points into the list, so it holds only while the list is unchanged.
  for (const Info& info : list)
    if (SameIdentifier(info.Name, name)) return &info;
  return nullptr;
}

}  // namespace

bool SameIdentifier(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::optional<int> TEnumType::ValueOf(std::string_view name) const {
  for (std::size_t i = 0; i < Values.size(); ++i)
    if (SameIdentifier(Values[i], name)) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<std::int64_t> TIntegerType::ValueOf(std::string_view name) const {
  for (const TIdentMapEntry& entry : Idents)
    if (SameIdentifier(entry.Name, name)) return entry.Value;
  return std::nullopt;
}

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const {
  // Compares addresses, not names, and starts at the class itself, so a class inherits from
  // itself.
  for (const TClassInfo* info = this; info; info = info->parent_)
    if (info == &ancestor) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  return FindNamed(properties_, name);
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  return FindNamed(methods_, name);
}

const TFieldInfo* TClassInfo::FindField(std::string_view name) const {
  return FindNamed(fields_, name);
}

TComponent* TClassInfo::Create(TComponent* AOwner) const {
  if (!create_) throw Exception("Class " + name_ + " cannot be created by name");
  return create_(AOwner);
}

bool IsStoredProp(const TObject& instance, const TPropInfo& prop) {
  if (!prop.Stored) return false;
  // Without a default or a way to read the value there is nothing to compare, so the property is
  // stored.
  if (!prop.Default || !prop.GetOrd) return true;
  return prop.GetOrd(instance) != *prop.Default;
}
