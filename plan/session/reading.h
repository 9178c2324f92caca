// The turn planner: reads a user's turn against one agent's tools and the
// session and makes the plan of it. A turn is cut into pieces (sentence ends,
// sequencing words, "and" before a new verb, commas, bullets), the pieces
// become instructions, and each instruction is read as one request against
// the session: a reply to the question left open, a pick among offered
// values, a value taken from a listing call's results or from the values the
// session holds, a chain of listing calls that produce a missing identifier.
// The plan builder then applies the safety rules (sending data out, naming a
// destination, writing what a calculation computed, reading data this agent
// may not see) and the calculation rules, and lays out the steps.
//
// A Reading is made for one call from one host vocabulary (the shared
// English default when none is given) and reads every word through that
// vocabulary's reader; after construction nothing in it changes, so it may
// be read from several threads. The session context handed in is never
// changed: where a reading needs another context it makes a new one.
//
// Limits: the tool chain search visits at most kMaxChainVisits candidate
// tools per missing parameter and builds chains at most kMaxChainCalls calls
// deep, whatever the hop limit ("max_hops" 0 means no limit of the host's
// own); a search that runs out of visits gives no chain for that parameter
// rather than a guess. A turn is planned as at most kMaxInstructions
// instructions. Within those bounds the cost grows linearly with the turn,
// the parameters and the session's values.
//
// Errors: a turn of more than kMaxInstructions instructions, or whose steps
// would list more than kListingMultiple allows, raises kiv::Error (argument)
// naming the limit; nothing else here raises on what a user types: a
// refusal, a question or a decline is an answer. The few
// argument checks are the facade's (session.h).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/selection.h"
#include "plan/session/session_context.h"
#include "plan/session/turn_plan.h"
#include "plan/support/text.h"
#include "plan/support/word_hash.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {
namespace Session {

// A word list found by text and by first byte (reading_egress.cc).
class ListedWords;

class Reading {
 public:
  // No realistic catalogue chains more than a handful of listing calls one
  // behind the other; a hostile one (thousands of listing tools that each
  // need another's output, "max_hops" 0) would otherwise be searched through
  // every ordering of its tools.
  static constexpr int kMaxChainCalls = 16;
  // Candidate tools tried per missing parameter, across all depths. A real
  // catalogue's search tries a few dozen.
  static constexpr int kMaxChainVisits = 4096;

  // Instructions a turn is planned as. A plan lists every instruction's
  // step with its tool's missing parameters, so a turn of thousands of
  // instructions against a tool of thousands of parameters would answer
  // with a reply of their product; a person's turn holds a handful. A turn
  // of more is refused (Joined), never cut short.
  static constexpr std::size_t kMaxInstructions = 64;
  // What the steps of one plan may list: their missing parameters and
  // candidate tools, in bytes, at most this many times the prompt and the
  // visible tools' names and parameter names. A person's turn lists a
  // fraction of that; a turn that would list more is refused (Plan), as a
  // reply would otherwise grow with instructions times parameters.
  static constexpr std::size_t kListingMultiple = 8;

  using Rows = std::vector<const ToolTerms*>;

  // What one turn is read against: the term table, the tools the agent may
  // see and the agent, with the visible rows and the word sets made from
  // them, which the table keeps for later turns (Selector::TableView). The
  // table and names must outlive it.
  struct Turn {
    Turn(const TermTable& table, std::span<const std::string> visible, std::string_view agent,
         const Selector::Reader& reader);
    const TermTable& Table;
    std::span<const std::string> Visible;
    std::string Agent;
    std::shared_ptr<const Selector::TableView> View;
    // The rows of the visible names, in table order.
    const Rows& VisibleRows;
    // The first row of each name in the table: rows are looked up by name
    // many times per instruction, and a catalogue may hold thousands.
    const OrdinalMap<const ToolTerms*>& ByName;
    const OrdinalSet& VisibleNames;
    // The action terms and the declared verbs of the visible rows.
    const OrdinalSet& Actions;
    const OrdinalSet& Declared;

    const ToolTerms* Row(std::string_view name) const;
    const ToolTerms* VisibleRow(std::string_view name) const;

    // The selector's readings of the texts read so far. Planning one prompt
    // reads each instruction's text three or four times (as a piece, for
    // the write after it, against the session) and a reading depends only
    // on the text, the table, the visible names and the agent. A Turn
    // belongs to one call on one thread.
    mutable std::unordered_map<std::string, Selection, WordHash, std::equal_to<>> Selected;
    // Readings of Selected by their text without the white space around
    // it, for texts that differ from that by ASCII blanks only, read without
    // a search those blanks could answer.
    mutable std::unordered_map<std::string, const Selection*, WordHash, std::equal_to<>> Trimmed;
    // Texts of Selected and their readings by their words between ASCII
    // blanks, joined by one blank, for readings that told no white space of
    // the text from another.
    mutable std::unordered_map<std::string, std::pair<const std::string*, const Selection*>, WordHash, std::equal_to<>> Spaced;

    // The replies to a pending answer read so far, by their text: a turn's
    // first piece is read as a reply, and the whole prompt again, most
    // often the same text. A reply depends on the text, the pending answer
    // (held, so that its address names it while the turn lasts) and the
    // context's pending turn and offered values, kept with it.
    struct ReplyRead {
      std::shared_ptr<const Selection> Pending;
      std::string PendingTurn;
      std::vector<std::string> Offered;
      std::string OfferedFor;
      std::string OfferedTool;
      std::optional<Selection> Reply;
    };
    mutable std::unordered_multimap<std::string, ReplyRead, WordHash, std::equal_to<>> Replies;
  };

  // ---- Records ----
  struct Piece {
    std::string Text;
    bool Sequenced = false;  // opened by a sequencing word
    bool Joined = false;     // cut off its predecessor inside a sentence
  };
  struct Instruction {
    std::string Typed;  // the piece as typed; a step shows it
    std::string Text;   // the text to read, possibly completed
    bool Kept = false;  // counts as a request
  };
  struct Word {
    std::string Typed;
    std::string Folded;
    bool Ends = false;  // a clause mark followed it
  };
  struct Calculation {
    std::string Phrase;
    std::vector<std::string> Words;
    int At = 0;
    bool Filters = false;  // a threshold
  };
  // The source of a calculation's data; at most one member is set.
  struct Sourcing {
    std::optional<Selection> Reading;
    int From = -1;
    std::optional<Selection> Asking;
    std::string Declined;
  };
  struct Drawn {
    std::optional<Selection> Source;
    int From = -1;
    std::string Text;
  };
  struct Producer {
    const ToolTerms* Tool = nullptr;
    OrdinalMap<std::string> Arguments;
    OrdinalMap<std::shared_ptr<Producer>> From;
    std::string Fills;
    std::string Field;
    int Calls() const;
    int Inputs() const;
  };

  // The vocabulary must outlive the reading; null means the shared default.
  explicit Reading(const HostVocabulary* host);

  const HostVocabulary& Host() const { return *host_; }
  const Selector::Reader& Reader() const { return *reader_; }

  // ---- Splitting a turn into pieces ----
  std::vector<std::string> Paragraphs(std::string_view prompt) const;
  static int Marker(std::string_view line);
  std::vector<Piece> Pieces(std::string_view utterance, const OrdinalSet& actions) const;
  // The pieces with the ones that continue their predecessor glued to it;
  // raises kiv::Error (argument) for more than kMaxInstructions.
  std::vector<Piece> Joined(const std::vector<Piece>& pieces, const OrdinalSet& actions,
                            const OrdinalSet& declared) const;
  bool Question(std::string_view text) const;
  bool PointsBack(std::string_view text) const;
  bool Requests(std::string_view text, const OrdinalSet& actions, const OrdinalSet& declared) const;
  bool Inflected(std::string_view word, const OrdinalSet& actions) const;
  static bool Shaped(std::string_view value);
  bool Asks(std::string_view text) const;

  // ---- Reading one instruction ----
  Selection ReadOne(const Turn& turn, std::string_view utterance, const SessionContext* context) const;
  Selection Read(const Turn& turn, std::string_view utterance, const SessionContext* context) const;
  std::vector<Selection> Sequence(const Turn& turn, std::string_view utterance,
                                  const SessionContext* context) const;
  static void Carry(const Selection& step, std::vector<ContextValue>& carried);
  Selection Bound(const Turn& turn, std::string_view utterance, const ToolTerms& row) const;
  static bool About(std::string_view utterance);
  static bool Conversing(const SessionContext* context);
  Selection Heard(const Turn& turn, std::string_view utterance, const Selection* reading) const;
  Selection Anaphora(const Turn& turn, std::string_view utterance, Selection answer) const;

  // ---- Replies, confirmations and resumption ----
  bool Cancels(std::string_view utterance) const;
  std::optional<Selection> Confirmed(const Turn& turn, std::string_view utterance, const Selection& pending,
                                     const SessionContext& context) const;
  static bool Anew(const Selection& fresh, const Selection& pending);
  std::optional<Selection> Reply(const Turn& turn, std::string_view utterance, const Selection& pending,
                                 const SessionContext& context) const;
  std::optional<Selection> ReplyOnce(const Turn& turn, std::string_view utterance, const Selection& pending,
                                     const SessionContext& context) const;
  std::vector<std::string> Given(std::string_view utterance, const std::vector<std::string>& loose) const;
  std::string Picked(std::string_view utterance, const std::vector<std::string>& offered) const;
  std::string Named(std::string_view utterance, const std::vector<std::string>& offered) const;
  std::optional<ContextValue> Resumed(const Turn& turn, std::string_view utterance,
                                      const SessionContext* context) const;
  bool FreeText(std::string_view parameter) const;
  bool AboutTheQuestion(std::string_view utterance) const;
  static std::string Kind(std::string_view parameter);

  // ---- Values from results and context ----
  // A list of held values indexed by what Same compares (the kind, the
  // thing, the owning tool), so that the first value that fits a needed
  // parameter is looked up rather than found by asking Same of every value:
  // a turn may miss a thousand parameters against thousands of values. The
  // reading, turn and values must outlive it.
  class HeldValues {
   public:
    HeldValues(const Reading& reading, const Turn& turn, const std::vector<ContextValue>& values);
    // The first value v with Same(need, tool, v.Parameter, turn.Row(v.Tool)),
    // or null.
    const ContextValue* First(std::string_view need, const ToolTerms& tool) const;

   private:
    using Key = std::pair<std::string, std::string>;
    const Reading& reading_;
    const std::vector<ContextValue>& values_;
    // Each map keeps the position of its key's first value.
    std::map<Key, std::size_t> dates_;            // (date parameter, owner): a date fits only itself
    std::map<Key, std::size_t> things_;           // (kind, thing)
    std::map<Key, std::size_t> compound_things_;  // (kind, thing) of names of two segments or more
    std::map<std::string, std::size_t, std::less<>> bare_kinds_;  // kind of a one-segment name
    std::map<Key, std::size_t> bare_owned_;                       // (kind of a one-segment name, owner)
  };

  // Both take the answer by value and give it back unchanged (moved) when
  // they fill nothing.
  Selection FromResults(const Turn& turn, std::string_view utterance, Selection answer,
                        const SessionContext* context) const;
  Selection FromContext(const Turn& turn, Selection answer, const SessionContext* context) const;
  bool Same(std::string_view need, const ToolTerms& tool, std::string_view held, const ToolTerms* owner) const;
  bool Generic(std::string_view kind) const;
  static std::string Thing(const std::vector<std::string>& segments, const ToolTerms* tool);

  // ---- Tool chains ----
  std::vector<PlanStep> Chain(const Turn& turn, const Selection& answer, const SessionContext* context) const;
  // The value of `input` the answer's arguments or the session's values
  // hold (values may be null: none).
  std::optional<std::string> Held(const Turn& turn, std::string_view input, const ToolTerms& producer,
                                  const Selection& answer, const HeldValues* values) const;
  static int Flatten(const Producer& producer, int depth, std::vector<PlanStep>& steps);

  // ---- Egress and destinations ----
  static std::vector<Word> Said(std::string_view text);
  std::string Unsafe(const std::vector<Word>& said, const Rows& reached, const Selection& reading) const;
  std::optional<std::string> EgressVerb(std::string_view folded, const ListedWords& egress) const;
  bool Spoken(const std::vector<Word>& said, int position) const;
  static bool Towards(const std::vector<Word>& said, int position);
  bool Takes(const Rows& reached, std::string_view egress, const std::vector<Word>& said) const;
  bool Holds(const ToolTerms& tool, std::string_view word) const;
  static bool Addressed(std::string_view typed);
  static bool Numbered(std::string_view typed);
  static bool Colons(std::string_view typed);
  static bool FilePath(std::string_view typed);
  static bool HostName(std::string_view typed);

  // ---- Calculations ----
  std::vector<Calculation> Calculating(const std::vector<Word>& said, const Rows& reached) const;
  static std::vector<std::vector<std::string>> PhraseWords(std::span<const std::string> phrases);
  static std::optional<std::vector<std::string>> PhraseAt(const std::vector<std::vector<std::string>>& phrases,
                                                          const std::vector<Word>& said, int position);
  static bool Numeric(std::string_view typed);
  static std::string ResultTypeOf(std::string_view instruction, const std::vector<Calculation>& calculations);
  Sourcing Source(const Turn& turn, const OrdinalSet& writes, const std::vector<Word>& said,
                  const std::vector<Calculation>& calculations, const Selection& reading, const Rows& reached,
                  const SessionContext* context, const std::vector<PlanItem>& steps) const;
  static Sourcing SourceOf(const Selection& reading, const std::vector<PlanItem>& steps);

  // ---- Instructions from pieces ----
  std::vector<Instruction> Instructions(const Turn& turn, const std::vector<Piece>& pieces,
                                        const SessionContext* context) const;
  std::string Named(std::string_view text, const Turn& turn, std::string_view lister) const;
  static std::string Listed(const ToolTerms& tool);
  std::optional<std::string> VerbOf(std::string_view text, const OrdinalSet& actions) const;

  // ---- Plan building ----
  // The plan of the prompt, without its saga. `writes` are the write tools.
  TurnPlan Plan(const Turn& turn, std::string_view prompt, const SessionContext* context, const OrdinalSet& writes,
                bool unread_to_model, bool compute) const;
  static std::string StepRule(const Selection& reading);
  // Whether the safety or the calculation rules could act on these words,
  // whatever they read as.
  bool MayAct(const std::vector<Word>& said) const;
  static Rows Reached(const Turn& turn, const Selection& reading);
  static std::string Named(const Selection& reading);
  std::optional<std::vector<Selection>> EveryRead(const Turn& turn, const OrdinalSet& writes,
                                                  std::string_view text, const Selection& reading,
                                                  const SessionContext* here) const;
  Drawn DrawsOn(const Turn& turn, const OrdinalSet& writes, const std::vector<Word>& said,
                const Selection& reading, const SessionContext* here, const std::vector<PlanItem>& steps) const;

  // ---- Words ----
  // The tokens of all clauses of the text, in order.
  static std::vector<std::string> Tokens(std::string_view text);
  // The tokens of the text's head, cut at its last blank at or before byte
  // `length`, but for the head's last token, which the words after it may
  // still change: the text's own first tokens, read without the rest. None
  // when the text holds an aside (asides are taken out of the whole text
  // before it is read) or no blank past its start cuts it there.
  static std::optional<std::vector<std::string>> HeadTokens(std::string_view text, std::size_t length);
  // The first of them that is no opening word, or empty: found from the
  // head of a long text, not the whole.
  std::string Opening(std::string_view text) const;
  // The word trimmed of the trim characters and folded.
  static std::string Bare(std::string_view word);
  // The reader's forms of the word: the forms memo's in force when there is
  // one, else made into `scratch`.
  const std::vector<std::string>& FormsOf(std::string_view word, std::vector<std::string>& scratch) const;
  bool HasFormIn(std::string_view word, const OrdinalSet& set) const;
  bool HasFormIn(std::string_view word, std::span<const std::string> list) const;

 private:
  // The reader's reading of one text on its own, and the values a text gives
  // for one tool (with the loose values no parameter took).
  // The reading stays in the turn's memo for the life of the turn.
  const Selection& Select(const Turn& turn, std::string_view text) const;
  OrdinalMap<std::string> ValuesFor(const Turn& turn, std::string_view text, const ToolTerms& row,
                                    std::vector<std::string>& loose) const;
  struct ChainSearch;
  std::shared_ptr<Producer> Produce(const Turn& turn, const Rows& listing, const ToolTerms& consumer,
                                    std::string_view need, int depth, int hops, const OrdinalSet& path,
                                    const Selection& answer, const SessionContext* context,
                                    ChainSearch& search) const;

  const HostVocabulary* host_;
  std::shared_ptr<const Selector::Reader> reader_;
  OrdinalSet openings_;
  std::vector<std::string> sequencers_;
  std::vector<std::string> between_;
};

// Fixed word lists of the turn planner.
inline constexpr std::array<std::string_view, 19> Askers = {
    "what", "what's", "whats", "which", "how", "who",  "where", "can", "could", "would",
    "will", "any",    "is",    "are",   "do",  "does", "did",   "has", "have"};
inline constexpr std::array<std::string_view, 2> Subjects = {"you", "they"};
inline constexpr std::array<std::string_view, 6> Directions = {"to", "onto", "into", "on", "at", "via"};
inline constexpr std::array<std::string_view, 4> BareDirections = {"to", "onto", "into", "via"};

}  // namespace Session
}  // namespace kiv
