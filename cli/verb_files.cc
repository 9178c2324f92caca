#ifdef KIV_HAVE_PLAN
#include "cli/verb_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

namespace fs = std::filesystem;

// What a path names: an existing file by its device and inode, and every
// path by its resolved form (its folder made absolute with ".", ".." and
// symbolic links resolved, its last name kept as written, since a link
// there is replaced by a write rather than written through).
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;
};

Identity IdentityOf(const std::string& path) {
  Identity identity;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  }
  std::error_code error;
  const fs::path given(path);
  const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
  const fs::path resolved_folder = fs::weakly_canonical(fs::absolute(folder, error), error);
  identity.resolved =
      (error ? fs::absolute(given, error).lexically_normal() : resolved_folder / given.filename()).string();
  return identity;
}

bool Same(const Identity& a, const Identity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.resolved == b.resolved;
}

std::string Quoted(const std::string& path) { return "'" + kiv::ShownOnOneLine(path) + "'"; }

}  // namespace

VerbFiles& VerbFiles::Input(std::string_view option, const std::string& path) {
  if (!path.empty() && path != "-") inputs_.push_back({std::string(option), path});
  return *this;
}

VerbFiles& VerbFiles::Output(std::string_view option, const std::string& path) {
  if (!path.empty() && path != "-") outputs_.push_back({std::string(option), path});
  return *this;
}

bool VerbFiles::Distinct() const {
  std::vector<Identity> inputs, outputs;
  for (const NamedPath& input : inputs_) inputs.push_back(IdentityOf(input.path));
  for (const NamedPath& output : outputs_) outputs.push_back(IdentityOf(output.path));
  const auto refuse = [this](const NamedPath& output, const NamedPath& other) {
    std::fprintf(stderr, "kiv %s: %s %s names the same file as %s %s\n", verb_.c_str(), output.option.c_str(),
                 Quoted(output.path).c_str(), other.option.c_str(), Quoted(other.path).c_str());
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

std::string ReadInput(std::string_view option, const std::string& path) {
  return kiv::ReadRegularFile(path, option);
}

void NamingFile(std::string_view option, const std::string& path, const std::function<void()>& read,
                const std::string* text) {
  try {
    read();
  } catch (const kiv::Error& error) {
    if (error.kind() != kiv::ErrorKind::kJsonReading && error.kind() != kiv::ErrorKind::kFormat) throw;
    const std::string named = std::string(option).append(option.empty() ? "" : " ").append("'" + path + "'");
    std::optional<std::string> place;
    try {
      place = kiv::NotJsonAt(error, text != nullptr ? *text : kiv::ReadRegularFile(path, option));
    } catch (const kiv::Error&) {
      // The file went away since: the reader's own words stand.
    }
    // A syntax fault leads with the file and its place; the readers' own
    // refusals keep their JSON pointer first, the file named after it.
    throw kiv::Error(error.kind(), place ? named + ": " + *place : std::string(error.message()) + ", in " + named);
  }
}

CatalogueFile ReadCatalogue(std::string_view option, const std::string& path) {
  CatalogueFile file;
  file.Text = ReadInput(option, path);
  NamingFile(option, path, [&] { file.Model = kiv::Verbs::ReadModelText(file.Text, path); }, &file.Text);
  return file;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
