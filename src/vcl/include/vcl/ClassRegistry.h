// SPDX-License-Identifier: GPL-3.0-or-later
// Component classes known by name, so that a stored form description can create them.
// Registration and look-ups happen on the main thread.
#pragma once

#include <initializer_list>
#include <string_view>

#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

class EClassNotFound : public Exception {
 public:
  using Exception::Exception;
};

// Registering a class again does nothing; another class under a name already taken raises.
void RegisterClass(const TClassInfo& ComponentClass);
void RegisterClasses(std::initializer_list<const TClassInfo*> ComponentClasses);

// The registered class of that name (without regard to case), or nullptr.
const TClassInfo* GetClass(std::string_view ClassName);
// The same, raising EClassNotFound "Class <name> not found" for an unknown name.
const TClassInfo& FindClass(std::string_view ClassName);
