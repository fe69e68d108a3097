// SPDX-License-Identifier: GPL-3.0-or-later
// Published properties: what each class offers a stored form description. A class lists its
// properties in declared order (after those it inherits), each with its type, its default and
// whether it is stored, and with accessors that run the class's own getters and setters; a
// form class also lists its published methods (event handlers) and component fields.
//
// A class describes itself once, in its source file:
//
//   const TClassInfo& TSpinBox::StaticClassInfo() {
//     static const TClassInfo info = DescribeClass<TSpinBox, TWinControl>("TSpinBox", [](auto& p) {
//       p.Property("MinValue", &TSpinBox::MinValue).Default(0);
//       p.Property("Mode", &TSpinBox::Mode, &TSpinBox::SetMode, SpinBoxModeType).Default(fsDecimal);
//       p.Property("Value", &TSpinBox::Value, &TSpinBox::SetValue).Default(0);
//     });
//     return info;
//   }
//
// and a component class also overrides ClassInfo() to return it. The kind of a property
// follows from the C++ type of its value: bool, an integer type (optionally with a
// TIntegerType that names values; an enumeration given a TIntegerType counts as one), a
// floating type, std::string, an enumeration or a TSet (both with their TEnumType), a
// std::function (an event), or a pointer to an object that has its own StaticClassInfo (a
// nested object such as a font, whose properties are set one by one: use Object()).
#pragma once

#include <algorithm>
#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Set.h"

// Names of classes, properties, values and methods match without regard to the case of A..Z.
bool SameIdentifier(std::string_view a, std::string_view b);

enum TTypeKind { tkInteger, tkBoolean, tkFloat, tkString, tkEnumeration, tkSet, tkClass, tkMethod };

// The names of an enumeration's values, the first one naming 0. Set types use the enumeration
// of their elements.
struct TEnumType {
  std::string Name;
  std::vector<std::string> Values;

  // Without regard to case.
  std::optional<int> ValueOf(std::string_view name) const;
};

// An integer type with a range and, optionally, names that stand for values (colours, say).
struct TIdentMapEntry {
  std::int64_t Value;
  std::string Name;
};
struct TIntegerType {
  std::string Name;
  std::int64_t MinValue;
  std::int64_t MaxValue;
  std::vector<TIdentMapEntry> Idents;

  // Without regard to case.
  std::optional<std::int64_t> ValueOf(std::string_view name) const;
};

class TClassInfo;

// One published property. Only the accessors of its kind are set: the ordinal ones for
// integers, booleans, enumerations and sets (a set as a bit mask of its elements).
struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkInteger;
  // Its place in the class's published order; inherited properties come first.
  int Index = 0;
  // For ordinal kinds: the value a writer leaves out. None: always stored.
  std::optional<std::int64_t> Default;
  // False: never stored with a form.
  bool Stored = true;

  std::int64_t MinValue = 0;  // integers: the range of the value's type
  std::int64_t MaxValue = 0;
  const TIntegerType* IntegerType = nullptr;   // integers with named values
  const TEnumType* EnumType = nullptr;         // enumerations, and the elements of sets
  const TClassInfo& (*PropClass)() = nullptr;  // nested objects
  std::type_index EventType = typeid(void);    // events: the std::function type

  std::function<std::int64_t(const TObject&)> GetOrd;
  std::function<void(TObject&, std::int64_t)> SetOrd;
  std::function<long double(const TObject&)> GetFloat;
  std::function<void(TObject&, long double)> SetFloat;
  std::function<std::string(const TObject&)> GetStr;
  std::function<void(TObject&, const std::string&)> SetStr;
  std::function<TObject*(TObject&)> GetObject;
  // Takes a std::any that holds exactly the event's std::function type.
  std::function<void(TObject&, const std::any&)> SetMethod;
  std::function<bool(const TObject&)> MethodAssigned;
};

// A published method: an event handler that a description names.
struct TMethodInfo {
  std::string Name;
  std::type_index EventType = typeid(void);
  // The handler bound to `instance`, as a std::any holding the std::function of EventType.
  std::function<std::any(TObject& instance)> Bind;
};

// A published component field of a form, filled with the component of that name.
struct TFieldInfo {
  std::string Name;
  const TClassInfo& (*FieldClass)() = nullptr;
  // Stores `component`, which is of FieldClass or a descendant, or nullptr.
  std::function<void(TObject& instance, TComponent* component)> Assign;
};

class TClassInfo {
 public:
  const std::string& Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  std::type_index Type() const { return type_; }
  bool InheritsFrom(const TClassInfo& ancestor) const;

  // In published order. Lookups are without regard to case.
  const std::vector<TPropInfo>& Properties() const { return properties_; }
  const TPropInfo* FindProperty(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;
  const TFieldInfo* FindField(std::string_view name) const;

  // Components whose class has a public constructor taking the owner can be created by name.
  bool CanCreate() const { return static_cast<bool>(create_); }
  // Creates one with New, so AfterConstruction has run; the owner owns it.
  TComponent* Create(TComponent* AOwner) const;

 private:
  template <class C>
  friend class TPublisher;

  TClassInfo(std::string name, const TClassInfo* parent, std::type_index type)
      : name_(std::move(name)), parent_(parent), type_(type) {}

  std::string name_;
  const TClassInfo* parent_;
  std::type_index type_;
  std::vector<TPropInfo> properties_;
  std::vector<TMethodInfo> methods_;
  std::vector<TFieldInfo> fields_;
  std::function<TComponent*(TComponent*)> create_;
};

// Whether a writer would store the property: it is stored and it has no default, or its value
// differs from the default.
bool IsStoredProp(const TObject& instance, const TPropInfo& prop);

// The fine print of a property declaration: `.Default(x)` and `.Stored(false)`.
class TPropertyOptions {
 public:
  explicit TPropertyOptions(TPropInfo& info) : info_(&info) {}
  TPropertyOptions& Default(std::int64_t value) {
    info_->Default = value;
    return *this;
  }
  template <class E>
  requires std::is_enum_v<E> TPropertyOptions& Default(E value) {
    return Default(static_cast<std::int64_t>(value));
  }
  template <class E>
  TPropertyOptions& Default(TSet<E> value) {
    return Default(static_cast<std::int64_t>(value.Bits()));
  }
  TPropertyOptions& Stored(bool stored) {
    info_->Stored = stored;
    return *this;
  }

 private:
  TPropInfo* info_;
};

namespace typinfo_detail {

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
  using Element = E;
};

template <class T>
struct IsFunction : std::false_type {};
template <class Signature>
struct IsFunction<std::function<Signature>> : std::true_type {};

// A field, or a getter method.
template <class C, class Accessor>
decltype(auto) ReadVia(const C& object, Accessor accessor) {
  if constexpr (std::is_member_object_pointer_v<Accessor>)
    return (object.*accessor);
  else
    return (object.*accessor)();
}

// A field, or a setter method.
template <class C, class Accessor, class Value>
void WriteVia(C& object, Accessor accessor, Value&& value) {
  if constexpr (std::is_member_object_pointer_v<Accessor>)
    object.*accessor = std::forward<Value>(value);
  else
    (object.*accessor)(std::forward<Value>(value));
}

template <class C, class Accessor>
using ValueOf =
    std::remove_cvref_t<decltype(ReadVia(std::declval<const C&>(), std::declval<Accessor>()))>;

}  // namespace typinfo_detail

// Collects the published properties, methods and fields of class C; see DescribeClass.
template <class C>
class TPublisher {
 public:
  TPublisher(std::string name, const TClassInfo* parent)
      : info_(std::move(name), parent, typeid(C)) {
    if (parent) {
      info_.properties_ = parent->properties_;
      info_.methods_ = parent->methods_;
      info_.fields_ = parent->fields_;
    }
    if constexpr (std::is_base_of_v<TComponent, C> && !std::is_abstract_v<C> &&
                  std::is_constructible_v<C, TComponent*>)
      info_.create_ = [](TComponent* owner) -> TComponent* { return New<C>(owner); };
  }

  // A property read through `get` and written through `set` (each a field or a method).
  // `type` is the TEnumType of an enumeration or set, or a TIntegerType for an integer.
  template <class Get, class Set>
  requires std::is_member_pointer_v<Set> TPropertyOptions Property(std::string name, Get get,
                                                                   Set set) {
    return Add<Get, Set, void>(std::move(name), get, set, nullptr);
  }
  template <class Get, class Set, class Type>
  requires std::is_member_pointer_v<Set> TPropertyOptions Property(std::string name, Get get,
                                                                   Set set, const Type& type) {
    return Add(std::move(name), get, set, &type);
  }
  // A property that reads and writes a field directly.
  template <class Field>
  requires std::is_member_object_pointer_v<Field> TPropertyOptions Property(std::string name,
                                                                            Field field) {
    return Add<Field, Field, void>(std::move(name), field, field, nullptr);
  }
  template <class Field, class Type>
  requires std::is_member_object_pointer_v<Field> &&
      (!std::is_member_pointer_v<Type>)TPropertyOptions
      Property(std::string name, Field field, const Type& type) {
    return Add(std::move(name), field, field, &type);
  }
  // A nested object, reached through a field or a getter; its own properties are set.
  template <class Get>
  TPropertyOptions Object(std::string name, Get get) {
    using Pointer = typinfo_detail::ValueOf<C, Get>;
    using Nested = std::remove_pointer_t<Pointer>;
    static_assert(std::is_pointer_v<Pointer> && std::is_base_of_v<TObject, Nested>,
                  "a nested object property gives a pointer to a TObject");
    TPropInfo prop = Named(std::move(name), tkClass);
    prop.PropClass = &Nested::StaticClassInfo;
    prop.GetObject = [get](TObject& object) -> TObject* {
      return typinfo_detail::ReadVia(static_cast<const C&>(object), get);
    };
    return Publish(std::move(prop));
  }

  // A published method: an event handler that descriptions bind by name.
  template <class Owner, class Result, class... Args>
  void Method(std::string name, Result (Owner::*method)(Args...)) {
    static_assert(std::is_base_of_v<Owner, C>);
    using Event = std::function<Result(Args...)>;
    TMethodInfo info{std::move(name), typeid(Event), [method](TObject& instance) -> std::any {
                       C* self = &static_cast<C&>(instance);
                       return Event([self, method](Args... args) -> Result {
                         return (self->*method)(std::forward<Args>(args)...);
                       });
                     }};
    ReplaceOrAppend(info_.methods_, std::move(info));
  }

  // A published component field, filled with the component of the same name.
  template <class Owner, class Component>
  void Field(std::string name, Component* Owner::*field) {
    static_assert(std::is_base_of_v<Owner, C> && std::is_base_of_v<TComponent, Component>);
    TFieldInfo info{std::move(name), &Component::StaticClassInfo,
                    [field](TObject& instance, TComponent* component) {
                      static_cast<C&>(instance).*field = dynamic_cast<Component*>(component);
                    }};
    ReplaceOrAppend(info_.fields_, std::move(info));
  }

  TClassInfo Finish() { return std::move(info_); }

 private:
  template <class Get, class Set, class Type>
  TPropertyOptions Add(std::string name, Get get, Set set, const Type* type) {
    using namespace typinfo_detail;
    using V = ValueOf<C, Get>;
    const auto read = [get](const TObject& object) -> decltype(auto) {
      return ReadVia(static_cast<const C&>(object), get);
    };
    const auto write = [set](TObject& object, auto&& value) {
      WriteVia(static_cast<C&>(object), set, std::forward<decltype(value)>(value));
    };

    TPropInfo prop = Named(std::move(name), tkInteger);
    if constexpr (std::is_same_v<V, bool>) {
      prop.Kind = tkBoolean;
      prop.GetOrd = [read](const TObject& o) -> std::int64_t { return read(o) ? 1 : 0; };
      prop.SetOrd = [write](TObject& o, std::int64_t v) { write(o, v != 0); };
    } else if constexpr (std::is_integral_v<V> ||
                         (std::is_enum_v<V> && std::is_same_v<Type, TIntegerType>)) {
      // An enumeration published with a TIntegerType is an integer type with named values
      // (a colour type, say).
      using Number = typename std::conditional_t<std::is_enum_v<V>, std::underlying_type<V>,
                                                 std::type_identity<V>>::type;
      static_assert(sizeof(Number) < sizeof(std::int64_t) || std::is_signed_v<Number>,
                    "the value range must fit 64-bit signed numbers");
      prop.MinValue = std::numeric_limits<Number>::min();
      prop.MaxValue = std::numeric_limits<Number>::max();
      if constexpr (std::is_same_v<Type, TIntegerType>) {
        prop.IntegerType = type;
        prop.MinValue = std::max(prop.MinValue, type->MinValue);
        prop.MaxValue = std::min(prop.MaxValue, type->MaxValue);
      }
      prop.GetOrd = [read](const TObject& o) {
        return static_cast<std::int64_t>(static_cast<Number>(read(o)));
      };
      prop.SetOrd = [write](TObject& o, std::int64_t v) {
        write(o, static_cast<V>(static_cast<Number>(v)));
      };
    } else if constexpr (std::is_enum_v<V>) {
      static_assert(std::is_same_v<Type, TEnumType>, "an enumeration property needs its TEnumType");
      prop.Kind = tkEnumeration;
      prop.EnumType = type;
      prop.GetOrd = [read](const TObject& o) { return static_cast<std::int64_t>(read(o)); };
      prop.SetOrd = [write](TObject& o, std::int64_t v) { write(o, static_cast<V>(v)); };
    } else if constexpr (IsSet<V>::value) {
      static_assert(std::is_same_v<Type, TEnumType>,
                    "a set property needs its elements' TEnumType");
      using E = typename IsSet<V>::Element;
      prop.Kind = tkSet;
      prop.EnumType = type;
      const int count = static_cast<int>(type->Values.size());
      prop.GetOrd = [read, count](const TObject& o) {
        const V value = read(o);
        std::int64_t bits = 0;
        for (int e = 0; e < count; ++e)
          if (value.Contains(static_cast<E>(e))) bits |= std::int64_t{1} << e;
        return bits;
      };
      prop.SetOrd = [write, count](TObject& o, std::int64_t bits) {
        V value;
        for (int e = 0; e < count; ++e)
          if (bits & (std::int64_t{1} << e)) value.Include(static_cast<E>(e));
        write(o, value);
      };
    } else if constexpr (std::is_floating_point_v<V>) {
      prop.Kind = tkFloat;
      prop.GetFloat = [read](const TObject& o) { return static_cast<long double>(read(o)); };
      prop.SetFloat = [write](TObject& o, long double v) { write(o, static_cast<V>(v)); };
    } else if constexpr (std::is_same_v<V, std::string>) {
      prop.Kind = tkString;
      prop.GetStr = [read](const TObject& o) { return std::string(read(o)); };
      prop.SetStr = [write](TObject& o, const std::string& v) { write(o, v); };
    } else if constexpr (IsFunction<V>::value) {
      prop.Kind = tkMethod;
      prop.EventType = typeid(V);
      prop.MethodAssigned = [read](const TObject& o) { return static_cast<bool>(read(o)); };
      prop.SetMethod = [write](TObject& o, const std::any& handler) {
        write(o, std::any_cast<const V&>(handler));
      };
    } else {
      static_assert(sizeof(V) == 0,
                    "no published property kind for this type; nested objects use Object()");
    }
    return Publish(std::move(prop));
  }

  static TPropInfo Named(std::string name, TTypeKind kind) {
    TPropInfo prop;
    prop.Name = std::move(name);
    prop.Kind = kind;
    return prop;
  }

  // A redeclared inherited property keeps its place; a new one goes last.
  TPropertyOptions Publish(TPropInfo prop) {
    std::vector<TPropInfo>& props = info_.properties_;
    for (TPropInfo& existing : props) {
      if (SameIdentifier(existing.Name, prop.Name)) {
        prop.Index = existing.Index;
        existing = std::move(prop);
        return TPropertyOptions(existing);
      }
    }
    prop.Index = static_cast<int>(props.size());
    props.push_back(std::move(prop));
    return TPropertyOptions(props.back());
  }

  template <class Info>
  static void ReplaceOrAppend(std::vector<Info>& list, Info info) {
    for (Info& existing : list)
      if (SameIdentifier(existing.Name, info.Name)) {
        existing = std::move(info);
        return;
      }
    list.push_back(std::move(info));
  }

  TClassInfo info_;
};

// The description of class C, which inherits the properties, methods and fields of Base
// (void for none). `publish` receives a TPublisher<C>&.
template <class C, class Base = void, class Publish>
TClassInfo DescribeClass(std::string name, Publish publish) {
  const TClassInfo* parent = nullptr;
  if constexpr (!std::is_void_v<Base>) {
    static_assert(std::is_base_of_v<Base, C>);
    parent = &Base::StaticClassInfo();
  }
  TPublisher<C> publisher(std::move(name), parent);
  publish(publisher);
  return publisher.Finish();
}
