// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every object and component: destruction through Free, message dispatch,
// ownership of components, and method-pointer events.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/Messages.h"
#include "vcl/Set.h"

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  // Runs BeforeDestruction, which may still raise and then leaves the object alive, then
  // destroys the object. Owners and owned objects are destroyed through it, never by delete.
  void Free();

  // Called by New once the most derived constructor has finished.
  virtual void AfterConstruction() {}
  // Called by Free while the whole object still exists.
  virtual void BeforeDestruction() {}

  // Hands a message to the handler of its number; classes override it for the messages they
  // handle and pass the rest on to the inherited Dispatch.
  virtual void Dispatch(TMessage& message) { DefaultHandler(message); }
  virtual void DefaultHandler(TMessage&) {}
};

// Creates an object and then runs its AfterConstruction, as the class library's constructors do.
template <class T, class... Args>
T* New(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  object->AfterConstruction();
  return object;
}

// Frees the object, if there is one, and clears the reference first.
template <class T>
void FreeAndNil(T*& object) {
  T* doomed = std::exchange(object, nullptr);
  if (doomed) doomed->Free();
}

// A method pointer: the handler bound to its object. Called only when assigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a method of `object` as an event handler.
template <class Object, class Result, class... Args>
std::function<Result(Args...)> MakeEvent(Object* object, Result (Object::*method)(Args...)) {
  return [object, method](Args... args) { return (object->*method)(std::forward<Args>(args)...); };
}

// The executable's own module, where its resources are.
inline constexpr HINSTANCE HInstance{1};

// Where an exception goes that nothing else can take, such as one raised while an owner frees
// its components. The application puts its error message box here; called inside a catch.
extern std::function<void()> ApplicationHandleException;

class TClassInfo;

enum TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateItem>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  // Frees the components it owns, last created first.
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }

  const std::string& Name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }
  int Tag = 0;

  TComponentState ComponentState;

  // The owned component of that name (without regard to case), or nullptr.
  TComponent* FindComponent(std::string_view AName) const;

  void BeforeDestruction() override;

  // Published properties, methods and fields (vcl/TypInfo.h). Every class that publishes
  // anything has its own StaticClassInfo and overrides ClassInfo to return it.
  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const;

  // Run by the form reader once everything that it read with the component has been set;
  // the component is no longer loading.
  virtual void Loaded();
  // The form reader hands each component the component whose block holds it; controls take
  // it as their parent, other components have none.
  virtual void SetParentComponent(TComponent*) {}

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
};
