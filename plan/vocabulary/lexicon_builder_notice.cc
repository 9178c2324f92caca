// The NOTICE that travels with every lexicon file.
#include "plan/resources/resources.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/lexicon_builder.h"

namespace kiv {

std::string LexiconBuilder::ReadNotice() {
  const std::optional<std::string_view> bytes = FindResource(kNoticeResource);
  // A missing resource is refused with an invalid-operation error rather than answered with an
  // empty notice.
  if (!bytes)
    throw Error(ErrorKind::kInvalidOperation,
                "the toolkit carries no " + std::string(kNoticeResource));
  std::string_view text = *bytes;
  // Only a mark at the very start is removed; any later in the text stay.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return std::string(text);
}

}  // namespace kiv
