// The selection pipeline around Read: the host's rewrites, slip reading and
// its arbitration, the English cross-check, a bare noun phrase read as a
// request, the confirmation asked before a write named only by its object,
// and the finishing of every answer with its sources and question.
#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "plan/selection/forms_memo.h"
#include "plan/selection/normaliser.h"
#include "plan/selection/parsed.h"
#include "plan/selection/question.h"
#include "plan/selection/table_view.h"
#include "plan/selection/turn_facts.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"
#include "plan/support/word_hash.h"

namespace kiv::Selector {

namespace {

using reading::In;

// The prefix that marks each slip an offer shows.
constexpr std::string_view kUnreadSlip = "english:unread-slip ";

std::vector<std::string> Union(std::vector<std::string> names, const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  std::sort(names.begin(), names.end(), OrdinalLess{});
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The list followed by the entries of `more` it does not yet hold.
std::vector<std::string> Appended(std::vector<std::string> list, const std::vector<std::string>& more) {
  std::unordered_set<std::string_view, WordHash> held(list.begin(), list.end());
  std::vector<std::string_view> added;
  for (const std::string& item : more) {
    if (held.insert(item).second) added.push_back(item);
  }
  list.insert(list.end(), added.begin(), added.end());
  return list;
}

std::vector<std::string> SlipLines(const std::vector<std::string>& rewrites, const std::vector<std::string>& slips) {
  std::vector<std::string> lines = rewrites;
  for (const std::string& slip : slips) lines.push_back(std::string(kUnreadSlip) + slip);
  return lines;
}

const ToolTerms* RowNamed(const Reader::Table& table, std::string_view name) {
  for (const ToolTerms& row : table.Rows) {
    if (row.Name == name) return &row;
  }
  return nullptr;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether every name of `some` is one of `all`; asked of two long lists of
// missing parameters, so `all` is looked up sorted.
bool AllIn(const std::vector<std::string>& some, const std::vector<std::string>& all) {
  std::vector<std::string_view> sorted(all.begin(), all.end());
  std::sort(sorted.begin(), sorted.end());
  return std::all_of(some.begin(), some.end(),
                     [&](const std::string& name) { return std::binary_search(sorted.begin(), sorted.end(), name); });
}

bool LooksValued(std::string_view text) {
  return text.find(' ') == std::string_view::npos &&
         std::any_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/' || c == '_';
         });
}

// Whether the host vocabulary rewrites anything at all.
bool Rewrites(const HostVocabulary& vocabulary) {
  return !vocabulary.Terms().empty() || !vocabulary.Phrases().empty() || vocabulary.StructuralRules();
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Whether the text opens with the continuation word and a blank, which the
// reading of a noun phrase drops.
bool OpensWith(std::string_view text, std::string_view continuation) {
  return StartsWithIgnoringCase(text, continuation) && text.size() > continuation.size() &&
         text[continuation.size()] == ' ';
}

// What stands between the typed and the read words of a slip line.
constexpr std::string_view kSlipArrow = " -> ";

// The tokens of a text, clause after clause.
std::vector<std::string> TokensOf(std::string_view text) {
  std::vector<std::string> conjoined;
  std::vector<std::string> tokens;
  for (Clause& clause : Reader::Lexed(text, conjoined)) {
    tokens.insert(tokens.end(), std::make_move_iterator(clause.Tokens.begin()),
                  std::make_move_iterator(clause.Tokens.end()));
  }
  return tokens;
}

}  // namespace

bool Reader::ReadsOwnWord(const Table& table, std::string_view text, const Selection& behind,
                          std::span<const std::string> visible, std::string_view agent) const {
  // A matched word the verb cannot have put there is the text's own. When
  // the host rewrites words, the verb may have been read as another word:
  // whatever the verb read alone matches counts as the verb's too.
  std::vector<std::string> verbs{ReadingVerb};
  const auto unlike_verbs = [&] {
    return std::any_of(behind.MatchedWords.begin(), behind.MatchedWords.end(),
                       [&](const std::string& word) { return !Contains(verbs, word); });
  };
  const bool host = Rewrites(Vocabulary());
  if (unlike_verbs()) {
    if (!host) return true;
    const Selection alone = Hosted(table, ReadingVerb, visible, agent);
    verbs.insert(verbs.end(), alone.MatchedWords.begin(), alone.MatchedWords.end());
    if (unlike_verbs()) return true;
  }
  // Every matched word is spelt like the verb ("show the show"): the
  // reading matches by spelling, so which place matched is told by the
  // tokens read, the verb's place left out. A token of the text there that
  // names an object the reading matched is the text's own; one that names
  // only an action is the verb's word again.
  if (behind.ObjectWords.empty()) return false;
  std::string read = ReadingVerb + " " + std::string(text);
  std::string verb = ReadingVerb;
  if (host) {
    std::vector<std::string> applied;
    read = HostRewrite(table, read, visible, agent, applied);
    verb = HostRewrite(table, verb, visible, agent, applied);
  }
  const std::vector<std::string> tokens = TokensOf(read);
  const std::vector<std::string> verb_tokens = TokensOf(verb);
  // A host row that took the verb together with the text's first words
  // leaves one word in the verb's place.
  const bool apart = tokens.size() > verb_tokens.size() &&
                     std::equal(verb_tokens.begin(), verb_tokens.end(), tokens.begin());
  const std::size_t own = apart ? verb_tokens.size() : 1;
  // A token the reading read as another word (a slip, a respelling, two
  // words joined or one split) names what it was read as: "the shwo" read
  // as "show the show" names the show.
  std::vector<std::string> slipped;  // typed words read as a matched object
  for (const std::string& slip : behind.Slips) {
    const std::size_t arrow = slip.find(kSlipArrow);
    if (arrow == std::string::npos) continue;
    const std::vector<std::string> read_as = CutAtSpaces(std::string_view(slip).substr(arrow + kSlipArrow.size()));
    if (std::none_of(read_as.begin(), read_as.end(),
                     [&](const std::string& word) { return Contains(behind.ObjectWords, word); })) {
      continue;
    }
    for (std::string& word : CutAtSpaces(std::string_view(slip).substr(0, arrow))) slipped.push_back(std::move(word));
  }
  return std::any_of(tokens.begin() + static_cast<std::ptrdiff_t>(std::min(own, tokens.size())), tokens.end(),
                     [&](const std::string& token) {
                       return Contains(behind.ObjectWords, token) || Contains(slipped, token);
                     });
}

bool Reader::OffersSlip(const Selection& answer) {
  return std::any_of(answer.Rewrites.begin(), answer.Rewrites.end(),
                     [](const std::string& line) { return line.starts_with(kUnreadSlip); });
}

std::vector<std::string> Reader::Offered(const Selection& answer) {
  if (!answer.Tool.empty()) return {answer.Tool};
  return answer.Candidates;
}

Selection Reader::Finish(Selection answer) {
  OrdinalMap<std::string> sources;
  // In the arguments' own order, so each goes in at the end.
  for (const auto& [name, value] : answer.Arguments) sources.emplace_hint(sources.end(), name, "turn");
  answer.Sources = std::move(sources);
  answer.Question = Session::QuestionFor(&answer);
  return answer;
}

bool Reader::PutFirst(const Table& table, const Selection& answer) const {
  if (!answer.Confirm.empty() || answer.Tool.empty() || answer.Verbal) return false;
  if (answer.Axis != "object") return false;
  const ToolTerms* row = RowNamed(table, answer.Tool);
  return row == nullptr || Writes(*row);
}

Selection Reader::Select(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                         std::string_view agent) const {
  Selection answer = Hosted(table, utterance, visible, agent);
  // The turn read as a noun phrase, when that reading applies; the typed
  // reading otherwise.
  std::optional<Selection> own = Shown(table, utterance, answer, visible, agent);
  const Selection& shown = own ? *own : answer;

  if (PutFirst(table, answer)) {
    Selection confirm;
    confirm.Confirm = answer.Tool;
    confirm.Rewrites = answer.Rewrites;
    confirm.Verbal = answer.Verbal;
    confirm.GenericVerb = answer.GenericVerb;
    confirm.Slips = answer.Slips;
    confirm.Evidenced(&answer);
    return Finish(std::move(confirm));
  }
  if (answer.Confirm.empty() && own && !shown.Tool.empty()) {
    const ToolTerms* row = RowNamed(table, shown.Tool);
    if (row == nullptr || Writes(*row)) {
      Selection confirm;
      confirm.Confirm = shown.Tool;
      confirm.Rewrites = shown.Rewrites;
      confirm.Verbal = shown.Verbal;
      confirm.Slips = shown.Slips;
      confirm.Evidenced(&answer);
      return Finish(std::move(confirm));
    }
  }
  if (!answer.Confirm.empty() && own) {
    const std::vector<std::string> offered = Offered(shown);
    if (offered.empty() || (offered.size() == 1 && offered[0] == answer.Confirm)) return Finish(std::move(answer));
    Selection both;
    both.Candidates = Union(offered, {answer.Confirm});
    both.Rewrites = Appended(shown.Rewrites, answer.Rewrites);
    both.Verbal = shown.Verbal;
    both.Evidenced(&shown);
    return Finish(std::move(both));
  }
  return Finish(own ? std::move(*own) : std::move(answer));
}

std::string Reader::HostRewrite(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                                std::string_view agent, std::vector<std::string>& applied) const {
  const std::shared_ptr<const TableView> shown = Viewed(table, visible, ViewOf::Shown);
  return Normaliser::Rewrite(utterance, *this, agent, shown->DeclaredTerms, shown->ActionTerms, shown->ParameterWords,
                             &applied);
}

const Normaliser::ReadingIndex& Reader::Rewritings() const {
  std::call_once(rewritings_made_,
                 [this] { rewritings_ = std::make_unique<const Normaliser::ReadingIndex>(Normaliser::IndexOf(Vocabulary())); });
  return *rewritings_;
}

bool Reader::HostsAlike(const Table& table, std::string_view a, std::string_view b,
                        std::span<const std::string> visible, std::string_view agent) const {
  if (!Rewrites(Vocabulary())) return true;
  std::vector<std::string> applied_a, applied_b;
  const std::string rewritten_a = HostRewrite(table, a, visible, agent, applied_a);
  const std::string rewritten_b = HostRewrite(table, b, visible, agent, applied_b);
  return applied_a == applied_b && (applied_a.empty() || rewritten_a == rewritten_b);
}

bool Reader::ShownAlike(std::string_view a, std::string_view b) {
  std::string text_a(TrimWhiteSpace(a)), text_b(TrimWhiteSpace(b));
  if (LooksValued(text_a) != LooksValued(text_b)) return false;
  for (std::string_view continuation : Selector::Continuations) {
    const bool drops = OpensWith(text_a, continuation);
    if (drops != OpensWith(text_b, continuation)) return false;
    if (drops) {
      text_a.erase(0, continuation.size() + 1);
      text_b.erase(0, continuation.size() + 1);
    }
  }
  return true;
}

namespace {
thread_local Reader::HostReadings* host_readings = nullptr;
thread_local Reader::PutVerb* put_verbs = nullptr;
}  // namespace

Reader::PutVerb::PutVerb(const Reader& reader, std::vector<std::vector<std::string>> spellings)
    : reader_(reader), previous_(put_verbs), spellings_(std::move(spellings)) {
  // The longest first: a host may write the verb in more words than it was put.
  std::stable_sort(spellings_.begin(), spellings_.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  put_verbs = this;
}

Reader::PutVerb::~PutVerb() { put_verbs = previous_; }

const Reader::PutVerb* Reader::PutVerb::For(const Reader& reader) {
  for (const PutVerb* put = put_verbs; put != nullptr; put = put->previous_) {
    if (&put->reader_ == &reader) return put;
  }
  return nullptr;
}

std::size_t Reader::PutVerb::Opening(const std::vector<std::string>& tokens) const {
  for (const std::vector<std::string>& verb : spellings_) {
    if (!verb.empty() && tokens.size() >= verb.size() && std::equal(verb.begin(), verb.end(), tokens.begin())) {
      return verb.size();
    }
  }
  return 0;
}

Reader::HostReadings::HostReadings(const Reader& reader) : reader_(reader), previous_(host_readings) {
  host_readings = this;
}

Reader::HostReadings::~HostReadings() { host_readings = previous_; }

Reader::HostReadings* Reader::HostReadings::For(const Reader& reader) {
  for (HostReadings* kept = host_readings; kept != nullptr; kept = kept->previous_) {
    if (&kept->reader_ == &reader) return kept;
  }
  return nullptr;
}

bool Reader::HostReadings::Fits(const Table& table, std::span<const std::string> visible, std::string_view agent) {
  if (!fixed_) {
    fixed_ = true;
    rows_ = table.Rows.data();
    row_count_ = table.Rows.size();
    terms_ = table.Terms;
    visible_.assign(visible.begin(), visible.end());
    agent_ = std::string(agent);
    return true;
  }
  return rows_ == table.Rows.data() && row_count_ == table.Rows.size() && terms_ == table.Terms &&
         std::equal(visible.begin(), visible.end(), visible_.begin(), visible_.end()) && agent_ == agent;
}

bool Reader::HostReadings::Remarked(std::string_view text, Parsed& parsed) const {
  const auto [first, last] = marked_.equal_range(std::string(text));
  for (auto it = first; it != last; ++it) {
    const Parsed& kept = *it->second.parsed;
    if (&kept.View->ObjectTerms != &parsed.View->ObjectTerms) continue;
    parsed.Marks = kept.Marks;
    parsed.Clauses = kept.Clauses;
    Marks::Recount(it->second.start_searches, it->second.space_reads);
    return true;
  }
  return false;
}

void Reader::HostReadings::KeepMarked(std::string_view text, const Parsed& parsed, std::uint64_t start_searches,
                                      std::uint64_t space_reads) {
  auto kept = std::make_shared<Parsed>();
  kept->View = parsed.View;
  kept->Marks = parsed.Marks;
  kept->Clauses = parsed.Clauses;
  marked_.emplace(std::string(text), Marked{std::move(kept), start_searches, space_reads});
}

Selection Reader::Hosted(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                         std::string_view agent) const {
  // A reading behind a verb the reader put there differs from the same
  // text typed, so it is neither kept nor taken from the kept ones.
  HostReadings* kept = utterance.size() >= HostReadings::kKeptFrom && PutVerb::For(*this) == nullptr
                           ? HostReadings::For(*this)
                           : nullptr;
  if (kept == nullptr || !kept->Fits(table, visible, agent)) return HostedAfresh(table, utterance, visible, agent);
  const std::string text(utterance);
  if (const auto known = kept->readings_.find(text); known != kept->readings_.end()) {
    Marks::Recount(known->second.start_searches, known->second.space_reads);
    return known->second.reading;
  }
  const std::uint64_t start_searches = Marks::StartSearches(), space_reads = Marks::SpaceReads();
  Selection reading = HostedAfresh(table, utterance, visible, agent);
  kept->readings_.emplace(text, HostReadings::Kept{reading, Marks::StartSearches() - start_searches,
                                                   Marks::SpaceReads() - space_reads});
  return reading;
}

Selection Reader::HostedAfresh(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                               std::string_view agent) const {
  const HostVocabulary& vocabulary = Vocabulary();
  if (!Rewrites(vocabulary)) return Attributed(table, utterance, visible, vocabulary.Slips());
  std::vector<std::string> applied;
  const std::string rewritten = HostRewrite(table, utterance, visible, agent, applied);
  if (applied.empty()) return Attributed(table, utterance, visible, vocabulary.Slips());

  Selection result = Attributed(table, rewritten, visible, vocabulary.Slips());
  std::vector<std::string> rewrites = applied;
  rewrites.insert(rewrites.end(), result.Rewrites.begin(), result.Rewrites.end());
  result.Rewrites = std::move(rewrites);
  if (result.IsResolved()) {
    const Selection plain = Read(table, utterance, visible, vocabulary.Slips(), true);
    if (!plain.IsResolved() || plain.Tool != result.Tool) result.DecidedBy = "rewrite";
  }
  return result;
}

Selection Reader::Attributed(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                             bool slips) const {
  if (!slips) return ReadOnce(table, utterance, visible, false, true);
  Selection slipped = ReadOnce(table, utterance, visible, true, true);
  if (slipped.Slips.empty()) return slipped;
  return Arbitrated(table, ReadOnce(table, utterance, visible, false, false), slipped);
}

Selection Reader::Arbitrated(const Table& table, const Selection& typed, const Selection& slipped) const {
  const std::vector<std::string> typedOffer = Offered(typed);
  const std::vector<std::string> slippedOffer = Offered(slipped);
  const bool useful = slipped.IsResolved() || !slipped.Missing.empty();
  const ToolTerms* slippedRow = slipped.Tool.empty() ? nullptr : RowNamed(table, slipped.Tool);

  if (typedOffer.empty()) {
    if (!useful) return slipped;
    if (slippedRow != nullptr && !Writes(*slippedRow)) return slipped;
    Selection confirm;
    confirm.Confirm = slipped.Tool;
    confirm.Rewrites = SlipLines(typed.Rewrites, slipped.Slips);
    confirm.Verbal = typed.Verbal;
    confirm.Slips = slipped.Slips;
    confirm.Evidenced(&typed);
    return confirm;
  }
  if (!typed.Tool.empty() && typed.Tool == slipped.Tool) {
    const bool missesMore = !AllIn(slipped.Missing, typed.Missing);
    if (missesMore || PutFirst(table, typed)) return typed;
  }
  if (useful && Contains(typedOffer, slipped.Tool) && (typed.Candidates.size() > 1 || typed.Tool == slipped.Tool)) {
    if (typed.Candidates.size() < 2 || (slippedRow != nullptr && !Writes(*slippedRow))) return slipped;
    return typed;
  }
  const std::vector<std::string> merged = Union(typedOffer, slippedOffer);
  if (merged.size() == typedOffer.size()) return typed;
  Selection both;
  both.Candidates = merged;
  both.Rewrites = SlipLines(typed.Rewrites, slipped.Slips);
  both.Verbal = typed.Verbal;
  both.Evidenced(&typed);
  return both;
}

Selection Reader::ReadOnce(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                           bool slips, bool askUnread) const {
  Selection result = Read(table, utterance, visible, slips, true);

  // A relation question: offer what listing the related thing would read.
  if (!result.Relating.empty() && (result.IsResolved() || !result.Missing.empty()) && !Enumerating.empty()) {
    const Selection related = Read(table, Enumerating[0] + " " + result.Relating, visible, slips, true);
    std::vector<std::string> choice = related.Tool.empty() ? related.Candidates : std::vector{related.Tool};
    choice = Union(std::move(choice), result.Tool.empty() ? std::vector<std::string>{} : std::vector{result.Tool});
    if (choice.size() >= 2) {
      Selection offer;
      offer.Candidates = std::move(choice);
      offer.Rewrites = result.Rewrites;
      offer.Verbal = result.Verbal;
      offer.Slips = result.Slips;
      offer.Evidenced(&result);
      return offer;
    }
  }

  // A slip seen but not read: offer the slip's reading beside the tool.
  if (!slips && askUnread && !result.Tool.empty() && result.UnreadSlip) {
    const Selection slipped = Read(table, utterance, visible, true, true);
    const std::vector<std::string> offer = slipped.Tool.empty() ? slipped.Candidates : std::vector{slipped.Tool};
    if (!slipped.Slips.empty() && !offer.empty() && !Contains(offer, result.Tool)) {
      Selection both;
      both.Candidates = Union(offer, {result.Tool});
      both.Rewrites = SlipLines(result.Rewrites, slipped.Slips);
      both.Verbal = result.Verbal;
      both.Evidenced(&result);
      return both;
    }
  }

  if (!result.IsResolved() || result.Rewrites.empty()) return result;
  const Selection plain = Read(table, utterance, visible, false, false);
  if (!plain.IsResolved() || plain.Tool != result.Tool) result.DecidedBy = "english";
  return result;
}

std::optional<Selection> Reader::Shown(const Table& table, std::string_view utterance, const Selection& typed,
                                       std::span<const std::string> visible, std::string_view agent) const {
  if (!typed.IsNone() || typed.Verbal || typed.UnreadSlip) return std::nullopt;
  std::string text(TrimWhiteSpace(utterance));
  if (LooksValued(text)) return std::nullopt;

  std::vector<std::string> conjoined;
  const std::vector<Clause> clauses = Lexed(text, conjoined);
  std::vector<std::string> tokens;
  for (const Clause& clause : clauses) tokens.insert(tokens.end(), clause.Tokens.begin(), clause.Tokens.end());
  if (tokens.empty()) return std::nullopt;
  if (std::any_of(clauses.begin(), clauses.end(), [&](const Clause& c) { return !AsksFor(c.Tokens); })) {
    return std::nullopt;
  }
  const bool interrogative = std::any_of(clauses.begin(), clauses.end(), [](const Clause& c) { return c.Interrogative; });
  const std::string& first = tokens.front();
  if (In(Selector::Pronouns, first) && !In(Selector::Determiners, first) && !Definite(first)) return std::nullopt;
  for (const std::string& token : tokens) {
    if (!interrogative && In(Selector::Auxiliaries, token)) return std::nullopt;
    const bool past = (Utf16Length(token) > 3 && token.ends_with("ed")) || !IrregularBase(token).empty();
    if (past || Selector::Negative(token)) return std::nullopt;
  }

  for (std::string_view continuation : Selector::Continuations) {
    if (OpensWith(text, continuation)) text.erase(0, continuation.size() + 1);
  }
  Selection result = ReadBehindVerb(table, text, visible, agent);
  if (result.IsNone()) return std::nullopt;
  if ((result.IsResolved() || !result.Missing.empty()) && result.MatchedTerms <= 1 && result.Reached > Rung::L3) {
    return std::nullopt;
  }
  // The verb put before the turn matches a term of its own; a turn none of
  // whose words matched anything is no request, whatever the verb read.
  if (!ReadsOwnWord(table, text, result, visible, agent)) return std::nullopt;
  result.Verbal = false;
  result.Rewrites.push_back("english:idiom noun phrase -> " + ReadingVerb);
  return result;
}

Selection Reader::ReadBehindVerb(const Table& table, std::string_view text, std::span<const std::string> visible,
                                 std::string_view agent) const {
  const std::string read = ReadingVerb + " " + std::string(text);
  // Where the verb names no object of the rows, nothing it could be taken
  // for changes, and the reading is the typed text's (kept as that is).
  std::vector<std::vector<std::string>> spellings{TokensOf(ReadingVerb)};
  if (Rewrites(Vocabulary())) {
    std::vector<std::string> applied;
    spellings.push_back(TokensOf(HostRewrite(table, ReadingVerb, visible, agent, applied)));
  }
  const std::shared_ptr<const TableView> view = Viewed(table, visible, ViewOf::Reading);
  const bool names_object = std::any_of(spellings.begin(), spellings.end(), [&](const std::vector<std::string>& verb) {
    return std::any_of(verb.begin(), verb.end(),
                       [&](const std::string& token) { return reading::NamesTerm(*this, token, view->ObjectTerms); });
  });
  std::optional<PutVerb> put;
  if (names_object) put.emplace(*this, std::move(spellings));
  return Hosted(table, read, visible, agent);
}

OrdinalMap<std::string> Reader::ValuesFor(const Table& table, std::string_view utterance,
                                          std::span<const std::string> visible, const ToolTerms* tool,
                                          std::vector<std::string>& loose) const {
  const ToolTerms* const tools[] = {tool};
  std::vector<ToolValues> each = ValuesForEach(table, utterance, visible, tools);
  loose = std::move(each.front().loose);
  return std::move(each.front().values);
}

std::vector<Reader::ToolValues> Reader::ValuesForEach(const Table& table, std::string_view utterance,
                                                      std::span<const std::string> visible,
                                                      std::span<const ToolTerms* const> tools, bool few_loose) const {
  std::vector<ToolValues> each(tools.size());
  if (utterance.empty()) return each;
  // The tools the agent sees, each asked after once.
  const std::unordered_set<std::string_view, WordHash> seen(visible.begin(), visible.end());
  const auto read = [&](const ToolTerms* tool) { return tool != nullptr && seen.contains(tool->Name); };
  if (std::none_of(tools.begin(), tools.end(), read)) return each;
  reading::FormsMemo memo(*this);
  std::shared_ptr<const TableView> view = Viewed(table, visible, ViewOf::Shown);
  const auto steady = SteadySets(*this, *view);
  const Parsed parsed = Parse(std::move(view), utterance, true, false);
  const reading::FormsMemo::Using kept(*this, parsed.View->Segments);
  std::vector<std::string> turn;
  for (const Clause& clause : parsed.Clauses) turn.insert(turn.end(), clause.Tokens.begin(), clause.Tokens.end());

  // The reply's own words that are neither grammar nor tool words are loose
  // values too, when the reply is short enough to be a value.
  constexpr std::string_view kCut = ".,;:!?\"'()[]";
  constexpr std::size_t kMostOpenWords = 3;
  std::vector<std::string> words;
  std::size_t start = 0;
  const std::string text(utterance);
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    std::string_view word(text.data() + start, end - start);
    while (!word.empty() && kCut.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
    while (!word.empty() && kCut.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
    if (!word.empty()) words.emplace_back(word);
    start = end + 1;
  }
  // Which words are grammar or tool words is asked only of a reply with
  // few enough open words to be a value: a long reply stops counting them
  // once it has too many.
  std::vector<std::string> folded;
  std::vector<bool> grammar;
  std::size_t open = 0;
  for (std::size_t i = 0; i < words.size() && open <= kMostOpenWords; ++i) {
    folded.push_back(Folded(words[i]));
    grammar.push_back(IsClosedClass(folded.back()));
    if (!grammar.back()) ++open;
  }
  const bool few_open = open <= kMostOpenWords;
  for (std::size_t i = 0; few_open && i < words.size(); ++i) {
    const std::string& word = folded[i];
    grammar[i] = grammar[i] || In(Openers, word) || In(Light, word) || In(Selector::Ordinals, word) ||
                 In(LabelWords, word) || reading::NamesTerm(*this, word, parsed.ActionTerms()) ||
                 reading::NamesTerm(*this, word, parsed.ObjectTerms()) ||
                 reading::NamesTerm(*this, word, parsed.ParameterWords());
  }
  const bool words_loose = few_open && !std::all_of(grammar.begin(), grammar.end(), [](bool g) { return g; });

  // One set of the turn's facts serves every tool, and the turn's values
  // as typed, by place, are found once: each tool leaves loose those it
  // does not claim.
  reading::TurnFacts facts(*this, turn, parsed.ActionTerms(), parsed.ObjectTerms(), &parsed.Marks);
  std::vector<std::pair<int, std::string>> typed;
  for (int i = 0; i < static_cast<int>(turn.size()); ++i) {
    const std::string& token = turn[static_cast<std::size_t>(i)];
    if (IsReference(token) || IsDate(token) || IsSpan(token)) typed.emplace_back(i, Literal(token, &parsed.Marks));
  }
  for (std::size_t t = 0; t < tools.size(); ++t) {
    if (!read(tools[t])) continue;
    OrdinalMap<std::string>& values = each[t].values;
    std::vector<std::string>& loose = each[t].loose;
    const std::size_t most = few_loose ? tools[t]->Needs.size() + 1 : std::string::npos;
    std::set<int> claimed;
    Supply(*tools[t], facts, claimed, &values);
    for (const auto& [at, literal] : typed) {
      if (loose.size() >= most) break;
      if (!claimed.contains(at)) loose.push_back(literal);
    }
    if (!words_loose) continue;
    for (std::size_t i = 0; i < words.size() && loose.size() < most; ++i) {
      if (grammar[i]) continue;
      const std::string& word = words[i];
      const bool valued =
          std::any_of(values.begin(), values.end(), [&](const auto& entry) { return entry.second == word; });
      const bool held = std::any_of(loose.begin(), loose.end(), [&](const std::string& entry) {
        return entry.find(word) != std::string::npos || word.find(entry) != std::string::npos;
      });
      if (!valued && !held) loose.push_back(word);
    }
  }
  return each;
}

}  // namespace kiv::Selector
