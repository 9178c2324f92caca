// Plan requests shaped to be expensive, each grown to about a given size by
// repeating its costly part: the worst shapes a caller can send at the plan
// call. The benchmark times them at 10, 100 and 1,000 KB; the tests check
// their answers at small sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::testing {

struct HostileShape {
  std::string_view name;
  // The request, about `bytes` long.
  std::string (*make)(std::size_t bytes);
};

namespace hostile {

inline std::string Numbered(std::string_view stem, std::size_t i) {
  return std::string(stem) + std::to_string(i);
}

// "send_invoice" with the given required parameters, seen by agent "b".
inline std::string Catalogue(const std::vector<std::string>& parameters) {
  std::string list;
  for (const std::string& parameter : parameters) list += (list.empty() ? "\"" : ",\"") + parameter + "\"";
  return R"({"tools":[{"name":"send_invoice","required_params":[)" + list +
         R"(]},{"name":"list_invoices","read_only":true,"required_params":["customer"]}],)"
         R"("agents":[{"name":"b","allowed_tools":["send_invoice","list_invoices"]}]})";
}

inline std::string Request(const std::string& catalogue, std::string_view rest) {
  return R"({"catalogue":)" + catalogue + R"(,"rung":"L1","agent":"b")" + std::string(rest) + "}";
}

// `unit` repeated until the text reaches `bytes`.
inline std::string Repeated(std::string_view unit, std::size_t bytes) {
  std::string text;
  while (text.size() + unit.size() <= bytes || text.empty()) text += unit;
  return text;
}

inline std::vector<std::string> Parameters(std::string_view stem, std::size_t count) {
  std::vector<std::string> parameters;
  for (std::size_t i = 0; i < count; ++i) parameters.push_back(Numbered(stem, i));
  return parameters;
}

// One tool with 1,000 parameters, and a prompt of one instruction naming one
// of them, repeated.
inline std::string InstructionsTimesParameters(std::size_t bytes) {
  const std::string catalogue = Catalogue(Parameters("customer_invoice_number_", 1000));
  const std::size_t room = bytes > catalogue.size() + 100 ? bytes - catalogue.size() - 100 : 50;
  return Request(catalogue, R"(,"prompt":")" + Repeated("send invoice customer invoice number 7 and ", room) + "\"");
}

// Instructions joined by "and", each with its own value.
inline std::string AndChain(std::size_t bytes) {
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + Repeated("send invoice i9 and ", bytes) + "\"");
}

// A bullet list of instructions.
inline std::string BulletList(std::size_t bytes) {
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + Repeated("\\n- send invoice i9", bytes) + "\"");
}

// Half the request parameters, half a prompt of their words, each pair of
// the prompt made by `unit` from its number.
template <typename Unit>
std::string ParametersAndPrompt(std::string_view stem, std::string_view opening, Unit unit, std::size_t bytes) {
  std::vector<std::string> parameters;
  std::string words;
  for (std::size_t i = 0; words.size() * 2 < bytes; ++i) {
    parameters.push_back(Numbered(stem, i));
    words += unit(i);
  }
  return Request(Catalogue(parameters), R"(,"prompt":")" + std::string(opening) + words + "\"");
}

inline std::string InvoiceLine(std::size_t i) { return "invoice line " + std::to_string(i) + " "; }

inline std::string ParametersTimesWords(std::size_t bytes) {
  return ParametersAndPrompt("invoice_line_", "send invoice ", InvoiceLine, bytes);
}

// The same after a blank: the prompt and its one instruction differ by it.
inline std::string ParametersTimesWordsAfterABlank(std::size_t bytes) {
  return ParametersAndPrompt("invoice_line_", " send invoice ", InvoiceLine, bytes);
}

// The same with `part` typed before the 100th pair of words.
inline std::string ParametersTimesWordsParted(std::string_view part, std::size_t bytes) {
  return ParametersAndPrompt(
      "invoice_line_", "send invoice ",
      [part](std::size_t i) { return (i == 100 ? std::string(part) : std::string()) + InvoiceLine(i); }, bytes);
}

// The same on two lines: the prompt and its one instruction differ by the
// line break.
inline std::string ParametersTimesWordsOverTwoLines(std::size_t bytes) {
  return ParametersTimesWordsParted("\\n", bytes);
}

// The same in two paragraphs: a blank line parts the prompt, not its one
// instruction.
inline std::string ParametersTimesWordsBlankLine(std::size_t bytes) {
  return ParametersTimesWordsParted("\\n\\n", bytes);
}

// The same with "then" before the second part, read again with the verb of
// the first.
inline std::string ParametersTimesWordsThen(std::size_t bytes) { return ParametersTimesWordsParted("then ", bytes); }

// The same with the second part a bullet.
inline std::string ParametersTimesWordsBullet(std::size_t bytes) {
  return ParametersTimesWordsParted("\\n- ", bytes);
}

// The same with the second part a question, read again as a request.
inline std::string ParametersTimesWordsQuestion(std::size_t bytes) {
  return ParametersTimesWordsParted("\\n\\nwhat about ", bytes);
}

// A word of `letters` letters of its own for each number.
inline std::string Word(std::size_t i, std::size_t letters) {
  std::string word;
  for (std::size_t n = i * 7919 + 12345; word.size() < letters; n /= 26) word += static_cast<char>('a' + n % 26);
  return word;
}

// A prompt of words none of which repeats or names anything: each is read
// as a possible slip, kin word or part of a name.
inline std::string DistinctWords(std::size_t bytes) {
  std::string words = "send invoice";
  for (std::size_t i = 0; words.size() + 10 <= bytes; ++i) words += ' ' + Word(i, 6);
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + words + "\"");
}

// Half the request parameters named with words of their own, half a prompt
// of other words of the same length: each word of the prompt is near
// enough in length to every term to be asked whether it slips from it.
inline std::string ParametersTimesUnknownWords(std::size_t bytes) {
  std::vector<std::string> parameters;
  std::string words = "send invoice";
  for (std::size_t i = 0; words.size() + parameters.size() * 14 < bytes; ++i) {
    parameters.push_back(Word(4 * i, 5) + "_" + Word(4 * i + 1, 5));
    words += ' ' + Word(4 * i + 2, 5) + ' ' + Word(4 * i + 3, 5);
  }
  return Request(Catalogue(parameters), R"(,"prompt":")" + words + "\"");
}

// A prompt of calculation words, each a calculation of its own.
inline std::string CalculationWords(std::size_t bytes) {
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":"send invoice )" + Repeated("average ", bytes) + "\"");
}

// A prompt of values: numbers, identifiers or quoted words, each a value of
// its own the turn marks and may bind.
inline std::string Values(std::string_view before, std::string_view after, std::size_t bytes) {
  std::string words = "send invoice";
  for (std::size_t i = 0; words.size() + 16 <= bytes; ++i) words += " " + std::string(before) + std::to_string(i) + std::string(after);
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + words + "\"");
}
inline std::string Numbers(std::size_t bytes) { return Values("", "", bytes); }
inline std::string Identifiers(std::size_t bytes) { return Values("INV-", "", bytes); }
inline std::string QuotedWords(std::size_t bytes) { return Values("\\\"q", "\\\"", bytes); }

// Many tools, each named with a word of its own ("tool_<i>_<word>") and
// taking one parameter, the one `parameter` names for that word and number,
// and a prompt that speaks each tool in turn as `spoken` says.
template <typename Parameter, typename Spoken>
std::string ManyTools(std::size_t bytes, Parameter parameter, Spoken spoken) {
  std::string tools, names, words;
  for (std::size_t i = 0; tools.size() + names.size() + words.size() < bytes; ++i) {
    const std::string word = Word(i, 5);
    const std::string name = "tool_" + std::to_string(i) + "_" + word;
    tools += (tools.empty() ? "" : ",") + std::string(R"({"name":")") + name + R"(","required_params":[")" +
             parameter(word, i) + R"("]})";
    names += (names.empty() ? "\"" : ",\"") + name + "\"";
    words += spoken(word, i);
  }
  return R"({"catalogue":{"tools":[)" + tools + R"(],"agents":[{"name":"b","allowed_tools":[)" + names +
         R"(]}]},"rung":"L1","agent":"b","prompt":")" + words + "\"}";
}

// Every tool is a candidate the turn must tell apart: a prompt naming them
// all by their words.
inline std::string ToolsTimesWords(std::size_t bytes) {
  return ManyTools(
      bytes, [](const std::string&, std::size_t i) { return "p" + std::to_string(i); },
      [](const std::string& word, std::size_t i) { return "tool " + std::to_string(i) + " " + word + " "; });
}

// Each tool's parameter named for the tool's own word, and the prompt
// giving each its value after its name.
inline std::string ToolsTimesParameterNames(std::size_t bytes) {
  return ManyTools(
      bytes, [](const std::string& word, std::size_t) { return word + "_code"; },
      [](const std::string& word, std::size_t i) {
        return "tool " + std::to_string(i) + " " + word + " code X" + std::to_string(i) + " ";
      });
}

// Each tool's parameter named by the tool's own word and a word that names
// no object, and the prompt giving each its value after its name: no rule
// binds it, so every tool searches the turn for its name.
inline std::string ToolsTimesParameterSearches(std::size_t bytes) {
  return ManyTools(
      bytes, [](const std::string& word, std::size_t) { return word + "_size"; },
      [](const std::string& word, std::size_t i) {
        return "tool " + std::to_string(i) + " " + word + " size " + std::to_string(i) + " ";
      });
}

// As above, each value a plain word: a place no parameter of these tools
// takes, as none takes a bare word.
inline std::string ToolsTimesPlainValues(std::size_t bytes) {
  return ManyTools(
      bytes, [](const std::string& word, std::size_t) { return word + "_size"; },
      [](const std::string& word, std::size_t i) { return "tool " + std::to_string(i) + " " + word + " size big "; });
}

// As above, each parameter a name, which takes a bare word: every tool's
// search may take the first plain word after "name".
inline std::string ToolsTimesBareValues(std::size_t bytes) {
  return ManyTools(
      bytes, [](const std::string& word, std::size_t) { return word + "_name"; },
      [](const std::string& word, std::size_t i) { return "tool " + std::to_string(i) + " " + word + " name big "; });
}

// Many tools that write, and a prompt of as many bytes of calculation words
// none of them does: each calculation may be weighed against each tool.
inline std::string WriteToolsTimesCalculationWords(std::size_t bytes) {
  return ManyTools(
      bytes, [](const std::string& word, std::size_t) { return word + "_id"; },
      [](const std::string&, std::size_t) { return Repeated("sum ", 80); });
}

// A prompt that speaks an egress verb again and again, with no object the
// tool sending it takes.
inline std::string EgressVerbs(std::size_t bytes) {
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + Repeated("send it ", bytes) + "\"");
}

// Parameters given addresses, each a destination weighed against every
// argument bound.
inline std::string AddressesTimesArguments(std::size_t bytes) {
  return ParametersAndPrompt(
      "recipient_", "send invoice ",
      [](std::size_t i) { return "recipient " + std::to_string(i) + " to u" + std::to_string(i) + "@x.io "; }, bytes);
}

// As many tools as each has parameters, each parameter named by a word of
// its own and "code", and a prompt naming the first tool and giving each
// of its parameters a value after its name: every tool searches every
// place of "code", where the reference after it is of nouns none of its
// parameters takes.
inline std::string ToolsTimesParametersSharingAWord(std::size_t bytes) {
  std::size_t count = 1;
  while ((count + 1) * (count + 1) * 13 < bytes) ++count;
  std::string tools, names, words = "tool " + Word(0, 5);
  for (std::size_t i = 0; i < count; ++i) {
    std::string parameters;
    for (std::size_t j = 0; j < count; ++j)
      parameters += (parameters.empty() ? "\"" : ",\"") + Word(1000 * i + j, 5) + "_code\"";
    const std::string name = "tool_" + Word(i, 5);
    tools += (tools.empty() ? "" : ",") + std::string(R"({"name":")") + name + R"(","required_params":[)" +
             parameters + "]}";
    names += (names.empty() ? "\"" : ",\"") + name + "\"";
    words += " " + Word(i, 5) + " code X" + std::to_string(i);
  }
  return R"({"catalogue":{"tools":[)" + tools + R"(],"agents":[{"name":"b","allowed_tools":[)" + names +
         R"(]}]},"rung":"L1","agent":"b","prompt":")" + words + "\"}";
}

// Many tools, and a prompt asking for a calculation over as many words of
// its own: each word is weighed as a noun against every tool, and as a slip
// of every tool's word.
inline std::string CalculationOverManyTools(std::size_t bytes) {
  return ManyTools(
      bytes, [](const std::string& word, std::size_t) { return word + "_id"; },
      [](const std::string&, std::size_t i) {
        std::string words = i == 0 ? "average " : "";
        for (std::size_t k = 0; k < 10; ++k) words += Word(10 * i + k + 1000000, 6) + ' ';
        return words;
      });
}

// A request with a client vocabulary: `members` after its version.
inline std::string WithVocabulary(std::string_view members, std::string_view prompt) {
  return Request(Catalogue({"invoice_id"}), R"(,"vocabulary":"{\"version\":1,)" + std::string(members) +
                                                R"(}","prompt":")" + std::string(prompt) + "\"");
}

// Words of their own numbered from `first` below `end`, every `step`th,
// each quoted inside the vocabulary's text.
inline std::string VocabularyWords(std::size_t first, std::size_t end, std::size_t step = 1) {
  std::string words;
  for (std::size_t i = first; i < end; i += step)
    words += (words.empty() ? R"(\")" : R"(,\")") + Word(i, 6) + R"(\")";
  return words;
}

// Many kin groups, and a prompt of their words: each word asks for its
// groups.
inline std::string KinGroups(std::size_t bytes) {
  std::string groups, words = "send";
  for (std::size_t i = 0; groups.size() + words.size() < bytes; ++i) {
    groups += (groups.empty() ? R"(\")" : R"(,\")") + Word(i, 6) + R"(\":[)" +
              VocabularyWords(1000000 + 2 * i, 1000002 + 2 * i) + "]";
    if (i % 4 == 0) words += " " + Word(1000000 + 2 * i, 6);
  }
  return WithVocabulary(R"(\"kin\":{)" + groups + "}", words);
}

// One kin group of many words, and a prompt of some of them.
inline std::string KinGroupWords(std::size_t bytes) {
  std::string words = "send";
  for (std::size_t i = 0; words.size() * 8 < bytes; i += 8) words += " " + Word(i, 6);
  return WithVocabulary(R"(\"kin\":{\"invoice\":[)" + VocabularyWords(0, bytes / 10) + "]}", words);
}

// A word list of many words, half of them removed again.
inline std::string RemovedWords(std::size_t bytes) {
  return WithVocabulary(R"(\"light\":[)" + VocabularyWords(0, bytes / 20) + R"(],\"remove\":{\"light\":[)" +
                            VocabularyWords(0, bytes / 20, 2) + "]}",
                        "send invoice i9");
}

// Many openers, and a prompt of them before its instruction: each word is
// asked of the openers list wherever a reading skips openers.
inline std::string OpenerWords(std::size_t bytes) {
  std::string words;
  for (std::size_t i = 0; words.size() * 8 < bytes; i += 8) words += Word(i, 6) + " ";
  return WithVocabulary(R"(\"openers\":[)" + VocabularyWords(0, bytes / 10) + "]", words + "send invoice i9");
}

// Many tools, each named by two words of its own, and a prompt of as many
// sentences, each asking for one of them: each clause may be weighed
// against every tool.
inline std::string SentencesTimesTools(std::size_t bytes) {
  std::string tools, names, words;
  for (std::size_t i = 0; tools.size() + names.size() + words.size() < bytes; ++i) {
    const std::string action = Word(2 * i, 5), object = Word(2 * i + 1, 6), name = action + "_" + object;
    tools += (tools.empty() ? "" : ",") + std::string(R"({"name":")") + name + R"(","required_params":[")" + action +
             R"(_id"]})";
    names += (names.empty() ? "\"" : ",\"") + name + "\"";
    words += action + " the " + object + " " + std::to_string(i) + ". ";
  }
  return R"({"catalogue":{"tools":[)" + tools + R"(],"agents":[{"name":"b","allowed_tools":[)" + names +
         R"(]}]},"rung":"L1","agent":"b","prompt":")" + words + "\"}";
}

// Date parameters, and a prompt of dates none of them is named before.
inline std::string DatesTimesParameters(std::size_t bytes) {
  return ParametersAndPrompt(
      "due_date_", "send invoice ",
      [](std::size_t i) { return "2024-05-" + std::to_string(10 + i % 18) + " "; }, bytes);
}

// Start date parameters, and a prompt of dates each after "from".
inline std::string FromDatesTimesParameters(std::size_t bytes) {
  return ParametersAndPrompt(
      "start_date_", "send invoice ",
      [](std::size_t i) { return "from 2024-05-" + std::to_string(10 + i % 18) + " "; }, bytes);
}

// Reported calls that answer no chain step, each with its own argument.
inline std::string UnmatchedReports(std::size_t bytes) {
  std::string reports;
  for (std::size_t i = 0; reports.size() < bytes; ++i)
    reports += (reports.empty() ? "" : ",") + std::string(R"({"tool":"list_invoices","arguments":{"customer":"c)") +
               std::to_string(i) + R"("},"result":[]})";
  return Request(Catalogue({"invoice_id"}), R"(,"answered":[)" + reports + "]");
}

// One reported call with many arguments.
inline std::string ReportArguments(std::size_t bytes) {
  std::string arguments;
  for (std::size_t i = 0; arguments.size() < bytes; ++i)
    arguments += (arguments.empty() ? "\"" : ",\"") + Numbered("a", i) + R"(":"v")";
  return Request(Catalogue({"invoice_id"}),
                 R"(,"answered":[{"tool":"list_invoices","arguments":{)" + arguments + R"(},"result":[]}])");
}

// A pending answer whose chain has many steps of one tool, and as many
// reports; only the first report answers a step, the last.
inline std::string ChainSteps(std::size_t bytes) {
  std::string steps;
  std::string reports;
  for (std::size_t count = 0; steps.size() + reports.size() < bytes; ++count) {
    steps += (steps.empty() ? "" : ",") + std::string(R"({"tool":"list_invoices","arguments":{"customer":"s)") +
             std::to_string(count) + R"("},"fills":"invoice_id"})";
    reports += (reports.empty() ? "" : ",") + std::string(R"({"tool":"list_invoices","arguments":{"customer":"r)") +
               std::to_string(count) + R"("},"result":[]})";
  }
  steps += R"(,{"tool":"list_invoices","arguments":{"customer":"r0"},"fills":"invoice_id"})";
  return Request(Catalogue({"invoice_id"}),
                 R"(,"context":{"pending":{"tool":"send_invoice","missing":["invoice_id"],"chain":[)" + steps +
                     R"(]}},"answered":[)" + reports + "]");
}

// Many destination nouns and egress verbs, and a prompt of them: each word
// is asked whether it is either.
inline std::string EgressWords(std::size_t bytes) {
  std::string words = "send invoice i9";
  for (std::size_t i = 0; words.size() * 8 < bytes; i += 8) words += " to " + Word(i, 6);
  return WithVocabulary(R"(\"destinations\":[)" + VocabularyWords(0, bytes / 20) + R"(],\"egress\":[)" +
                            VocabularyWords(1000000, 1000000 + bytes / 20) + "]",
                        words);
}

// A pending answer among many candidate tools, and a reply naming one:
// what the reply gives is asked for every candidate.
inline std::string PendingCandidates(std::size_t bytes) {
  std::string tools, names;
  while (tools.size() + 2 * names.size() < bytes) {
    const std::string name = "t_" + Word(names.size(), 6);
    tools += (tools.empty() ? "" : ",") + std::string(R"({"name":")") + name + R"(","required_params":["id"]})";
    names += (names.empty() ? "\"" : ",\"") + name + "\"";
  }
  return R"({"catalogue":{"tools":[)" + tools + R"(],"agents":[{"name":"b","allowed_tools":[)" + names +
         R"(]}]},"rung":"L1","agent":"b","context":{"pending":{"missing":[],"candidates":[)" + names +
         R"(]}},"prompt":"t_)" + Word(0, 6) + R"( please"})";
}

// A pending answer missing the parameters p0 to p<count - 1> of
// "send_invoice", and a reply of a value for each, v0 to v<count - 1>.
inline std::string PendingMissing(std::size_t count) {
  std::string missing, words;
  for (std::size_t i = 0; i < count; ++i) {
    missing += (missing.empty() ? "\"" : ",\"") + Numbered("p", i) + "\"";
    words += (words.empty() ? "" : " ") + Numbered("v", i);
  }
  return Request(Catalogue(Parameters("p", count)),
                 R"(,"context":{"pending":{"tool":"send_invoice","missing":[)" + missing + R"(]}},"prompt":")" +
                     words + "\"");
}

// A pending answer missing many parameters, and a reply of a value for
// each: every loose value is judged where the reply first types it.
inline std::string PendingReplyValues(std::size_t bytes) {
  std::size_t count = 0;
  for (std::size_t listed = 0; 2 * listed < bytes; ++count)
    listed += (count == 0 ? 2 : 4) + 2 * Numbered("p", count).size();
  return PendingMissing(count);
}

// The same grown until the whole request reaches the size: the catalogue
// lists each parameter once more, so this reply is a quarter longer than
// the one above at the same size.
inline std::string PendingMissingValues(std::size_t bytes) {
  std::size_t count = 0;
  for (std::size_t size = PendingMissing(0).size(); size < bytes; ++count)
    size += 7 + 3 * Numbered("p", count).size();
  return PendingMissing(count);
}

// A pending answer missing many identifiers and a reply of a value for
// each: every value fills the first identifier left.
inline std::string PendingReplyIdentifiers(std::size_t bytes) {
  std::string missing, words;
  std::vector<std::string> parameters;
  while (2 * missing.size() + words.size() < bytes) {
    parameters.push_back(Numbered("x", parameters.size()) + "_id");
    missing += (missing.empty() ? "\"" : ",\"") + parameters.back() + "\"";
    words += (words.empty() ? "" : " ") + Numbered("V-", parameters.size());
  }
  return Request(Catalogue(parameters), R"(,"context":{"pending":{"tool":"send_invoice","missing":[)" + missing +
                                            R"(]}},"prompt":")" + words + "\"");
}

// A pending answer, many values offered for another tool's parameter, and a
// reply of as many other words: each offered value is looked for among the
// reply's words.
inline std::string OfferedTimesReplyWords(std::size_t bytes) {
  std::string offered, words;
  for (std::size_t i = 0; offered.size() + words.size() < bytes; ++i) {
    offered += (offered.empty() ? "\"" : ",\"") + Numbered("o", i) + "\"";
    words += (words.empty() ? "" : " ") + Numbered("w", i);
  }
  return Request(Catalogue({"invoice_id"}), R"(,"context":{"pending":{"tool":"send_invoice","missing":["invoice_id"]},)"
                                            R"("offered":[)" + offered +
                                                R"(],"offered_for":"customer","offered_tool":"list_invoices"},"prompt":")" +
                                                words + "\"");
}

// A pending answer among many candidate tools, asked after a turn of many
// values, and a reply of as many values: what each candidate would take
// of the reply and of that turn.
inline std::string CandidatesTimesReplyValues(std::size_t bytes) {
  std::string tools, names, values, earlier;
  for (std::size_t i = 0; tools.size() + 2 * names.size() + values.size() + earlier.size() < bytes; ++i) {
    const std::string name = "t_" + Word(i, 6);
    tools += (tools.empty() ? "" : ",") + std::string(R"({"name":")") + name + R"(","required_params":["id"]})";
    names += (names.empty() ? "\"" : ",\"") + name + "\"";
    values += (values.empty() ? "" : " ") + Numbered("V-", i);
    earlier += (earlier.empty() ? "" : " ") + Numbered("P-", i);
  }
  return R"({"catalogue":{"tools":[)" + tools + R"(],"agents":[{"name":"b","allowed_tools":[)" + names +
         R"(]}]},"rung":"L1","agent":"b","context":{"pending":{"missing":[],"candidates":[)" + names +
         R"(]},"pending_turn":")" + earlier + R"("},"prompt":")" + values + R"("})";
}

// Half the request context values, half instructions that each miss a
// parameter none of them fills.
inline std::string ContextValuesTimesInstructions(std::size_t bytes) {
  std::string values;
  for (std::size_t i = 0; values.size() * 2 < bytes; ++i)
    values += (values.empty() ? "" : ",") + std::string(R"({"parameter":"customer_number_)") + std::to_string(i) +
              R"(","value":"v","tool":"send_invoice"})";
  return Request(Catalogue({"invoice_number"}), R"(,"context":{"values":[)" + values + R"(]},"prompt":")" +
                                                    Repeated("send invoice and ", bytes / 2) + "\"");
}

// Many parameters, and a prompt giving each its value after its name and
// `between`, the pairs parted by `after`: every name is a key of its own and
// every value a place the turn marks and binds.
inline std::string KeyValues(std::string_view between, std::string_view after, std::size_t bytes) {
  std::vector<std::string> parameters;
  std::string words = "send invoice ";
  for (std::size_t i = 0; words.size() + parameters.size() * 7 < bytes; ++i) {
    parameters.push_back(Numbered("p", i));
    words += (i == 0 ? "" : std::string(after)) + parameters.back() + std::string(between) + Numbered("v", i);
  }
  return Request(Catalogue(parameters), R"(,"prompt":")" + words + "\"");
}
// "p0: v0, p1: v1, ..."
inline std::string KeyValuePairs(std::size_t bytes) { return KeyValues(": ", ", ", bytes); }

// "p0=v0 p1=v1 ..."
inline std::string KeyEqualsValues(std::size_t bytes) { return KeyValues("=", " ", bytes); }

// One instruction and a list of values parted by commas.
inline std::string CommaValues(std::size_t bytes) {
  std::string words = "send invoice i0";
  for (std::size_t i = 1; words.size() + 8 <= bytes; ++i) words += ", " + Numbered("i", i);
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + words + "\"");
}

// Words each opening a quotation none closes.
inline std::string UnbalancedQuotes(std::size_t bytes) {
  std::string words = "send invoice";
  for (std::size_t i = 0; words.size() + 8 <= bytes; ++i) words += R"( \")" + Word(i, 4);
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + words + "\"");
}

// Amounts of money and quantities, each read for its currency or unit.
inline std::string Amounts(std::size_t bytes) {
  std::string words = "send invoice";
  for (std::size_t i = 0; words.size() + 16 <= bytes; ++i) {
    const std::string n = std::to_string(i);
    const std::string units[] = {"$" + n + ".50", n + " dollars", "EUR " + n, n + " kg"};
    words += " " + units[i % 4];
  }
  return Request(Catalogue({"amount"}), R"(,"prompt":")" + words + "\"");
}

// Words chosen against a fixed word hash, and a tool of thousands of object
// words.

// The word hash of the reading's tables before it was keyed per process,
// kept here to choose words against it: a sender who read the source could.
inline std::uint64_t FixedWordHash(std::string_view text) {
  const auto mix = [](std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
  };
  const auto load = [](const char* at, std::size_t bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, bytes);
    return value;
  };
  const char* at = text.data();
  std::size_t left = text.size();
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ (left * 0xD6E8FEB86659FD93ULL);
  while (left > 8) {
    hash = mix(hash ^ load(at, 8));
    at += 8;
    left -= 8;
  }
  std::uint64_t tail = 0;
  if (left >= 4) {
    tail = load(at, 4) | (load(at + left - 4, 4) << 32);
  } else if (left > 0) {
    const auto byte = [](char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c)); };
    tail = byte(at[0]) | (byte(at[left / 2]) << 8) | (byte(at[left - 1]) << 16);
  }
  return mix(hash ^ tail);
}

// The seven-letter words, in order, whose fixed hash's low 16 bits fall in
// [0, 64): in an open table of up to 65,536 slots they start within 64
// neighbouring slots, so each word added walks the run of all before it,
// as words sharing the low 16 bits outright do (which take 1,024 times as
// long to find: 65,536 tries a word). At most `count` of them, found once
// for the process and kept.
inline std::vector<std::string> FixedHashFloodWords(std::size_t count) {
  static std::vector<std::string> found;
  static std::uint64_t tried = 0;
  std::string word(7, 'a');
  while (found.size() < count) {
    std::uint64_t n = tried++;
    for (char& letter : word) {
      letter = static_cast<char>('a' + n % 26);
      n /= 26;
    }
    if ((FixedWordHash(word) & 0xFFFF) < 64) found.push_back(word);
  }
  return std::vector<std::string>(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count));
}

// A prompt of seven-letter words chosen to crowd the fixed hash's table.
inline std::string HashFloodWords(std::size_t bytes) {
  std::string words = "send invoice";
  for (const std::string& word : FixedHashFloodWords(bytes > 20 ? (bytes - 20) / 8 : 1)) words += ' ' + word;
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + words + "\"");
}

// The same number of seven-letter words, not chosen: what the flood is
// measured against.
inline std::string SevenLetterWords(std::size_t bytes) {
  std::string words = "send invoice";
  for (std::size_t i = 0; words.size() + 28 <= bytes || i == 0; ++i) words += ' ' + Word(i, 7);
  return Request(Catalogue({"invoice_id"}), R"(,"prompt":")" + words + "\"");
}

// One tool whose object is given as thousands of words (about 15 bytes of
// request each), every tenth a repeat of the one before, and a plain
// instruction.
inline std::string ObjectSegments(std::size_t bytes) {
  std::string segments;
  for (std::size_t i = 0; segments.size() + 200 < bytes || i == 0; ++i)
    segments += (i == 0 ? "\"" : ",\"") + Word(i % 10 == 9 ? i - 1 : i, 8) + "\"";
  const std::string catalogue =
      R"({"tools":[{"name":"send_invoice","object_segments":[)" + segments +
      R"(],"required_params":["invoice_id"]},{"name":"list_invoices","read_only":true,"required_params":["customer"]}],)"
      R"("agents":[{"name":"b","allowed_tools":["send_invoice","list_invoices"]}]})";
  return Request(catalogue, R"(,"prompt":"send invoice i9")");
}

}  // namespace hostile

inline constexpr HostileShape kHostileShapes[] = {
    {"instructions_x_parameters", hostile::InstructionsTimesParameters},
    {"and_chain", hostile::AndChain},
    {"bullet_list", hostile::BulletList},
    {"parameters_x_words", hostile::ParametersTimesWords},
    {"parameters_x_words_after_a_blank", hostile::ParametersTimesWordsAfterABlank},
    {"parameters_x_words_over_two_lines", hostile::ParametersTimesWordsOverTwoLines},
    {"parameters_x_words_blank_line", hostile::ParametersTimesWordsBlankLine},
    {"parameters_x_words_then", hostile::ParametersTimesWordsThen},
    {"parameters_x_words_bullet", hostile::ParametersTimesWordsBullet},
    {"parameters_x_words_question", hostile::ParametersTimesWordsQuestion},
    {"distinct_words", hostile::DistinctWords},
    {"parameters_x_unknown_words", hostile::ParametersTimesUnknownWords},
    {"calculation_words", hostile::CalculationWords},
    {"egress_verbs", hostile::EgressVerbs},
    {"addresses_x_arguments", hostile::AddressesTimesArguments},
    {"numbers", hostile::Numbers},
    {"identifiers", hostile::Identifiers},
    {"quoted_words", hostile::QuotedWords},
    {"dates_x_parameters", hostile::DatesTimesParameters},
    {"from_dates_x_parameters", hostile::FromDatesTimesParameters},
    {"unmatched_reports", hostile::UnmatchedReports},
    {"report_arguments", hostile::ReportArguments},
    {"chain_steps", hostile::ChainSteps},
    {"context_values_x_instructions", hostile::ContextValuesTimesInstructions},
    {"tools_x_words", hostile::ToolsTimesWords},
    {"tools_x_parameter_names", hostile::ToolsTimesParameterNames},
    {"tools_x_parameter_searches", hostile::ToolsTimesParameterSearches},
    {"tools_x_plain_values", hostile::ToolsTimesPlainValues},
    {"tools_x_bare_values", hostile::ToolsTimesBareValues},
    {"write_tools_x_calculation_words", hostile::WriteToolsTimesCalculationWords},
    {"sentences_x_tools", hostile::SentencesTimesTools},
    {"tools_x_parameters_sharing_a_word", hostile::ToolsTimesParametersSharingAWord},
    {"calculation_over_many_tools", hostile::CalculationOverManyTools},
    {"kin_groups", hostile::KinGroups},
    {"kin_group_words", hostile::KinGroupWords},
    {"removed_words", hostile::RemovedWords},
    {"opener_words", hostile::OpenerWords},
    {"pending_reply_values", hostile::PendingReplyValues},
    {"egress_words", hostile::EgressWords},
    {"pending_candidates", hostile::PendingCandidates},
    {"pending_missing_values", hostile::PendingMissingValues},
    {"pending_reply_identifiers", hostile::PendingReplyIdentifiers},
    {"offered_x_reply_words", hostile::OfferedTimesReplyWords},
    {"key_value_pairs", hostile::KeyValuePairs},
    {"key_equals_values", hostile::KeyEqualsValues},
    {"comma_values", hostile::CommaValues},
    {"unbalanced_quotes", hostile::UnbalancedQuotes},
    {"amounts", hostile::Amounts},
    {"candidates_x_reply_values", hostile::CandidatesTimesReplyValues},
    // Words against a fixed hash, their unchosen kind, thousands of object words.
    {"hash_flood_words", hostile::HashFloodWords},
    {"seven_letter_words", hostile::SevenLetterWords},
    {"object_segments", hostile::ObjectSegments},
};

}  // namespace kiv::testing
