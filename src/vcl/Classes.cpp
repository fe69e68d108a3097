// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/Classes.h"

#include <algorithm>
#include <cstdio>

#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

// Builds the ownership tree of components and handles exceptions that have nowhere else to go. A
// component joins its owner's list when constructed and leaves it when destroyed, and an owner
// frees what is still listed. The handler rethrows the current exception to learn its type, so it
// must be called from within a catch block. As a std::function it can be replaced.
std::function<void()> ApplicationHandleException = [] {
  try {
    throw;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "unknown exception\n");
  }
};

// BeforeDestruction runs while the object is still whole. That way csDestroying is set before the
// first destructor starts.
void TObject::Free() {
  BeforeDestruction();
  delete this;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

void TComponent::BeforeDestruction() { ComponentState.Include(csDestroying); }

TComponent::~TComponent() {
  // Frees the newest component first and reads the list afresh each round, since freeing one may
  // remove others.
  while (!components_.empty()) {
    TComponent* component = components_.back();
    // Taken out first, so the component's own destructor finds no owner and does not come back to
    // this list.
    RemoveComponent(component);
    try {
      component->Free();
    } catch (...) {
      // It raised before it was destroyed; destroy it all the same, then report.
      delete component;
      ApplicationHandleException();
    }
  }
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  std::erase(components_, component);
  component->owner_ = nullptr;
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  // Components without a name would otherwise match an empty search.
  if (AName.empty()) return nullptr;
  for (TComponent* component : components_)
    if (SameIdentifier(component->Name(), AName)) return component;
  return nullptr;
}

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TComponent>("TComponent", [](auto& p) {
    p.Property("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
    p.Property("Tag", &TComponent::Tag).Default(0);
  });
  return info;
}

const TClassInfo& TComponent::ClassInfo() const { return StaticClassInfo(); }

// Ends the loading state, which TControl::SetName checks before it copies a name to the text.
void TComponent::Loaded() { ComponentState.Exclude(csLoading); }
