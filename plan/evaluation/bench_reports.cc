/*
 * Renders the scored benchmark as the report's JSON document and as a Markdown page, with the text
 * helpers both use. RenderJson walks the inputs in their given order through an indented JSON
 * writer. RenderMarkdown builds a corpus summary, a configurations table, one figure table per
 * group, the bars and the configurations not observed. Both list each configuration's runs sorted
 * by set name through RunsBySet. MarkdownText and CodeSpan escape text from observations and
 * prices, so it cannot break a table row or open markup.
 */
#include "plan/evaluation/bench_reports.h"

#include <algorithm>

#include "plan/catalogue/indented_writer.h"
#include "plan/evaluation/bench_names.h"

namespace kiv::Bench {
namespace {

// Bytes of 0x80 and above count as word characters, so an underscore beside a multibyte UTF-8
// letter stays unescaped.
bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The runs of a configuration ordered by set name, runs of one set kept in
// their order.
std::vector<const Run*> RunsBySet(const Scored& scored) {
  std::vector<const Run*> runs;
  for (const Run& run : scored.Runs) runs.push_back(&run);
  // stable_sort keeps runs of one set in their original order; the pointers refer into scored.Runs
  // and are valid only while scored is.
  std::stable_sort(runs.begin(), runs.end(), [](const Run* a, const Run* b) {
    return OrdinalCompare(a->Set, b->Set) < 0;
  });
  return runs;
}

// The authoring_cases figure: the sum of every rule's cases.
std::size_t CaseCount(const Corpus& corpus) {
  std::size_t cases = 0;
  for (const AuthoringRule& rule : corpus.Rules) cases += rule.Cases.size();
  return cases;
}

}  // namespace

std::string Lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped; a lone CR stays, so "a\r\nb\rc" becomes "a\nb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string MarkdownText(std::string_view text, bool cell) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      // CRLF, a lone CR and LF each become one space, so a value never ends a table row or line
      // early.
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += ' ';
        break;
      case '\n':
        out += ' ';
        break;
      // Written as HTML entities so the text cannot open a tag or entity in rendered Markdown.
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      // Inside a table cell the pipe becomes a slash instead of an escape; outside a cell it is
      // escaped as \|.
      case '|':
        out += cell ? "/" : "\\|";
        break;
      case '\\':
      case '`':
      case '*':
      case '[':
      case ']':
      case '~':
        out += '\\';
        out += c;
        break;
      case '_': {
        // Inside a word ("kiv_stack") an underscore opens no emphasis.
        const bool inside = i > 0 && i + 1 < text.size() && IsWordCharacter(text[i - 1]) &&
                            IsWordCharacter(text[i + 1]);
        // Underscores at either end of the text or beside a space or punctuation are escaped: "_x"
        // becomes "\_x".
        if (!inside) out += '\\';
        out += c;
        break;
      }
      default:
        out += c;
    }
  }
  return out;
}

std::string CodeSpan(std::string_view text) {
  std::string body;
  std::size_t run = 0;
  std::size_t longest = 0;
  // The fence must be longer than the longest run of backticks inside: "a``b" has a run of 2, so
  // it is fenced with three backticks.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '`') {
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
    // Line breaks become spaces, a CRLF pair yielding one space, so the span stays on one line.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    body += c == '\r' || c == '\n' ? ' ' : c;
  }
  const std::string fence(longest + 1, '`');
  // A span that begins or ends with a backtick needs a space inside the fence.
  const bool pad = longest > 0 && (body.front() == '`' || body.back() == '`');
  return fence + (pad ? " " : "") + body + (pad ? " " : "") + fence;
}

std::string RenderJson(const ReportInputs& in) {
  IndentedJsonWriter writer;
  writer.BeginObject();
  writer.Key("format").String(ReportFormat);
  writer.Key("date").String(in.Date);
  writer.Key("corpus").BeginObject();
  writer.Key("catalogue").String(in.corpus.CataloguePath);
  writer.Key("catalogue_sha256").String(in.corpus.CatalogueSha256);
  writer.Key("authoring_rules").Int(static_cast<std::int64_t>(in.corpus.Rules.size()));
  writer.Key("authoring_cases").Int(static_cast<std::int64_t>(CaseCount(in.corpus)));
  for (std::string_view set : RequestSets)
    writer.Key(set).Int(static_cast<std::int64_t>(in.corpus.CountOf(set)));
  writer.EndObject();
  writer.Key("currency").String(in.prices.Currency);
  writer.Key("configurations").BeginArray();
  for (const Scored& scored : in.scored) {
    writer.BeginObject().Key("name").String(scored.Name).Key("group").String(scored.Group);
    writer.Key("runs").BeginArray();
    for (const Run* run : RunsBySet(scored)) {
      writer.BeginObject()
          .Key("set").String(run->Set)
          .Key("provider").String(run->Provider)
          .Key("model").String(run->Model)
          .Key("model_version").String(run->ModelVersion)
          .Key("stubbed").Bool(run->Stubbed)
          .EndObject();
    }
    writer.EndArray();
    writer.Key("figures").BeginObject();
    for (const NamedFigure& entry : scored.Figures) {
      writer.Key(entry.Key);
      entry.Figure.Write(writer);
    }
    writer.EndObject().EndObject();
  }
  writer.EndArray();
  writer.Key("bars").BeginArray();
  for (const BenchBar& bar : in.bars) {
    writer.BeginObject()
        .Key("group").String(bar.Group)
        .Key("bar").String(bar.Name)
        .Key("statement").String(bar.Statement)
        .Key("status").String(bar.Status)
        .Key("details").BeginArray();
    // A detail without a value is written as JSON null, keeping its position in the array.
    for (const auto& detail : bar.Details) {
      if (detail)
        writer.String(*detail);
      else
        writer.Null();
    }
    writer.EndArray().EndObject();
  }
  writer.EndArray();
  writer.Key("not_observed").BeginArray();
  for (const std::string& name : in.absent) writer.String(name);
  writer.EndArray();
  writer.EndObject();
  // The writer's output is brought to LF line ends and given one final LF.
  std::string text = Lf(writer.Take());
  text += '\n';
  return text;
}

std::string RenderMarkdown(const ReportInputs& in) {
  std::string out;
  auto line = [&out](std::string_view text) {
    out += text;
    out += '\n';
  };
  // Escapes for table cells, where a pipe becomes a slash.
  auto cell = [](std::string_view text) { return MarkdownText(text, true); };

  line("# Head-to-head benchmark, " + std::string(in.Date));
  line("");
  line("Scored by `kiv-extract bench score` from the observations a run recorded. The scorer "
       "makes no network or model call. A figure marked unmeasured was not measured and is not "
       "a zero; a bar that reads one is not assessed.");
  line("");
  std::string corpus = "Corpus: " + std::to_string(in.corpus.Rules.size()) +
                       " authoring rules (" + std::to_string(CaseCount(in.corpus)) + " cases); ";
  bool first = true;
  for (std::string_view set : RequestSets) {
    if (!first) corpus += ", ";
    first = false;
    corpus += std::to_string(in.corpus.CountOf(set)) + " " + std::string(set);
  }
  // The catalogue digest is cut to its first 12 characters; substr returns a shorter digest whole.
  corpus += " items; catalogue " + CodeSpan(in.corpus.CataloguePath) + " (sha256 " +
            in.corpus.CatalogueSha256.substr(0, 12) + "). Prices in " +
            MarkdownText(in.prices.Currency, false) + ".";
  line(corpus);
  line("");
  line("## Configurations");
  line("");
  line("| Configuration | Set | Provider | Model | Version | Stubbed |");
  line("|---|---|---|---|---|---|");
  for (const Scored& scored : in.scored)
    for (const Run* run : RunsBySet(scored))
      line("| " + cell(scored.Name) + " | " + run->Set + " | " + cell(run->Provider) + " | " +
           cell(run->Model) + " | " + cell(run->ModelVersion) + " | " +
           (run->Stubbed ? "yes" : "no") + " |");

  // Only the authoring and requests groups get a figure table; a Scored of any other group appears
  // only in the configurations table and in the JSON.
  const std::pair<std::string_view, std::string_view> groups[] = {{Authoring, "Authoring"},
                                                                   {Requests, "Requests"}};
  for (const auto& group : groups) {
    line("");
    line("## " + std::string(group.second));
    line("");
    std::vector<const Scored*> members;
    for (const Scored& scored : in.scored)
      if (scored.Group == group.first) members.push_back(&scored);
    if (members.empty()) {
      line("No configuration of this group was observed.");
      continue;
    }
    std::string header = "| Figure | ";
    std::string rule = "|---|";
    for (std::size_t i = 0; i < members.size(); ++i) {
      header += (i == 0 ? "" : " | ") + cell(members[i]->Name);
      rule += "---|";
    }
    line(header + " |");
    line(rule);
    // Rows follow the first member's figures, and every other member is looked up by the same key
    // through Of; columns follow in.scored.
    for (const NamedFigure& figure : members.front()->Figures) {
      std::string row = "| " + figure.Label + " | ";
      for (std::size_t i = 0; i < members.size(); ++i)
        row += (i == 0 ? "" : " | ") + cell(members[i]->Of(figure.Key).Cell());
      line(row + " |");
    }
  }

  line("");
  line("## Bars");
  line("");
  for (const BenchBar& bar : in.bars) {
    line("- **" + bar.Status + "** (" + bar.Group + ") " + MarkdownText(bar.Statement, false));
    // An absent detail prints an empty sub-bullet, so positions match the JSON details array.
    for (const auto& detail : bar.Details)
      line("  - " + (detail ? MarkdownText(*detail, false) : std::string()));
  }
  // The section appears only when some configuration was not observed.
  if (!in.absent.empty()) {
    line("");
    line("## Not observed");
    line("");
    std::string names;
    for (const std::string& name : in.absent) names += (names.empty() ? "" : ", ") + name;
    line("No observation of these configurations was given, so no bar counts them: " + names +
         ".");
  }
  return out;
}

}  // namespace kiv::Bench
