/*
 * Checks a tool catalogue and returns a document holding a format tag and an array of findings,
 * each with a lint name, a tool, a detail and a level. catalogue_linter first computes every
 * tool's input schema. A first pass over all tools checks store names, confidential subjects and
 * argument kinds. It then derives compensation cycles from parallel lists of tool names and undoer
 * names. A second pass checks schema findings, write safety and each compensation link. Findings
 * therefore appear in pass order and, within a pass, in tool order.
 */
#include "runtime/lint/catalogue_lint.h"

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/lint/compensation_cycles.h"
#include "runtime/schema/normalisation.h"
#include "runtime/schema/lint.h"

namespace brenmoor {
namespace {

// The kinds of argument the runtime knows how to treat as interpreted text.
constexpr std::array<std::string_view, 7> known_argument_kinds{
    "code", "shell", "sql", "query", "path", "url", "template"};

// Argument names that suggest the tool interprets the value, compared after
// ASCII lower-casing.
constexpr std::array<std::string_view, 9> suggestive_argument_names{
    "sql", "query", "command", "cmd", "script", "code", "path", "url", "template"};

// Exact, case-sensitive comparison against each word in turn.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::string_view candidate : words) {
    if (candidate == word) return true;
  }
  return false;
}

// Only the bytes A to Z change, so any byte outside ASCII is kept as it is.
std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool is_object(const json_value& value) { return value.kind == json_kind::object; }

// A property counts only if its schema is an object or a boolean. A schema without properties
// reaches find_member as the shared null and gives false.
bool declares_property(const json_value& schema, std::string_view name) {
  const json_value* property = find_member(member_of(schema, "properties"), name);
  return property != nullptr &&
         (property->kind == json_kind::object || property->kind == json_kind::boolean);
}

// A tool is a write unless it is read_only and not destructive. So a tool with no read_only flag
// is a write, and so is one that is both read_only and destructive.
bool is_write(const json_value& tool) {
  return !(bool_member(tool, "read_only", false) && !bool_member(tool, "destructive", false));
}

// Either an idempotent flag or an idempotency object is enough.
bool is_retry_safe(const json_value& tool) {
  return bool_member(tool, "idempotent", false) || is_object(member_of(tool, "idempotency"));
}

class catalogue_linter {
 public:
  // tools_ and stores_ refer into the catalogue, which must outlive the linter. by_name_ maps each
  // name to its last tool index, and tools without a name share the key "".
  explicit catalogue_linter(const json_value& catalogue)
      : tools_(member_of(catalogue, "tools").elements),
        stores_(member_of(catalogue, "stores")),
        lints_(make_array()) {
    for (std::size_t i = 0; i < tools_.size(); ++i) {
      by_name_[string_member(tools_[i], "name", "")] = i;
    }
  }

  // Schemas are built for all tools before either pass, because the second pass reads the undoing
  // tool's schema by index. names and undoers line up with tools_, so cycles_ is indexed by tool
  // position. lints_ is moved into the result, so run is meant to be called once.
  json_value run() {
    schemas_.reserve(tools_.size());
    for (const json_value& tool : tools_) schemas_.push_back(input_schema_of(tool));
    for (std::size_t i = 0; i < tools_.size(); ++i) first_pass(tools_[i], schemas_[i]);
    std::vector<std::string> names, undoers;
    for (const json_value& tool : tools_) {
      names.push_back(string_member(tool, "name", ""));
      undoers.push_back(string_member(member_of(tool, "compensation"), "tool", ""));
    }
    cycles_ = compensation_cycles(names, undoers);
    for (std::size_t i = 0; i < tools_.size(); ++i) second_pass(i);
    json_value document = make_object();
    set_member(document, "format", make_string("kiv-catalogue-lint/1"));
    set_member(document, "lints", std::move(lints_));
    return document;
  }

 private:
  void add_finding(std::string_view lint, const std::string& tool, std::string detail,
                   std::string_view level) {
    json_value finding = make_object();
    set_member(finding, "lint", make_string(lint));
    set_member(finding, "tool", make_string(tool));
    set_member(finding, "detail", make_string(std::move(detail)));
    set_member(finding, "level", make_string(level));
    lints_.elements.push_back(std::move(finding));
  }

  void add_warning(std::string_view lint, const std::string& tool, std::string detail) {
    add_finding(lint, tool, std::move(detail), "warning");
  }

  // An empty store name is not checked. A name counts as declared only if stores maps it to an
  // object.
  void check_store(const std::string& tool, std::string_view member, const std::string& store) {
    if (store.empty() || is_object(member_of(stores_, store))) return;
    add_warning("store_undeclared", tool,
                std::string(member) + " names '" + store + "', which `stores` does not declare");
  }

  void first_pass(const json_value& tool, const json_value& schema) {
    const std::string name = string_member(tool, "name", "");
    check_store(name, "persists", string_member(tool, "persists", ""));
    check_store(name, "retrieves", string_member(member_of(tool, "retrieves"), "store", ""));

    if (string_member(tool, "confidential", "") == "subject" &&
        string_member(tool, "subject_argument", "").empty()) {
      add_warning("confidential_subject_unbound", name,
                  "confidential: subject with no subject_argument, so whose record is read "
                  "cannot be told");
    }

    const json_value& kinds = member_of(tool, "argument_kinds");
    if (is_object(kinds)) {
      for (const json_member& member : kinds.members) {
        // A non-string kind is reported with an empty kind in the message.
        const std::string kind =
            member.value.kind == json_kind::string ? std::string(member.value.string) : std::string();
        if (member.value.kind != json_kind::string || !contains(known_argument_kinds, kind)) {
          add_warning("argument_kind_unknown", name,
                      std::string(member.name) + ": '" + kind +
                          "' is not code, shell, sql, query, path, url or template");
        } else if (!declares_property(schema, member.name)) {
          add_warning("argument_kind_unknown", name,
                      std::string(member.name) + ": the tool's schema has no such argument");
        }
      }
    }

    const json_value& properties = member_of(schema, "properties");
    if (is_object(properties)) {
      for (const json_member& property : properties.members) {
        // The match is made after lower-casing, so "SQL" and "Query" match too. The finding is
        // skipped whenever a string kind is declared, even one the first check reports as unknown.
        if (!contains(suggestive_argument_names, ascii_lower(property.name))) continue;
        if (member_of(kinds, property.name).kind == json_kind::string) continue;
        add_finding("argument_kind_suggested", name,
                    std::string(property.name) +
                        ": the name suggests an argument the tool interprets; declare its kind "
                        "in argument_kinds if it is one",
                    "info");
      }
    }
  }

  // "$args.id" checks "id" against the tool's own input schema, and "$result.id" checks it against
  // its output_schema. Only the top level is looked at, so "$args.a.b" looks up a property
  // literally named "a.b". Any other source is unbound.
  bool binds(const json_value& tool, const json_value& schema, const std::string& source) const {
    constexpr std::string_view args_prefix = "$args.";
    constexpr std::string_view result_prefix = "$result.";
    if (source.starts_with(args_prefix)) {
      return declares_property(schema, std::string_view(source).substr(args_prefix.size()));
    }
    if (source.starts_with(result_prefix)) {
      return declares_property(member_of(tool, "output_schema"),
                               std::string_view(source).substr(result_prefix.size()));
    }
    return false;
  }

  void second_pass(std::size_t index) {
    const json_value& tool = tools_[index];
    const json_value& schema = schemas_[index];
    const std::string name = string_member(tool, "name", "");
    // Each finding is reported as a warning, with the rule as the lint and the pointer as the
    // detail.
    for (const auto& finding : schema_findings(schema, patterns_)) {
      add_warning(finding.rule, name, finding.pointer);
    }
    const json_value& compensation = member_of(tool, "compensation");
    if (is_write(tool) && !is_object(compensation) && !bool_member(tool, "irreversible", false)) {
      add_warning("write_without_compensation", name,
                  "a write neither compensated nor marked irreversible");
    }
    if (is_write(tool) && !is_retry_safe(tool)) {
      add_warning("write_not_retry_safe", name,
                  "a write with no idempotency, so an ambiguous failure goes to a person");
    }
    // Everything below applies only when compensation is an object.
    if (!is_object(compensation)) return;

    const std::string undoer = string_member(compensation, "tool", "");
    const auto found = by_name_.find(undoer);
    if (found == by_name_.end()) {
      add_warning("compensation_unknown_tool", name,
                  "the compensation names '" + undoer + "', which the catalogue lacks");
      return;
    }
    // A found name points at the last tool of that name, following by_name_.
    const json_value& undoing_tool = tools_[found->second];
    if (!is_retry_safe(undoing_tool)) {
      add_warning("compensation_not_retry_safe", name,
                  "'" + undoer + "' undoes it and is not retry-safe");
    }
    const json_value& arguments = member_of(compensation, "arguments");
    if (is_object(arguments)) {
      const json_value& undoing_schema = schemas_[found->second];
      for (const json_member& argument : arguments.members) {
        const std::string source =
            argument.value.kind == json_kind::string ? std::string(argument.value.string) : std::string();
        // An argument needs both a slot in the undoing tool's schema and a bindable source. A
        // non-string source becomes empty, never binds, and is reported as "name <- ".
        if (!declares_property(undoing_schema, argument.name) || !binds(tool, schema, source)) {
          add_warning("compensation_unbound", name, std::string(argument.name) + " <- " + source);
        }
      }
    }
    // A set entry holds the tool name at which this tool's chain of compensations comes back.
    if (cycles_[index]) {
      add_warning("compensation_cycle", name,
                  "its compensations return to '" + *cycles_[index] + "'");
    }
  }

  const json_array& tools_;
  const json_value& stores_;
  json_value lints_;
  std::map<std::string, std::size_t> by_name_;  // a later tool of one name wins
  std::vector<json_value> schemas_;
  // One compile allowance for every schema of the catalogue.
  pattern_cache patterns_;
  std::vector<std::optional<std::string>> cycles_;  // per tool: where its chain returns
};

}  // namespace

// Only a missing or non-array tools member is an error. It then sets error and returns a null
// value, while on success error is left untouched.
json_value catalogue_lint(const json_value& catalogue, std::string& error) {
  const json_value& tools = member_of(catalogue, "tools");
  if (tools.kind != json_kind::array) {
    error = "the catalogue has no tools array";
    return json_value();
  }
  return catalogue_linter(catalogue).run();
}

void run_catalogue_lint(const json_value& request, json_value& result, std::string& error) {
  // A request without a catalogue member passes the shared null, so it ends in the tools-array
  // error.
  result = catalogue_lint(member_of(request, "catalogue"), error);
}

}  // namespace brenmoor
