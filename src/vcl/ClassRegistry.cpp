// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/ClassRegistry.h"

#include <string>
#include <vector>

namespace {

// Holds the list of component classes that can be looked up by name, as pointers to their
// descriptions. RegisterClass fills it, GetClass searches it, and FindClass turns a miss into an
// exception. The list is created on first use, so static initialisers elsewhere can register
// classes. The descriptions are not copied and must outlive the lookups.
std::vector<const TClassInfo*>& Registered() {
  static std::vector<const TClassInfo*> classes;
  return classes;
}

}  // namespace

// Registering the same description twice does nothing; a different one under a matching name
// throws.
void RegisterClass(const TClassInfo& ComponentClass) {
  if (const TClassInfo* known = GetClass(ComponentClass.Name())) {
    if (known == &ComponentClass) return;
    throw Exception("A class named " + ComponentClass.Name() + " is already registered");
  }
  Registered().push_back(&ComponentClass);
}

// A clash throws part way through, and the classes before it stay registered.
void RegisterClasses(std::initializer_list<const TClassInfo*> ComponentClasses) {
  for (const TClassInfo* componentClass : ComponentClasses) RegisterClass(*componentClass);
}

const TClassInfo* GetClass(std::string_view ClassName) {
  for (const TClassInfo* componentClass : Registered())
    if (SameIdentifier(componentClass->Name(), ClassName)) return componentClass;
  return nullptr;
}

const TClassInfo& FindClass(std::string_view ClassName) {
  if (const TClassInfo* componentClass = GetClass(ClassName)) return *componentClass;
  throw EClassNotFound("Class " + std::string(ClassName) + " not found");
}
