// Edit counting for the host vocabulary and its records.
//
// Every editable object of a host vocabulary keeps its own count of setter
// calls. A reader built from a vocabulary records the counts it saw; it is
// stale exactly when a later walk over the counts differs from that record.
// Comparing a few integers per row is far cheaper than comparing words.
//
// Counts only grow. They are not synchronised: a vocabulary is edited by one
// thread at a time and never while another thread reads it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kiv {

// An object with its own count of edits (setter calls).
class EditCounted {
 public:
  // The number of setter calls made on this object; 0 after construction.
  std::int32_t Edits() const { return edits_; }

 protected:
  // Adds one edit. Wraps around instead of overflowing: only equality of
  // counts matters, and 2^32 edits between two reads is not a real case.
  void CountEdit() {
    edits_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(edits_) + 1u);
  }

 private:
  std::int32_t edits_ = 0;
};

// A visitor of edit counts: Visit takes one count and returns whether the
// walk goes on.
template <typename V>
concept Counted = requires(V visitor, std::int32_t count) {
  { visitor.Visit(count) } -> std::same_as<bool>;
};

// Records every count it is shown.
struct Recording {
  std::vector<std::int32_t> Counts;

  bool Visit(std::int32_t count) {
    Counts.push_back(count);
    return true;
  }
};

// Compares each count it is shown with the next recorded one; stops at the
// first difference or when the record is used up.
struct Comparing {
  std::span<const std::int32_t> Edits;
  std::size_t At = 0;

  bool Visit(std::int32_t count) {
    if (At >= Edits.size()) return false;
    return Edits[At++] == count;
  }
};

}  // namespace kiv

// Declares a private member `Name##_` of type Type with a public getter
// `Name()` and a public setter `Set##Name(value)` that stores the value and
// then counts one edit, whether or not the value changed. An initialiser may
// follow the macro: KIV_COUNTED(std::string, Agent) = "*";
#define KIV_COUNTED(Type, Name)                        \
 public:                                               \
  const Type& Name() const { return Name##_; }         \
  void Set##Name(Type value) {                         \
    Name##_ = std::move(value);                        \
    CountEdit();                                       \
  }                                                    \
                                                       \
 private:                                              \
  Type Name##_

// As KIV_COUNTED, for a member that is itself a counted group: a second,
// non-const getter gives access to the group's own setters, which count on
// the group and not on its owner.
#define KIV_COUNTED_GROUP(Type, Name)                  \
 public:                                               \
  const Type& Name() const { return Name##_; }         \
  Type& Name() { return Name##_; }                     \
  void Set##Name(Type value) {                         \
    Name##_ = std::move(value);                        \
    CountEdit();                                       \
  }                                                    \
                                                       \
 private:                                              \
  Type Name##_
