// Argument supply for one chosen tool: the pattern binder first, then a
// search by each unbound parameter's own name (ticket id 4711), then two
// fallbacks for a single missing parameter. Also the reader's checks of what
// a tool would miss, which references it holds and which it cannot answer.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plan/selection/marks.h"
#include "plan/selection/typed_words.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::In;
using reading::NamesTerm;
using reading::ShareForm;

bool Selector::Reader::NamedWhole(const std::vector<std::string>& segments, const std::vector<std::string>& turn,
                                  int position) const {
  reading::FormsMemo memo(*this);
  const int n = static_cast<int>(segments.size());
  if (n < 2 || position < n - 1 || position >= static_cast<int>(turn.size())) return false;
  for (int k = 0; k < n; ++k) {
    const std::string_view word = Word(turn[static_cast<std::size_t>(position - n + 1 + k)]);
    if (!ShareForm(memo.Of(word), memo.Of(segments[static_cast<std::size_t>(k)]))) return false;
  }
  return true;
}

std::vector<std::string> Selector::Reader::Supply(const ToolTerms& tool, const std::vector<std::string>& turn,
                                                  const OrdinalSet& actionTerms, const OrdinalSet& objectTerms,
                                                  std::set<int>& claimed, const Marks* marks,
                                                  OrdinalMap<std::string>* values) const {
  reading::FormsMemo memo(*this);
  reading::TypedWords typed(*this, marks);
  const int count = static_cast<int>(turn.size());
  auto token = [&](int at) -> const std::string& { return turn[static_cast<std::size_t>(at)]; };
  // The claimed positions as flags too: the scan for a value asks at every
  // position for every parameter.
  std::vector<char> claimed_at(turn.size(), 0);
  auto bind_value = [&](const std::string& parameter, int at) {
    claimed.insert(at);
    if (at >= 0 && at < count) claimed_at[static_cast<std::size_t>(at)] = 1;
    if (values != nullptr) (*values)[parameter] = typed.Literal(token(at));
  };

  // 1. The pattern binder.
  const OrdinalSet bound = Bind(tool, turn, actionTerms, objectTerms, claimed, marks, values);
  for (int at : claimed)
    if (at >= 0 && at < count) claimed_at[static_cast<std::size_t>(at)] = 1;

  // 2. The need words: a word of a parameter's name is never its value.
  OrdinalSet need_words;
  for (const auto& need : tool.Needs) {
    for (const auto& segment : memo.Segments(need)) {
      if (!IsClosedClass(segment)) need_words.insert(segment);
    }
    need_words.insert(Folded(need));
  }

  // The word of each token and its forms, looked up once per position, and
  // every form spoken anywhere in the turn: a parameter none of whose words
  // is spoken there is not searched position by position.
  const std::vector<reading::FormsMemo::Entry*> entries = memo.EntriesOf(turn);
  std::vector<std::string_view> words(turn.size());
  std::vector<const std::vector<std::string>*> forms_at(turn.size(), nullptr);
  std::unordered_set<std::string_view> spoken_anywhere;
  // The positions of each spoken form and of each word, in order: a
  // parameter is searched only where a word of its name stands, as a tool
  // may have thousands of parameters against a turn of thousands of words.
  std::unordered_map<std::string_view, std::vector<int>> spoken_where;
  std::unordered_map<std::string_view, std::vector<int>> word_where;
  for (std::size_t at = 0; at < turn.size(); ++at) {
    words[at] = Word(turn[at]);
    forms_at[at] = words[at].size() == turn[at].size() ? &memo.Of(*entries[at]) : &memo.Of(words[at]);
    spoken_anywhere.insert(forms_at[at]->begin(), forms_at[at]->end());
    for (const std::string& form : *forms_at[at]) {
      std::vector<int>& where = spoken_where[form];
      if (where.empty() || where.back() != static_cast<int>(at)) where.push_back(static_cast<int>(at));
    }
    word_where[words[at]].push_back(static_cast<int>(at));
  }
  auto closed_at = [&](int at) { return memo.ClosedClass(*entries[static_cast<std::size_t>(at)]); };
  auto spoken_at = [&](int at) -> const std::vector<std::string>& { return *forms_at[static_cast<std::size_t>(at)]; };

  // Whether the word at a position is a fragment of a compound (user in
  // user-id); asked once per position, as each parameter asks it again.
  std::vector<signed char> fragments(turn.size(), -1);
  auto fragment = [&](int at) {
    if (marks == nullptr) return false;
    signed char& known = fragments[static_cast<std::size_t>(at)];
    if (known < 0) known = typed.IsFragment(words[static_cast<std::size_t>(at)]) ? 1 : 0;
    return known == 1;
  };

  // What a position is to the scan for a value, whatever the parameter
  // (asked once per position, as every parameter scans the turn): a
  // preposition other than "of" stops it, a function word or a date is
  // passed over, a reference depends on the parameter, any other word is a
  // value. A claimed position is passed over too, asked as the scan goes.
  enum class TokenKind : signed char { kUnknown, kStop, kPassed, kReference, kPlain };
  std::vector<TokenKind> token_kinds(turn.size(), TokenKind::kUnknown);
  auto token_kind = [&](int at) {
    TokenKind& kind = token_kinds[static_cast<std::size_t>(at)];
    if (kind == TokenKind::kUnknown) {
      const std::string& t = token(at);
      if (In(Selector::Prepositions, t) && t != "of")
        kind = TokenKind::kStop;
      else if (closed_at(at) || IsDate(t))
        kind = TokenKind::kPassed;
      else
        kind = IsReference(t) ? TokenKind::kReference : TokenKind::kPlain;
    }
    return kind;
  };

  // Whether the token at a position can be no parameter's value: a
  // preposition other than "of", a label, or a word of a parameter's name.
  std::vector<signed char> refused(turn.size(), -1);
  auto refused_value = [&](int at) {
    signed char& known = refused[static_cast<std::size_t>(at)];
    if (known < 0) {
      const std::string& t = token(at);
      known = (In(Selector::Prepositions, t) && t != "of") || IsLabel(t) || NamesTerm(*this, Word(t), need_words)
                  ? 1
                  : 0;
    }
    return known == 1;
  };

  // 3. Search the turn for each unbound parameter's name and a value after it.
  // Where the scan for a value ends, per start position, for the parameter
  // searched: an entry counts only when stamped with that parameter's turn,
  // so no parameter clears the whole array.
  std::vector<int> ends(turn.size(), -1);
  std::vector<std::size_t> ends_stamp(turn.size(), 0);
  std::size_t stamp = 0;
  std::vector<int> where;
  std::vector<std::string> missing;
  OrdinalSet named;
  for (const auto& parameter : tool.Needs) {
    if (bound.contains(parameter)) continue;
    // A name declared twice keeps the value found for it first.
    if (named.contains(parameter)) continue;
    const std::vector<std::string>& segments = memo.Segments(parameter);
    const std::string folded_name = Folded(parameter);
    const bool date_parameter = IsDateParameter(parameter);
    const bool bare = !segments.empty() && (IsScope(parameter) || In(Identities, segments.back()) ||
                                            In(NameKinds, segments.back()));
    std::vector<const std::vector<std::string>*> segment_forms;
    segment_forms.reserve(segments.size());
    bool name_spoken = segments.size() > 1 && spoken_anywhere.contains(folded_name);
    for (const auto& segment : segments) {
      segment_forms.push_back(&memo.Of(segment));
      for (const auto& form : *segment_forms.back()) name_spoken = name_spoken || spoken_anywhere.contains(form);
    }
    // Dates are bound only by their role, never by a value after their name.
    if (!name_spoken || date_parameter) {
      missing.push_back(parameter);
      continue;
    }
    // Where the scan for a value that starts at a position ends: the first
    // position from there that is a candidate or stops the scan (count for
    // the end of the turn). Claimed positions do not change while one
    // parameter is searched, so each answer holds for every later start and
    // is kept: each position is scanned once per parameter, not once per
    // word of the name before it.
    const std::string* parameter_name = &parameter;
    ++stamp;
    const auto end_at = [&](int k) {
      const std::size_t at = static_cast<std::size_t>(k);
      return ends_stamp[at] == stamp ? ends[at] : -1;
    };
    auto decisive = [&](int j) {
      const TokenKind kind = token_kind(j);
      if (kind == TokenKind::kStop) return true;
      if (kind == TokenKind::kPassed || claimed_at[static_cast<std::size_t>(j)]) return false;
      if (date_parameter || kind == TokenKind::kPlain) return true;
      const OrdinalSet noun = NounBefore(turn, j, objectTerms);
      return noun.empty() || Holds(tool, noun, *parameter_name) ||
             (segments.size() == 2 && NamesTerm(*this, segments.front(), noun));
    };
    auto scan_end = [&](int from) {
      int j = from;
      while (j < count && end_at(j) < 0 && !decisive(j)) ++j;
      const int end = j >= count ? count : (end_at(j) >= 0 ? end_at(j) : j);
      for (int k = from; k <= j && k < count; ++k) {
        ends[static_cast<std::size_t>(k)] = end;
        ends_stamp[static_cast<std::size_t>(k)] = stamp;
      }
      return end;
    };
    // The positions that hold the whole name or a form of one of its words.
    // Each list is in order: merged run by run.
    where.clear();
    const auto merge = [&](const std::vector<int>& run) {
      const auto middle = static_cast<std::ptrdiff_t>(where.size());
      where.insert(where.end(), run.begin(), run.end());
      std::inplace_merge(where.begin(), where.begin() + middle, where.end());
    };
    if (segments.size() > 1)
      if (const auto whole_at = word_where.find(folded_name); whole_at != word_where.end()) merge(whole_at->second);
    for (const auto* forms : segment_forms)
      for (const auto& form : *forms)
        if (const auto spoken = spoken_where.find(form); spoken != spoken_where.end()) merge(spoken->second);
    where.erase(std::unique(where.begin(), where.end()), where.end());
    bool found = false;
    for (std::size_t w = 0; w < where.size() && !found; ++w) {
      const int i = where[w];
      // The value first: the first position after i that is not a function
      // word, claimed or a date, and not a reference of a noun the parameter
      // does not take; a preposition other than "of" ends the search. What
      // refuses a value for any parameter is asked once per position, before
      // the costlier tests of the name's words (the tests are all pure, so
      // their order changes no answer).
      const int candidate = scan_end(i + 1);
      if (candidate >= count || refused_value(candidate)) continue;
      const std::string& value = token(candidate);
      const bool marked = IsMarked(value);
      if (!marked && !bare) continue;

      const std::string_view word = words[static_cast<std::size_t>(i)];
      const auto& spoken = spoken_at(i);
      bool whole = segments.size() > 1 && word == folded_name;
      if (!whole) {
        bool holds_segment = false;
        for (const auto* forms : segment_forms) {
          if (ShareForm(*forms, spoken)) {
            holds_segment = true;
            break;
          }
        }
        if (!holds_segment) continue;
        whole = NamedWhole(segments, turn, i);
      }
      // A fragment of a compound (user in user-id) names nothing; asked only
      // where a word of the name stands, as the search is the costlier test.
      if (fragment(i)) continue;
      const bool head = whole || (!segments.empty() && ShareForm(*segment_forms.back(), spoken));
      const bool next = candidate == i + 1;
      const bool qualifies = marked || (whole && next) ||
                             (head && next && !fragment(candidate));
      if (!qualifies) continue;
      const bool own_term = NamesTerm(*this, value, tool.Does) || NamesTerm(*this, value, tool.To);
      const bool other_term_allowed = whole && next && !own_term;
      if (!other_term_allowed && (NamesTerm(*this, value, actionTerms) || NamesTerm(*this, value, objectTerms))) {
        continue;
      }
      bind_value(parameter, candidate);
      named.insert(parameter);
      found = true;
    }
    if (!found) missing.push_back(parameter);
  }

  // Reference positions with nothing before them that names a thing.
  auto free_references = [&]() {
    std::vector<int> free;
    for (int p = 1; p < count; ++p) {
      if (!IsReference(token(p)) || claimed.contains(p)) continue;
      if (!NounBefore(turn, p, objectTerms).empty()) continue;
      const std::string& before = token(p - 1);
      if (IsClosedClass(before) && !In(Selector::Placing, before)) free.push_back(p);
    }
    return free;
  };

  // Dates are bound only by their role: no fallback fills a date parameter
  // ("since May 5, 2024" must not give the date "5").
  const bool one_missing = missing.size() == 1 && !IsDateParameter(missing.front());

  // 4. One missing scope of a one-parameter tool takes the one free reference.
  if (one_missing && IsScope(missing.front()) && tool.Needs.size() == 1) {
    const std::vector<int> free = free_references();
    if (free.size() == 1) {
      bind_value(missing.front(), free.front());
      missing.clear();
    }
  }

  // 5. One missing other parameter takes a reference of the tool's object,
  // or the one free reference of the turn.
  if (one_missing && !IsScope(missing.front())) {
    const std::string& parameter = missing.front();
    // A reference of an object that another required parameter takes
    // (ticketId for a ticket) is that parameter's value, never this one's:
    // "assign ticket 311 and ticket 312" gives no assignee.
    auto owned_by_another = [&](const OrdinalSet& noun) {
      if (Holds(tool, noun, parameter)) return false;
      for (const auto& need : tool.Needs) {
        if (need != parameter && Holds(tool, noun, need)) return true;
      }
      return false;
    };
    const std::vector<int> free = free_references();
    for (int p = 1; p < count; ++p) {
      if (!IsReference(token(p)) || claimed.contains(p)) continue;
      OrdinalSet noun = NounBefore(turn, p, objectTerms);
      const bool had_noun = !noun.empty();
      if (noun.empty() && p > 1 && (token(p - 1) == "for" || token(p - 1) == "of")) {
        // ticket of §0
        for (const auto& form : memo.Of(Word(token(p - 2)))) {
          if (In(objectTerms, form)) noun.emplace(form);
        }
      }
      bool take = !had_noun && free.size() == 1 && free.front() == p;
      if (!take) {
        bool holds_object = false, scoped = false;
        for (const auto& word : noun) {
          holds_object = holds_object || In(tool.To, word);
          scoped = scoped || IsScope(word);
        }
        take = holds_object && !scoped && !owned_by_another(noun);
      }
      if (take) {
        bind_value(parameter, p);
        missing.clear();
        break;
      }
    }
  }
  return missing;
}

std::vector<std::string> Selector::Reader::MissingFor(const ToolTerms& tool, const std::vector<std::string>& turn,
                                                      const OrdinalSet& actionTerms,
                                                      const OrdinalSet& objectTerms) const {
  std::set<int> claimed;
  return Supply(tool, turn, actionTerms, objectTerms, claimed, nullptr, nullptr);
}

int Selector::Reader::Held(const ToolTerms& tool, const std::vector<std::string>& turn, const OrdinalSet& actionTerms,
                           const OrdinalSet& objectTerms, const Marks* marks) const {
  std::set<int> claimed;
  Supply(tool, turn, actionTerms, objectTerms, claimed, marks, nullptr);
  std::vector<int> kept;
  for (int p : claimed) {
    if (p < 0 || p >= static_cast<int>(turn.size())) continue;
    if (!IsReference(turn[static_cast<std::size_t>(p)])) continue;
    if (NounBefore(turn, p, objectTerms).empty() || PlacedInScope(turn, p)) continue;
    kept.push_back(p);
  }
  return Distinct(turn, kept);
}

bool Selector::Reader::Unanswerable(const ToolTerms& tool, const std::vector<std::string>& turn,
                                    const OrdinalSet& actionTerms, const OrdinalSet& objectTerms,
                                    const Marks* marks) const {
  std::set<int> claimed;
  Supply(tool, turn, actionTerms, objectTerms, claimed, marks, nullptr);
  for (int i = 1; i < static_cast<int>(turn.size()); ++i) {
    if (!IsReference(turn[static_cast<std::size_t>(i)]) || claimed.contains(i)) continue;
    if (PlacedInScope(turn, i) && OnlyByItsScope(tool, turn, i)) return true;
    if (Qualifies(turn, i)) continue;
    for (const auto& noun : NounBefore(turn, i, objectTerms)) {
      if (In(tool.To, noun)) return true;
    }
  }
  return false;
}

}  // namespace kiv
