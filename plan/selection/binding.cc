// Binding values of a turn to a tool's required parameters by the shape of
// the turn: a reference after or before its noun, a word after "for" and a
// noun, dates by their role, scopes, names after "called", currencies. The
// rules run in a fixed order and each sees what the earlier ones bound and
// claimed, so the order is the tie-break.
#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/selection/holdable.h"
#include "plan/selection/marks.h"
#include "plan/selection/turn_facts.h"
#include "plan/selection/typed_words.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::At;
using reading::EndsWith;
using reading::In;
using reading::NamesTerm;
using reading::ShareForm;

namespace {

bool ThreeCapitals(std::string_view text) {
  return text.size() == 3 && IsAsciiUpper(text[0]) && IsAsciiUpper(text[1]) && IsAsciiUpper(text[2]);
}

// A tool's date parameters as indices of its Needs, in declared order: all of
// them, and those of each role. Each list keeps where its first unbound
// parameter stands; as a bound parameter stays bound, that place only moves
// on, and each list is walked once for the whole turn.
class DateNeeds {
 public:
  enum Role { kFrom = 0, kTo = 1, kAs = 2 };

  template <typename IsDate, typename HasRole>
  DateNeeds(const ToolTerms& tool, const std::vector<bool>& taken, IsDate&& is_date, HasRole&& has_role)
      : needs_(tool.Needs), taken_(taken) {
    for (std::size_t k = 0; k < needs_.size(); ++k) {
      // A parameter bound already stays bound, so it is never listed.
      if (taken_[k] || !is_date(needs_[k])) continue;
      all_.push_back(k);
      for (const Role role : {kFrom, kTo, kAs}) {
        if (has_role(needs_[k], role)) roles_[role].push_back(k);
      }
    }
  }

  // Whether any date parameter is unbound; `only` is set to it when it is
  // the one unbound, to null otherwise.
  bool AnyUnbound(const std::string*& only) {
    only = nullptr;
    first_ = Skip(all_, first_);
    if (first_ == all_.size()) return false;
    second_ = Skip(all_, std::max(second_, first_ + 1));
    if (second_ == all_.size()) only = &needs_[all_[first_]];
    return true;
  }

  // The first unbound date parameter of the role whose name is not `other`.
  const std::string* First(Role role, const std::string* other) {
    const std::vector<std::size_t>& list = roles_[role];
    std::size_t at = cursors_[role] = Skip(list, cursors_[role]);
    for (; at < list.size(); at = Skip(list, at + 1)) {
      if (other == nullptr || needs_[list[at]] != *other) return &needs_[list[at]];
    }
    return nullptr;
  }

 private:
  std::size_t Skip(const std::vector<std::size_t>& list, std::size_t at) const {
    while (at < list.size() && taken_[list[at]]) ++at;
    return at;
  }

  const std::vector<std::string>& needs_;
  const std::vector<bool>& taken_;
  std::vector<std::size_t> all_;
  std::vector<std::size_t> roles_[3];
  std::size_t first_ = 0, second_ = 0;
  std::size_t cursors_[3] = {0, 0, 0};
};

}  // namespace

OrdinalSet Selector::Reader::Bind(const ToolTerms& tool, reading::TurnFacts& facts, std::set<int>& claimed,
                                  OrdinalMap<std::string>* values) const {
  reading::FormsMemo& memo = facts.memo();
  const std::vector<std::string>& turn = facts.turn();
  const OrdinalSet& actionTerms = facts.actionTerms();
  const OrdinalSet& objectTerms = facts.objectTerms();
  const Marks* const marks = facts.marks();
  OrdinalSet taken;
  // Parallel to the tool's Needs: whether the parameter is in `taken`.
  std::vector<bool> taken_at(tool.Needs.size(), false);
  // How many of the Needs are not: at none, no rule binds anything more.
  std::size_t unbound = tool.Needs.size();
  // Where each name stands in the Needs (a name declared twice stays
  // twice): the indices in name order, sorted at the first binding, as a
  // turn may bind every one of many parameters. A tool of a few parameters
  // is walked instead, which costs less than the sort.
  constexpr std::size_t kFewNeeds = 16;
  std::vector<std::size_t> needs_by_name;
  // (Plain iterator pairs, not ranges: clang 14 cannot iterate the
  // subrange the ranges form returns over this standard library.)
  struct ByName {
    const std::vector<std::string>& needs;
    bool operator()(std::size_t a, std::size_t b) const { return std::string_view(needs[a]) < needs[b]; }
    bool operator()(std::size_t a, std::string_view b) const { return std::string_view(needs[a]) < b; }
    bool operator()(std::string_view a, std::size_t b) const { return a < std::string_view(needs[b]); }
  };
  auto needs_named = [&](const std::string& parameter) {
    const ByName by_name{tool.Needs};
    if (needs_by_name.size() != tool.Needs.size()) {
      needs_by_name.resize(tool.Needs.size());
      std::iota(needs_by_name.begin(), needs_by_name.end(), std::size_t{0});
      std::sort(needs_by_name.begin(), needs_by_name.end(), by_name);
    }
    return std::equal_range(needs_by_name.begin(), needs_by_name.end(), std::string_view(parameter), by_name);
  };
  const int count = facts.count();
  auto token = [&](int at) -> const std::string& { return turn[static_cast<std::size_t>(at)]; };
  reading::TypedWords& typed = facts.typed();
  auto literal = [&](int at) { return typed.Literal(token(at)); };
  // The claimed positions as flags too, as every rule asks at every
  // position: the facts' flags, which the caller set from `claimed`.
  std::vector<char>& claimed_at = facts.Claimed();
  auto claim = [&](int at) {
    claimed.insert(at);
    if (at >= 0 && at < count) claimed_at[static_cast<std::size_t>(at)] = 1;
  };
  auto is_claimed = [&](int at) {
    return at >= 0 && at < count ? claimed_at[static_cast<std::size_t>(at)] == 1 : claimed.contains(at);
  };
  auto reference_at = [&](int at) { return facts.ReferenceAt(at); };
  auto marked_at = [&](int at) { return facts.MarkedAt(at); };
  using Facts = reading::TurnFacts;
  auto take = [&](const std::string& parameter, int at, std::string value) {
    taken.insert(parameter);
    if (tool.Needs.size() <= kFewNeeds) {
      for (std::size_t k = 0; k < tool.Needs.size(); ++k)
        if (tool.Needs[k] == parameter && !taken_at[k]) {
          taken_at[k] = true;
          --unbound;
        }
    } else {
      const auto [first, last] = needs_named(parameter);
      for (auto k = first; k != last; ++k) {
        if (taken_at[*k]) continue;
        taken_at[*k] = true;
        --unbound;
      }
    }
    claim(at);
    if (values != nullptr) (*values)[parameter] = std::move(value);
  };

  auto word_forms_at = [&](int at) -> const std::vector<std::string>& { return facts.WordFormsAt(at); };
  // Whether some form of the token at `at` is one of the terms.
  auto names_at = [&](int at, const auto& terms) { return facts.NamesAt(at, terms); };
  auto term_at = [&](int at) { return facts.TermAt(at); };
  auto verbal_at = [&](int at) { return facts.VerbalAt(at); };
  auto plain_at = [&](int at) { return facts.PlainAt(at); };
  // Whether each required parameter is a scope or a date parameter, asked
  // once per parameter rather than once per rule and position.
  std::vector<signed char> scope_flags(tool.Needs.size(), -1), date_flags(tool.Needs.size(), -1);
  auto flag = [&](std::vector<signed char>& flags, const std::string& need, auto&& test) {
    const std::string* first = tool.Needs.data();
    const std::string* place = &need;
    if (std::less<>()(place, first) || !std::less<>()(place, first + tool.Needs.size())) return test(need);
    signed char& known = flags[static_cast<std::size_t>(place - first)];
    if (known < 0) known = test(need) ? 1 : 0;
    return known == 1;
  };
  // The segments of each required parameter, looked up once.
  std::vector<const std::vector<std::string>*> need_segments(tool.Needs.size(), nullptr);
  auto segments_of = [&](const std::string& need) -> const std::vector<std::string>& {
    const std::string* first = tool.Needs.data();
    const std::string* place = &need;
    if (std::less<>()(place, first) || !std::less<>()(place, first + tool.Needs.size())) return memo.Segments(need);
    const std::vector<std::string>*& known = need_segments[static_cast<std::size_t>(place - first)];
    if (known == nullptr) known = &memo.Segments(need);
    return *known;
  };
  auto has_segment = [&](const std::string& need, const auto& words) {
    const std::vector<std::string>& segments = segments_of(need);
    return std::any_of(segments.begin(), segments.end(), [&](const std::string& segment) { return In(words, segment); });
  };
  auto is_scope = [&](const std::string& need) {
    return flag(scope_flags, need, [&](const std::string& name) { return IsScopeSegments(segments_of(name)); });
  };
  auto is_date = [&](const std::string& need) {
    return flag(date_flags, need, [&](const std::string& name) { return IsDateSegments(segments_of(name)); });
  };
  // The one unbound required parameter that passes a test, as the tool's
  // own name; null when none or several do (the search stops at the second,
  // a name declared twice counting twice). The tests are pure.
  auto only_unbound = [&](auto&& test) -> const std::string* {
    const std::string* found = nullptr;
    for (std::size_t k = 0; k < tool.Needs.size(); ++k) {
      if (taken_at[k] || !test(tool.Needs[k])) continue;
      if (found != nullptr) return nullptr;
      found = &tool.Needs[k];
    }
    return found;
  };
  // The first unbound required parameter that passes a test, or null.
  auto first_unbound = [&](auto&& test) -> const std::string* {
    for (std::size_t k = 0; k < tool.Needs.size(); ++k) {
      if (!taken_at[k] && test(tool.Needs[k])) return &tool.Needs[k];
    }
    return nullptr;
  };
  // The first unbound parameter that passes a test of the nouns, for tests
  // that ask only of the nouns and the parameter. Such a test never changes
  // its answer and a bound parameter stays bound, so each test's search for
  // the same nouns resumes where it last stopped (`from`, by the nouns'
  // key): a turn that repeats a noun no parameter takes costs the parameters
  // once, not once per repeat, and each repeat after costs a look-up.
  //
  // A noun set that no parameter of the tool could hold (Holdable) has its
  // search over before it starts. The account is made when the first noun
  // set is asked.
  std::optional<reading::Holdable> holdable;
  auto holdable_of = [&]() -> const reading::Holdable& {
    if (!holdable) holdable.emplace(*this, tool, memo);
    return *holdable;
  };
  auto may_hold = [&](int nouns) { return holdable_of().MayHold(facts.Nouns(nouns)); };
  auto first_for = [&](reading::PerCall<std::size_t>& from, int nouns, auto&& test) -> std::optional<std::string> {
    const bool first_asked = !from.Has(static_cast<std::size_t>(nouns));
    std::size_t& k = from.Of(static_cast<std::size_t>(nouns));
    if (first_asked && !may_hold(nouns)) k = tool.Needs.size();
    for (; k < tool.Needs.size(); ++k) {
      if (!taken_at[k] && test(tool.Needs[k])) return tool.Needs[k];
    }
    return std::nullopt;
  };
  reading::PerCall<std::size_t>& holding_from = facts.HoldingFrom();
  holding_from.Forget();
  auto first_holding = [&](int nouns) {
    const OrdinalSet& set = facts.Nouns(nouns);
    return first_for(holding_from, nouns, [&](const std::string& need) { return Holds(tool, set, need); });
  };
  auto last_segment_in = [&](const std::string& parameter, const std::vector<std::string>& words) {
    const std::vector<std::string>& segments = segments_of(parameter);
    return !segments.empty() && In(words, segments.back());
  };
  auto turn_names_scope = [&]() { return facts.Scopes().names_scope; };

  // The scope has been given by name elsewhere, as in "workspace §1".
  auto scope_given = [&](const std::string& scope, int at) {
    const std::vector<std::string> segments = WordForms::Segments(scope);
    if (segments.empty()) return false;
    const auto& head_forms = memo.Of(segments.back());
    for (int i = 0; i + 1 < count; ++i) {
      if (i + 1 == at || !marked_at(i + 1)) continue;
      for (const auto& form : word_forms_at(i)) {
        if (In(head_forms, form)) return true;
      }
    }
    return false;
  };

  // Binds the reference at `at` to the first parameter holding the nouns; a
  // pair such as owner/repo also fills the tool's one scope.
  auto reference = [&](int at, int nouns) {
    auto parameter = first_holding(nouns);
    if (!parameter) return;
    const std::string value = literal(at);
    const std::size_t split = reading::PairCut(value);
    if (split != std::string::npos && !IsScope(*parameter)) {
      auto partner = first_unbound(
          [&](const std::string& need) { return need != *parameter && is_scope(need); });
      if (partner) {
        if (scope_given(*partner, at)) {
          claim(at);
          return;
        }
        take(*partner, at, value.substr(0, split));
        take(*parameter, at, value.substr(split + 1));
        return;
      }
    }
    take(*parameter, at, value);
  };

  const Facts::Lists& lists = facts.BindLists();

  // The groups of a long list whose nouns some parameter could hold.
  auto holdable_groups = [&](const Facts::Grouped& grouped) {
    const reading::Holdable& by = holdable_of();
    std::vector<int> groups;
    for (const std::string_view noun : by.nouns) {
      if (const auto found = grouped.by_noun.find(noun); found != grouped.by_noun.end())
        groups.insert(groups.end(), found->second.begin(), found->second.end());
    }
    // An abbreviation starts as the word it abbreviates and has its later
    // letters in order: only the nouns of its first character holding those
    // letters are asked.
    for (const std::string_view first : by.abbreviating) {
      const Facts::Initialled& initialled = grouped.by_first[Facts::FirstOf(first)];
      const std::uint32_t letters = Facts::LettersAfterFirst(first);
      for (std::size_t i = 0; i < initialled.letters.size(); ++i) {
        if ((initialled.letters[i] & letters) != letters || !Abbreviates(first, initialled.nouns[i])) continue;
        const std::vector<int>& of = grouped.by_noun.find(initialled.nouns[i])->second;
        groups.insert(groups.end(), of.begin(), of.end());
      }
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
  };
  // Visits the entries of a list of nouns' places that the tool could act
  // on, in order: a short list whole; a long one by the groups of the nouns
  // some parameter could hold, merged in order, each group left once no
  // parameter holds its nouns any more (`from` says which search it is).
  // The entries passed over would each find no parameter. Stops once every
  // parameter is bound.
  constexpr std::size_t kFewEntries = 32;
  auto each_holdable = [&](const std::vector<Facts::Placed>& list, reading::PerCall<std::size_t>& from,
                           auto&& visit) {
    if (list.size() < kFewEntries) {
      for (const Facts::Placed& placed : list) {
        if (unbound == 0) return;
        visit(placed);
      }
      return;
    }
    const Facts::Grouped& grouped = facts.Groups(list);
    const std::vector<int> groups = holdable_groups(grouped);
    std::vector<std::size_t> cursors(groups.size(), 0);
    using Next = std::pair<int, std::size_t>;  // an entry, and its group's place in `groups`
    std::priority_queue<Next, std::vector<Next>, std::greater<>> next;
    for (std::size_t g = 0; g < groups.size(); ++g)
      next.emplace(grouped.entries[static_cast<std::size_t>(groups[g])].front(), g);
    while (!next.empty() && unbound > 0) {
      const auto [entry, g] = next.top();
      next.pop();
      const Facts::Placed& placed = list[static_cast<std::size_t>(entry)];
      visit(placed);
      const auto key = static_cast<std::size_t>(placed.key);
      if (from.Has(key) && from.Of(key) >= tool.Needs.size()) continue;
      const std::vector<int>& entries = grouped.entries[static_cast<std::size_t>(groups[g])];
      if (++cursors[g] < entries.size()) next.emplace(entries[cursors[g]], g);
    }
  };

  // 1. A reference after its noun: ticket §0. (This rule and the three
  // that search for a parameter of the nouns below stop once every
  // parameter is bound: none can bind again.)
  each_holdable(lists.references_after_nouns, holding_from,
                [&](const Facts::Placed& placed) { reference(placed.at, placed.key); });

  // 2. Every segment of every required parameter; made when rule 3 first
  // needs it, as most turns hold no reference before a noun.
  std::optional<OrdinalSet> own;
  auto own_segments = [&]() -> const OrdinalSet& {
    if (!own) {
      own.emplace();
      for (const auto& need : tool.Needs) {
        const std::vector<std::string>& segments = memo.Segments(need);
        own->insert(segments.begin(), segments.end());
      }
    }
    return *own;
  };

  // 3. A reference before its noun: the §0 ticket.
  for (const int l : lists.references_before_nouns) {
    if (unbound == 0) break;
    if (is_claimed(l)) continue;
    OrdinalSet nouns;
    for (const auto& form : word_forms_at(l + 1)) {
      if (In(objectTerms, form) || In(own_segments(), form)) nouns.emplace(form);
    }
    if (!nouns.empty()) reference(l, facts.KeyOf(nouns));
  }

  // 4. A word after "for" and a noun: for customer acme.
  each_holdable(lists.after_for_and_noun, holding_from, [&](const Facts::Placed& placed) {
    if (is_claimed(placed.at)) return;
    auto parameter = first_holding(placed.key);
    if (parameter) take(*parameter, placed.at, literal(placed.at));
  });

  // The date parameters, searched from where the last search stopped (a
  // bound parameter stays bound), so that a turn of many dates against many
  // date parameters does not list them again for every date.
  std::optional<DateNeeds> date_needs;
  struct RangeSearch {
    int takes;
    const std::string* start;
    const std::string* end;
  };
  std::optional<RangeSearch> range_search;
  int date_takes = 0;  // bindings made by rule 5 so far

  // 5. Dates by their role; a range fills a start and an end.
  for (const int l : lists.dates) {
    if (is_claimed(l)) continue;
    std::string role;
    Marks::HalfPair halves;
    const int index = MarkIndex(token(l));
    if (marks != nullptr && index >= 0 && index < static_cast<int>(marks->Literals.size())) {
      role = marks->Roles[static_cast<std::size_t>(index)];
      halves = marks->Halves[static_cast<std::size_t>(index)];
    }
    if (!date_needs) {
      const HashedWords* const segments[] = {&FromSegments, &ToSegments, &AsSegments};
      date_needs.emplace(tool, taken_at, is_date,
                         [&](const std::string& need, DateNeeds::Role kind) { return has_segment(need, *segments[kind]); });
    }
    const std::string* only = nullptr;
    // A bound parameter stays bound: with none left, no later date binds.
    if (!date_needs->AnyUnbound(only)) break;
    if (halves) {
      // A range with a start but no end binds nothing, so until something
      // is bound the same search finds the same.
      if (!range_search || range_search->takes != date_takes) {
        const std::string* start = date_needs->First(DateNeeds::kFrom, nullptr);
        const std::string* end = start != nullptr ? date_needs->First(DateNeeds::kTo, start) : nullptr;
        range_search = RangeSearch{date_takes, start, end};
      }
      if (range_search->start != nullptr && range_search->end != nullptr) {
        take(*range_search->start, l, halves->first);
        take(*range_search->end, l, halves->second);
        ++date_takes;
      }
      continue;
    }
    const std::string* chosen = nullptr;
    if (role == "from") chosen = date_needs->First(DateNeeds::kFrom, nullptr);
    if (role == "to") chosen = date_needs->First(DateNeeds::kTo, nullptr);
    if (role == "as") chosen = date_needs->First(DateNeeds::kAs, nullptr);
    if (chosen == nullptr && (role.empty() || role == "as")) chosen = only;
    if (chosen != nullptr) {
      take(*chosen, l, literal(l));
      ++date_takes;
    }
  }

  // 6. A reference placed in the tool's single scope: files in §0.
  {
    const std::string* const placed = only_unbound([&](const std::string& need) { return is_scope(need); });
    if (placed != nullptr && !turn_names_scope()) {
      const std::string& scope = *placed;
      for (const Facts::Placed& reference_placed : facts.Scopes().placed_references) {
        const int j = reference_placed.at;
        if (is_claimed(j)) continue;
        const std::string value = literal(j);
        const std::size_t split = reading::PairCut(value);
        const std::string* const other = only_unbound([&](const std::string& need) { return need != scope; });
        if (reference_placed.key == 1 && (split == std::string::npos || other == nullptr)) {
          const bool only_dates =
              first_unbound([&](const std::string& need) { return need != scope && !is_date(need); }) == nullptr;
          if (!only_dates) continue;
        }
        if (ThreeCapitals(value)) continue;  // a currency code such as EUR
        if (split == std::string::npos) {
          take(scope, j, value);
          break;
        }
        if (other == nullptr) continue;
        take(scope, j, value.substr(0, split));
        take(*other, j, value.substr(split + 1));
        break;
      }
    }
  }

  // 7. A word placed in the tool's single scope: list files in marketing.
  {
    const std::string* const scope = only_unbound([&](const std::string& need) { return is_scope(need); });
    if (scope != nullptr && !turn_names_scope()) {
      for (const int a : facts.Scopes().placed_words) {
        if (is_claimed(a)) continue;
        take(*scope, a, literal(a));
        break;
      }
    }
  }

  // 8. An identity value right after its noun: open ticket foo.
  reading::PerCall<std::size_t>& identity_from = facts.IdentityFrom();
  identity_from.Forget();
  each_holdable(lists.after_nouns, identity_from, [&](const Facts::Placed& placed) {
    const int a = placed.at;
    if (is_claimed(a)) return;
    const OrdinalSet& nouns = facts.Nouns(placed.key);
    auto parameter = first_for(identity_from, placed.key, [&](const std::string& need) {
      if (Holds(tool, nouns, need) && last_segment_in(need, Identities)) return true;
      const std::vector<std::string>& segments = segments_of(need);
      return segments.size() == 1 && NamesTerm(*this, segments.front(), nouns);
    });
    if (parameter) take(*parameter, a, literal(a));
  });

  // 9. A word before a scope word: in the marketing workspace.
  {
    const std::string* const scope = only_unbound([&](const std::string& need) { return is_scope(need); });
    if (scope != nullptr) {
      for (const int a : facts.Scopes().before_scope_words) {
        if (is_claimed(a)) continue;
        take(*scope, a, literal(a));
        break;
      }
    }
  }

  // 10. A type naming another object: list fields for ticket.
  {
    const std::string* const type =
        only_unbound([&](const std::string& need) { return last_segment_in(need, TypeWords); });
    if (type != nullptr) {
      std::vector<int> found;
      for (const int a : facts.Objects()) {
        if (is_claimed(a) || names_at(a, tool.To)) continue;
        const std::string_view before = At(turn, a - 1);
        if (before == "for" || before == "of" || (a + 1 < count && names_at(a + 1, tool.To))) {
          found.push_back(a);
        }
      }
      if (found.size() == 1) take(*type, found.front(), literal(found.front()));
    }
  }

  // 11. A name after a naming word: a project called Apollo Mission.
  {
    const std::string* const name =
        only_unbound([&](const std::string& need) { return last_segment_in(need, NameWords); });
    // A name is read as typed where it stands: in "for the mission team,
    // create a project called Mission Control" the first "mission" is not
    // the name's. The n-th token of a spelling is its n-th whole word in the
    // marked text when the two counts agree; otherwise (asides, rewritten
    // contractions, a turn that is one clause of the text) the first, as
    // for any value.
    auto typed_at = [&](int p) {
      if (marked_at(p)) return literal(p);
      const std::vector<std::size_t>& offsets = typed.Occurrences(token(p));
      if (static_cast<int>(offsets.size()) != facts.KindCount(p)) return literal(p);
      return marks->Text.substr(offsets[static_cast<std::size_t>(facts.NthOfItsKind(p))], token(p).size());
    };
    if (name != nullptr && marks != nullptr) {
      for (const int l : facts.Naming()) {
        std::vector<int> positions;
        std::string joined;
        for (int p = l + 1; p < count && !is_claimed(p); ++p) {
          const std::string value = typed_at(p);
          if (value.empty()) break;
          const bool first_reference = positions.empty() && p == l + 1 && reference_at(p);
          if (!IsAsciiUpper(value.front()) && !first_reference) break;
          if (!joined.empty()) joined += ' ';
          joined += value;
          positions.push_back(p);
        }
        if (positions.empty()) continue;
        take(*name, l + 1, joined);
        for (const int p : positions) claim(p);
        break;
      }
    }
  }

  // 12. A currency code, or a currency unit with the word before it.
  auto currency = first_unbound([&](const std::string& need) { return has_segment(need, CurrencyWords); });
  if (currency && marks != nullptr) {
    bool bound = false;
    for (const int l : facts.CurrencyCodes()) {
      if (is_claimed(l)) continue;
      take(*currency, l, literal(l));
      bound = true;
      break;
    }
    if (!bound) {
      int unit = -1;
      for (int u = 0; u < count && unit < 0; ++u) {
        if (IsCurrencyUnit(turn, u, claimed, actionTerms, objectTerms)) unit = u;
      }
      if (unit >= 0) {
        int start = unit;
        if (unit > 0 && !is_claimed(unit - 1)) {
          const std::string& before = token(unit - 1);
          // canadian dollars
          if (plain_at(unit - 1) && IsLowerAsciiWord(before) && !term_at(unit - 1) && !verbal_at(unit - 1)) {
            start = unit - 1;
          }
        }
        int end = unit;
        while (IsCurrencyUnit(turn, end + 1, claimed, actionTerms, objectTerms)) ++end;
        std::string value;
        for (int p = start; p <= end; ++p) {
          if (p > start) value += ' ';
          value += literal(p);
          claim(p);
        }
        take(*currency, unit, value);
      }
    }
  }
  return taken;
}

}  // namespace kiv
