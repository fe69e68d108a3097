// SPDX-License-Identifier: GPL-3.0-or-later
// The reader works in three passes: the text is parsed into blocks, every name in the blocks is
// resolved against the classes (so that a faulty description changes nothing), and only then
// are the components created and their properties set.
#include "vcl/FormReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "os/Resources.h"
#include "vcl/ClassRegistry.h"
#include "vcl/TypInfo.h"

namespace {

// The root block has depth 0 and depth 64 is still accepted, so 65 levels can be open at once. The
// limit bounds the recursion of Block, and with it that of Plan and Read, which walk the same
// tree.
constexpr int kDeepestNesting = 64;

[[noreturn]] void Fail(std::string_view source, int line, const std::string& what) {
  throw EReadError(std::string(source) + " line " + std::to_string(line) + ": " + what);
}

// ---- Parsing --------------------------------------------------------------------------------

struct Literal {
  // The kind says how the value was written, not what the property wants. Planner::Convert brings
  // the two together, which is why an Integer can still end up in a float property.
  enum class Kind { Integer, Float, String, Identifier, Set };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  long double floating = 0;
  std::string text;                   // a string's content, an identifier
  std::vector<std::string> elements;  // a set's identifiers
  std::string spelling;               // as written, for messages
};

struct PropertyLine {
  int line = 0;
  // The parts between the dots, in order: Font.Size gives {Font, Size}. Property puts in at least
  // one part, and Resolve relies on that when it takes the last.
  std::vector<std::string> path;
  Literal value;

  std::string DottedName() const {
    std::string name;
    for (const std::string& part : path) name += (name.empty() ? "" : ".") + part;
    return name;
  }
};

struct ObjectBlock {
  int line = 0;
  std::string name;
  std::string className;
  std::vector<PropertyLine> properties;
  std::vector<ObjectBlock> children;
};

// Compares ranges of plain ASCII letters, so the result does not depend on the locale and bytes
// above 127 never belong to an identifier.
bool IsIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || IsDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns -1 for a character that is no hexadecimal digit; Number uses that to find where the
// digits stop.
int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the tokens of one line.
class LineScanner {
 public:
  LineScanner(std::string_view text, std::string_view source, int line)
      : rest_(text), source_(source), line_(line) {}

  void SkipBlanks() {
    while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
  }
  bool AtEnd() {
    SkipBlanks();
    return rest_.empty();
  }
  // Consumes the character only on a match. After a failed try just the blanks are gone, so the
  // caller can test for another character or report the error.
  bool Take(char c) {
    SkipBlanks();
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  std::string_view Rest() const { return rest_; }

  std::string Identifier(const char* what) {
    SkipBlanks();
    if (rest_.empty() || !IsIdentifierStart(rest_.front())) Fail(std::string("expected ") + what);
    std::size_t length = 1;
    while (length < rest_.size() && IsIdentifierPart(rest_[length])) ++length;
    std::string identifier(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return identifier;
  }

  // The first character alone decides the kind. Text behind the value is left in rest_ for the
  // caller to check, as Property does with AtEnd.
  Literal Value() {
    SkipBlanks();
    const std::string_view start = rest_;
    Literal value;
    if (rest_.empty()) Fail("expected a value after \"=\"");
    const char first = rest_.front();
    if (first == '\'') {
      value.kind = Literal::Kind::String;
      value.text = QuotedString();
    } else if (first == '[') {
      value.kind = Literal::Kind::Set;
      value.elements = SetElements();
    } else if (IsIdentifierStart(first)) {
      value.kind = Literal::Kind::Identifier;
      value.text = Identifier("a value");
    } else if (IsDigit(first) || first == '$' || first == '+' || first == '-') {
      Number(value);
    } else {
      Fail("expected a value after \"=\", found \"" + std::string(rest_) + "\"");
    }
    // What was consumed is the difference between the view before and after: if 10 characters were
    // left and 7 remain, the first 3 are the spelling. This must come after the branches have
    // moved rest_.
    value.spelling = std::string(start.substr(0, start.size() - rest_.size()));
    return value;
  }

  [[noreturn]] void Fail(const std::string& what) const { ::Fail(source_, line_, what); }

 private:
  std::string QuotedString() {
    // Drops the opening quote, which Value has already seen.
    rest_.remove_prefix(1);
    std::string text;
    for (;;) {
      const auto quote = rest_.find('\'');
      if (quote == std::string_view::npos) Fail("a string is not closed on its line");
      text += rest_.substr(0, quote);
      rest_.remove_prefix(quote + 1);
      // A quote followed by a second one stands for a quote in the text, and a quote followed by
      // anything else closes the string. So 'it''s' is read as "it", a quote, then "s", and ''
      // alone is the empty string.
      if (rest_.empty() || rest_.front() != '\'') return text;
      text += '\'';
      rest_.remove_prefix(1);
    }
  }

  std::vector<std::string> SetElements() {
    rest_.remove_prefix(1);
    std::vector<std::string> elements;
    // The empty set is settled here because the loop below demands an identifier first. For the
    // same reason a comma before the closing bracket is an error.
    if (Take(']')) return elements;
    do elements.push_back(Identifier("a set element"));
    while (Take(','));
    if (!Take(']')) Fail("expected \",\" or \"]\" in a set");
    return elements;
  }

  // Reads sign and digits by hand to check the range exactly, and hands over to FloatNumber when a
  // fraction or exponent follows. No blank is allowed between the sign and the digits.
  void Number(Literal& value) {
    bool negative = false;
    if (rest_.front() == '+' || rest_.front() == '-') {
      negative = rest_.front() == '-';
      rest_.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    // The negative side reaches one further than the positive: the magnitude may be 2^63 after a
    // minus, but at most 2^63 - 1 otherwise.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::size_t digits = 0;
    if (!rest_.empty() && rest_.front() == '$') {
      rest_.remove_prefix(1);
      for (; digits < rest_.size() && HexDigitValue(rest_[digits]) >= 0; ++digits) {
        const auto digit = static_cast<std::uint64_t>(HexDigitValue(rest_[digits]));
        // Tested before multiplying, so magnitude * 16 + digit can neither pass the limit nor wrap
        // around.
        if (magnitude > (limit - digit) / 16) Fail("a number too large");
        magnitude = magnitude * 16 + digit;
      }
      if (digits == 0) Fail("expected hexadecimal digits after \"$\"");
    } else {
      std::size_t end = 0;
      while (end < rest_.size() && IsDigit(rest_[end])) ++end;
      if (end == 0) Fail("expected digits");
      // Decided before the digits are added up, so a long number such as 99999999999999999999.5
      // becomes a float instead of failing the integer range check.
      if (end < rest_.size() && (rest_[end] == '.' || rest_[end] == 'e' || rest_[end] == 'E')) {
        FloatNumber(value, negative);
        return;
      }
      for (; digits < end; ++digits) {
        const auto digit = static_cast<std::uint64_t>(rest_[digits] - '0');
        // With the positive limit 9223372036854775807 and a magnitude of 922337203685477580, a
        // last digit 7 passes, since (limit - 7) / 10 equals the magnitude. A digit 8 gives a
        // quotient one smaller and fails; after a minus sign the 8 is accepted.
        if (magnitude > (limit - digit) / 10) Fail("a number too large");
        magnitude = magnitude * 10 + digit;
      }
    }
    // Catches letters stuck to the digits, such as 12px or $1G, which would otherwise be reported
    // as stray text after the value.
    if (digits < rest_.size() && IsIdentifierPart(rest_[digits])) Fail("a malformed number");
    rest_.remove_prefix(digits);
    value.kind = Literal::Kind::Integer;
    // Negating while still unsigned keeps the lowest value legal: 0 - 2^63 is 2^63 again in 64
    // bits, and the cast turns it into the minimum of int64_t. Negating a signed value could
    // overflow there.
    value.integer =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  }

  // Expects rest_ to start with a digit, the sign having been taken off by Number and passed in as
  // a flag.
  void FloatNumber(Literal& value, bool negative) {
    long double magnitude = 0;
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), magnitude,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range) Fail("a number too large");
    const auto length = static_cast<std::size_t>(end - rest_.data());
    // from_chars stops at the longest valid prefix, so the character after it needs a look: 1e
    // stops before the e, and 1.2.3 before the second dot. A number ending in its dot, as 1., is
    // refused too. The error test comes first because length is 0 when nothing could be parsed.
    if (error != std::errc() || rest_[length - 1] == '.' ||
        (length < rest_.size() && (IsIdentifierPart(rest_[length]) || rest_[length] == '.')))
      Fail("a malformed number");
    rest_.remove_prefix(length);
    value.kind = Literal::Kind::Float;
    value.floating = negative ? -magnitude : magnitude;
  }

  std::string_view rest_;
  std::string_view source_;
  int line_;
};

class Parser {
 public:
  // Splits the text into views without copying, so the text must outlive the parser. Blank and
  // comment lines are kept, because LineNumber counts positions in lines_.
  Parser(std::string_view text, std::string_view source) : source_(source) {
    while (!text.empty()) {
      const auto newline = text.find('\n');
      std::string_view line = text.substr(0, newline);
      // Removes the carriage return of a CRLF line end, which IsBlank does not skip and AtEnd
      // would take for stray text.
      if (line.ends_with('\r')) line.remove_suffix(1);
      lines_.push_back(line);
      text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    }
  }

  ObjectBlock Parse() {
    if (!NextLine())
      Fail(source_, std::max<int>(1, static_cast<int>(lines_.size())),
           "no object in the description");
    ObjectBlock root = Block(0);
    // Block leaves current_ on the root's "end"; after it only blank lines and comments may
    // follow.
    if (NextLine()) Fail(source_, LineNumber(), "text after the end of " + root.name);
    return root;
  }

 private:
  enum class LineKind { Object, End, Property };

  // Moves to the next line that is neither blank nor a comment.
  bool NextLine() {
    while (++current_ < static_cast<std::ptrdiff_t>(lines_.size())) {
      std::string_view line = lines_[static_cast<std::size_t>(current_)];
      while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
      if (!line.empty() && !line.starts_with("//")) return true;
    }
    return false;
  }
  int LineNumber() const { return static_cast<int>(current_) + 1; }
  LineScanner Scanner() const {
    return LineScanner(lines_[static_cast<std::size_t>(current_)], source_, LineNumber());
  }

  // Looks at the line through a scanner of its own and consumes nothing, so Block and Property can
  // scan the same line again from its start.
  LineKind Kind() const {
    LineScanner scanner = Scanner();
    const std::string word = scanner.Identifier("\"object\", \"end\" or a property");
    // The two words are not reserved. "end" closes a block only when it stands alone, and "object"
    // opens one only when no "=" or "." follows, so "End = 3" and "Object.Size = 3" are read as
    // properties.
    if (SameIdentifier(word, "end") && scanner.AtEnd()) return LineKind::End;
    scanner.SkipBlanks();
    if (SameIdentifier(word, "object") && !scanner.Rest().starts_with('=') &&
        !scanner.Rest().starts_with('.'))
      return LineKind::Object;
    return LineKind::Property;
  }

  // The current line opens a block: "object Name: TClass".
  ObjectBlock Block(int depth) {
    // Matters for the root, whose first line has not been classified yet; nested calls come from
    // the Object case below.
    if (Kind() != LineKind::Object) Fail(source_, LineNumber(), "expected \"object Name: TClass\"");
    if (depth > kDeepestNesting) Fail(source_, LineNumber(), "objects nested too deep");
    LineScanner scanner = Scanner();
    scanner.Identifier("object");
    ObjectBlock block;
    block.line = LineNumber();
    block.name = scanner.Identifier("a component name after \"object\"");
    if (!scanner.Take(':')) scanner.Fail("expected \":\" and a class after " + block.name);
    block.className = scanner.Identifier("a class name");
    if (!scanner.AtEnd()) scanner.Fail("unexpected text after the class name");

    for (;;) {
      // Reported at the line that opened the block, as the end of the text would not tell which
      // object was left open.
      if (!NextLine()) Fail(source_, block.line, "object " + block.name + " has no \"end\"");
      switch (Kind()) {
        case LineKind::End:
          return block;
        case LineKind::Object:
          // The nested call returns with current_ on the child's own "end", so the NextLine at the
          // top of the loop goes on with this block.
          block.children.push_back(Block(depth + 1));
          break;
        case LineKind::Property:
          // Builder::Read sets an object's properties before it creates the children, so the
          // written order is held to the same sequence.
          if (!block.children.empty())
            Fail(source_, LineNumber(),
                 "a property of " + block.name + " after its nested objects");
          block.properties.push_back(Property());
          break;
      }
    }
  }

  // Takes the line apart without asking whether the property exists or the value suits it; that is
  // left to Planner::Resolve.
  PropertyLine Property() {
    LineScanner scanner = Scanner();
    PropertyLine property;
    property.line = LineNumber();
    do property.path.push_back(scanner.Identifier("a property name"));
    while (scanner.Take('.'));
    if (!scanner.Take('=')) scanner.Fail("expected \"=\" after " + property.DottedName());
    property.value = scanner.Value();
    if (!scanner.AtEnd())
      scanner.Fail("unexpected text after the value of " + property.DottedName());
    return property;
  }

  std::string_view source_;
  std::vector<std::string_view> lines_;
  std::ptrdiff_t current_ = -1;
};

// ---- Resolving ------------------------------------------------------------------------------

struct Assignment {
  int line = 0;
  std::string name;                    // dotted, as written
  std::vector<const TPropInfo*> path;  // the last one is set
  // The sort key in Plan, with one index for each entry of path.
  std::vector<int> order;              // published indexes along the path
  // Convert fills just the member that fits the property's kind, and Apply reads the same one.
  // Integers, booleans, enumerations and sets share the ordinal.
  std::int64_t ordinal = 0;
  long double floating = 0;
  std::string text;
  const TMethodInfo* method = nullptr;
};

struct PlannedObject {
  // Points into the tree returned by Parser::Parse, so that tree must outlive the plan.
  const ObjectBlock* block = nullptr;
  const TClassInfo* componentClass = nullptr;
  // The field of the root's class with this component's name, or null if there is none. It stays
  // null for the root itself.
  const TFieldInfo* field = nullptr;
  std::vector<Assignment> assignments;
  std::vector<PlannedObject> children;
};

class Planner {
 public:
  Planner(std::string_view source, TComponent& root)
      : source_(source), root_(root), rootClass_(root.ClassInfo()) {}

  // Checks the root, which exists already and is not created by name, then plans the whole tree.
  // Nothing in the root is altered here; mistakes are thrown as EReadError.
  PlannedObject PlanRoot(const ObjectBlock& block) {
    if (!SameIdentifier(block.className, rootClass_.Name()))
      Fail(block.line,
           "the description is of a " + block.className + ", not of a " + rootClass_.Name());
    // typeid gives the dynamic type of the root. If it differs from the type the class information
    // was made for, the root is of a class whose own published members are not described there.
    if (rootClass_.Type() != typeid(root_))
      Fail(block.line,
           "the class of " + block.name + " does not describe its own published properties");
    PlannedObject plan;
    plan.block = &block;
    plan.componentClass = &rootClass_;
    Plan(plan);
    return plan;
  }

 private:
  void Plan(PlannedObject& plan) {
    const ObjectBlock& block = *plan.block;
    for (const PropertyLine& property : block.properties)
      plan.assignments.push_back(Resolve(*plan.componentClass, property));
    // Has to run before the sort: the message names the earlier assignment as the first, which
    // holds only while they are in the order of the text.
    CheckNoneTwice(plan.assignments);
    // Properties are set in the order of their published indexes, not as written. The keys compare
    // element by element, so [5,1], [2], [5,0] become [2], [5,0], [5,1], and the parts of one
    // object property stay together.
    std::ranges::stable_sort(plan.assignments, {}, &Assignment::order);
    for (const ObjectBlock& child : block.children) plan.children.push_back(PlanChild(child));
  }

  // Plans one nested object and, through Plan, the objects inside it. The checks on class, name
  // and field come first, so a fault in the object is reported before those in its properties.
  PlannedObject PlanChild(const ObjectBlock& block) {
    PlannedObject plan;
    plan.block = &block;
    plan.componentClass = GetClass(block.className);
    if (!plan.componentClass) Fail(block.line, "class " + block.className + " not found");
    if (!plan.componentClass->CanCreate())
      Fail(block.line, "class " + block.className + " cannot be created by name");
    const auto sameName = [&](const std::string& name) { return SameIdentifier(name, block.name); };
    // names_ spans the whole tree, not just the siblings, because Builder creates each component
    // with the root as its owner. FindComponent covers those the root had before reading.
    if (std::ranges::any_of(names_, sameName) || root_.FindComponent(block.name))
      Fail(block.line, "a component named " + block.name + " already exists");
    names_.push_back(block.name);
    // Looked up in the root's class at any depth, so a component nested in a panel still fills a
    // field of the root.
    plan.field = rootClass_.FindField(block.name);
    // Guards the later Assign, which stores the created component in a field of this class.
    if (plan.field && !plan.componentClass->InheritsFrom(plan.field->FieldClass()))
      Fail(block.line, rootClass_.Name() + "." + block.name + " holds a " +
                           plan.field->FieldClass().Name() + ", which a " + block.className +
                           " is not");
    Plan(plan);
    return plan;
  }

  // Follows the dotted path from class to class. For Font.Size it finds Font in the component's
  // class, moves to the class of that property, and finds Size there.
  Assignment Resolve(const TClassInfo& componentClass, const PropertyLine& property) {
    Assignment assignment;
    assignment.line = property.line;
    assignment.name = property.DottedName();
    const TClassInfo* owner = &componentClass;
    for (std::size_t i = 0; i < property.path.size(); ++i) {
      const TPropInfo* prop = owner->FindProperty(property.path[i]);
      if (!prop) Fail(property.line, owner->Name() + " has no property " + property.path[i]);
      assignment.path.push_back(prop);
      assignment.order.push_back(prop->Index);
      // The last part is the one to be set, so it need not be an object; each part before it must
      // be, or there is no class to search next.
      if (i + 1 == property.path.size()) break;
      if (prop->Kind != tkClass) Fail(property.line, prop->Name + " has no properties of its own");
      owner = &prop->PropClass();
    }
    Convert(*assignment.path.back(), property, assignment);
    return assignment;
  }

  // Checks the literal against the property's kind and stores the converted value in the
  // assignment. Each mismatch throws, so Apply needs no checks of the value.
  void Convert(const TPropInfo& prop, const PropertyLine& property, Assignment& assignment) {
    const Literal& value = property.value;
    const int line = property.line;
    const std::string& name = assignment.name;
    switch (prop.Kind) {
      case tkInteger: {
        // A name is accepted only if the property has a table of named values; without one the
        // identifier falls through to the error below.
        if (value.kind == Literal::Kind::Identifier && prop.IntegerType) {
          const auto named = prop.IntegerType->ValueOf(value.text);
          if (!named)
            Fail(line, prop.IntegerType->Name + " has no value named " + value.text + " (for " +
                           name + ")");
          assignment.ordinal = *named;
        } else if (value.kind == Literal::Kind::Integer) {
          assignment.ordinal = value.integer;
        } else {
          Fail(line, name + " takes an integer, not " + value.spelling);
        }
        // Applies to named values as well as to written numbers.
        if (assignment.ordinal < prop.MinValue || assignment.ordinal > prop.MaxValue)
          Fail(line, value.spelling + " is out of range for " + name + " (" +
                         std::to_string(prop.MinValue) + ".." + std::to_string(prop.MaxValue) +
                         ")");
        return;
      }
      case tkBoolean:
        if (value.kind == Literal::Kind::Identifier && SameIdentifier(value.text, "True")) {
          assignment.ordinal = 1;
        } else if (value.kind == Literal::Kind::Identifier && SameIdentifier(value.text, "False")) {
          assignment.ordinal = 0;
        } else {
          Fail(line, name + " takes True or False, not " + value.spelling);
        }
        return;
      case tkEnumeration: {
        if (value.kind != Literal::Kind::Identifier)
          Fail(line, name + " takes a value of " + prop.EnumType->Name + ", not " + value.spelling);
        const auto element = prop.EnumType->ValueOf(value.text);
        if (!element)
          Fail(line, prop.EnumType->Name + " has no value " + value.text + " (for " + name + ")");
        assignment.ordinal = *element;
        return;
      }
      case tkSet:
        if (value.kind != Literal::Kind::Set)
          Fail(line, name + " takes a set of " + prop.EnumType->Name + ", as [a, b], not " +
                         value.spelling);
        for (const std::string& text : value.elements) {
          const auto element = prop.EnumType->ValueOf(text);
          if (!element)
            Fail(line, prop.EnumType->Name + " has no value " + text + " (for " + name + ")");
          // Each element sets the bit at its ordinal: elements with ordinals 0 and 2 give 1 | 4 =
          // 5. Naming an element twice changes nothing, and an empty set stays 0.
          assignment.ordinal |= std::int64_t{1} << *element;
        }
        return;
      case tkFloat:
        if (value.kind == Literal::Kind::Float) {
          assignment.floating = value.floating;
        } else if (value.kind == Literal::Kind::Integer) {
          // A whole number needs no decimal point here, so 3 is taken as 3.0.
          assignment.floating = static_cast<long double>(value.integer);
        } else {
          Fail(line, name + " takes a number, not " + value.spelling);
        }
        return;
      case tkString:
        if (value.kind != Literal::Kind::String)
          Fail(line, name + " takes a quoted string, not " + value.spelling);
        assignment.text = value.text;
        return;
      case tkMethod:
        if (value.kind != Literal::Kind::Identifier)
          Fail(line, name + " takes a handler's name, not " + value.spelling);
        // Handlers are methods of the root's class, even for an event of a nested component; Apply
        // later binds them to the root object.
        assignment.method = rootClass_.FindMethod(value.text);
        if (!assignment.method)
          Fail(line, rootClass_.Name() + " has no published method " + value.text + " (for " +
                         name + ")");
        // The handler will be called with the event's parameters, so a method published for
        // another event type must not be attached.
        if (assignment.method->EventType != prop.EventType)
          Fail(line, "handler " + value.text + " does not take the parameters of " + name);
        return;
      case tkClass:
        Fail(line,
             name + " is an object; set its properties one by one (" + name + ".<property> = ...)");
    }
  }

  // Compares the resolved properties instead of the spelling. Font.Size and Font.Color share a
  // first part but differ in the second, so both may be set.
  void CheckNoneTwice(const std::vector<Assignment>& assignments) {
    for (std::size_t i = 0; i < assignments.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (assignments[i].path == assignments[j].path)
          Fail(assignments[i].line, assignments[i].name + " is set twice (first on line " +
                                        std::to_string(assignments[j].line) + ")");
  }

  [[noreturn]] void Fail(int line, const std::string& what) const { ::Fail(source_, line, what); }

  std::string_view source_;
  TComponent& root_;
  const TClassInfo& rootClass_;
  // The components of the description so far.
  std::vector<std::string> names_;
};

// ---- Building -------------------------------------------------------------------------------

class Builder {
 public:
  Builder(std::string_view source, TComponent& root) : source_(source), root_(root) {}

  // Reads the whole tree first and calls Loaded afterwards, so that a component's Loaded runs when
  // the others have been created and their properties set. A Builder serves one call, as loaded_
  // and finishedUpTo_ are not reset.
  void Build(const PlannedObject& plan) {
    try {
      BeginLoading(root_);
      root_.SetName(plan.block->name);
      Read(root_, plan);
      // Runs in the order of creation, a parent before its children. The counter moves on only
      // after Loaded has returned, so a component whose Loaded throws still counts as unfinished.
      for (; finishedUpTo_ < loaded_.size(); ++finishedUpTo_) loaded_[finishedUpTo_]->Loaded();
    } catch (...) {
      // Takes the unfinished components out of the loading state, which would otherwise outlast
      // the failed read. Those whose Loaded has returned are left alone.
      for (std::size_t i = finishedUpTo_; i < loaded_.size(); ++i) {
        loaded_[i]->ComponentState.Exclude(csLoading);
        loaded_[i]->ComponentState.Exclude(csReading);
      }
      throw;
    }
  }

 private:
  void BeginLoading(TComponent& component) {
    component.ComponentState.Include(csLoading);
    component.ComponentState.Include(csReading);
    loaded_.push_back(&component);
  }

  // Goes depth first: the component's properties, then each child in the order of the text,
  // complete with its own children.
  void Read(TComponent& component, const PlannedObject& plan) {
    for (const Assignment& assignment : plan.assignments) {
      Guarded(assignment.line, "setting " + plan.block->name + "." + assignment.name,
              [&] { Apply(component, assignment); });
    }
    for (const PlannedObject& child : plan.children) {
      TComponent* created = nullptr;
      Guarded(child.block->line, "creating " + child.block->name,
              [&] { created = child.componentClass->Create(&root_); });
      // The flags are set before the name, the parent and the properties, so code that runs on
      // those changes can tell that the component is still being read.
      BeginLoading(*created);
      created->SetName(child.block->name);
      if (child.field) child.field->Assign(root_, created);
      // The child gets its parent before its properties are set by the Read below. That call
      // stands outside Guarded, so an error deep in the tree is not wrapped again at each level.
      Guarded(child.block->line, "placing " + child.block->name + " in " + plan.block->name,
              [&] { created->SetParentComponent(&component); });
      Read(*created, child);
    }
    // Reading ends for a component once its children are done, while csLoading stays set until the
    // loop in Build.
    component.ComponentState.Exclude(csReading);
  }

  // Walks to the object that holds the last property, then sets it. For Font.Size the target moves
  // from the component to its Font; a path of one part leaves it at the component.
  void Apply(TComponent& component, const Assignment& assignment) {
    TObject* target = &component;
    for (std::size_t i = 0; i + 1 < assignment.path.size(); ++i) {
      target = assignment.path[i]->GetObject(*target);
      // Planning knows the class of an object property but not whether this instance holds an
      // object, so that can be tested only now.
      if (!target) throw Exception(assignment.path[i]->Name + " is nil");
    }
    const TPropInfo& prop = *assignment.path.back();
    switch (prop.Kind) {
      case tkInteger:
      case tkBoolean:
      case tkEnumeration:
      case tkSet:
        prop.SetOrd(*target, assignment.ordinal);
        break;
      case tkFloat:
        prop.SetFloat(*target, assignment.floating);
        break;
      case tkString:
        prop.SetStr(*target, assignment.text);
        break;
      case tkMethod:
        prop.SetMethod(*target, assignment.method->Bind(root_));
        break;
      case tkClass:
        break;  // refused while resolving
    }
  }

  // Runs one step and turns a std::exception from it into an EReadError with the source, the line
  // and what was being done. Other exceptions pass through unchanged.
  template <class Step>
  void Guarded(int line, const std::string& what, Step step) {
    try {
      step();
    } catch (const std::exception& error) {
      Fail(source_, line, "error " + what + ": " + error.what());
    }
  }

  std::string_view source_;
  TComponent& root_;
  std::vector<TComponent*> loaded_;
  // Components before this one have run their Loaded.
  std::size_t finishedUpTo_ = 0;
};

}  // namespace

// SourceName serves the messages alone. Parsing and planning both finish before Build makes its
// first change to Root.
void ReadComponentText(std::string_view Text, TComponent* Root, std::string_view SourceName) {
  if (!Root) throw EReadError(std::string(SourceName) + ": no component to read into");
  // Kept in a variable because the plan points into it until Build returns.
  const ObjectBlock description = Parser(Text, SourceName).Parse();
  const PlannedObject plan = Planner(SourceName, *Root).PlanRoot(description);
  Builder(SourceName, *Root).Build(plan);
}

// Reads a form stored as text in the program's resources; the resource name stands in for a file
// name in messages.
void ReadComponentRes(std::string_view ResName, TComponent* Root) {
  const auto bytes = os::FindResource(ResName, os::ResourceType::FormText);
  if (!bytes) throw EReadError("Resource " + std::string(ResName) + " not found");
  // Views the bytes in place with their exact size, so no terminating zero is needed.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  ReadComponentText(text, Root, ResName);
}
