// The scripted dialogues' test catalogue (tests/data/dialogues): billing
// tools read at L1 with the built-in English vocabulary, its visibility
// function and its write tools, built once.
#pragma once

#include <string>
#include <vector>

#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/dialogues.h"
#include "plan/evaluation/write_tools.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/evaluation/test_files.h"

namespace kiv::dialogues_test {

using evaluation_test::Slurp;

inline std::string DataPath(const std::string& name) {
  return (evaluation_test::kData / "dialogues" / name).string();
}

// Members are initialised in declaration order and each uses earlier ones (model, then catalogue,
// then table), so reordering the fields would read members not yet built.
struct Billing {
  ExtractedModel model = Verbs::ReadModelAt(DataPath("catalogue.json"));
  Catalogue catalogue = Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
  TermTable table = Vocabulary::TermsAt(&catalogue, Rung::L1);
  OrdinalSet writes = WriteToolsOf(model);
  // The lambda captures this, so a copy of Billing would still consult the original's catalogue.
  VisibleToFunction visible_to = [this](std::string_view agent) {
    return Router::VisibleTo(&catalogue, agent);
  };

  // max_hops defaults to 3, the same value PlayOne always passes.
  DialogueReport Play(const std::vector<DialogueCase>& cases, int max_hops = 3) const {
    return Dialogues::Play(&table, &visible_to, &cases, &writes, nullptr, max_hops);
  }
  DialogueRow PlayOne(const DialogueCase& played, std::int32_t& plan_calls) const {
    return Dialogues::PlayOne(table, visible_to, played, writes, HostVocabulary::Shared(), 3,
                              plan_calls);
  }
};

inline const Billing& Fixture() {
  // A function-local static is built on the first call only, and C++ makes that first
  // initialisation happen once even across threads.
  static const Billing billing;
  return billing;
}

}  // namespace kiv::dialogues_test
