// The tie-break cascade: twenty rules, always in this order, each narrowing
// the candidates through Keep, which records the rule that last narrowed
// (DecidedBy) and the list before it. Then the answer: one tool with its
// values, several to choose from, or none.
#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

#include "plan/selection/forms_memo.h"
#include "plan/selection/read_state.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"

namespace kiv::reading {

namespace {

using Reader = Selector::Reader;

// Shares this close to the best count as the best.
constexpr double kShareTolerance = 1e-9;
// A share at least this large names the whole object.
constexpr double kWholeShare = 0.999999999;
// The exact nearness as an int, so it can be compared directly with each candidate's int `sensed`
// value.
constexpr int kExact = static_cast<int>(Reader::Nearness::Exact);

// Takes the list by value and returns it ordered by OrdinalLess with duplicates dropped, so
// {"b","a","b"} becomes {"a","b"} and the caller's list is untouched.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), OrdinalLess{});
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Narrows the candidates held in the shared ReadState in place. Run must come first: Answer reads
// the narrowed list and moves the state's answer out, so it is called once, after Run.
class Cascade {
 public:
  explicit Cascade(ReadState& state) : s_(state), reader_(state.reader) {}

  void Run();
  Selection Answer();

 private:
  std::size_t Count() const { return s_.candidates.size(); }
  // Dereferences the candidate's row pointer; `i` must be below Count().
  const ToolTerms& Row(std::size_t i) const { return *s_.candidates[i].row; }

  template <typename Rule>
  void Keep(Rule rule) {
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < Count(); ++i) {
      if (rule(i)) kept.push_back(s_.candidates[i]);
    }
    // A rule that keeps nobody or everybody changes nothing. This means the list never empties,
    // and DecidedBy and narrowedFrom change only when a rule really removes someone.
    if (kept.empty() || kept.size() == Count()) return;
    // Callers set s_.stage before calling Keep; that name becomes DecidedBy, so the last rule that
    // narrowed wins.
    s_.decidedBy = s_.stage;
    // Captured before the replacement, so narrowedFrom is the list as it stood just before the
    // latest narrowing.
    s_.narrowedFrom = s_.Names();
    s_.candidates = std::move(kept);
  }

  // The largest value over the candidates that pass `among`; `none` when
  // no candidate does.
  template <typename Value, typename Among>
  Value Largest(Value Candidate::*field, Among among, Value none) const {
    bool any = false;
    Value best = none;
    for (const Candidate& c : s_.candidates) {
      if (!among(c)) continue;
      // The first passing candidate seeds `best`, so a negative value can still be the largest;
      // `none` is returned only when nobody passes.
      best = any ? std::max(best, c.*field) : c.*field;
      any = true;
    }
    return best;
  }
  int Largest(int Candidate::*field) const {
    return Largest(field, [](const Candidate&) { return true; }, 0);
  }

  // Candidates that saw no object words always stay. Among those that did, only the ones at the
  // top count stay. Example: seen counts 3 and 2 plus one unseen candidate leave the 3 and the
  // unseen one.
  void MostParts(int Candidate::*counts) {
    if (Count() < 2 || !s_.saidObjects) return;
    const int most = Largest(counts, [](const Candidate& c) { return c.sawObjects; }, 0);
    Keep([&](std::size_t i) { return !s_.candidates[i].sawObjects || s_.candidates[i].*counts == most; });
  }

  // With no candidate that saw object words there is no fullest share, and
  // every candidate stays.
  void FullestShare() {
    if (Count() < 2 || !s_.saidObjects) return;
    if (std::none_of(s_.candidates.begin(), s_.candidates.end(), [](const Candidate& c) { return c.sawObjects; }))
      return;
    const double fullest = Largest(&Candidate::share, [](const Candidate& c) { return c.sawObjects; }, 0.0);
    Keep([&](std::size_t i) {
      // The tolerance lets a share a hair below the best count as the best, so 0.5 minus 1e-10
      // stays beside 0.5.
      return !s_.candidates[i].sawObjects || s_.candidates[i].share >= fullest - kShareTolerance;
    });
  }

  void WhollyInHead() {
    if (Count() < 2 || !s_.saidObjects) return;
    // A candidate that saw objects stays only if its share is whole and either all its parts are
    // head parts, or it has some head parts, its row is joined and it agrees.
    Keep([&](std::size_t i) {
      const Candidate& c = s_.candidates[i];
      return !c.sawObjects || (c.share >= kWholeShare && (c.headParts == c.parts || (c.headParts > 0 &&
                                                                                     Reader::Joined(Row(i)) &&
                                                                                     c.agrees)));
    });
  }

  // The facts of the turn every tool's arguments are weighed against.
  TurnFacts& Facts() const {
    // Built on first use and cached in the state, so every stage and Answer weigh arguments
    // against the same facts.
    if (!s_.facts)
      s_.facts = std::make_unique<TurnFacts>(reader_, s_.turn, s_.actionTerms(), s_.objectTerms(), &s_.parsed.Marks);
    return *s_.facts;
  }

  // What a supply without values gives a row: the parameters it leaves
  // missing and the positions it claims. Made once per row, as the
  // references and the needs stages both ask.
  struct Supplied {
    std::vector<std::string> missing;
    std::set<int> claimed;
  };
  const Supplied& SuppliedTo(const ToolTerms& row) const {
    // Keyed by the row's address; Supply runs only when the entry is first added. It fills
    // `claimed` through the reference and gets no value map.
    const auto [known, added] = supplied_.try_emplace(&row);
    if (added) known->second.missing = reader_.Supply(row, Facts(), known->second.claimed, nullptr);
    return known->second;
  }
  const std::vector<std::string>& Gaps(const ToolTerms& row) const { return SuppliedTo(row).missing; }

  bool ValueLike(int at) const;
  void WriteObject();
  void Number();
  void References();
  void CompoundHead();
  void NameHead();
  void Contents();
  void Needs();

  ReadState& s_;
  const Reader& reader_;
  // Mutable so the const accessors can fill it. Entries hold pointers into rows that must outlive
  // the Cascade.
  mutable std::unordered_map<const ToolTerms*, Supplied> supplied_;
};

bool Cascade::ValueLike(int at) const {
  // Positions outside the turn are never value-like, which lets Needs probe the neighbours of the
  // first and last words.
  if (at < 0 || at >= static_cast<int>(s_.turn.size())) return false;
  const std::string& token = s_.turn[static_cast<std::size_t>(at)];
  if (Reader::IsMarked(token)) return true;
  if (reader_.IsClosedClass(token) || Reader::IsLabel(token)) return false;
  // A word naming no action or object term reads as a value. A term word reads as a value only
  // when it is not first and its typed form starts with a capital A to Z.
  if (!NamesTerm(reader_, token, s_.actionTerms()) && !NamesTerm(reader_, token, s_.objectTerms())) return true;
  if (at == 0) return false;
  const std::string typed = s_.parsed.Marks.Recover(token);
  return !typed.empty() && typed[0] >= 'A' && typed[0] <= 'Z';
}

void Cascade::WriteObject() {
  if (Count() < 2 || s_.spokenWrites.empty()) return;
  s_.stage = "write-object";
  std::vector<int> coverage;
  for (std::size_t i = 0; i < Count(); ++i) {
    // -1 marks a candidate that shares no spoken write; it counts as no writer and always stays.
    coverage.push_back(reader_.SharesWrite(Row(i), s_.spokenWrites) ? reader_.WriteCoverage(Row(i), s_.turn) : -1);
  }
  const auto writers = std::count_if(coverage.begin(), coverage.end(), [](int c) { return c >= 0; });
  const int fullest = *std::max_element(coverage.begin(), coverage.end());
  const auto reaching = std::count(coverage.begin(), coverage.end(), fullest);
  // Example: coverages -1, 2, 3, 3 give 3 writers, fullest 3 and 2 reaching it, so index 1 goes
  // and the rest stay. Equal coverage among all writers decides nothing.
  if (writers > 1 && fullest > 0 && reaching < writers) {
    Keep([&](std::size_t i) { return coverage[i] < 0 || coverage[i] == fullest; });
  }
}

void Cascade::Number() {
  if (Count() < 2 || s_.number == 0) return;
  s_.stage = "number";
  // The sign of s_.number decides whether enumerating rows fit: positive wants rows that
  // enumerate, negative wants rows that do not.
  const bool several = s_.number > 0;
  auto fits = [&](std::size_t i) { return reader_.Enumerates(Row(i)) == several; };
  const int best = Largest(&Candidate::sensed, [](const Candidate& c) { return c.agrees; }, 0);
  bool someFits = false;
  for (std::size_t i = 0; i < Count(); ++i) {
    // Narrowing needs a fitting candidate among the agreeing ones with the best sensed value;
    // otherwise every candidate would be judged against a fit none of the best has.
    someFits = someFits || (s_.candidates[i].agrees && s_.candidates[i].sensed == best && fits(i));
  }
  if (!s_.genericVerb && someFits) Keep([&](std::size_t i) { return !s_.candidates[i].agrees || fits(i); });

  // The list-preferring step runs only for several, with at least two left, no generic verb and no
  // references in the turn.
  if (!several || Count() < 2 || s_.genericVerb || reader_.References(Facts()) != 0) return;
  bool anyLists = false;
  int most = 0;
  for (std::size_t i = 0; i < Count(); ++i) {
    if (!reader_.Enumerates(Row(i))) continue;
    most = anyLists ? std::max(most, s_.candidates[i].sensed) : s_.candidates[i].sensed;
    anyLists = true;
  }
  if (anyLists) {
    // A non-listing agreeing row survives only by a plural name or a sense above every listing
    // row's. Example: listers at most sensed 2 keep a sensed-3 row and drop a sensed-2 row.
    Keep([&](std::size_t i) {
      return !s_.candidates[i].agrees || reader_.Enumerates(Row(i)) || Reader::NamedPlural(Row(i)) ||
             s_.candidates[i].sensed > most;
    });
  }
  bool listsNow = false;
  for (std::size_t i = 0; i < Count(); ++i) listsNow = listsNow || reader_.Enumerates(Row(i));
  // For a quantified turn where a listing tool is still present, rows that Gets are dropped.
  if (s_.quantified && Count() > 1 && listsNow) Keep([&](std::size_t i) { return !reader_.Gets(Row(i)); });
}

void Cascade::References() {
  s_.stage = "references";
  // Stored before the early return, so the count is in the state whatever number of candidates
  // remain.
  s_.references = reader_.References(Facts());
  if (Count() < 2 || s_.references <= 0) return;
  std::vector<int> held;
  for (std::size_t i = 0; i < Count(); ++i) {
    held.push_back(reader_.HeldOf(Facts(), SuppliedTo(Row(i)).claimed));
  }
  const int most = *std::max_element(held.begin(), held.end());
  // Example with 2 references: held {0,1,2} keeps only the 2; held {0,1} keeps the 1; held all 0
  // keeps everyone.
  if (most < s_.references) {
    if (most > 0) Keep([&](std::size_t i) { return held[i] > 0; });
  } else {
    Keep([&](std::size_t i) { return held[i] >= s_.references; });
  }
}

void Cascade::CompoundHead() {
  if (Count() < 2) return;
  const int most = Largest(&Candidate::compoundParts);
  std::vector<std::size_t> headed;
  for (std::size_t i = 0; i < Count(); ++i) {
    if (s_.candidates[i].compoundParts == most) headed.push_back(i);
  }
  // Nothing happens when no candidate has compound parts or every candidate ties at the most.
  if (most <= 0 || headed.size() >= Count()) return;
  for (std::size_t i : headed) {
    // A single headed tool that still leaves a parameter missing vetoes the rule, and the stage
    // name is not set.
    if (!Gaps(Row(i)).empty()) return;
  }
  s_.stage = "compound-head";
  Keep([&](std::size_t i) { return std::find(headed.begin(), headed.end(), i) != headed.end(); });
}

void Cascade::NameHead() {
  if (Count() < 2) return;
  if (std::none_of(s_.candidates.begin(), s_.candidates.end(), [](const Candidate& c) { return c.agrees; })) return;
  const std::vector<std::string>& first = Row(0).To;
  for (std::size_t i = 1; i < Count(); ++i) {
    const std::vector<std::string>& to = Row(i).To;
    // The rule applies only when every row's To terms have the first row's size and all appear in
    // it.
    if (to.size() != first.size()) return;
    for (const std::string& term : to) {
      if (!In(first, term)) return;
    }
  }
  s_.stage = "name-head";
  Keep([&](std::size_t i) { return s_.candidates[i].agrees; });
}

void Cascade::Contents() {
  if (Count() < 2) return;
  const bool inside = std::any_of(s_.turn.begin(), s_.turn.end(), [&](const std::string& token) {
    // The turn must contain "inside" or one of the reader's Containing words before joined rows
    // are preferred.
    return token == "inside" || In(reader_.Containing, token);
  });
  if (!inside) return;
  bool anyJoined = false;
  for (std::size_t i = 0; i < Count(); ++i) anyJoined = anyJoined || Reader::Joined(Row(i));
  if (!anyJoined) return;
  s_.stage = "contents";
  Keep([&](std::size_t i) { return Reader::Joined(Row(i)); });
}

void Cascade::Needs() {
  if (Count() < 2) return;
  // Each flag holds for at least one candidate. `fewer` means the turn supplied something,
  // `needless` means a tool needs nothing, and `complete` means a tool is left with no gaps.
  FormsMemo& memo = *FormsMemo::For(reader_);
  std::vector<const std::vector<std::string>*> gaps;  // each candidate's, kept by SuppliedTo
  bool fewer = false;
  bool needless = false;
  bool complete = false;
  for (std::size_t i = 0; i < Count(); ++i) {
    gaps.push_back(&Gaps(Row(i)));
    fewer = fewer || gaps.back()->size() < Row(i).Needs.size();
    needless = needless || Row(i).Needs.empty();
    complete = complete || gaps.back()->empty();
  }
  bool blocked = false;
  // A tool that needs nothing keeps the rule from narrowing at all. Without a complete tool Keep
  // would find nobody and change nothing.
  if (fewer && !needless && complete) {
    // A missing parameter of a losing tool that the turn names next to a
    // value blocks the narrowing, unless a complete tool takes that word too.
    OrdinalSet winning;
    // Segments of every need of the complete tools; a missing word among these cannot block.
    for (std::size_t i = 0; i < Count(); ++i) {
      if (!gaps[i]->empty()) continue;
      for (const std::string& need : Row(i).Needs) {
        for (const std::string& segment : memo.Segments(need)) winning.insert(segment);
      }
    }
    // A word is asked about once however many tools miss it, and only the
    // positions that speak one of its forms are visited.
    TurnFacts& facts = Facts();
    const TurnFacts::Texts& texts = facts.Spoken();
    // Sized turn plus 2 so positions -1 through size map to indexes 0 through size+1. -1 means not
    // yet asked, 0 means no, 1 means yes.
    std::vector<signed char> value_like(s_.turn.size() + 2, -1);  // by position plus one
    auto value_like_at = [&](int at) {
      signed char& known = value_like[static_cast<std::size_t>(at + 1)];
      if (known < 0) known = ValueLike(at) ? 1 : 0;
      return known == 1;
    };
    auto next_to_value = [&](const std::string& segment) {
      for (const std::string& form : memo.Of(segment)) {
        const int text = facts.TextOf(form);
        if (text < 0) continue;
        // Each spoken occurrence of a form is tested at both neighbours; one value-like neighbour
        // is enough to block.
        for (const int k : texts.Where(text))
          if (value_like_at(k - 1) || value_like_at(k + 1)) return true;
      }
      return false;
    };
    OrdinalSet asked;
    for (std::size_t i = 0; i < Count() && !blocked; ++i) {
      for (const std::string& missing : *gaps[i]) {
        for (const std::string& segment : memo.Segments(missing)) {
          // Closed-class segments and segments the winners share are never asked. `asked` skips a
          // segment already tried for an earlier tool.
          if (reader_.IsClosedClass(segment) || winning.contains(segment) || !asked.insert(segment).second) continue;
          blocked = blocked || next_to_value(segment);
        }
      }
    }
  }
  s_.stage = "needs";
  // When not blocked, only candidates left with no gaps stay.
  if (fewer && !needless && !blocked) Keep([&](std::size_t i) { return gaps[i]->empty(); });
}

// The order is the priority: each rule sees only what earlier rules left, and the last narrowing
// names DecidedBy.
void Cascade::Run() {
  WriteObject();  // 1
  // Rule 2 keeps exact-sense rows only when a write was said or an action sensed. Rule 11 repeats
  // the test later without that condition.
  if (Count() > 1 && (s_.saidWrite || s_.sensedAction) && Largest(&Candidate::sensed) == kExact) {  // 2
    s_.stage = "verb";
    Keep([&](std::size_t i) { return s_.candidates[i].sensed == kExact; });
  }
  Number();      // 3
  References();  // 4
  s_.stage = "head-parts";
  MostParts(&Candidate::headParts);  // 5
  s_.stage = "phrase-head";
  MostParts(&Candidate::phraseParts);  // 6
  s_.stage = "wholly-in-head";
  WhollyInHead();  // 7
  s_.stage = "parts";
  MostParts(&Candidate::parts);  // 8
  s_.stage = "fullest-share";
  FullestShare();  // 9
  CompoundHead();  // 10
  if (Count() > 1 && Largest(&Candidate::sensed) == kExact) {  // 11
    s_.stage = "verb";
    Keep([&](std::size_t i) { return s_.candidates[i].sensed == kExact; });
  }
  NameHead();  // 12
  Contents();  // 13
  if (Count() > 1) {  // 14
    s_.stage = "provenance";
    Rung closest = s_.candidates[0].reached;
    // Keeps the candidates at the least Rung reached, compared with std::min.
    for (const Candidate& c : s_.candidates) closest = std::min(closest, c.reached);
    Keep([&](std::size_t i) { return s_.candidates[i].reached == closest; });
  }
  // 15 to 18: the largest of a measure wins when it is above nothing.
  const std::array<std::pair<const char*, int Candidate::*>, 4> measures{{{"action", &Candidate::acted},
                                                                          {"sense", &Candidate::sensed},
                                                                          {"description", &Candidate::told},
                                                                          {"breadth", &Candidate::matched}}};
  for (const auto& measure : measures) {
    const auto field = measure.second;  // a plain copy: clang 14 cannot capture a structured binding
    const bool needsVerb = field == &Candidate::acted || field == &Candidate::sensed;
    // Action and sense measures are skipped when the turn is not verbal.
    if (Count() < 2 || (needsVerb && !s_.verbal)) continue;
    s_.stage = measure.first;
    const int largest = Largest(field);
    // A largest value of zero or below leaves everyone, so a measure nobody scored on decides
    // nothing.
    if (largest > 0) Keep([&](std::size_t i) { return s_.candidates[i].*field == largest; });
  }
  Needs();  // 19
  s_.stage = "compound-head";
  // Through MostParts this last pass touches only candidates that saw object words, unlike rule
  // 10.
  MostParts(&Candidate::compoundParts);  // 20
}

// Takes the state's answer: the state is done with once it is given.
Selection Cascade::Answer() {
  Selection& answer = s_.answer;
  // With no candidates the answer goes back as the state holds it, with no tool.
  if (Count() == 0) return std::move(answer);
  // A conjoined head narrowed down to one still offers the list it was narrowed from.
  if (s_.conjoinedHead && Count() == 1 && s_.narrowedFrom.size() >= 2) {
    answer.Candidates = Sorted(s_.narrowedFrom);
    return std::move(answer);
  }
  if (Count() >= 2) {
    answer.Candidates = Sorted(s_.Names());
    return std::move(answer);
  }

  const Candidate& chosen = s_.candidates[0];
  const ToolTerms& row = *chosen.row;
  // One supply serves both: the positions it claims are those the
  // unanswerable test asks about, with or without the values.
  OrdinalMap<std::string> values;
  std::set<int> claimed;
  std::vector<std::string> missing = reader_.Supply(row, Facts(), claimed, &values);
  // When the row is left unanswerable the answer is returned without a tool set.
  if (reader_.LeftUnanswerable(row, Facts(), claimed)) return std::move(answer);
  answer.Tool = row.Name;
  answer.Candidates = {row.Name};
  answer.DecidedBy = s_.decidedBy;
  answer.MatchedTerms = chosen.matched;
  answer.ClauseTokens = chosen.spoken;
  answer.Reached = chosen.reached;
  answer.Missing = std::move(missing);
  answer.Arguments = std::move(values);

  // True only when something is missing and every needed parameter is missing.
  const bool allMissing = !answer.Missing.empty() && answer.Missing.size() == row.Needs.size();
  const bool countAsk = s_.decidedBy == "verb" && s_.number > 0 && reader_.Gets(row) && !s_.saidWrite &&
                        answer.Missing.size() == row.Needs.size();
  // The offered selection carries candidates, rewrites, verbal flag, slips and evidence, but no
  // tool, arguments or missing list.
  auto offer = [&](std::vector<std::string> candidates) {
    Selection offered;
    offered.Candidates = std::move(candidates);
    offered.Rewrites = answer.Rewrites;
    offered.Verbal = answer.Verbal;
    offered.Slips = answer.Slips;
    offered.UnreadSlip = answer.UnreadSlip;
    offered.Evidenced(&answer);
    return offered;
  };
  // A count asked through a Gets tool with nothing supplied offers the held-back names beside this
  // tool.
  if (s_.number > 0 && reader_.Gets(row) && !s_.saidWrite && !s_.heldBack.empty() && allMissing) {
    std::vector<std::string> names(s_.heldBack.begin(), s_.heldBack.end());
    names.push_back(row.Name);
    return offer(Sorted(std::move(names)));
  }
  const bool loose = s_.decidedBy == "compound-head" || s_.decidedBy == "fullest-share" || s_.decidedBy == "sense";
  // With missing values, a weak deciding stage or a count question puts the pre-narrowing choice
  // back.
  if (!answer.Missing.empty() && s_.narrowedFrom.size() >= 2 && (loose || countAsk)) {
    return offer(Sorted(s_.narrowedFrom));
  }
  if (!answer.Missing.empty() && reader_.Changes(row) &&
      !reader_.AskedToWrite(row, s_.parsed.Clauses, s_.turn, s_.saidWrite)) {
    // A changing tool the turn did not ask to write is offered, not chosen. The offer is the
    // earlier list, or no candidates when there was none.
    return offer(s_.narrowedFrom.size() >= 2 ? Sorted(s_.narrowedFrom) : std::vector<std::string>{});
  }
  return std::move(answer);
}

}  // namespace

// Runs every rule of the cascade, then turns the remaining candidates into the selection.
Selection Decide(ReadState& state) {
  Cascade cascade(state);
  cascade.Run();
  return cascade.Answer();
}

}  // namespace kiv::reading
