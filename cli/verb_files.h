// The files a verb's command line names: which it reads and which it
// writes, and the one way its input files are read.
//
// A verb declares every file it reads, the implicit ones included (the
// lexicon beside the toolkit it reads without --lexicon, the members of a
// benchmark corpus), and every file it writes, each with the option that
// names it ("--cases", or the name of a positional argument), before it
// reads or writes anything; standard input and output count as files when
// the verb reads or writes them. An output that is the same file as an
// input, or as another output, is refused with both named, since a verb
// would otherwise replace its own input (`--out` naming the catalogue) or
// lose one of two outputs, and say it succeeded:
// - an existing file is known by its device and inode, so a hard link, a
//   symbolic link to it, "dir/./F" or "/dev/fd/N" is caught;
// - a file not there yet by its folder's device and inode and its last
//   name, the folder opened one name at a time, so two paths to one folder
//   (a bind mount, a link, a folder deeper than PATH_MAX reached through
//   "self -> ." links) are told apart from two folders;
// - standard input and output only when they are regular files (a
//   terminal read and written at once is no conflict).
// Standard error, where it is a regular file, may be none of the verb's
// files either (`2<>c.json` would write the messages over the catalogue,
// `2>>L` append them to the log); it may be standard output's file
// (`>log 2>&1`). Since the refusal's message would go into that very file,
// that refusal is silent: standard error is first pointed at /dev/null.
// A fault of the command line itself (an unknown option, a bad value, a
// missing option) is found before the verb's files are known, so standard
// error cannot yet be judged against them: while the command line is read,
// standard error that is a regular file named by any argument is pointed at
// /dev/null (QuietWhileReadingCommandLine), and the file check (Distinct)
// gives it back before judging it exactly.
// A file the verb finds only while it reads (the assemblies `kiv tools`
// resolves) is declared once known, and Distinct is asked again before
// anything is written.
//
// "-" names standard input or output only where a verb takes it (declared
// with StandardInput); as any other file option's value it is a usage
// fault, never a file named "-" (write "./-" for that).
//
// Inputs are read by kiv::ReadRegularFile (plan/support/files.h: regular
// files only, capped, never blocking on a FIFO), and a refusal of the text
// read names the option and the file, a JSON syntax fault with the line and
// column where the reader stopped (see NamingFile).
// Not thread-safe; one verb runs at a time.
#ifndef KIV_CLI_VERB_FILES_H
#define KIV_CLI_VERB_FILES_H

#include <sys/types.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/authoring/feedback.h"
#include "plan/catalogue/extracted_model.h"
#include "plan/support/files.h"

namespace kiv_cli {

class VerbFiles {
 public:
  explicit VerbFiles(std::string_view verb) : verb_(verb) {}

  // A file the verb reads or writes; an empty path names none, and "-" is
  // refused by Distinct.
  VerbFiles& Input(std::string_view option, const std::string& path);
  VerbFiles& Output(std::string_view option, const std::string& path);
  // A path the verb takes that is no file it reads or writes (a folder it
  // lists or searches): only "-" is refused.
  VerbFiles& Folder(std::string_view option, const std::string& path);
  // The lexicon the verb reads beside the toolkit when `given` (its
  // --lexicon) is empty and such a file is there, as an input.
  VerbFiles& DefaultLexicon(const std::string& given);
  // The verb reads standard input for `option` ("RECORDS", "FILE"), or
  // writes its document to standard output.
  VerbFiles& StandardInput(std::string_view option);
  VerbFiles& StandardOutput();

  // Gives back standard error as the process was started with, should the
  // command line have been read without it (QuietWhileReadingCommandLine).
  // True when every output names a file of its own, standard error is none
  // of the verb's files and no file option is "-"; otherwise says on
  // standard error (but for standard error's own refusal) which output names
  // which other file ("kiv ratchet: --report 'c.json' names the same file as
  // --cases 'c.json'") or which option was given "-", and returns false: the
  // verb then exits kExitUsage.
  bool Distinct() const;

 private:
  struct NamedPath {
    std::string option, path;
    // 0 or 1: the standard stream; -1: the file at `path`.
    int stream = -1;
  };
  std::string verb_;
  std::vector<NamedPath> inputs_, outputs_;
  std::vector<std::string> dashed_;
};

// Before a verb reads its command line: when standard error is a regular
// file, and that file is one an argument names (the argument whole, or what
// follows any '=' in it, as in "--catalogue=c.json" or
// "--ratchet-baseline NAME=FILE"; known as Distinct knows a file), standard
// input's file, or the lexicon beside the toolkit, standard error is pointed
// at /dev/null until the verb's first Distinct. A fault of the command line
// is then told nowhere rather than into that file; a pipe, a terminal or any
// other file still hears it.
void QuietWhileReadingCommandLine(std::span<char* const> arguments);

// Writes each of `files` beside its target, then `standard_output` (when
// given) to standard output, checked to the end (WriteStandardOutput), and
// renames the files into place only once it arrived: a document that cannot
// be written leaves every file as it was. kiv::Error (kInputOutput) naming
// the file, or standard output, that could not be written.
void WriteOutputs(std::span<const kiv::OutputFile> files, const std::string* standard_output = nullptr);

// `lines`, each shown on one line (kiv::ShownOnOneLine: control bytes
// escaped) and ended by a line feed, as the verbs that describe a run line
// by line write them.
std::string LinesText(const std::vector<std::string>& lines);

// Writes `text` to the file --out names (beside it first, then renamed
// into place, made with `new_mode`), or to standard output when `out` is
// empty, as WriteOutputs does.
void Emit(const std::string& out, const std::string& text, mode_t new_mode = 0644);

// The bytes of the regular file `path`, which `option` names; kiv::Error
// (kInputOutput) beginning "<option>: '<path>'" when it cannot be read.
std::string ReadInput(std::string_view option, const std::string& path);

// Runs `read`, which reads the text of the file `option` names. A kiv::Error
// it raises about the text (kJsonReading, kFormat) is raised again naming
// the option and the quoted path: when the text is not JSON, whatever the
// reader said of it, as "--cases 'c.json': not valid JSON at line L,
// column C: <reason>" (kJsonReading; the column counts bytes), any other
// refusal as "<its message>, in --cases 'c.json'" (its JSON pointer stays
// first). Any other error passes unchanged. `text` is the file's text when
// the caller holds it; otherwise the file is read again, only to find the
// place of a syntax fault.
void NamingFile(std::string_view option, const std::string& path, const std::function<void()>& read,
                const std::string* text = nullptr);

// The value `read` returns, with its refusals named as by NamingFile.
template <typename Read>
auto Named(std::string_view option, const std::string& path, Read&& read, const std::string* text = nullptr) {
  decltype(read()) value{};
  NamingFile(option, path, [&] { value = read(); }, text);
  return value;
}

// The text of the JSON file `option` names, refused as by NamingFile when it
// is not JSON: for a file a library reads later, so that its syntax fault
// is named here with its option, file and place.
std::string ReadJsonInput(std::string_view option, const std::string& path);

// The records of the feedback log `path`, which `option` names, read under
// the log's shared lock. A bad line is refused (kiv::Error of the reader's
// kind) as "<option> '<path>': line N: <fault>"; with `skipped`, each bad
// line is listed there, so named, and the read goes on. `text`, when
// given, is the log's text already read (standard input for "-").
std::vector<kiv::FeedbackRecord> ReadFeedback(std::string_view option, const std::string& path,
                                              std::vector<kiv::FeedbackBadLine>* skipped = nullptr,
                                              const std::string* text = nullptr);

// A catalogue file named by `option`: its bytes (the catalogue digest is
// theirs) and the catalogue they hold (kiv::Verbs::ReadModelText), read
// once, its refusals named as by NamingFile.
struct CatalogueFile {
  std::string Text;
  kiv::ExtractedModel Model;
};
CatalogueFile ReadCatalogue(std::string_view option, const std::string& path);

}  // namespace kiv_cli

#endif  // KIV_CLI_VERB_FILES_H
