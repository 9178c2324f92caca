// Building probe corpora: generated wordings, title wordings, the fold and
// the digest.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "plan/catalogue/router.h"
#include "plan/evaluation/quality.h"
#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"
#include "plan/support/errors.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/stemmer.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {

// Any verdict other than Clarifies is named "Resolves".
std::string_view NameOf(ProbeVerdict verdict) {
  return verdict == ProbeVerdict::Clarifies ? "Clarifies" : "Resolves";
}

// Title probes set SuppliesInputs to false, so they carry no expected outcome.
std::string_view QualityProbe::ExpectedOutcome() const {
  if (!SuppliesInputs) return {};
  return Verdict == ProbeVerdict::Clarifies ? "ambiguous" : "resolved";
}

// A probe that supplies no inputs cannot be resolved, so one lone candidate counts as reaching it.
bool QualityProbe::Reached(const Selection& answer) const {
  return SuppliesInputs ? answer.IsResolved() : answer.Candidates.size() == 1;
}

namespace Quality {
namespace {

using Reader = Selector::Reader;

// A null vocabulary falls back to the shared default. Build, Inflect, KinFor and Folded all choose
// their vocabulary this way.
const HostVocabulary& VocabularyOr(const HostVocabulary* vocabulary) {
  return vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared();
}

// Whether one of the word's forms is in the set.
bool HasFormIn(const Reader& reader, std::string_view word, const OrdinalSet& set) {
  // The set lookup is passed to VisitForms as the visitor over the word's forms, with the reader's
  // irregular base included.
  return WordForms::VisitForms(word, reader.IrregularBase(word),
                               [&set](std::string_view form) { return set.contains(form); });
}

// Whether the two sorted word lists share a word.
bool Meets(const std::vector<std::string>& terms, const std::vector<std::string>& spoken) {
  // Only `terms` is binary-searched, so it must be in ordinal order; `spoken` is scanned in any
  // order. An empty `spoken` gives false.
  for (const std::string& word : spoken)
    if (std::binary_search(terms.begin(), terms.end(), word, OrdinalLess())) return true;
  return false;
}

// The number in at least `digits` digits, zeros in front.
std::string Padded(long long number, int digits) {
  // Padded(7, 5) gives "00007"; Padded(123456, 5) gives "123456", since a longer number is never
  // cut.
  std::string text = std::to_string(number);
  if (text.size() < static_cast<std::size_t>(digits)) text.insert(0, digits - text.size(), '0');
  return text;
}

void AppendPieces(std::vector<std::string>& words, std::string_view text) {
  // A frame or tail of several words becomes several entries, one per piece.
  for (std::string& piece : CutAtSpaces(text)) words.push_back(std::move(piece));
}

// Every action and object term of the rows.
template <typename Rows>
OrdinalSet TermsOf(const Rows& rows) {
  // Rows are pointers (`*row`), so this serves both Pointers(table) and a view's rows. The set
  // merges terms that several tools share.
  OrdinalSet terms;
  for (const auto& row : rows) {
    const ToolTerms& tool = *row;
    terms.insert(tool.Does.begin(), tool.Does.end());
    terms.insert(tool.To.begin(), tool.To.end());
  }
  return terms;
}

// The pointers point into `table` and stay valid only while it lives.
std::vector<const ToolTerms*> Pointers(const TermTable& table) {
  std::vector<const ToolTerms*> rows;
  for (const ToolTerms& tool : table) rows.push_back(&tool);
  return rows;
}

// Tool names are the catalogue's keys: a name declared twice is refused
// rather than letting either tool stand for it.
template <typename Value>
void Key(OrdinalMap<Value>& map, const std::string& name, Value value) {
  // A repeated name is refused here, so ByName and Titles throw on the second declaration rather
  // than keeping the first.
  if (!map.emplace(name, std::move(value)).second)
    throw Error(ErrorKind::kArgument,
                "catalogue: the tool name '" + name + "' is declared more than once; tool names are unique");
}

// Each row by name.
OrdinalMap<const ToolTerms*> ByName(const TermTable& table) {
  OrdinalMap<const ToolTerms*> rows;
  for (const ToolTerms& tool : table) Key(rows, tool.Name, &tool);
  return rows;
}

// Each declared tool's title (empty when it has none).
OrdinalMap<std::string> Titles(const Catalogue& catalogue) {
  OrdinalMap<std::string> titles;
  for (const ToolDeclaration& tool : catalogue.Tools) Key(titles, tool.Name, tool.Title);
  return titles;
}

// Does, To and Needs are copied and then sorted, so the TableEntry lists are ordinal whatever
// order the row held.
TableEntry EntryOf(const ToolTerms& tool) {
  TableEntry entry;
  entry.Name = tool.Name;
  entry.Does = tool.Does;
  entry.To = tool.To;
  entry.Needs = tool.Needs;
  SortOrdinal(entry.Does);
  SortOrdinal(entry.To);
  SortOrdinal(entry.Needs);
  auto rungs = [](const std::vector<std::string>& terms, const OrdinalMap<Rung>& at) {
    std::vector<std::string> names;
    for (const std::string& term : terms) {
      const auto found = at.find(term);
      // A term with no recorded rung is named as L0.
      names.emplace_back(NameOf(found == at.end() ? Rung::L0 : found->second));
    }
    return names;
  };
  // The rung names are looked up after sorting, so DoesAt[i] belongs to the sorted Does[i].
  // Computing them before SortOrdinal would misalign the two lists.
  entry.DoesAt = rungs(entry.Does, tool.DoesAt);
  entry.ToAt = rungs(entry.To, tool.ToAt);
  // Each part is taken by value and sorted inside. The order of the parts themselves is kept.
  for (std::vector<std::string> part : tool.ToParts) {
    SortOrdinal(part);
    entry.ToParts.push_back(std::move(part));
  }
  return entry;
}

// What both builders share: the options checked, the vocabulary and its
// grid, the ordered term table and the corpus's common members.
struct Build {
  // The members are initialised in declaration order, and each initialiser reads an earlier one.
  // `table` needs `catalogue` and `vocabulary`; `by_name` and `reachable` need `table`. Reordering
  // these fields would make them read members that are not yet built.
  const Catalogue* catalogue;
  const HostVocabulary& vocabulary;
  std::shared_ptr<const Reader> reader;
  Grid grid;
  TermTable table;
  OrdinalMap<const ToolTerms*> by_name;
  OrdinalSet reachable;

  // `catalogue` may point at `empty`, so the caller's empty Catalogue must outlive this Build.
  // Both builders declare it just before the Build. ByName throws here when the term table repeats
  // a name.
  explicit Build(const CorpusOptions& options, const Catalogue& empty)
      : catalogue(options.Catalogue != nullptr ? options.Catalogue : &empty),
        vocabulary(VocabularyOr(options.Vocabulary)),
        reader(vocabulary.Reader()),
        grid(Grid::Of(vocabulary)),
        table(Vocabulary::TermsAt(catalogue, options.Rung,
                                  options.Lexicon != nullptr ? options.Lexicon : &Lexicon::Empty(),
                                  &vocabulary)),
        by_name(ByName(table)),
        reachable(TermsOf(Pointers(table))) {}

  // The table, the visibility map, the fold and the digest.
  void Finish(ProbeCorpus& corpus) const {
    // Table is filled before Folded runs because Folded reads each entry's Needs. Digest comes
    // last, but it reads only the probes.
    for (const ToolTerms& tool : table) corpus.Table.push_back(EntryOf(tool));
    // Only the agent keys are used. Each agent's list is recomputed through Router::VisibleTo
    // rather than copied from the catalogue.
    for (const auto& [agent, names] : catalogue->Visible) {
      (void)names;
      corpus.Visible[agent] = Router::VisibleTo(catalogue, agent);
    }
    corpus.Fold = Folded(corpus, &vocabulary);
    corpus.CorpusSha256 = Digest(&corpus);
  }
};

// KinFor over the view's terms (`declared`) and the vocabulary's kin words
// (`kin`, in group order, repeats kept).
std::vector<std::string> KinOf(std::string_view word, const OrdinalSet& declared, const OrdinalSet& reachable,
                               const Reader& reader, const std::vector<std::string>& kin) {
  // A kin word is kept only when it reaches the same declared terms as `word`. It must be
  // lower-case ASCII, not verbal, and not itself a form of any reachable term. It must share the
  // word's number and have exactly one kin target. The first occurrence of a repeated kin word is
  // the one tried.
  std::vector<std::string> kept;
  if (kin.empty()) return kept;
  auto reached = [&](std::string_view x) {
    OrdinalSet found;
    for (std::string& form : reader.Forms(x))
      if (declared.contains(form)) found.insert(std::move(form));
    return found;
  };
  const OrdinalSet target = reached(word);
  // A word whose singular differs from itself counts as plural, and each kin word is then
  // pluralised through Apply before the checks.
  const bool plural = WordForms::Singular(word) != word;
  OrdinalSet seen;
  for (const std::string& w0 : kin) {
    if (!seen.insert(w0).second) continue;
    const std::string w = plural ? Apply(w0, "s") : w0;
    if (!std::all_of(w0.begin(), w0.end(), IsAsciiLower)) continue;
    if (reader.Verbal(w0)) continue;
    if (HasFormIn(reader, w, reachable) || HasFormIn(reader, w0, reachable)) continue;
    // This skips a candidate whose number does not match: a singular candidate when a plural is
    // wanted, or the reverse.
    if ((WordForms::Singular(w) == w) == plural) continue;
    const OrdinalSet targets = reader.KinTargets(w, declared);
    if (targets.size() != 1) continue;
    const std::string& t = *targets.begin();
    // The single target is put into the word's number before comparing, so a plural word is
    // matched against the target's plural forms.
    if (reached(plural ? WordForms::Plural(t) : t) != target) continue;
    if (std::find(kept.begin(), kept.end(), w) != kept.end()) continue;
    kept.push_back(w);
  }
  return kept;
}

// The tools one agent may see that have a table row, in order of name, with
// their terms gathered once for every attempt over them.
struct View {
  // Tools visible to the agent but missing from the term table are left out here, so an attempt
  // never considers them.
  std::vector<const ToolTerms*> rows;
  OrdinalMap<const ToolTerms*> by_name;
  OrdinalSet actions;
  OrdinalSet objects;
  OrdinalSet declared;  // actions and objects together

  View(const OrdinalMap<const ToolTerms*>& table, const Catalogue& catalogue, std::string_view agent) {
    for (const std::string& name : Router::VisibleTo(&catalogue, agent)) {
      const auto found = table.find(name);
      if (found == table.end()) continue;
      rows.push_back(found->second);
      by_name.emplace(name, found->second);
      actions.insert(found->second->Does.begin(), found->second->Does.end());
      objects.insert(found->second->To.begin(), found->second->To.end());
    }
    declared = actions;
    declared.insert(objects.begin(), objects.end());
  }
};

// One attempt: the wording of a label and the visible tools it is consistent
// with. Returns false when the wording is not consistent with its own label.
class Attempt {
 public:
  // Every member is a reference, so the view, grid, vocabulary, reader and kin list must outlive
  // the Attempt. The spoken lists fill up during Word, so each attempt needs a fresh Attempt, as
  // BuildCorpus builds one per wording.
  Attempt(const ToolTerms& label, const View& view, const OrdinalSet& reachable, const Grid& grid,
          const HostVocabulary& vocabulary, const Reader& reader, const std::vector<std::string>& kin)
      : label_(label),
        view_(view),
        reachable_(reachable),
        grid_(grid),
        vocabulary_(vocabulary),
        reader_(reader),
        kin_(kin) {}

  // The draws always run in one order: action, object, subject, frame, then the light verb or
  // action suffix, article, object suffix, kin chance, kin pick and tail. Changing that order or
  // count changes every later probe for the same seed. An action and an object are drawn even when
  // the wording will not use the action.
  bool Word(SeededDraws& draw, bool want_ambiguous, long long index, std::string_view agent, QualityProbe& probe) {
    // An object-only wording is possible only when the label has object terms. A label with only
    // action terms keeps its action even when ambiguity is wanted.
    const bool with_action = !(want_ambiguous && !label_.To.empty());
    const std::string action = draw.Pick(label_.Does);
    const std::string object = draw.Pick(label_.To);
    const std::string subject = draw.Pick(Subjects);
    std::string frame = draw.Pick(grid_.Frames);
    std::vector<std::string> words;
    if (!subject.empty()) {
      words.push_back(subject);
      // A subject such as "i" never stands without a frame: the grid's SubjectFrame is put after
      // it.
      if (frame.empty()) frame = grid_.SubjectFrame;
    }
    // An object-only wording with no frame drawn opens with "please".
    if (!with_action && frame.empty()) frame = "please";
    if (!frame.empty()) AppendPieces(words, frame);

    if (!with_action) {
      const std::string light = draw.Pick(grid_.LightVerbs);
      if (!light.empty()) {
        const std::vector<std::string> pieces = CutAtSpaces(light);
        const bool reaches = std::any_of(pieces.begin(), pieces.end(), [this](const std::string& piece) {
          return HasFormIn(reader_, piece, reachable_);
        });
        // A light verb is dropped when any of its pieces is a form of a reachable term, since it
        // would then be read as a table term.
        if (!reaches) words.insert(words.end(), pieces.begin(), pieces.end());
      }
    } else if (!action.empty()) {
      words.push_back(Inflect(action, draw, label_.Does, Inflections, &vocabulary_));
      // The uninflected term is recorded, since Meets compares spoken words with the table's own
      // terms.
      spoken_actions_.push_back(action);
    }

    if (!object.empty()) {
      const std::string article = draw.Pick(Articles);
      if (!article.empty()) words.push_back(article);
      const std::string inflected = Inflect(object, draw, label_.To, ObjectInflections, &vocabulary_);
      std::string word = inflected;
      // The chance is drawn whenever there is an object, and a kin word replaces the object only
      // about a quarter of the time. Kin is sought for the inflected form, so the swap keeps its
      // number.
      if (draw.Unit() < KinShare) {
        const std::vector<std::string> kin = KinOf(inflected, view_.declared, reachable_, reader_, kin_);
        if (!kin.empty()) word = draw.Pick(kin);
      }
      words.push_back(std::move(word));
      // The declared object term is recorded even when a kin word was spoken.
      spoken_objects_.push_back(object);
    }

    const std::string tail = draw.Pick(grid_.Tails);
    if (!tail.empty()) AppendPieces(words, tail);

    std::string sentences;
    // Each required parameter gets a sentence of the report frame, its first segment and a
    // reference. With index 42 the reference is "ref0042"; with index 12345 it is "ref12345".
    for (const std::string& parameter : label_.Needs) {
      const std::vector<std::string> segments = WordForms::Segments(parameter);
      const std::string seg = segments.empty() ? parameter : segments.front();
      if (!sentences.empty()) sentences += ". ";
      sentences += grid_.ReportFrame + " " + seg + " ref" + Padded(index, 4);
      report_nouns_.push_back(seg);
      supplied_.insert(parameter);
    }
    // The report sentences come before the wording, joined by ". ".
    probe.Query = sentences.empty() ? Spaced(words) : sentences + ". " + Spaced(words);

    const std::vector<std::string> consistent = Consistent(probe.Query);
    // An inconsistent wording is dropped after its draws were taken. BuildCorpus has already
    // counted the attempt, so the "P-" ids can skip numbers.
    if (std::find(consistent.begin(), consistent.end(), label_.Name) == consistent.end()) return false;
    probe.Id = "P-" + Padded(index, 5);
    probe.Agent = std::string(agent);
    probe.ExpectedTool = label_.Name;
    // A wording consistent with one tool only resolves; with several, the probe is expected to
    // clarify.
    probe.Verdict = consistent.size() == 1 ? ProbeVerdict::Resolves : ProbeVerdict::Clarifies;
    probe.ConsistentWith = consistent;
    probe.SuppliesInputs = true;
    return true;
  }

 private:
  // `at` cannot miss here: every name reaching Of comes from the view's own rows.
  const ToolTerms& Of(const std::string& name) const { return *view_.by_name.at(name); }

  // Keeps the names the rule holds for, when it holds for some but not all.
  template <typename Rule>
  static void Narrow(std::vector<std::string>& names, Rule rule) {
    // Narrowing never empties the list. For ["a","b","c"] with the rule true only for "b" the
    // result is ["b"]; true for none or for all, the list stays as it is.
    std::vector<std::string> kept;
    for (const std::string& name : names)
      if (rule(name)) kept.push_back(name);
    if (!kept.empty() && kept.size() < names.size()) names = std::move(kept);
  }

  // A tool is first consistent when it meets each spoken kind that was spoken and at least one of
  // them. The later steps only narrow, each step running only while more than one tool remains.
  std::vector<std::string> Consistent(const std::string& query) const {
    std::vector<std::string> consistent;
    for (const ToolTerms* tool : view_.rows) {
      const bool action = Meets(tool->Does, spoken_actions_);
      const bool object = Meets(tool->To, spoken_objects_);
      if ((spoken_actions_.empty() || action) && (spoken_objects_.empty() || object) && (action || object))
        consistent.push_back(tool->Name);
    }

    // Tools that miss the spoken actions but meet the objects and share a write sense are
    // appended. They can repeat names already present when no action was spoken, hence the sort
    // and unique.
    const std::set<int> writes = reader_.WriteSenses(query, view_.actions, view_.objects, view_.declared);
    if (!writes.empty() && !spoken_objects_.empty()) {
      for (const ToolTerms* tool : view_.rows)
        if (!Meets(tool->Does, spoken_actions_) && Meets(tool->To, spoken_objects_) &&
            reader_.SharesWrite(*tool, writes))
          consistent.push_back(tool->Name);
      SortOrdinal(consistent);
      consistent.erase(std::unique(consistent.begin(), consistent.end()), consistent.end());
    }

    // Coverage is -1 for tools sharing no write sense. With coverages a=2, b=1, c=-1, two tools
    // are covered, 2 is fullest and only one reaches it, so a and c are kept and b goes.
    if (consistent.size() > 1 && !writes.empty()) {
      std::vector<std::string> conjoined, turn;
      for (const Selector::Clause& clause : Reader::Lexed(query, conjoined))
        turn.insert(turn.end(), clause.Tokens.begin(), clause.Tokens.end());
      OrdinalMap<int> coverage;
      int fullest = -1, at_least_zero = 0;
      for (const std::string& name : consistent) {
        const ToolTerms& tool = Of(name);
        const int covered = reader_.SharesWrite(tool, writes) ? reader_.WriteCoverage(tool, turn) : -1;
        coverage[name] = covered;
        fullest = std::max(fullest, covered);
        if (covered >= 0) ++at_least_zero;
      }
      const auto at_fullest = std::count_if(consistent.begin(), consistent.end(),
                                            [&](const std::string& name) { return coverage[name] == fullest; });
      if (at_least_zero > 1 && fullest > 0 && at_fullest < at_least_zero)
        Narrow(consistent, [&](const std::string& name) {
          const int covered = coverage[name];
          return covered < 0 || covered == fullest;
        });
      // Narrow keeps the list as it is when no tool's action terms meet.
      Narrow(consistent, [&](const std::string& name) { return Meets(Of(name).Does, spoken_actions_); });
    }

    // Only report nouns that name a visible object term narrow the list, keeping the tools that
    // can take one of them.
    std::vector<std::string> referenced;
    for (const std::string& noun : report_nouns_)
      if (HasFormIn(reader_, noun, view_.objects)) referenced.push_back(noun);
    if (consistent.size() > 1 && !referenced.empty())
      Narrow(consistent, [&](const std::string& name) {
        return std::any_of(referenced.begin(), referenced.end(),
                           [&](const std::string& noun) { return reader_.CanTake(Of(name), noun); });
      });

    if (consistent.size() > 1) {
      // L5 is the starting bound; the list then keeps the tools whose reach of the spoken terms is
      // at the lowest rung.
      Rung nearest = Rung::L5;
      for (const std::string& name : consistent)
        nearest = std::min(nearest, Of(name).Reach(spoken_actions_, spoken_objects_));
      Narrow(consistent,
             [&](const std::string& name) { return Of(name).Reach(spoken_actions_, spoken_objects_) == nearest; });
    }

    if (consistent.size() > 1 && !spoken_objects_.empty()) {
      int most = 0;
      // The tools naming the most object parts are kept first. Then the best object coverage is
      // kept, with a tolerance of 1e-9 so that ties in floating arithmetic all survive.
      for (const std::string& name : consistent) most = std::max(most, Of(name).PartsNamed(spoken_objects_));
      Narrow(consistent, [&](const std::string& name) { return Of(name).PartsNamed(spoken_objects_) == most; });
      double fullest = 0;
      for (const std::string& name : consistent)
        fullest = std::max(fullest, Of(name).ObjectCoverage(spoken_objects_));
      Narrow(consistent, [&](const std::string& name) {
        return Of(name).ObjectCoverage(spoken_objects_) >= fullest - 0.000000001;
      });
    }

    if (consistent.size() > 1 && !supplied_.empty())
      Narrow(consistent, [&](const std::string& name) {
        // A tool with no required parameters passes, since all_of over an empty list is true.
        const std::vector<std::string>& needs = Of(name).Needs;
        return std::all_of(needs.begin(), needs.end(),
                           [&](const std::string& parameter) { return supplied_.contains(parameter); });
      });
    return consistent;
  }

  const ToolTerms& label_;
  const View& view_;
  const OrdinalSet& reachable_;
  const Grid& grid_;
  const HostVocabulary& vocabulary_;
  const Reader& reader_;
  const std::vector<std::string>& kin_;
  // These lists are filled by Word and read by Consistent on the same attempt.
  std::vector<std::string> spoken_actions_;
  std::vector<std::string> spoken_objects_;
  std::vector<std::string> report_nouns_;
  OrdinalSet supplied_;
};

// The title under the frame: the title's first character lowered, and a
// question mark after a "can" or "could" frame.
std::string Worded(std::string_view frame, std::string_view title) {
  // A frame "can you" with the title "Send mail" gives "can you send mail?". Only the first UTF-16
  // unit is lowered.
  if (frame.empty()) return std::string(title);
  std::u16string units = ToUtf16(title);
  if (!units.empty()) units[0] = ToLowerInvariant(units[0]);
  std::string worded = std::string(frame) + " " + FromUtf16(units);
  if (frame.starts_with("can ") || frame.starts_with("could ")) worded += "?";
  return worded;
}

// Whether a frame adds no term of the table: the empty frame does, any other
// only when none of its pieces has a form among `reachable`.
bool Contributes(std::string_view frame, const OrdinalSet& reachable, const Reader& reader) {
  // Grid::Of puts "" first in TitleFrames and it always passes here, so the frames kept for title
  // probes are never empty.
  if (frame.empty()) return true;
  for (const std::string& piece : CutAtSpaces(frame))
    if (HasFormIn(reader, piece, reachable)) return false;
  return true;
}

}  // namespace

// Each list but LightVerbs gets "" in front, so a draw can pick no frame or no tail.
Grid Grid::Of(const HostVocabulary& vocabulary) {
  const VocabularyGrid& source = vocabulary.Harness().Grid();
  Grid grid;
  auto with_empty = [](const std::vector<std::string>& list) {
    std::vector<std::string> words{std::string()};
    words.insert(words.end(), list.begin(), list.end());
    return words;
  };
  grid.Frames = with_empty(source.Frames());
  grid.Tails = with_empty(source.Tails());
  grid.TitleFrames = with_empty(source.TitleFrames());
  grid.LightVerbs = source.LightVerbs();
  grid.SubjectFrame = source.Frames().empty() ? std::string("please") : source.Frames().front();
  grid.ReportFrame = source.ReportFrames().empty() ? std::string() : source.ReportFrames().front();
  return grid;
}

// Each of these builds a whole grid from the shared default to return one list.
std::vector<std::string> Frames() { return Grid::Of(HostVocabulary::Shared()).Frames; }
std::vector<std::string> Tails() { return Grid::Of(HostVocabulary::Shared()).Tails; }
std::vector<std::string> TitleFrames() { return Grid::Of(HostVocabulary::Shared()).TitleFrames; }
std::vector<std::string> LightVerbs() { return Grid::Of(HostVocabulary::Shared()).LightVerbs; }

// ("save","ing") gives "saving" and ("save","ed") gives "saved". ("box","s") gives "boxes" and
// ("file","s") gives "files". The "e" rule is tried first, and the sibilant rule holds only for
// the bare suffix "s".
std::string Apply(std::string_view term, std::string_view suffix) {
  if (suffix.empty()) return std::string(term);
  if (term.ends_with('e') && (suffix.starts_with('i') || suffix.starts_with('e')))
    return std::string(term.substr(0, term.size() - 1)) + std::string(suffix);
  if (suffix == "s")
    for (std::string_view sibilant : Sibilants)
      if (term.ends_with(sibilant)) return std::string(term) + "es";
  return std::string(term) + std::string(suffix);
}

std::string Inflect(std::string_view term, SeededDraws& draw, const std::vector<std::string>& table,
                    std::span<const std::string_view> from, const HostVocabulary* vocabulary) {
  // An empty term takes no draw, so it leaves the generator where it was.
  if (term.empty()) return std::string(term);
  const std::string suffix = draw.Pick(from);
  if (suffix.empty()) return std::string(term);
  const std::string candidate = Apply(term, suffix);
  const std::shared_ptr<const Reader> reader = VocabularyOr(vocabulary).Reader();
  // The candidate is kept only when one of its forms is a term of `table`. The lookup is linear,
  // so `table` need not be sorted; "sended", say, survives only if a form of it reads back to a
  // term.
  const bool back = WordForms::VisitForms(candidate, reader->IrregularBase(candidate), [&](std::string_view form) {
    return std::find(table.begin(), table.end(), form) != table.end();
  });
  return back ? candidate : std::string(term);
}

std::vector<std::string> KinFor(std::string_view word, const std::vector<const ToolTerms*>& view,
                                const OrdinalSet& reachable, const HostVocabulary* vocabulary) {
  const HostVocabulary& words = VocabularyOr(vocabulary);
  // The view's action and object terms together play the part of `declared`.
  return KinOf(word, TermsOf(view), reachable, *words.Reader(), words.KinWords());
}

ProbeCorpus BuildCorpus(const CorpusOptions* options) {
  if (options == nullptr) throw Error(ErrorKind::kArgument, "options: the corpus options are required");
  // Written as a test that NaN fails: NaN is neither below 0 nor above 1.
  if (!(options->AmbiguousShare >= 0 && options->AmbiguousShare <= 1))
    throw Error(ErrorKind::kArgument, "options: the ambiguous share is a proportion, so it lies in [0, 1]");
  // `empty` must outlive `build`, which may point at it when no catalogue was given.
  const Catalogue empty;
  const Build build(*options, empty);

  ProbeCorpus corpus;
  corpus.Source = "the phrasing grid, one or more wordings per (agent, visible tool) pair";
  corpus.Provenance = GeneratedPhrasings;
  corpus.Rung = NameOf(options->Rung);
  corpus.Seed = options->Seed;
  corpus.AmbiguousShare = options->AmbiguousShare;
  corpus.CatalogueSha256 = options->CatalogueSha256;

  // One generator serves the whole build, so wordings of later agents depend on every draw before
  // them.
  SeededDraws draw(options->Seed);
  // A count of 0 or below still makes one attempt per pair.
  const int phrasings = std::max<std::int32_t>(1, options->PhrasingsPerPair);
  const std::vector<std::string> kin = build.vocabulary.KinWords();
  OrdinalSet probed;
  long long attempts = 0;
  for (const auto& [agent, names] : build.catalogue->Visible) {
    (void)names;
    const View view(build.by_name, *build.catalogue, agent);
    for (const ToolTerms* label : view.rows) {
      // Labels without any term are skipped before any draw, so they consume nothing from the
      // generator.
      if (label->Does.empty() && label->To.empty()) continue;
      for (int n = 0; n < phrasings; ++n) {
        // The ambiguity draw precedes every attempt, whether or not its wording is later kept.
        const double u = draw.Unit();
        ++attempts;
        Attempt attempt(*label, view, build.reachable, build.grid, build.vocabulary, *build.reader, kin);
        QualityProbe probe;
        if (!attempt.Word(draw, u < options->AmbiguousShare, attempts, agent, probe)) continue;
        corpus.Probes.push_back(std::move(probe));
        probed.insert(label->Name);
      }
    }
  }
  // A tool counts as probed when any agent got a probe for it. Tools no agent could probe are
  // listed in table order.
  for (const ToolTerms& tool : build.table)
    if (!probed.contains(tool.Name)) corpus.Unprobeable.push_back(tool.Name);
  build.Finish(corpus);
  return corpus;
}

// Nothing is drawn here, so the share is not checked, and Seed and AmbiguousShare keep their
// defaults in this corpus.
ProbeCorpus BuildTitleCorpus(const CorpusOptions* options) {
  if (options == nullptr) throw Error(ErrorKind::kArgument, "options: the corpus options are required");
  const Catalogue empty;
  const Build build(*options, empty);
  const OrdinalMap<std::string> titles = Titles(*build.catalogue);

  ProbeCorpus corpus;
  corpus.Source = "each tool's own declared title, one per (agent, visible tool) pair";
  corpus.Provenance = TitleWordings;
  corpus.ScoredBy = "label";
  corpus.Rung = NameOf(options->Rung);
  corpus.CatalogueSha256 = options->CatalogueSha256;

  std::vector<std::string> frames;
  for (const std::string& frame : build.grid.TitleFrames)
    if (Contributes(frame, build.reachable, *build.reader)) frames.push_back(frame);
  // The count is clamped to at least 1 and to the frames available. With 3 asked and 2 frames it
  // is 2; with 0 or a negative count it is 1.
  const std::size_t take = std::max<std::size_t>(
      1, std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int32_t>(0, options->PhrasingsPerPair)),
                               frames.size()));

  OrdinalSet unprobeable;
  long long count = 0;
  for (const auto& [agent, names] : build.catalogue->Visible) {
    (void)names;
    for (const std::string& name : Router::VisibleTo(build.catalogue, agent)) {
      // A visible tool without a table row gets no probe and is not listed as unprobeable either.
      if (!build.by_name.contains(name)) continue;
      const auto title = titles.find(name);
      const std::string_view trimmed = title == titles.end() ? std::string_view() : TrimWhiteSpace(title->second);
      // A missing or blank title makes the tool unprobeable. The set keeps each such tool once
      // across all agents.
      if (trimmed.empty()) {
        unprobeable.insert(name);
        continue;
      }
      for (std::size_t f = 0; f < take && f < frames.size(); ++f) {
        QualityProbe probe;
        // The count runs on across agents, so the "T-" ids are numbered without gaps.
        probe.Id = "T-" + Padded(++count, 5);
        probe.Agent = agent;
        probe.Query = Worded(frames[f], trimmed);
        probe.ExpectedTool = name;
        probe.ConsistentWith = {name};
        // These probes keep the default Resolves verdict, and Reached accepts one lone candidate
        // for them.
        probe.SuppliesInputs = false;
        corpus.Probes.push_back(std::move(probe));
      }
    }
  }
  corpus.Unprobeable.assign(unprobeable.begin(), unprobeable.end());
  build.Finish(corpus);
  return corpus;
}

// Unlike BuildTitleCorpus, this uses no term table and no frames, and each query is the bare
// trimmed title.
std::vector<Probe> TitleProbes(const Catalogue* catalogue) {
  if (catalogue == nullptr) throw Error(ErrorKind::kArgument, "catalogue: a catalogue is required");
  const OrdinalMap<std::string> titles = Titles(*catalogue);
  std::vector<Probe> probes;
  for (const auto& [agent, names] : catalogue->Visible) {
    (void)names;
    for (const std::string& name : Router::VisibleTo(catalogue, agent)) {
      const auto title = titles.find(name);
      if (title == titles.end()) continue;
      const std::string_view trimmed = TrimWhiteSpace(title->second);
      if (trimmed.empty()) continue;
      Probe probe;
      // The id numbers the probes kept so far, so skipped tools leave no gaps.
      probe.Id = "T-" + Padded(static_cast<long long>(probes.size()) + 1, 5);
      probe.Agent = agent;
      probe.Query = std::string(trimmed);
      probe.ExpectedTool = name;
      probes.push_back(std::move(probe));
    }
  }
  return probes;
}

OrdinalMap<std::string> Folded(const ProbeCorpus& corpus, const HostVocabulary* vocabulary) {
  const HostVocabulary& words = VocabularyOr(vocabulary);
  OrdinalMap<std::string> fold;
  // The first word wins; a repeat keeps the stem it already has.
  auto set = [&fold](std::string_view word) {
    if (!fold.contains(word)) fold.emplace(std::string(word), Stemmer::Stem(word));
  };
  std::vector<std::string> conjoined;
  for (const QualityProbe& probe : corpus.Probes)
    for (const Selector::Clause& clause : Selector::Reader::Lexed(probe.Query, conjoined))
      for (const std::string& token : clause.Tokens)
        if (!token.empty()) set(token);
  for (const TableEntry& entry : corpus.Table)
    for (const std::string& parameter : entry.Needs)
      for (const std::string& segment : WordForms::Segments(parameter)) set(segment);
  // The conjunctions are always folded, whether or not any query uses them.
  for (std::string_view conjunction : {"and", "but", "or", "nor", "so", "then", "yet"}) set(conjunction);
  auto with_plural = [&](const std::string& word) {
    set(word);
    const std::string s = word + "s";
    // A plural is added only when the word plus "s" reads as a plural, that is when its singular
    // differs from it.
    if (WordForms::Singular(s) != s) set(WordForms::Plural(word));
  };
  for (const std::string& word : words.KinWords()) with_plural(word);
  for (const std::string& noun : words.Idioms().HowDoing().Nouns()) with_plural(noun);
  return fold;
}

// Only the probes, in their stored order, are hashed, so the fold, table and header fields do not
// change the digest. Each line has six '|'-separated fields and ends in "\n".
std::string Digest(const ProbeCorpus* corpus) {
  if (corpus == nullptr) throw Error(ErrorKind::kArgument, "corpus: a corpus is required");
  std::string lines;
  for (const QualityProbe& probe : corpus->Probes) {
    std::string consistent;
    for (const std::string& name : probe.ConsistentWith) {
      if (!consistent.empty()) consistent += ",";
      consistent += name;
    }
    lines += Concat({probe.Id, "|", probe.Agent, "|", probe.Query, "|", probe.ExpectedTool, "|",
                     NameOf(probe.Verdict), "|", consistent, "\n"});
  }
  return Sha256Hex(lines);
}

}  // namespace Quality
}  // namespace kiv
