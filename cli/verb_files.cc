#ifdef KIV_HAVE_PLAN
#include "cli/verb_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/lexicon_option.h"
#include "cli/standard_streams.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

namespace fs = std::filesystem;

// What a path names: an existing file by its device and inode; a file not
// there yet by its folder's device and inode and its last name (a link
// there is replaced by a write rather than written through); where even
// the folder is not there, by the path made absolute and normal.
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool folder_known = false;
  dev_t folder_device = 0;
  ino_t folder_inode = 0;
  std::string name;
  std::string lexical;
};

Identity IdentityOf(const std::string& path) {
  Identity identity;
  // The folder is opened one name at a time, each name resolved from the
  // last folder opened, so no path the kernel is handed grows past
  // PATH_MAX however deep the folder lies.
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) names.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  const bool trailing_slash = !path.empty() && path.back() == '/';
  if (names.empty() || trailing_slash) names.emplace_back(".");
  identity.name = names.back();
  names.pop_back();
  kiv::FileDescriptor folder(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& name : names) {
    if (folder.get() < 0) break;
    folder.Reset(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  struct stat status {};
  if (folder.get() >= 0 && ::fstat(folder.get(), &status) == 0) {
    identity.folder_known = true;
    identity.folder_device = status.st_dev;
    identity.folder_inode = status.st_ino;
    if (::fstatat(folder.get(), identity.name.c_str(), &status, 0) == 0) {
      identity.exists = true;
      identity.device = status.st_dev;
      identity.inode = status.st_ino;
    }
    return identity;
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  identity.lexical = (error ? fs::path(path) : absolute).lexically_normal().string();
  return identity;
}

// Standard input or output as a file: only a regular file is one that a
// verb's own files could be.
Identity IdentityOfStream(int fd) {
  Identity identity;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  }
  return identity;
}

bool Same(const Identity& a, const Identity& b) {
  if (a.exists || b.exists) return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
  if (a.folder_known && b.folder_known)
    return a.folder_device == b.folder_device && a.folder_inode == b.folder_inode && a.name == b.name;
  return !a.folder_known && !b.folder_known && !a.lexical.empty() && a.lexical == b.lexical;
}

std::string Quoted(const std::string& path) { return "'" + kiv::ShownOnOneLine(path) + "'"; }

constexpr std::string_view kStandard[] = {"standard input", "standard output"};

// Standard error as the process was started with, held while the command
// line is read with standard error pointed at /dev/null; -1 otherwise.
int held_error = -1;

// Points standard error at /dev/null (or closes it, should /dev/null not
// open): nothing said there reaches the file it was.
void Silence() {
  const kiv::FileDescriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (null.get() < 0 || ::dup2(null.get(), STDERR_FILENO) < 0) ::close(STDERR_FILENO);
}

}  // namespace

void QuietWhileReadingCommandLine(std::span<char* const> arguments) {
  const Identity error = IdentityOfStream(STDERR_FILENO);
  if (!error.exists) return;
  const auto names = [&](std::string_view path) { return !path.empty() && Same(error, IdentityOf(std::string(path))); };
  bool named = Same(error, IdentityOfStream(STDIN_FILENO));
  if (const std::optional<std::string> shipped = DefaultLexiconFile()) named = named || names(*shipped);
  for (const std::string_view argument : arguments) {
    named = named || names(argument);
    for (std::size_t equals = argument.find('='); !named && equals != std::string_view::npos;
         equals = argument.find('=', equals + 1))
      named = names(argument.substr(equals + 1));
  }
  if (!named) return;
  // Kept above the standard numbers and closed on exec. Should no copy be
  // had, standard error stays silent for the whole run: the file comes
  // first.
  held_error = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  Silence();
}

VerbFiles& VerbFiles::Input(std::string_view option, const std::string& path) {
  if (path == "-") dashed_.emplace_back(option);
  else if (!path.empty()) inputs_.push_back({std::string(option), path});
  return *this;
}

VerbFiles& VerbFiles::Output(std::string_view option, const std::string& path) {
  if (path == "-") dashed_.emplace_back(option);
  else if (!path.empty()) outputs_.push_back({std::string(option), path});
  return *this;
}

VerbFiles& VerbFiles::Folder(std::string_view option, const std::string& path) {
  if (path == "-") dashed_.emplace_back(option);
  return *this;
}

VerbFiles& VerbFiles::DefaultLexicon(const std::string& given) {
  if (!given.empty()) return *this;
  if (const std::optional<std::string> shipped = DefaultLexiconFile())
    inputs_.push_back({"the default --lexicon", *shipped});
  return *this;
}

VerbFiles& VerbFiles::StandardInput(std::string_view option) {
  inputs_.push_back({std::string(option), "-", STDIN_FILENO});
  return *this;
}

VerbFiles& VerbFiles::StandardOutput() {
  outputs_.push_back({"", "", STDOUT_FILENO});
  return *this;
}

bool VerbFiles::Distinct() const {
  if (held_error >= 0) {
    ::dup2(held_error, STDERR_FILENO);
    ::close(held_error);
    held_error = -1;
  }
  const auto identity = [](const NamedPath& named) {
    return named.stream < 0 ? IdentityOf(named.path) : IdentityOfStream(named.stream);
  };
  std::vector<Identity> inputs, outputs;
  for (const NamedPath& input : inputs_) inputs.push_back(identity(input));
  for (const NamedPath& output : outputs_) outputs.push_back(identity(output));
  // Standard error first, since every message below would go into the
  // file; standard output's own file is the one it may share.
  const Identity error = IdentityOfStream(STDERR_FILENO);
  bool bound = error.exists && std::any_of(inputs.begin(), inputs.end(), [&](const Identity& input) {
                 return Same(error, input);
               });
  for (std::size_t i = 0; i < outputs_.size(); ++i)
    bound = bound || (error.exists && outputs_[i].stream < 0 && Same(error, outputs[i]));
  if (bound) {
    Silence();
    return false;
  }
  if (!dashed_.empty()) {
    std::fprintf(stderr,
                 "kiv %s: %s '-': standard input and output are not taken here; name a file "
                 "('./-' for a file named '-')\n",
                 verb_.c_str(), dashed_.front().c_str());
    return false;
  }
  const auto shown = [](const NamedPath& named) {
    if (named.stream < 0) return named.option + " " + Quoted(named.path);
    const std::string stream(kStandard[named.stream]);
    return named.option.empty() ? stream : named.option + " " + Quoted(named.path) + " (" + stream + ")";
  };
  const auto refuse = [&](const NamedPath& output, const NamedPath& other) {
    std::fprintf(stderr, "kiv %s: %s names the same file as %s\n", verb_.c_str(), shown(output).c_str(),
                 shown(other).c_str());
    return false;
  };
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    for (std::size_t j = 0; j < inputs_.size(); ++j)
      if (Same(outputs[i], inputs[j])) return refuse(outputs_[i], inputs_[j]);
    for (std::size_t j = 0; j < i; ++j)
      if (Same(outputs[i], outputs[j])) return refuse(outputs_[i], outputs_[j]);
  }
  return true;
}

void WriteOutputs(std::span<const kiv::OutputFile> files, const std::string* standard_output) {
  if (standard_output == nullptr) return kiv::WriteFilesAtomically(files);
  kiv::WriteFilesAtomically(files, [&] { WriteStandardOutput(*standard_output); });
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(kiv::ShownOnOneLine(line)).push_back('\n');
  return text;
}

void Emit(const std::string& out, const std::string& text, mode_t new_mode) {
  if (out.empty()) return WriteOutputs({}, &text);
  const kiv::OutputFile file{"--out", out, text, new_mode};
  WriteOutputs(std::span<const kiv::OutputFile>(&file, 1));
}

std::string ReadInput(std::string_view option, const std::string& path) {
  return kiv::ReadRegularFile(path, option);
}

namespace {

// Where and why `text` is not JSON, or nullopt when it is: the place the
// JSON reader stops, its line and column counted in bytes (a leading
// byte-order mark, which the reader passes over, counted too).
std::optional<std::string> NotJson(std::string_view text) {
  const std::optional<kiv::JsonPlace> place = kiv::JsonFaultPlace(text);
  if (!place) return std::nullopt;
  std::string reason;
  try {
    (void)kiv::JsonDocument::Parse(text);
  } catch (const kiv::Error& error) {
    const std::string_view message = error.message();
    const std::size_t colon = message.find(": ");
    const std::size_t period = message.find(". ");
    const std::size_t cut = std::min(colon, period);
    reason = cut == std::string_view::npos ? std::string(message) : std::string(message.substr(cut + 2));
  }
  return "not valid JSON at line " + std::to_string(place->Line) + ", column " + std::to_string(place->Column) +
         (reason.empty() ? std::string() : ": " + reason);
}

std::string Shown(std::string_view option, const std::string& path) {
  return std::string(option).append(option.empty() ? "" : " ").append("'" + path + "'");
}

}  // namespace

void NamingFile(std::string_view option, const std::string& path, const std::function<void()>& read,
                const std::string* text) {
  try {
    read();
  } catch (const kiv::Error& error) {
    if (error.kind() != kiv::ErrorKind::kJsonReading && error.kind() != kiv::ErrorKind::kFormat) throw;
    const std::string named = Shown(option, path);
    std::optional<std::string> place;
    try {
      place = NotJson(text != nullptr ? *text : kiv::ReadRegularFile(path, option));
    } catch (const kiv::Error&) {
      // The file went away since: the reader's own words stand.
    }
    // A syntax fault leads with the file and its place; the readers' own
    // refusals keep their JSON pointer first, the file named after it.
    if (place) throw kiv::Error(kiv::ErrorKind::kJsonReading, named + ": " + *place);
    throw kiv::Error(error.kind(), std::string(error.message()) + ", in " + named);
  }
}

std::string ReadJsonInput(std::string_view option, const std::string& path) {
  std::string text = ReadInput(option, path);
  if (const std::optional<std::string> place = NotJson(text))
    throw kiv::Error(kiv::ErrorKind::kJsonReading, Shown(option, path) + ": " + *place);
  return text;
}

std::vector<kiv::FeedbackRecord> ReadFeedback(std::string_view option, const std::string& path,
                                              std::vector<kiv::FeedbackBadLine>* skipped, const std::string* text) {
  const std::string read = text != nullptr ? std::string() : kiv::FeedbackLog::ReadFile(path, option);
  const std::string& log = text != nullptr ? *text : read;
  const std::string named =
      path == "-" && text != nullptr ? std::string(option) + " (standard input)" : Shown(option, path);
  std::vector<kiv::FeedbackRecord> records;
  try {
    records = kiv::FeedbackLog::Read(log, skipped);
  } catch (const kiv::Error& error) {
    if (error.kind() != kiv::ErrorKind::kJsonReading && error.kind() != kiv::ErrorKind::kFormat) throw;
    throw kiv::Error(error.kind(), named + ": " + std::string(error.message()));
  }
  if (skipped != nullptr)
    for (kiv::FeedbackBadLine& line : *skipped) line.Message = named + ": " + line.Message;
  return records;
}

CatalogueFile ReadCatalogue(std::string_view option, const std::string& path) {
  CatalogueFile file;
  file.Text = ReadInput(option, path);
  NamingFile(option, path, [&] { file.Model = kiv::Verbs::ReadModelText(file.Text, path); }, &file.Text);
  return file;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
