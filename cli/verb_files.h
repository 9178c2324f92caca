// The files a verb's command line names: which it reads and which it
// writes, and the one way its input files are read.
//
// A verb declares each input and output with the option that names it
// ("--cases", or the name of a positional argument) before it reads or
// writes anything. An output that is the same file as an input, or as
// another output, is refused with both options named: the same existing
// file (device and inode, so a hard link, a symbolic link to it or
// "dir/./F" is caught), or, for a file not there yet, the same path once its
// folder's ".", ".." and symbolic links are resolved. Without this a verb
// would replace its own input (`--out` naming the catalogue) or lose one of
// two outputs, and say it succeeded.
//
// Inputs are read by kiv::ReadRegularFile (plan/support/files.h: regular
// files only, capped, never blocking on a FIFO), and a refusal of the text
// read names the option and the file, a JSON syntax fault with the line and
// column where the reader stopped (see NamingFile).
// Not thread-safe; one verb runs at a time.
#ifndef KIV_CLI_VERB_FILES_H
#define KIV_CLI_VERB_FILES_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/extracted_model.h"

namespace kiv_cli {

class VerbFiles {
 public:
  explicit VerbFiles(std::string_view verb) : verb_(verb) {}

  // An empty path, and "-" (standard input or output), names no file.
  VerbFiles& Input(std::string_view option, const std::string& path);
  VerbFiles& Output(std::string_view option, const std::string& path);

  // True when every output names a file of its own; otherwise says on
  // standard error which output names which other file
  // ("kiv ratchet: --report 'c.json' names the same file as --cases 'c.json'")
  // and returns false: the verb then exits kExitUsage.
  bool Distinct() const;

 private:
  struct NamedPath {
    std::string option, path;
  };
  std::string verb_;
  std::vector<NamedPath> inputs_, outputs_;
};

// The bytes of the regular file `path`, which `option` names; kiv::Error
// (kInputOutput) beginning "<option>: '<path>'" when it cannot be read.
std::string ReadInput(std::string_view option, const std::string& path);

// Runs `read`, which reads the text of the file `option` names. A kiv::Error
// it raises about the text (kJsonReading, kFormat) is raised again naming
// the option and the quoted path: a JSON syntax fault as
// "--cases 'c.json': not valid JSON at line L, column C: <reason>", any
// other refusal as "<its message>, in --cases 'c.json'" (its JSON pointer
// stays first). Any other error passes unchanged. `text` is the file's
// text when the caller holds it; otherwise the file is read again, only
// to find the place of a syntax fault.
void NamingFile(std::string_view option, const std::string& path, const std::function<void()>& read,
                const std::string* text = nullptr);

// The value `read` returns, with its refusals named as by NamingFile.
template <typename Read>
auto Named(std::string_view option, const std::string& path, Read&& read, const std::string* text = nullptr) {
  decltype(read()) value{};
  NamingFile(option, path, [&] { value = read(); }, text);
  return value;
}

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
