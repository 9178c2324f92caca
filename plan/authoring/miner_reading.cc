#include "plan/authoring/miner_reading.h"

#include "plan/catalogue/router.h"
#include "plan/selection/selector.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv::VocabularyMiner {

Reading Reading::Of(const MinerInputs& inputs, std::string_view vocabulary) {
  if (inputs.Catalogue == nullptr) throw Error(ErrorKind::kArgument, "inputs: the inputs need a catalogue");
  Reading reading;
  reading.host_ = HostVocabulary::Parse(vocabulary);
  reading.catalogue_ = inputs.Catalogue;
  reading.table_ = std::make_unique<TermTable>(
      Vocabulary::TermsAt(inputs.Catalogue, inputs.Rung, inputs.Lexicon, reading.host_.get()));
  return reading;
}

const Selection& Reading::Answer(std::string_view agent, std::string_view turn) {
  std::string key;
  key.reserve(agent.size() + 1 + turn.size());
  key.append(agent).push_back('\0');
  key.append(turn);
  if (const auto found = memo_.find(key); found != memo_.end()) return found->second;
  const std::vector<std::string> visible = Router::VisibleTo(catalogue_, agent);
  Selection answer = Selector::Select(*table_, turn, visible, host_.get(), agent);
  return memo_.emplace(std::move(key), std::move(answer)).first->second;
}

}  // namespace kiv::VocabularyMiner
