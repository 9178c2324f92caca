#include "plan/selection/spoken_forms.h"

#include <cstddef>

namespace kiv::reading {

bool SpokenForms::Determined(int at) {
  if (!determined_made_) {
    determined_ = Selector::Reader::DeterminedEach(tokens_, static_cast<int>(tokens_.size()));
    determined_made_ = true;
  }
  return determined_[static_cast<std::size_t>(at)] != 0;
}

bool SpokenForms::Indexed() {
  if (indexed_) return true;
  if (walks_left_ > 0) {
    --walks_left_;
    return false;
  }
  indexed_ = true;
  // A token met again has the forms it had: only its first place adds it to
  // its forms' token lists, every place moves their positions.
  std::unordered_map<const FormsMemo::Entry*, int> numbers;
  numbers.reserve(entries_.size());
  for (std::size_t j = 0; j < entries_.size(); ++j) {
    FormsMemo::Entry* entry = entries_[j];
    const auto [number, fresh] = numbers.try_emplace(entry, static_cast<int>(distinct_.size()));
    if (fresh) distinct_.push_back({entry});
    ++distinct_[static_cast<std::size_t>(number->second)].times;
    const int at = static_cast<int>(j);
    const bool free = !Determined(at);
    for (const std::string& form : memo_.Of(*entry)) {
      Place& place = places_[form];
      if (place.first < 0) place.first = at;
      place.last = at;
      if (free) {
        if (place.firstFree < 0) place.firstFree = at;
        place.lastFree = at;
      }
      // A form listed twice for one token lists the token once.
      if (fresh && (place.tokens.empty() || place.tokens.back() != number->second)) {
        place.tokens.push_back(number->second);
      }
    }
  }
  return true;
}

std::pair<int, int> SpokenForms::Positions(const std::vector<std::string>& terms, bool undetermined) {
  int first = -1;
  int last = -1;
  if (!Indexed()) {
    for (int j = 0; j < static_cast<int>(tokens_.size()); ++j) {
      const std::vector<std::string>& forms = memo_.Of(*entries_[static_cast<std::size_t>(j)]);
      // Searched as the index finds them, so that the answer never depends
      // on which of the two gives it, whatever the order of the terms.
      const bool names =
          std::any_of(forms.begin(), forms.end(), [&](const std::string& form) { return In(terms, form); });
      if (!names || (undetermined && Determined(j))) continue;
      if (first < 0) first = j;
      last = j;
    }
    return {first, last};
  }
  for (const std::string& term : terms) {
    const auto place = places_.find(std::string_view(term));
    if (place == places_.end()) continue;
    const int from = undetermined ? place->second.firstFree : place->second.first;
    const int to = undetermined ? place->second.lastFree : place->second.last;
    if (from < 0) continue;
    if (first < 0 || from < first) first = from;
    last = std::max(last, to);
  }
  return {first, last};
}

}  // namespace kiv::reading
