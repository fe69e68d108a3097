// SPDX-License-Identifier: GPL-3.0-or-later
// Resources compiled into the executable, found by name and type.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace os {

enum class ResourceType {
  Bitmap,     // a device-independent bitmap without its file header
  GroupIcon,  // an icon file's bytes
  FormText,   // a stored form description
};

using ResourceBytes = std::span<const std::byte>;

// Names match without regard to letter case, as resource names do.
std::optional<ResourceBytes> FindResource(std::string_view name, ResourceType type);

// Adds a resource to the table that FindResource searches; the bytes must live as long as
// the program. The generated resource units call it before main.
void RegisterResource(std::string_view name, ResourceType type, ResourceBytes bytes);

}  // namespace os
