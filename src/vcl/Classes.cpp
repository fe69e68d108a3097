#include "vcl/Classes.h"

#include <algorithm>
#include <cstdio>

#include "vcl/SysUtils.h"

std::function<void()> ApplicationHandleException = [] {
  try {
    throw;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "unknown exception\n");
  }
};

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

void TComponent::BeforeDestruction() { ComponentState.Include(csDestroying); }

TComponent::~TComponent() {
  while (!components_.empty()) {
    TComponent* component = components_.back();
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
