#include "plan/selection/typed_words.h"

#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv::reading {

namespace {

// A text this short is searched directly: building the index costs more
// than the few searches a short turn asks for.
constexpr std::size_t kDirectSearchBytes = 512;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether the token holds a unit that may bound a word; such a token is
// never one whole word of the index, so it is searched directly.
bool HoldsBound(std::string_view token) {
  for (std::size_t position = 0; position < token.size();) {
    const char16_t unit = UnitAt(token, position);
    DecodeUtf8(token, position);
    if (Selector::Reader::Marks::Bounds(unit)) return true;
  }
  return false;
}

// Calls `visit(start, end)` for each maximal run of units that do not bound
// a word, in order, skipping a run that starts inside a character.
template <typename Visit>
void VisitRuns(std::string_view text, Visit&& visit) {
  std::size_t position = 0;
  while (position < text.size()) {
    // Skip the units that bound words, then take the run up to the next one.
    while (position < text.size() && Selector::Reader::Marks::Bounds(UnitAt(text, position))) {
      DecodeUtf8(text, position);
    }
    const std::size_t start = position;
    while (position < text.size() && !Selector::Reader::Marks::Bounds(UnitAt(text, position))) {
      DecodeUtf8(text, position);
    }
    // A match never starts inside a character.
    if (position > start && !IsContinuationByte(text[start])) visit(start, position);
  }
}

}  // namespace

TypedWords::TypedWords(const Selector::Reader& reader, const Selector::Reader::Marks* marks)
    : reader_(reader), marks_(marks) {}

void TypedWords::Index() {
  indexed_ = true;
  const std::string_view text = marks_->Text;
  VisitRuns(text, [&](std::size_t start, std::size_t end) {
    offsets_[AsciiLower(text.substr(start, end - start))].push_back(start);
  });
}

const std::vector<std::size_t>& TypedWords::Occurrences(std::string_view token) {
  found_.clear();
  if (marks_ == nullptr) return found_;
  const std::string_view text = marks_->Text;
  if (token.empty() || HoldsBound(token)) {
    // Such a token is no whole word of the index; Find searches for it.
    const std::size_t first = marks_->Find(token);
    if (first != std::string_view::npos) found_.push_back(first);
    return found_;
  }
  if (text.size() <= kDirectSearchBytes) {
    VisitRuns(text, [&](std::size_t start, std::size_t end) {
      if (end - start != token.size()) return;
      for (std::size_t k = 0; k < token.size(); ++k) {
        if (AsciiLower(text[start + k]) != token[k]) return;
      }
      found_.push_back(start);
    });
    return found_;
  }
  if (!indexed_) Index();
  const auto found = offsets_.find(token);
  return found == offsets_.end() ? found_ : found->second;
}

std::size_t TypedWords::Find(std::string_view token) {
  if (marks_->Text.size() <= kDirectSearchBytes || token.empty() || HoldsBound(token)) return marks_->Find(token);
  if (!indexed_) Index();
  const auto found = offsets_.find(token);
  return found == offsets_.end() ? std::string_view::npos : found->second.front();
}

std::string TypedWords::Literal(std::string_view token) {
  if (marks_ == nullptr || Selector::Reader::IsMarked(token)) return reader_.Literal(token, marks_);
  const std::size_t at = Find(token);
  if (at == std::string_view::npos) return std::string(token);
  return marks_->Text.substr(at, token.size());
}

bool TypedWords::IsFragment(std::string_view token) {
  if (marks_ == nullptr) return false;
  if (joined_ < 0) {
    joined_ = 0;
    for (char c : marks_->Text) {
      if (c == '-' || c == '_' || c == '/') {
        joined_ = 1;
        break;
      }
    }
  }
  if (joined_ == 0) return false;
  const std::size_t at = Find(token);
  return at != std::string_view::npos && marks_->Joins(at, token.size());
}

}  // namespace kiv::reading
