/*
 * Records thumbs given on planner answers, turns them into evaluation cases and keeps them in an
 * append-only log of one JSON object per line. The Of overloads route through Rated, which builds
 * a FeedbackRecord and refuses anything that is not one case decided by the words it stores.
 * FeedbackCases::From expands records into confirmed, forbidden or declined cases keyed by a
 * digest of agent and turn. It drops duplicate cases and the cases of any pair thumbed more than
 * one way, then sorts the rest. FeedbackLog::Canonical validates a record and writes its line, and
 * Append writes lines in a single locked write. Read parses the lines back, and ReadFile reads a
 * log under a shared lock.
 */
#include "plan/authoring/feedback.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "plan/evaluation/ratchet.h"
#include "plan/selection/selection.h"
#include "plan/session/turn_plan.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/support/sha256.h"
#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

bool Blank(std::string_view text) { return TrimWhiteSpace(text).empty(); }

FeedbackList ListOf(const std::vector<std::string>& texts) {
  return FeedbackList(texts.begin(), texts.end());
}

// ---- Reading one line ----

// A reader refusal of a line's JSON: the member's pointer and what is wrong.
[[noreturn]] void WrongKind(std::string_view pointer, std::string_view expected, const JsonValue& value) {
  // For example, a number at /agent gives "/agent: expected a string, not " followed by the kind's
  // name; an empty pointer (the root) gives only the part from "expected".
  const std::string what = "expected " + std::string(expected) + ", not " + std::string(NameOf(value.kind()));
  throw Error(ErrorKind::kJsonReading, pointer.empty() ? what : std::string(pointer) + ": " + what);
}

// An absent member and a null member both read as the empty string, the same as one written empty;
// any other non-string kind is refused with the member's pointer.
std::string StringMember(const JsonValue& object, std::string_view name) {
  const JsonValue* value = object.Find(name);
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_string()) WrongKind(JsonPointerChild("", name), "a string", *value);
  return value->string();
}

// An absent or null member gives an empty list. Null items stay as absent entries rather than
// being dropped, and any other non-string item is refused with its element's pointer.
FeedbackList ListMember(const JsonValue& object, std::string_view name) {
  const JsonValue* value = object.Find(name);
  if (value == nullptr || value->is_null()) return {};
  const std::string pointer = JsonPointerChild("", name);
  if (!value->is_array()) WrongKind(pointer, "an array of strings", *value);
  FeedbackList list;
  list.reserve(value->items().size());
  for (std::size_t i = 0; i < value->items().size(); ++i) {
    const JsonValue& item = value->items()[i];
    if (item.is_null())
      list.emplace_back(std::nullopt);
    else if (item.is_string())
      list.emplace_back(item.string());
    else
      WrongKind(JsonPointerChild(pointer, i), "a string", item);
  }
  return list;
}

// Members not named here are ignored. A bare {} becomes a record of empty fields, which Validate
// then refuses for its thumb.
FeedbackRecord RecordOf(const JsonValue& object) {
  if (!object.is_object()) WrongKind("", "an object", object);
  FeedbackRecord record;
  record.Agent = StringMember(object, "agent");
  record.Corrected = StringMember(object, "corrected");
  record.DecidedBy = StringMember(object, "decided_by");
  record.Rewrites = ListMember(object, "rewrites");
  record.RouterDigest = StringMember(object, "router_digest");
  record.Thumb = StringMember(object, "thumb");
  record.Tool = StringMember(object, "tool");
  record.Turn = StringMember(object, "turn");
  record.Verdict = StringMember(object, "verdict");
  record.Visible = ListMember(object, "visible");
  record.VocabularyDigest = StringMember(object, "vocabulary_digest");
  return record;
}

// Absent entries are written as null, which ListMember reads back as absent, so a list keeps its
// length and positions through a write and a read.
void WriteList(JsonWriter& writer, const FeedbackList& list) {
  writer.BeginArray();
  for (const auto& item : list) {
    if (item)
      writer.String(*item);
    else
      writer.Null();
  }
  writer.EndArray();
}

// ---- The log file ----

std::string PathText(std::string_view path) { return "'" + std::string(path) + "'"; }

[[noreturn]] void FileFault(std::string_view what, std::string_view path, int error) {
  throw Error(ErrorKind::kInputOutput,
              std::string(what) + " " + PathText(path) + ": " + std::strerror(error));
}

// The check runs on the open descriptor, so the file examined is the very one that will be
// written; directories, FIFOs and devices are refused.
void RequireRegular(int fd, std::string_view path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) FileFault("could not examine", path, errno);
  if (!S_ISREG(status.st_mode))
    throw Error(ErrorKind::kInputOutput, "the feedback log " + PathText(path) + " is not a regular file");
}

// The loop retries when a signal interrupts the wait, and any other failure throws. Without
// LOCK_NB, flock waits until the lock is granted.
void Lock(int fd, int operation, std::string_view path) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) FileFault("could not lock", path, errno);
  }
}

// Appends the text as one write under an exclusive flock, so appenders that take the same lock do
// not interleave their lines.
void AppendText(std::string_view path, std::string text) {
  if (path.empty()) throw Error(ErrorKind::kArgument, "path: a feedback log needs a path");
  const std::string name(path);
  // Read and write, to look at the last byte; non-blocking, so that a FIFO
  // never blocks the call; the log is checked to be a regular file before anything is
  // written. A new log holds users' words: only its owner may read it.
  FileDescriptor fd(::open(name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600));
  if (fd.get() < 0) FileFault("could not open", path, errno);
  RequireRegular(fd.get(), path);
  // The lock is taken before the size is read, so the last-byte check and the write both see the
  // end of file that other locked writers left.
  Lock(fd.get(), LOCK_EX, path);

  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) FileFault("could not examine", path, errno);
  const off_t start = status.st_size;
  if (start > 0) {
    char last = '\n';
    // pread reads the last byte without moving the file offset, and O_APPEND still places the
    // write at the end.
    if (::pread(fd.get(), &last, 1, start - 1) != 1) FileFault("could not read", path, errno);
    // An earlier write was torn: end its line so that this record stays
    // whole on a line of its own.
    if (last != '\n') text.insert(text.begin(), '\n');
  }

  std::size_t written = 0;
  int fault = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(fd.get(), text.data() + written, text.size() - written);
    // A write interrupted by a signal is retried. A return of 0 counts as EIO, since it makes no
    // progress and would otherwise repeat forever.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      fault = put < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(put);
    // One write is the rule; a short one (a full disk, a size limit) is a
    // fault even when a second would have gone through.
    if (written < text.size()) {
      fault = ENOSPC;
      break;
    }
  }
  if (fault != 0) {
    // Cut back what this call wrote, when nothing was written after it.
    struct stat now {};
    // The size check keeps bytes another writer added after this one. For example, with start 100
    // and 40 bytes written (any inserted line feed included), the file is cut back to 100 only
    // while its size is exactly 140.
    if (::fstat(fd.get(), &now) == 0 && now.st_size == start + static_cast<off_t>(written))
      (void)::ftruncate(fd.get(), start);
    FileFault("could not append to", path, fault);
  }
}

}  // namespace

// ---- Records ----

FeedbackRecord FeedbackRecord::Rated(const Selection* answer, std::string_view words, std::string_view agent,
                                     const std::vector<std::string>& visible, bool up,
                                     const HostVocabulary* vocabulary, std::string_view corrected,
                                     std::string_view router_digest) {
  // Each record must be one case decided by the words it stores, so this refuses a multi-step
  // answer, a tool taken from the conversation ("reply" or "context") and blank words.
  if (answer == nullptr) throw Error(ErrorKind::kArgument, "answer: an answer is required");
  if (!answer->Steps.empty())
    throw Error(ErrorKind::kArgument,
                "answer: a turn of " + std::to_string(answer->Steps.size()) +
                    " instructions is not one case: thumb the step the user meant, which records only that "
                    "step's words");
  if (answer->DecidedBy == "reply" || answer->DecidedBy == "context")
    throw Error(ErrorKind::kArgument,
                "answer: the tool of this answer came from the conversation (" + answer->DecidedBy +
                    "), not from the turn's words: thumb the answer to the turn that named the tool, with that "
                    "turn");
  if (Blank(words)) throw Error(ErrorKind::kArgument, "words: /turn: empty");

  FeedbackRecord record;
  record.Turn = std::string(words);
  record.Agent = std::string(agent);
  record.Visible = ListOf(visible);
  // Only a resolved or incomplete answer records its tool. With other outcomes Tool stays empty,
  // and CasesOf then has no tool to confirm or forbid.
  if (answer->IsResolved() || answer->IsIncomplete()) record.Tool = answer->Tool;
  record.Verdict = std::string(answer->Outcome());
  record.DecidedBy = answer->DecidedBy;
  record.Rewrites = ListOf(answer->Rewrites);
  record.Thumb = up ? "up" : "down";
  record.Corrected = std::string(corrected);
  // A null vocabulary records the digest of the shared host vocabulary, so every record names a
  // vocabulary.
  record.VocabularyDigest = (vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared()).Digest();
  record.RouterDigest = std::string(router_digest);
  return record;
}

FeedbackRecord FeedbackRecord::Of(const Selection* answer, std::string_view turn, std::string_view agent,
                                  const std::vector<std::string>& visible, bool up,
                                  const HostVocabulary* vocabulary, std::string_view corrected,
                                  std::string_view router_digest) {
  if (answer == nullptr) throw Error(ErrorKind::kArgument, "answer: an answer is required");
  // When the answer carries its own instruction, those words are recorded instead of the whole
  // turn.
  const std::string_view words = answer->Instruction.empty() ? turn : std::string_view(answer->Instruction);
  return Rated(answer, words, agent, visible, up, vocabulary, corrected, router_digest);
}

FeedbackRecord FeedbackRecord::Of(const PlanItem* step, std::string_view agent,
                                  const std::vector<std::string>& visible, bool up,
                                  const HostVocabulary* vocabulary, std::string_view corrected,
                                  std::string_view router_digest) {
  if (step == nullptr) throw Error(ErrorKind::kArgument, "step: a plan step is required");
  // A step the plan added has no words of its own to rate. A step whose Selection is null reaches
  // Rated, which refuses it.
  if (!step->ReadFromText)
    throw Error(ErrorKind::kArgument, "step: step " + std::to_string(step->Index) + " was added by the plan (" +
                                          step->DecidedBy +
                                          "), not read from its words: thumb the step that asked for it");
  return Rated(step->Selection.get(), step->Text, agent, visible, up, vocabulary, corrected, router_digest);
}

// These names also start the duplicate keys in From. A value outside the three enumerators reads
// as "Confirmed".
std::string_view NameOf(FeedbackKind kind) {
  switch (kind) {
    case FeedbackKind::kConfirmed: return "Confirmed";
    case FeedbackKind::kForbidden: return "Forbidden";
    case FeedbackKind::kDeclined: return "Declined";
  }
  return "Confirmed";
}

RatchetCase FeedbackCase::AsRatchetCase() const {
  RatchetCase ratchet;
  // The id is the digest's first 12 characters, or all of it if shorter, so every case of one
  // agent and turn shares an id. Only a confirmed case carries a label; a forbidden or declined
  // case keeps the default label.
  ratchet.Id = Digest.substr(0, std::min<std::size_t>(12, Digest.size()));
  ratchet.Agent = Agent;
  ratchet.Query = Turn;
  if (Kind == FeedbackKind::kConfirmed) ratchet.Label = Label;
  return ratchet;
}

// ---- Cases ----

std::string FeedbackCases::DigestOf(std::string_view agent, std::string_view turn) {
  // The NUL separator keeps pairs apart: agent "ab" with turn "c" and agent "a" with turn "bc"
  // hash different bytes.
  std::string bytes;
  bytes.reserve(agent.size() + 1 + turn.size());
  bytes.append(agent);
  bytes.push_back('\0');
  bytes.append(turn);
  return Sha256Hex(bytes);
}

std::vector<FeedbackCase> FeedbackCases::CasesOf(const FeedbackRecord& record, std::string_view digest) {
  // Whether a turn is held out is decided by the ratchet from the turn alone and copied to every
  // case the record gives.
  const bool held_out = Ratchet::IsHeldOut(record.Turn);
  std::vector<FeedbackCase> cases;
  const auto add = [&](FeedbackKind kind, const std::string& label, const std::string& forbidden) {
    FeedbackCase item;
    item.Digest = std::string(digest);
    item.Turn = record.Turn;
    item.Agent = record.Agent;
    item.Kind = kind;
    item.Label = label;
    item.Forbidden = forbidden;
    item.HeldOut = held_out;
    cases.push_back(std::move(item));
  };
  // A thumb up confirms whatever tool was recorded, which may be empty.
  if (record.Thumb == "up") {
    add(FeedbackKind::kConfirmed, record.Tool, "");
    return cases;
  }
  // A thumb down forbids the recorded tool and confirms a correction if one was given; only with
  // neither does it record a decline. For example, tool "a" with correction "b" gives Forbidden a
  // and Confirmed b, and no tool with no correction gives Declined.
  if (!record.Tool.empty()) add(FeedbackKind::kForbidden, "", record.Tool);
  if (!record.Corrected.empty())
    add(FeedbackKind::kConfirmed, record.Corrected, "");
  else if (record.Tool.empty())
    add(FeedbackKind::kDeclined, "", "");
  return cases;
}

FeedbackCases FeedbackCases::From(const std::vector<FeedbackRecord>& records) {
  FeedbackCases result;
  // Hashed, so a log of many records is read in linear time: the thumbs
  // given on each pair key (digest, U+0000, tool) as bits, and the keys of
  // the cases kept.
  constexpr unsigned kUp = 1, kDown = 2, kOther = 4;
  std::unordered_map<std::string, unsigned> thumbs;
  std::unordered_set<std::string> seen;
  std::vector<FeedbackCase> kept;
  const std::string_view nul("\0", 1);
  for (const FeedbackRecord& record : records) {
    const std::string digest = DigestOf(record.Agent, record.Turn);
    // The bits are ORed per pair. For example, an up and then a down on the same agent, turn and
    // tool leave 1|2 = 3.
    thumbs[Concat({digest, nul, record.Tool})] |=
        record.Thumb == "up" ? kUp : record.Thumb == "down" ? kDown : kOther;
    for (FeedbackCase& item : CasesOf(record, digest)) {
      // The key joins kind, digest, label and forbidden tool, so the same case from repeated
      // records is kept once and the rest are counted in Duplicates.
      std::string key = Concat({NameOf(item.Kind), nul, digest, nul, item.Label, nul, item.Forbidden});
      if (!seen.insert(std::move(key)).second) {
        ++result.Duplicates;
        continue;
      }
      kept.push_back(std::move(item));
    }
  }
  // A pair thumbed more than one way conflicts.
  std::unordered_set<std::string> conflicting;
  for (const auto& [pair, given] : thumbs)
    if ((given & (given - 1)) != 0) conflicting.insert(pair);
  // Counts conflicting pairs, not the cases they remove.
  result.Conflicting = static_cast<std::int32_t>(conflicting.size());

  for (FeedbackCase& item : kept) {
    // A case's tool is its forbidden tool or its label, and a declined case's empty label matches
    // records that named no tool. A confirmed correction "b" is dropped only if the pair (digest,
    // "b") was itself thumbed two ways.
    const std::string& tool = item.Kind == FeedbackKind::kForbidden ? item.Forbidden : item.Label;
    if (conflicting.empty() || conflicting.count(Concat({item.Digest, nul, tool})) == 0)
      result.Cases.push_back(std::move(item));
  }
  // Digests are ASCII hexadecimal, so byte order is their ordinal order.
  std::sort(result.Cases.begin(), result.Cases.end(), [](const FeedbackCase& a, const FeedbackCase& b) {
    if (const int c = a.Digest.compare(b.Digest); c != 0) return c < 0;
    if (a.Kind != b.Kind) return a.Kind < b.Kind;
    if (const int c = OrdinalCompare(a.Label, b.Label); c != 0) return c < 0;
    return OrdinalCompare(a.Forbidden, b.Forbidden) < 0;
  });
  return result;
}

// ---- The log ----

namespace FeedbackLog {

namespace {

// What makes a record one the log may hold.
void Validate(const FeedbackRecord& record) {
  // Only the exact lower-case words are accepted, so "Up" is refused.
  if (record.Thumb != "up" && record.Thumb != "down")
    throw Error(ErrorKind::kFormat, "/thumb: '" + record.Thumb + "' is neither up nor down");
  if (Blank(record.Turn)) throw Error(ErrorKind::kFormat, "/turn: empty");
}

}  // namespace

std::string Canonical(const FeedbackRecord& record) {
  // Validating first means no line is written that Read would refuse.
  Validate(record);

  // Sorting a copy leaves the record unchanged and makes equal sets of visible tools give equal
  // lines, while rewrites keep their own order.
  FeedbackList visible = record.Visible;
  // Ordinal order; an absent element sorts first, as a null string does.
  std::stable_sort(visible.begin(), visible.end(), [](const auto& a, const auto& b) {
    // Absent sorts before present, and two absent entries compare equal.
    if (!a || !b) return !a && b;
    return OrdinalCompare(*a, *b) < 0;
  });
  JsonWriter writer(&EscapeForAuthoring);
  // The keys are written by hand in name order and every member is written even when empty, which
  // matches the canonical JSON ordering.
  writer.BeginObject();
  writer.Key("agent").String(record.Agent);
  writer.Key("corrected").String(record.Corrected);
  writer.Key("decided_by").String(record.DecidedBy);
  writer.Key("rewrites");
  WriteList(writer, record.Rewrites);
  writer.Key("router_digest").String(record.RouterDigest);
  writer.Key("thumb").String(record.Thumb);
  writer.Key("tool").String(record.Tool);
  writer.Key("turn").String(record.Turn);
  writer.Key("verdict").String(record.Verdict);
  writer.Key("visible");
  WriteList(writer, visible);
  writer.Key("vocabulary_digest").String(record.VocabularyDigest);
  writer.EndObject();
  return writer.Take();
}

void Append(std::string_view path, const FeedbackRecord& record) {
  if (path.empty()) throw Error(ErrorKind::kArgument, "path: a feedback log needs a path");
  AppendText(path, Canonical(record) + "\n");
}

void Append(std::string_view path, const std::vector<FeedbackRecord>& records) {
  if (path.empty()) throw Error(ErrorKind::kArgument, "path: a feedback log needs a path");
  std::string text;
  for (const FeedbackRecord& record : records) {
    text += Canonical(record);
    text.push_back('\n');
  }
  // An empty batch opens no file. A batch goes out in one write, so on a failure the call can cut
  // back the whole batch at once.
  if (!text.empty()) AppendText(path, std::move(text));
}

std::vector<FeedbackRecord> Read(std::string_view text, std::vector<FeedbackBadLine>* skipped) {
  std::vector<FeedbackRecord> records;
  std::size_t number = 0;
  std::size_t start = 0;
  // Lines are split on line feeds and numbered from 1, blank ones included, so messages name a
  // line by its place in the text. Looping while start <= size also reads a last line that has no
  // line feed.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    const std::string_view line = TrimWhiteSpace(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    const std::string prefix = "line " + std::to_string(number) + ": ";
    try {
      // A parse failure is rethrown as kFormat with the line's prefix.
      JsonDocument document = [&] {
        try {
          return JsonDocument::Parse(line);
        } catch (const Error& error) {
          throw Error(ErrorKind::kFormat, prefix + "not a feedback record: " + std::string(error.message()));
        }
      }();
      // A line that is just null gets its own message instead of RecordOf's refusal of a
      // non-object.
      if (document.root().is_null()) throw Error(ErrorKind::kFormat, prefix + "not a feedback record");
      FeedbackRecord record;
      try {
        record = RecordOf(document.root());
      } catch (const Error& error) {
        // The reader's kJsonReading refusals of the record's members become kFormat with the
        // line's prefix.
        throw Error(ErrorKind::kFormat, prefix + "not a feedback record: " + std::string(error.message()));
      }
      try {
        Validate(record);
      } catch (const Error& error) {
        // A record's own fault names its line too: in a log of thousands of
        // lines "/thumb: 'Up' ..." alone does not say which one to mend.
        throw Error(error.kind(), prefix + std::string(error.message()));
      }
      records.push_back(std::move(record));
    } catch (const Error& error) {
      // Without a skipped list, the first bad line throws and no records are returned. With one,
      // each bad line is noted with its number and message and reading goes on.
      if (skipped == nullptr) throw;
      skipped->push_back({number, std::string(error.message())});
    }
  }
  return records;
}

std::string ReadFile(std::string_view path, std::string_view label) {
  const std::string name(path);
  RegularFile file(name, label);
  // The shared lock waits out any AppendText holding the exclusive lock, so a half-written append
  // is not read.
  Lock(file.descriptor(), LOCK_SH, path);
  std::string text;
  char buffer[1 << 16];
  while (const std::size_t got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

}  // namespace FeedbackLog
}  // namespace kiv
