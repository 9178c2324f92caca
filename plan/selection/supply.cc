// Argument supply for one chosen tool: the pattern binder first, then a
// search by each unbound parameter's own name (ticket id 4711), then two
// fallbacks for a single missing parameter. Also the reader's checks of what
// a tool would miss, which references it holds and which it cannot answer.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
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
#include "plan/support/word_hash.h"
#include "plan/vocabulary/word_lookup.h"

namespace kiv {

using reading::In;
using reading::Numbered;
using reading::NamesTerm;
using reading::ShareForm;

namespace {

// Positions from several ascending lists, in order and each once, taken
// one at a time: a search takes only as many as it reaches, however long
// the lists are.
class MergedPositions {
 public:
  void Add(std::span<const int> list) {
    if (list.empty()) return;
    heads_.emplace_back(list.front(), lists_.size());
    lists_.push_back(list);
    std::push_heap(heads_.begin(), heads_.end(), std::greater<>());
  }
  bool Empty() const { return heads_.empty(); }
  int Peek() const { return heads_.front().first; }
  int Next() {
    const int at = Peek();
    while (!heads_.empty() && heads_.front().first == at) {
      std::pop_heap(heads_.begin(), heads_.end(), std::greater<>());
      const std::size_t list = heads_.back().second;
      heads_.pop_back();
      lists_[list] = lists_[list].subspan(1);
      if (!lists_[list].empty()) {
        heads_.emplace_back(lists_[list].front(), list);
        std::push_heap(heads_.begin(), heads_.end(), std::greater<>());
      }
    }
    return at;
  }

 private:
  std::vector<std::span<const int>> lists_;
  std::vector<std::pair<int, std::size_t>> heads_;  // each list's first, a min-heap
};

}  // namespace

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
  reading::TurnFacts facts(*this, turn, actionTerms, objectTerms, marks);
  return Supply(tool, facts, claimed, values);
}

std::vector<std::string> Selector::Reader::Supply(const ToolTerms& tool, reading::TurnFacts& facts,
                                                  std::set<int>& claimed, OrdinalMap<std::string>* values) const {
  reading::FormsMemo& memo = facts.memo();
  const std::vector<std::string>& turn = facts.turn();
  reading::TypedWords& typed = facts.typed();
  const int count = facts.count();
  auto token = [&](int at) -> const std::string& { return turn[static_cast<std::size_t>(at)]; };
  // The claimed positions as flags too: the scan for a value asks at every
  // position for every parameter. The flags are the facts', cleared again
  // on the way out whatever happens.
  std::vector<char>& claimed_at = facts.Claimed();
  struct Unflag {
    std::vector<char>& flags;
    const std::set<int>& positions;
    ~Unflag() {
      for (const int at : positions)
        if (at >= 0 && at < static_cast<int>(flags.size())) flags[static_cast<std::size_t>(at)] = 0;
    }
  } unflag{claimed_at, claimed};
  for (const int at : claimed)
    if (at >= 0 && at < count) claimed_at[static_cast<std::size_t>(at)] = 1;
  auto claim = [&](int at) {
    claimed.insert(claimed.end(), at);  // mostly after every position claimed so far
    if (at >= 0 && at < count) claimed_at[static_cast<std::size_t>(at)] = 1;
  };
  auto bind_value = [&](const std::string& parameter, int at) {
    claim(at);
    if (values != nullptr) (*values)[parameter] = typed.Literal(token(at));
  };
  // The search's values, each a required parameter's name and a position:
  // written when it ends, in the order of their names, each beside the one
  // written before, rather than each looked up among thousands.
  std::vector<std::pair<const std::string*, int>> searched_values;
  auto write_searched = [&] {
    if (values == nullptr || searched_values.empty()) return;
    std::stable_sort(searched_values.begin(), searched_values.end(),
                     [](const auto& a, const auto& b) { return OrdinalLess()(*a.first, *b.first); });
    // Last name first: a name found twice keeps the value found last, as
    // writing each in turn would.
    auto hint = values->end();
    for (auto entry = searched_values.rbegin(); entry != searched_values.rend(); ++entry) {
      if (entry != searched_values.rbegin() && *entry->first == *std::prev(entry)->first) continue;
      hint = values->insert_or_assign(hint, *entry->first, typed.Literal(token(entry->second)));
    }
    searched_values.clear();
  };

  // 1. The pattern binder.
  const OrdinalSet bound = Bind(tool, facts, claimed, values);

  // Every text spoken in the turn, the forms of each position and its word,
  // numbered once: the lists below are filed by number, and a parameter
  // looks each word of its name up once.
  using TokenKind = reading::TurnFacts::TokenKind;
  const reading::TurnFacts::Texts& texts = facts.Spoken();
  const std::vector<int>& word_ids = texts.word_ids;
  auto text_of = [&](std::string_view text) { return facts.TextOf(text); };

  // The names bound and named so far, flagged by number: a tool may have
  // thousands of parameters.
  Numbered<std::string_view, WordHash> need_names(tool.Needs.size());
  std::vector<int> need_ids;
  need_ids.reserve(tool.Needs.size());
  for (const auto& need : tool.Needs) need_ids.push_back(need_names.Add(need));
  std::vector<char> named(need_names.size(), 0);
  for (const std::string& name : bound)
    if (const int id = need_names.Find(name); id >= 0) named[static_cast<std::size_t>(id)] = 1;

  // 2. The need words: a word of a parameter's name is never its value. Only
  // the texts the turn speaks can match, so they are flagged by number. With
  // them, the texts a search below may stop on: the forms of each word of a
  // name not yet bound, and the name typed as one word. A position speaking
  // none is never visited, so its standing is never asked.
  reading::PerCall<char>& need_text = facts.NeedTexts();
  reading::PerCall<char>& searched_text = facts.SearchedTexts();
  need_text.Forget();
  searched_text.Forget();
  std::vector<int> searched_texts;  // those flagged in searched_text
  auto search_text = [&](int text) {
    if (searched_text.Has(static_cast<std::size_t>(text))) return;
    searched_text.Of(static_cast<std::size_t>(text)) = 1;
    searched_texts.push_back(text);
  };
  std::vector<int> folded_texts(tool.Needs.size(), -1);  // each name typed as one word, if spoken
  // The words of the names, each numbered once however many names share
  // it, with its entry in the memo, its forms and their numbers among the
  // turn's texts (made for a word of a searched name): looked up here once
  // for the search below too.
  struct SegmentWord {
    reading::FormsMemo::Entry* entry;
    std::size_t forms_from = 0, forms_to = 0;  // in form_texts
    bool forms_made = false;
  };
  reading::Numbered<const reading::FormsMemo::Entry*, reading::PointerHash> segment_numbers(0);
  std::vector<SegmentWord> segment_words;
  std::vector<int> form_texts;
  // The segments of each name and the number of each segment's word.
  std::vector<const std::vector<std::string>*> need_segments(tool.Needs.size());
  std::vector<int> segment_entries;
  std::vector<std::size_t> segment_entry_from(tool.Needs.size() + 1, 0);
  segment_entries.reserve(3 * tool.Needs.size());
  for (std::size_t need = 0; need < tool.Needs.size(); ++need) {
    const bool searched = named[static_cast<std::size_t>(need_ids[need])] == 0;
    need_segments[need] = &memo.Segments(tool.Needs[need]);
    segment_entry_from[need] = segment_entries.size();
    for (const auto& segment : *need_segments[need]) {
      reading::FormsMemo::Entry& segment_entry = memo.EntryOf(segment);
      const int number = segment_numbers.Add(&segment_entry);
      segment_entries.push_back(number);
      if (static_cast<std::size_t>(number) == segment_words.size()) {
        segment_words.push_back({&segment_entry});
        const int text = text_of(segment);
        if (text >= 0 && !memo.ClosedClass(segment_entry)) need_text.Of(static_cast<std::size_t>(text)) = 1;
      }
      SegmentWord& word = segment_words[static_cast<std::size_t>(number)];
      if (!searched || word.forms_made) continue;
      word.forms_made = true;
      word.forms_from = form_texts.size();
      for (const auto& form : memo.Of(segment_entry)) {
        const int said = text_of(form);
        form_texts.push_back(said);
        if (said >= 0) search_text(said);
      }
      word.forms_to = form_texts.size();
    }
    // A name with no capital is its own folded form, and is not copied.
    const std::string& need_name = tool.Needs[need];
    const bool lower = std::none_of(need_name.begin(), need_name.end(), [](char c) { return IsAsciiUpper(c); });
    const std::string folded_name = lower ? std::string() : Folded(need_name);
    if (const int text = text_of(lower ? std::string_view(need_name) : std::string_view(folded_name)); text >= 0) {
      folded_texts[need] = text;
      need_text.Of(static_cast<std::size_t>(text)) = 1;
      if (searched) search_text(text);
    }
  }
  segment_entry_from[tool.Needs.size()] = segment_entries.size();
  // Whether a parameter's values may stand bare after its name: a scope,
  // an identity or a name; asked once per parameter.
  std::vector<signed char> bare_needs(tool.Needs.size(), -1);
  auto bare_need = [&](std::size_t need) {
    signed char& known = bare_needs[need];
    if (known < 0) {
      const std::vector<std::string>& words = *need_segments[need];
      known = !words.empty() && (IsScopeSegments(words) || In(Identities, words.back()) || In(NameKinds, words.back()))
                  ? 1
                  : 0;
    }
    return known == 1;
  };
  auto forms_of = [&](int at) { return texts.FormsOf(at); };
  auto spoken_at = [&](int at) -> const std::vector<std::string>& {
    return *texts.forms[static_cast<std::size_t>(at)];
  };
  // Whether the word at a position is a fragment of a compound (user in
  // user-id), and what it is to the scan for a value (a claimed position is
  // passed over too, asked as the scan goes): the facts', as every tool asks.
  auto fragment = [&](int at) { return facts.FragmentAt(at); };
  auto token_kind = [&](int at) { return facts.KindAt(at); };

  // What the search below keeps by position and by text: the facts', made
  // ready when the first parameter is searched (most tools search none).
  reading::TurnFacts::Search* search = nullptr;

  // Whether the token at a position can be no parameter's value: a
  // preposition other than "of", a label, or a word of a parameter's name.
  auto refused_value = [&](int at) {
    signed char& known = search->refused.Of(static_cast<std::size_t>(at), -1);
    if (known < 0) {
      const std::string& t = token(at);
      const auto forms = forms_of(at);
      known = token_kind(at) == TokenKind::kStop || IsLabel(t) ||
                      std::any_of(forms.begin(), forms.end(),
                                  [&](int form) { return need_text.Has(static_cast<std::size_t>(form)); })
                  ? 1
                  : 0;
    }
    return known == 1;
  };

  // 3. Search the turn for each unbound parameter's name and a value after it.
  //
  // Where a position's scan for a value ends, whatever the parameter, and
  // what that value could be to any parameter, are kept per position: a
  // parameter visits only the positions of its words whose value it could
  // take, so a tool with thousands of parameters against a turn that speaks
  // their words everywhere costs about the turn and the parameters, not
  // their product.
  //
  // The scan from a position passes function words, dates and claimed
  // positions and ends at the first other token: a preposition other than
  // "of" (no value), a plain word, or a reference. A reference after a noun
  // ends it only for the parameters that take that noun, so a position
  // whose scan meets one is decided per parameter.
  constexpr int kAsksParameter = reading::TurnFacts::kAsksParameter;
  // stop_at(k): where a scan that starts at k ends (count at the end of the
  // turn), or kAsksParameter; meets_at(k): for a scan from k that asks the
  // parameter, the reference it meets. Those of the turn with nothing
  // claimed are the facts'; the search keeps those its claims moved.
  const reading::TurnFacts::Scans* unclaimed = nullptr;
  auto stop_at = [&](int at) {
    const auto here = static_cast<std::size_t>(at);
    return search->stops.Has(here) ? search->stops.Of(here) : unclaimed->stops[here];
  };
  auto meets_at = [&](int at) {
    const auto here = static_cast<std::size_t>(at);
    return search->meets.Has(here) ? search->meets.Of(here) : unclaimed->meets[here];
  };
  auto set_scan = [&](int at, int stop, int meets) {
    search->stops.Of(static_cast<std::size_t>(at)) = stop;
    search->meets.Of(static_cast<std::size_t>(at)) = meets;
  };
  auto scan_from = [&](int at) {
    const reading::TurnFacts::Scan scan =
        facts.ScanFrom(at, claimed_at[static_cast<std::size_t>(at)] != 0, {stop_at(at + 1), meets_at(at + 1)});
    set_scan(at, scan.stop, scan.meets);
  };

  // What the value after a position could be, by the tests below that ask
  // nothing of the parameter:
  //  - kAny: a marked value naming no term of the turn; any parameter with a
  //    word here takes it.
  //  - kHead: an unmarked value right after, naming no term; a parameter
  //    whose values stand bare takes it where the last word of its name (or
  //    its whole name) stands.
  //  - kWhole: taken only where a parameter's whole name stands right
  //    before it.
  //  - kAsks: the scan meets a reference whose noun the parameter is asked
  //    about; every parameter with a word here is asked.
  //  - kParked: no parameter takes it until its value is claimed and the
  //    scan moves on.
  //  - kNever: no parameter ever takes a value here (the scan ends at the
  //    end of the turn or at a value no parameter may have, or the word is a
  //    fragment of a compound); a claim never changes that.
  //  - kDeferred: not worked out yet (never filed): its value names a term
  //    of the turn (so it is kWhole, kParked or kNever), or is a bare word
  //    and no parameter of the tool takes one (so kHead is walked by none);
  //    worked out when the walk of where whole names end comes to it, or a
  //    claim moves its scan.
  enum Standing : signed char { kAny, kHead, kWhole, kAsks, kParked, kNever, kDeferred };
  constexpr int kFiled = 4;  // the standings filed by word: kAny to kAsks
  // Whether a value names a term of the turn: 0 no, 1 yes, 2 yes and one
  // of the tool's own too.
  auto names_terms = [&](int at) {
    signed char& known = search->value_terms.Of(static_cast<std::size_t>(at), -1);
    if (known < 0) {
      // The forms of the token as spoken, label and all.
      const std::vector<std::string>& forms = facts.FormsAt(at);
      auto names = [&forms](const auto& terms) {
        return std::any_of(forms.begin(), forms.end(), [&terms](const std::string& form) { return In(terms, form); });
      };
      // Whether it names a term of the turn at all is the facts', asked
      // once for every tool.
      known = 0;
      if (facts.TermAt(at)) known = names(tool.Does) || names(tool.To) ? 2 : 1;
    }
    return known;
  };
  auto standing_of = [&](int at) {
    const int candidate = stop_at(at + 1);
    if (candidate == kAsksParameter) return fragment(at) ? kNever : kAsks;
    if (candidate >= count || refused_value(candidate) || fragment(at)) return kNever;
    const bool marked = IsMarked(token(candidate));
    const bool next = candidate == at + 1;
    if (!marked && !next) return kParked;
    if (const int terms = names_terms(candidate); terms != 0) return terms == 1 && next ? kWhole : kParked;
    if (marked) return kAny;
    return fragment(candidate) ? kWhole : kHead;
  };

  // A kAsks position is filed further by the noun its reference is spoken
  // of, and by whether a parameter that does not take the noun takes
  // nothing there: the scan, that reference passed, ends where no parameter
  // takes a value, or at a value only a name right before it takes (one
  // not marked, or naming a term of the turn), which is never right after
  // this position. A parameter asks once per noun and skips such positions
  // whole, so many parameters sharing a word against a turn that repeats
  // "<word> the <noun> <number>" or "<word> <noun> <reference> <term>" do
  // not each visit every repeat. A claim of the value the scan ends at
  // moves the scan on, and the positions whose scans meet the reference are
  // filed again (see move_scans).
  // The noun of a reference: the facts' key of the nouns before it.
  auto noun_id = [&](int reference) { return facts.NounBeforeKey(reference); };
  // asked[k]: the noun and the flag of a kAsks position, as 2 * noun + flag.
  auto asked_of = [&](int at) {
    const int reference = meets_at(at + 1);
    const int beyond = stop_at(reference + 1);
    const bool passed_takes_nothing =
        beyond != kAsksParameter && (beyond >= count || refused_value(beyond) || !IsMarked(token(beyond)) ||
                                     facts.TermAt(beyond));
    return 2 * noun_id(reference) + (passed_takes_nothing ? 1 : 0);
  };

  // The positions of each standing filed by each form spoken there and by
  // the word itself, in order. A position whose standing changes stays in
  // its old lists until a search passes it there (a visit skips it and the
  // lists are tidied behind the search); `start` is where a list's live part
  // begins. The lists share one pool: a list that outgrows its room moves to
  // the pool's end with twice the room, so the pool stays within a small
  // multiple of what the lists hold.
  using Filed = reading::TurnFacts::FiledList;
  std::vector<int>* pool_of = nullptr;  // the search's
  std::size_t pool_used = 0;
  auto make_room = [&pool_of, &pool_used](Filed& filed) {
    std::vector<int>& pool = *pool_of;
    if (filed.size < filed.room) return;
    const std::size_t offset = pool_used;
    filed.room = std::max<std::size_t>(2, 2 * filed.room);
    pool_used += filed.room;
    if (pool_used > pool.size()) pool.resize(std::max(2 * pool.size(), pool_used));
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(filed.offset), filed.size,
                pool.begin() + static_cast<std::ptrdiff_t>(offset));
    filed.offset = offset;
  };
  auto list_of = [&pool_of](const Filed& filed) {
    return std::span<int>(pool_of->data() + filed.offset, filed.size);
  };
  // Filed by text number: the lists of each filed standing by form, then by
  // word. (Every position of each text whatever its standing is the facts'.)
  const std::size_t text_count = texts.size();
  auto by_form = [&](int of, int text) -> Filed& {
    return search->lists.Of(static_cast<std::size_t>(of) * text_count + static_cast<std::size_t>(text));
  };
  auto by_word = [&](int of, int text) -> Filed& {
    return search->lists.Of(static_cast<std::size_t>(kFiled + of) * text_count + static_cast<std::size_t>(text));
  };
  // kAsks lists are filed further by the asked of their positions: each
  // (form or word, asked) pair numbered, and the pairs of one text chained
  // so that a parameter walks every asked of the text.
  struct AskedList {
    Filed filed;
    int asked;
    int next;  // the text's next pair, or -1
  };
  std::vector<AskedList> asked_lists;
  // The first pair of each chain: by form, then by word.
  auto asked_first = [&](std::size_t chain) -> int& { return search->asked_first.Of(chain, -1); };
  Numbered<std::uint64_t, KeyedNumberHash> asked_pairs(0);
  auto asked_list = [&](std::size_t chain, int sub) -> Filed& {
    const int id = asked_pairs.Add(static_cast<std::uint64_t>(chain) << 32 | static_cast<std::uint32_t>(sub));
    if (static_cast<std::size_t>(id) == asked_lists.size()) {
      asked_lists.push_back({{}, sub, asked_first(chain)});
      asked_first(chain) = id;
    }
    return asked_lists[static_cast<std::size_t>(id)].filed;
  };
  auto standing = [&](int at) -> signed char& { return search->standing.Of(static_cast<std::size_t>(at), kNever); };
  auto asked = [&](int at) -> int& { return search->asked.Of(static_cast<std::size_t>(at), -1); };
  auto file_in = [&](Filed& filed, int at) {
    const std::span<int> list = list_of(filed);
    const auto live = list.begin() + static_cast<std::ptrdiff_t>(filed.start);
    const auto place = std::lower_bound(live, list.end(), at);
    if (place != list.end() && *place == at) return;  // still there from an earlier standing
    if (place == live && filed.start > 0) {
      list[--filed.start] = at;
      return;
    }
    const std::size_t index = static_cast<std::size_t>(place - list.begin());
    make_room(filed);
    int* const moved = pool_of->data() + filed.offset;
    std::copy_backward(moved + index, moved + filed.size, moved + filed.size + 1);
    moved[index] = at;
    ++filed.size;
  };
  auto file = [&](int at, Standing now) {
    search->filed.Of(static_cast<std::size_t>(at)) = 1;
    standing(at) = now;
    if (now >= kFiled) return;
    const int word = word_ids[static_cast<std::size_t>(at)];
    if (now == kAsks) {
      const int sub = asked_of(at);
      asked(at) = sub;
      for (const int form : forms_of(at)) file_in(asked_list(static_cast<std::size_t>(form), sub), at);
      file_in(asked_list(text_count + static_cast<std::size_t>(word), sub), at);
      return;
    }
    for (const int form : forms_of(at)) file_in(by_form(now, form), at);
    file_in(by_word(now, word), at);
  };
  // Where the scan for a value that starts at a position ends, for the
  // parameter searched (count for the end of the turn), kept per start
  // position: an entry counts only when stamped with that parameter's turn,
  // so no parameter clears the whole array.
  // A claim moves the scans that ended at the claimed position on to the
  // next stop, and with them (`refile`) the standing of the filed positions
  // they start from.
  // Without `refile`, the positions whose scan moved are added to `moved`.
  // A position of a searched text never filed is deferred (see index).
  auto searched_at = [&](int at) {
    if (searched_text.Has(static_cast<std::size_t>(word_ids[static_cast<std::size_t>(at)]))) return true;
    const auto forms = forms_of(at);
    return std::any_of(forms.begin(), forms.end(),
                       [&](int form) { return searched_text.Has(static_cast<std::size_t>(form)); });
  };
  auto standing_now = [&](int at) {
    if (search->filed.Has(static_cast<std::size_t>(at))) return static_cast<Standing>(standing(at));
    return searched_at(at) ? kDeferred : kNever;
  };
  // The filed kAsks positions whose scans meet a reference whose own scan
  // moved: what the passed scan ends at is part of their asked.
  auto refile_meeting = [&](int reference) {
    for (int at = reference - 1; at >= 0; --at) {
      if (search->filed.Has(static_cast<std::size_t>(at)) && standing(at) == kAsks &&
          meets_at(at + 1) == reference && asked_of(at) != asked(at))
        file(at, kAsks);
      const TokenKind kind = token_kind(at);
      if (kind == TokenKind::kStop || !(kind == TokenKind::kPassed || claimed_at[static_cast<std::size_t>(at)])) break;
    }
  };
  auto move_scans = [&](int claimed_position, bool refile, std::vector<int>* moved) {
    if (claimed_position < 0 || claimed_position >= count) return;
    scan_from(claimed_position);
    for (int at = claimed_position - 1; at >= 0; --at) {
      if (refile) {
        const Standing was = standing_now(at);
        const Standing now = was == kNever ? kNever : standing_of(at);
        if (now != was || (now == kAsks && asked_of(at) != asked(at))) file(at, now);
      } else {
        moved->push_back(at);
      }
      const TokenKind kind = token_kind(at);
      if (kind == TokenKind::kStop || !(kind == TokenKind::kPassed || claimed_at[static_cast<std::size_t>(at)])) {
        if (refile && kind == TokenKind::kReference) refile_meeting(at);
        break;
      }
      set_scan(at, stop_at(at + 1), meets_at(at + 1));
    }
  };
  // The scans and the lists are made when the first parameter is searched:
  // a tool whose parameters the binder bound, or whose names the turn does
  // not speak, searches none.
  // The positions a search files, merged as it takes them (made by index),
  // how many it took, and the first not taken.
  MergedPositions unfiled;
  std::vector<int> moved;  // the positions whose scan the binder's claims moved
  std::size_t taken = 0;
  int frontier = count;
  bool indexed = false;
  auto index = [&] {
    if (indexed) return;
    indexed = true;
    search = &facts.NewSearch(2 * kFiled * text_count);
    pool_of = &search->pool;
    unclaimed = &facts.UnclaimedScans();
    // The scans with nothing claimed, moved on past what the binder
    // claimed: the later claims first, so each moves scans already final
    // beyond it.
    for (auto at = claimed.rbegin(); at != claimed.rend(); ++at)
      move_scans(*at, false, &moved);
    // The positions a search files: those of a searched text whose value,
    // with nothing claimed, any parameter may take without its whole name
    // (the facts' undeferred places; a bare word's only for a tool with a
    // parameter that takes one), those where a name typed as one word
    // stands, and those whose scan the binder's claims moved; filed as the
    // search reaches them (extend). Every other place of a searched text is
    // deferred (kDeferred). Many tools sharing a word of their names
    // against a turn that speaks it everywhere then file only what they
    // pass.
    bool heads = false;
    for (std::size_t need = 0; need < tool.Needs.size() && !heads; ++need)
      heads = !named[static_cast<std::size_t>(need_ids[need])] && bare_need(need);
    for (const int text : searched_texts) {
      unfiled.Add(facts.Undeferred(text, false));
      if (heads) unfiled.Add(facts.Undeferred(text, true));
    }
    std::vector<int> folded(folded_texts.begin(), folded_texts.end());
    std::sort(folded.begin(), folded.end());
    folded.erase(std::unique(folded.begin(), folded.end()), folded.end());
    for (const int text : folded) {
      if (text < 0) continue;
      unfiled.Add(texts.Where(text));
      unfiled.Add(texts.WordWhere(text));
    }
    std::sort(moved.begin(), moved.end());
    unfiled.Add(moved);
    frontier = unfiled.Empty() ? count : unfiled.Peek();
  };
  // Files the next of those positions (those a searched text speaks), in
  // order, as many again as were taken (sixteen at least); every one before
  // `frontier` is filed. A search that stops at its first place files about
  // what it passed, not every place its words stand.
  auto extend = [&] {
    const std::size_t chunk = std::max<std::size_t>(16, taken);
    for (std::size_t k = 0; k < chunk && !unfiled.Empty(); ++k, ++taken) {
      const int at = unfiled.Next();
      if (searched_at(at) && !search->filed.Has(static_cast<std::size_t>(at))) file(at, standing_of(at));
    }
    frontier = unfiled.Empty() ? count : unfiled.Peek();
  };

  std::size_t stamp = 0;
  // A list a parameter's search walks, and how far it has walked it: a
  // filed list, or (with no `filed`) the positions of a text. Entries count
  // at their position plus `offset`; a walk with `tidy` may drop what has
  // left its standing from the part it walked.
  struct Walk {
    Filed* filed;
    std::span<const int> positions;
    Standing standing;
    std::size_t next;
    int offset;
    bool tidy;
    int asked;  // for kAsks, the asked of its positions
  };
  auto walked = [&](const Walk& w) {
    return w.filed != nullptr ? std::span<const int>(list_of(*w.filed)) : w.positions;
  };
  auto live = [&](const Walk& w, int at) {
    const std::size_t here = static_cast<std::size_t>(at);
    return search->standing.Of(here, kNever) == w.standing &&
           (w.standing != kAsks || search->asked.Of(here, -1) == w.asked);
  };
  // Whether the parameter searched takes a reference of each noun, asked
  // once per parameter and noun; never where no parameter of the tool
  // could (Holdable, with the first words of two-word names, which the
  // test below also takes), asked once per noun: many parameters against
  // many different nouns do not each test every one.
  std::vector<signed char> takes_noun;
  std::vector<std::size_t> takes_stamp;
  std::optional<reading::Holdable> holdable;
  std::vector<signed char> may_take;  // by noun: -1 not asked yet
  auto tool_may_take = [&](int noun) {
    const std::size_t at = static_cast<std::size_t>(noun);
    if (may_take.size() <= at) may_take.resize(at + 1, -1);
    if (may_take[at] < 0) {
      if (!holdable) holdable.emplace(*this, tool, memo, true);
      may_take[at] = holdable->MayHold(facts.Nouns(noun)) ? 1 : 0;
    }
    return may_take[at] == 1;
  };
  std::vector<Walk> walks;
  std::vector<const std::vector<std::string>*> segment_forms;
  std::vector<std::span<const int>> segment_texts;  // the numbers of each's forms
  auto spoken_text = [&](int text) { return text >= 0 && !texts.Where(text).empty(); };
  std::vector<std::string> missing;
  segment_forms.reserve(8);
  segment_texts.reserve(8);
  for (std::size_t need = 0; need < tool.Needs.size(); ++need) {
    const std::string& parameter = tool.Needs[need];
    char& parameter_named = named[static_cast<std::size_t>(need_ids[need])];
    // A name declared twice keeps the value found for it first.
    if (parameter_named) continue;
    const std::vector<std::string>& segments = *need_segments[need];
    // The forms of each word of the name, and their numbers among the
    // turn's texts (-1 where the turn does not speak them).
    segment_forms.clear();
    segment_texts.clear();
    const int folded_text = folded_texts[need];
    bool name_spoken = segments.size() > 1 && spoken_text(folded_text);
    for (std::size_t k = segment_entry_from[need]; k < segment_entry_from[need + 1]; ++k) {
      const SegmentWord& word = segment_words[static_cast<std::size_t>(segment_entries[k])];
      segment_forms.push_back(&memo.Of(*word.entry));
      segment_texts.emplace_back(form_texts.data() + word.forms_from, word.forms_to - word.forms_from);
      for (const int text : segment_texts.back()) name_spoken = name_spoken || spoken_text(text);
    }
    auto texts_of = [&](std::size_t segment) { return segment_texts[segment]; };
    // Dates are bound only by their role, never by a value after their name.
    if (!name_spoken || IsDateSegments(segments)) {
      missing.push_back(parameter);
      continue;
    }
    index();
    const bool bare = bare_need(need);
    const std::string* parameter_name = &parameter;
    ++stamp;
    const auto end_at = [&](int k) {
      const std::size_t at = static_cast<std::size_t>(k);
      return search->ends_stamp.Of(at, 0) == stamp ? search->ends.Of(at, -1) : -1;
    };
    auto takes = [&](int noun) {
      if (takes_noun.size() <= static_cast<std::size_t>(noun)) {
        takes_noun.resize(static_cast<std::size_t>(noun) + 1);
        takes_stamp.resize(static_cast<std::size_t>(noun) + 1, 0);
      }
      const std::size_t at = static_cast<std::size_t>(noun);
      if (takes_stamp[at] != stamp) {
        takes_stamp[at] = stamp;
        const OrdinalSet& nouns = facts.Nouns(noun);
        takes_noun[at] = tool_may_take(noun) && (Holds(tool, nouns, *parameter_name) ||
                                                 (segments.size() == 2 && NamesTerm(*this, segments.front(), nouns)))
                             ? 1
                             : 0;
      }
      return takes_noun[at] == 1;
    };
    auto decisive = [&](int j) {
      const TokenKind kind = token_kind(j);
      if (kind == TokenKind::kStop) return true;
      if (kind == TokenKind::kPassed || claimed_at[static_cast<std::size_t>(j)]) return false;
      if (kind == TokenKind::kPlain) return true;
      const int noun = facts.NounBeforeKey(j);
      return noun < 0 || takes(noun);
    };
    auto scan_end = [&](int from) {
      int j = from;
      while (j < count && end_at(j) < 0 && !decisive(j)) ++j;
      const int end = j >= count ? count : (end_at(j) >= 0 ? end_at(j) : j);
      for (int k = from; k <= j && k < count; ++k) {
        search->ends.Of(static_cast<std::size_t>(k)) = end;
        search->ends_stamp.Of(static_cast<std::size_t>(k)) = stamp;
      }
      return end;
    };

    // The lists to walk: the positions of any form of a word of the name and
    // of the whole name whose value any parameter there could take; the
    // others only where the last word or the whole name stands (kWhole
    // only for a name of several words, kHead only for a bare value).
    auto walk = [&](Filed& list, Standing of) {
      if (list.size == 0) return;
      for (const Walk& known : walks)
        if (known.filed == &list) return;
      walks.push_back({&list, {}, of, list.start, 0, true, -1});
    };
    auto walk_asked = [&](std::size_t chain) {
      for (int id = asked_first(chain); id >= 0; id = asked_lists[static_cast<std::size_t>(id)].next) {
        const int sub = asked_lists[static_cast<std::size_t>(id)].asked;
        Filed* const filed = &asked_lists[static_cast<std::size_t>(id)].filed;
        if (sub % 2 == 1 && !takes(sub / 2)) continue;
        if (std::any_of(walks.begin(), walks.end(), [filed](const Walk& known) { return known.filed == filed; }))
          continue;
        walks.push_back({filed, {}, kAsks, filed->start, 0, true, sub});
      }
    };
    const bool several = segments.size() > 1;
    // Made again when more positions are filed: a list that was empty, or
    // a kAsks list of an asked met only now, may then hold some.
    auto build_walks = [&] {
      walks.clear();
      for (const Standing of : {kAny, kAsks, kHead}) {
        if (of == kHead && !bare) continue;
        const bool every_word = of == kAny || of == kAsks;
        if (several && folded_text >= 0) {
          if (of == kAsks)
            walk_asked(text_count + static_cast<std::size_t>(folded_text));
          else
            walk(by_word(of, folded_text), of);
        }
        for (std::size_t s = 0; s < segment_forms.size(); ++s) {
          if (!every_word && s + 1 != segment_forms.size()) continue;
          for (const int form : texts_of(s)) {
            if (form < 0) continue;
            if (of == kAsks)
              walk_asked(static_cast<std::size_t>(form));
            else
              walk(by_form(of, form), of);
          }
        }
      }
      // A kWhole value only where the whole name ends: the name typed as one
      // word, or each of its words in turn, so the positions of its least
      // spoken word, moved on to where the name would end, hold every place
      // it can (many names sharing their last word stand everywhere).
      if (several) {
        if (folded_text >= 0) walk(by_word(kWhole, folded_text), kWhole);
        std::size_t rarest = 0;
        std::size_t fewest = static_cast<std::size_t>(-1);
        for (std::size_t s = 0; s < segment_forms.size(); ++s) {
          std::size_t times = 0;
          for (const int form : texts_of(s))
            if (form >= 0) times += texts.Where(form).size();
          if (times < fewest) {
            fewest = times;
            rarest = s;
          }
        }
        const int offset = static_cast<int>(segment_forms.size() - 1 - rarest);
        for (const int form : texts_of(rarest)) {
          if (!spoken_text(form)) continue;
          const std::span<const int> where = texts.Where(form);
          const auto same = [where](const Walk& known) {
            return known.filed == nullptr && known.positions.data() == where.data();
          };
          if (std::none_of(walks.begin(), walks.end(), same))
            walks.push_back({nullptr, where, kWhole, 0, offset, false, -1});
        }
      }
    };
    build_walks();

    bool found = false;
    int chosen = -1;
    for (int last = -1; !found;) {
      int i = count;
      for (Walk& w : walks) {
        const std::span<const int> list = walked(w);
        for (; w.next < list.size(); ++w.next) {
          const int at = list[w.next] + w.offset;
          if (at <= last || at >= count) continue;
          if (at >= frontier) break;  // not known until filed
          if (w.filed == nullptr && standing_now(at) == kDeferred) file(at, standing_of(at));
          if (live(w, at)) break;
        }
        if (w.next < list.size()) i = std::min(i, list[w.next] + w.offset);
      }
      // What lies past the filed positions is known once they are.
      if (i >= frontier && frontier < count) {
        extend();
        build_walks();
        continue;
      }
      if (i >= count) break;
      last = i;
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

      const auto& spoken = spoken_at(i);
      // The whole name typed as one word: the same text as the word here.
      bool whole = segments.size() > 1 && folded_text >= 0 && word_ids[static_cast<std::size_t>(i)] == folded_text;
      if (!whole) {
        bool holds_segment = false;
        for (const auto* forms : segment_forms) {
          if (ShareForm(*forms, spoken)) {
            holds_segment = true;
            break;
          }
        }
        if (!holds_segment) continue;
        // The name's words in turn, ending here (NamedWhole, with the forms
        // at hand).
        const int n = static_cast<int>(segments.size());
        whole = n >= 2 && i >= n - 1;
        for (int k = 0; whole && k < n; ++k)
          whole = ShareForm(*texts.forms[static_cast<std::size_t>(i - n + 1 + k)],
                            *segment_forms[static_cast<std::size_t>(k)]);
      }
      // A fragment of a compound (user in user-id) names nothing; asked only
      // where a word of the name stands, as the search is the costlier test.
      if (fragment(i)) continue;
      const bool head = whole || (!segments.empty() && ShareForm(*segment_forms.back(), spoken));
      const bool next = candidate == i + 1;
      const bool qualifies = marked || (whole && next) ||
                             (head && next && !fragment(candidate));
      if (!qualifies) continue;
      // A value naming a term of the turn is taken only right after the
      // whole name, and never when it names one of the tool's own.
      if (const int terms = names_terms(candidate); terms != 0 && !(whole && next && terms == 1)) continue;
      chosen = candidate;
      found = true;
    }
    // Tidy the walked part of each list: what has left its standing goes.
    for (Walk& w : walks) {
      if (!w.tidy) continue;
      const std::span<int> list = list_of(*w.filed);
      std::size_t kept = w.next;
      for (std::size_t k = w.next; k-- > w.filed->start;)
        if (live(w, list[k])) list[--kept] = list[k];
      w.filed->start = kept;
    }
    if (found) {
      claim(chosen);
      if (values != nullptr) searched_values.emplace_back(&parameter, chosen);
      parameter_named = 1;
      move_scans(chosen, true, nullptr);
    } else {
      missing.push_back(parameter);
    }
  }

  write_searched();

  // Reference positions with nothing before them that names a thing.
  auto free_references = [&]() {
    std::vector<int> free;
    for (const int p : facts.FreeReferences())
      if (!claimed.contains(p)) free.push_back(p);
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
    // Whether a reference of the nouns is the parameter's, asked once per
    // nouns: a turn may repeat its references of one noun many times.
    reading::PerCall<signed char>& takes_nouns = facts.Takes();
    takes_nouns.Forget();
    auto takes = [&](int key) {
      if (key < 0) return false;
      signed char& known = takes_nouns.Of(static_cast<std::size_t>(key), -1);
      if (known < 0) {
        const OrdinalSet& noun = facts.Nouns(key);
        bool holds_object = false, scoped = false;
        for (const auto& word : noun) {
          holds_object = holds_object || In(tool.To, word);
          scoped = scoped || IsScope(word);
        }
        known = holds_object && !scoped && !owned_by_another(noun) ? 1 : 0;
      }
      return known == 1;
    };
    const std::vector<int> free = free_references();
    // Only the one free reference, or a reference spoken of one of the
    // tool's object words, can be taken: those are asked, in order.
    const std::vector<reading::TurnFacts::Fallback>& fallbacks = facts.FallbackReferences();
    std::vector<int> askable;
    for (const std::string& word : tool.To) {
      const std::vector<int>& of = facts.FallbacksOf(word);
      askable.insert(askable.end(), of.begin(), of.end());
    }
    if (free.size() == 1) {
      const auto place = std::lower_bound(fallbacks.begin(), fallbacks.end(), free.front(),
                                          [](const reading::TurnFacts::Fallback& entry, int at) { return entry.at < at; });
      if (place != fallbacks.end() && place->at == free.front())
        askable.push_back(static_cast<int>(place - fallbacks.begin()));
    }
    std::sort(askable.begin(), askable.end());
    askable.erase(std::unique(askable.begin(), askable.end()), askable.end());
    for (const int place : askable) {
      const reading::TurnFacts::Fallback& reference = fallbacks[static_cast<std::size_t>(place)];
      const int p = reference.at;
      if (claimed.contains(p)) continue;
      const bool take = (!reference.had_noun && free.size() == 1 && free.front() == p) || takes(reference.key);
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
  reading::FormsMemo memo(*this);
  reading::TurnFacts facts(*this, turn, actionTerms, objectTerms, marks);
  std::set<int> claimed;
  Supply(tool, facts, claimed, nullptr);
  return HeldOf(facts, claimed);
}

int Selector::Reader::HeldOf(reading::TurnFacts& facts, const std::set<int>& claimed) const {
  const std::vector<std::string>& turn = facts.turn();
  std::vector<int> kept;
  for (int p : claimed) {
    if (p < 0 || p >= static_cast<int>(turn.size())) continue;
    if (!IsReference(turn[static_cast<std::size_t>(p)])) continue;
    if (!facts.NounBeforeAt(p) || PlacedInScope(facts, p)) continue;
    kept.push_back(p);
  }
  return Distinct(turn, kept);
}

bool Selector::Reader::Unanswerable(const ToolTerms& tool, const std::vector<std::string>& turn,
                                    const OrdinalSet& actionTerms, const OrdinalSet& objectTerms,
                                    const Marks* marks) const {
  reading::FormsMemo memo(*this);
  reading::TurnFacts facts(*this, turn, actionTerms, objectTerms, marks);
  std::set<int> claimed;
  Supply(tool, facts, claimed, nullptr);
  return LeftUnanswerable(tool, facts, claimed);
}

bool Selector::Reader::LeftUnanswerable(const ToolTerms& tool, reading::TurnFacts& facts,
                                        const std::set<int>& claimed) const {
  const std::vector<std::string>& turn = facts.turn();
  for (int i = 1; i < facts.count(); ++i) {
    if (!facts.ReferenceAt(i) || claimed.contains(i)) continue;
    if (PlacedInScope(facts, i) && OnlyByItsScope(tool, turn, i)) return true;
    if (Qualifies(facts, i)) continue;
    if (const int nouns = facts.NounBeforeKey(i); nouns >= 0) {
      for (const auto& noun : facts.Nouns(nouns)) {
        if (In(tool.To, noun)) return true;
      }
    }
  }
  return false;
}

}  // namespace kiv
