/* An example host: a short scripted conversation in which the planning
 * library (kiv_plan) plans each user turn and the policy runtime
 * (brenmoor_runtime) decides each tool call the plan proposes, before the
 * host "runs" it. It uses only the two public headers.
 *
 * What a host must keep between calls, and this one keeps:
 *  - the plan reply's "context", passed back with the next plan request;
 *  - the runtime session: every tool check's "entry" appended to the
 *    history (with the call's "outcome" written in once it ran) and the
 *    newest "history_token".
 * Every reply is released with its own library's free function.
 *
 * Usage: kiv_host <catalogue.json> <keys.json> [lexicon.json]
 * Without a lexicon the turns are planned at rung L1. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brenmoor_runtime.h"
#include "json_scan.h"
#include "kiv_plan.h"

#define MAX_HISTORY 64

typedef struct {
  char* catalogue;
  char* keys;
  const char* lexicon;
  char* context; /* the last plan reply's "context", or NULL */
  char* history[MAX_HISTORY];
  int entries;
  char* token;
} host;

static char* read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) {
    fprintf(stderr, "kiv_host: cannot read %s\n", path);
    exit(2);
  }
  jbuf text = {0};
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk - 1, file)) > 0) {
    chunk[got] = '\0';
    jb_add(&text, chunk);
  }
  fclose(file);
  return text.p;
}

static char* copy_span(jspan value) {
  jbuf b = {0};
  jb_span(&b, value);
  return b.p;
}

static void show_text(const char* label, jspan value) {
  char* text = js_text(value);
  if (*text) printf("    %s: %s\n", label, text);
  free(text);
}

/* Sends a runtime operation; the caller frees the reply with kiv_free. */
static char* runtime_call(const char* operation, const char* request) {
  char* reply = kiv_call(operation, request);
  if (reply == NULL) {
    fprintf(stderr, "kiv_host: the runtime could not allocate a reply\n");
    exit(1);
  }
  return reply;
}

/* The runtime's origin word for a plan argument's source. */
static const char* origin_of(jspan source) {
  if (js_is(source, "turn")) return "typed";
  if (js_is(source, "reply")) return "reply";
  if (js_is(source, "context")) return "context";
  return "model";
}

static void session_json(host* h, jbuf* out) {
  jb_add(out, "{\"id\":\"demo-1\",\"history\":[");
  for (int i = 0; i < h->entries; ++i) {
    if (i) jb_add(out, ",");
    jb_add(out, h->history[i]);
  }
  jb_add(out, "],\"history_token\":");
  jb_string(out, h->token);
  jb_add(out, "}");
}

/* Writes the outcome of the last decided call into its history entry. */
static void record_outcome(host* h, const char* outcome) {
  char* entry = h->history[h->entries - 1];
  jbuf b = {0};
  jb_add(&b, entry);
  b.n -= 1; /* drop the closing brace */
  b.p[b.n] = '\0';
  jb_add(&b, ",\"outcome\":");
  jb_string(&b, outcome);
  jb_add(&b, "}");
  free(entry);
  h->history[h->entries - 1] = b.p;
}

/* One tool check; keeps the entry and the token; returns the reply. */
static char* tool_check(host* h, const char* tool, jspan arguments, const char* origins,
                        jspan plan, const char* confirmation) {
  jbuf request = {0};
  jb_add(&request, "{\"catalogue\":");
  jb_add(&request, h->catalogue);
  jb_add(&request, ",\"keys\":");
  jb_add(&request, h->keys);
  jb_add(&request, ",\"now\":\"2026-12-14T09:00:00Z\",\"tenant\":\"acme\",\"agent\":\"billing\",\"session\":");
  session_json(h, &request);
  jb_add(&request, ",\"tool\":");
  jb_string(&request, tool);
  jb_add(&request, ",\"arguments\":");
  jb_span(&request, arguments);
  jb_add(&request, ",\"origins\":");
  jb_add(&request, origins);
  jb_add(&request, ",\"plan\":");
  jb_span(&request, plan);
  if (confirmation) {
    jb_add(&request, ",\"confirmation\":");
    jb_string(&request, confirmation);
  }
  jb_add(&request, "}");
  char* reply = runtime_call("tool_check", request.p);
  jb_free(&request);

  jspan result = js_member(js_of(reply), "result");
  if (js_absent(result)) {
    printf("    runtime error: %s\n", reply);
    return reply;
  }
  if (h->entries == MAX_HISTORY) {
    fprintf(stderr, "kiv_host: the example's history is full\n");
    exit(1);
  }
  h->history[h->entries++] = copy_span(js_member(result, "entry"));
  free(h->token);
  h->token = js_text(js_member(result, "history_token"));
  return reply;
}

/* The executor's side: presents the call to the runtime's receipt check
 * before running it. */
static int receipt_allows(host* h, const char* tool, jspan arguments) {
  jbuf request = {0};
  jb_add(&request, "{\"catalogue\":");
  jb_add(&request, h->catalogue);
  jb_add(&request, ",\"keys\":");
  jb_add(&request, h->keys);
  jb_add(&request, ",\"session\":");
  session_json(h, &request);
  jb_add(&request, ",\"tool\":");
  jb_string(&request, tool);
  jb_add(&request, ",\"arguments\":");
  jb_span(&request, arguments);
  jb_add(&request, "}");
  char* reply = runtime_call("tool_receipt", request.p);
  jb_free(&request);
  jspan result = js_member(js_of(reply), "result");
  int allowed = js_is(js_member(result, "answer"), "allow");
  char* reason = js_text(js_member(result, "reason"));
  printf("    runtime receipt: %s (%s)\n", allowed ? "allow" : "refuse", reason);
  free(reason);
  kiv_free(reply);
  return allowed;
}

/* Checks one proposed call, asks the user when the runtime says so (the
 * script answers yes), and runs it when allowed. */
static void decide_and_run(host* h, jspan step, jspan plan) {
  char* tool = js_text(js_member(step, "tool"));
  jspan arguments = js_member(step, "arguments");
  jspan sources = js_member(step, "sources");

  /* The runtime's origins of the arguments, from the plan's sources. */
  jbuf origins = {0};
  jb_add(&origins, "{");
  size_t at = 0;
  jspan name, value;
  while (js_next_member(arguments, &at, &name, &value)) {
    char* parameter = js_text(name);
    if (origins.n > 1) jb_add(&origins, ",");
    jb_string(&origins, parameter);
    jb_add(&origins, ":");
    jb_string(&origins, origin_of(js_member(sources, parameter)));
    free(parameter);
  }
  jb_add(&origins, "}");

  printf("  proposed call: %s ", tool);
  fwrite(arguments.p, 1, arguments.n, stdout);
  printf("\n");

  char* reply = tool_check(h, tool, arguments, origins.p, plan, NULL);
  jspan result = js_member(js_of(reply), "result");
  char* answer = js_text(js_member(result, "answer"));
  char* reason = js_text(js_member(result, "reason"));
  printf("    runtime: %s (%s)\n", answer, reason);

  if (strcmp(answer, "confirm") == 0) {
    jspan confirmation = js_member(result, "confirmation");
    show_text("the runtime asks", js_member(confirmation, "wording"));
    printf("    user: yes\n");
    char* token = js_text(js_member(confirmation, "token"));
    char* again = tool_check(h, tool, arguments, origins.p, plan, token);
    jspan second = js_member(js_of(again), "result");
    free(answer);
    free(reason);
    answer = js_text(js_member(second, "answer"));
    reason = js_text(js_member(second, "reason"));
    printf("    runtime: %s (%s)\n", answer, reason);
    free(token);
    kiv_free(again);
  }
  if (strcmp(answer, "allow") == 0 && receipt_allows(h, tool, arguments)) {
    printf("    host: ran %s\n", tool);
    record_outcome(h, "ran");
  }
  free(answer);
  free(reason);
  kiv_free(reply);
  jb_free(&origins);
  free(tool);
}

/* Plans one user turn (or a yes to the plan's confirmation question) and
 * decides each proposed call. Returns 0 on an error reply. */
static int plan_turn(host* h, const char* turn, int yes) {
  jbuf request = {0};
  jb_add(&request, "{\"catalogue\":");
  jb_add(&request, h->catalogue);
  jb_add(&request, ",\"agent\":\"billing\"");
  if (h->lexicon) {
    jb_add(&request, ",\"lexicon\":");
    jb_string(&request, h->lexicon);
  } else {
    jb_add(&request, ",\"rung\":\"L1\"");
  }
  if (h->context) {
    jb_add(&request, ",\"context\":");
    jb_add(&request, h->context);
  }
  if (yes) {
    jb_add(&request, ",\"confirm\":true");
  } else {
    jb_add(&request, ",\"prompt\":");
    jb_string(&request, turn);
  }
  jb_add(&request, "}");

  printf("\nuser: %s\n", turn);
  char* reply = kiv_plan_call(request.p);
  jb_free(&request);
  if (reply == NULL) {
    fprintf(stderr, "kiv_host: the planning library could not allocate a reply\n");
    exit(1);
  }
  jspan envelope = js_of(reply);
  if (!js_true(js_member(envelope, "ok"))) {
    char* error = js_text(js_member(envelope, "error"));
    printf("  plan error: %s\n", error);
    free(error);
    kiv_plan_free(reply);
    return 0;
  }
  jspan plan = js_member(envelope, "result");
  char* outcome = js_text(js_member(plan, "outcome"));
  printf("  plan: %s\n", outcome);
  free(outcome);

  size_t at = 0;
  jspan step;
  jspan steps = js_member(plan, "steps");
  while (js_next(steps, &at, &step)) {
    char* kind = js_text(js_member(step, "kind"));
    char* tool = js_text(js_member(step, "tool"));
    printf("  step: %s %s\n", kind, tool);
    show_text("says", js_member(js_member(step, "guidance"), "render"));
    show_text("asks", js_member(step, "question"));
    if (strcmp(kind, "tool") == 0) decide_and_run(h, step, plan);
    free(kind);
    free(tool);
  }
  free(h->context);
  h->context = copy_span(js_member(plan, "context"));
  kiv_plan_free(reply);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: kiv_host <catalogue.json> <keys.json> [lexicon.json]\n");
    return 2;
  }
  host h = {0};
  h.catalogue = read_file(argv[1]);
  h.keys = read_file(argv[2]);
  h.lexicon = argc == 4 ? argv[3] : NULL;
  printf("policy runtime %s\n", kiv_runtime_version());

  /* The runtime session starts from a seeded token. */
  jbuf seed = {0};
  jb_add(&seed, "{\"keys\":");
  jb_add(&seed, h.keys);
  jb_add(&seed, ",\"session\":\"demo-1\"}");
  char* seeded = runtime_call("history_seed", seed.p);
  h.token = js_text(js_member(js_of(seeded), "result"));
  kiv_free(seeded);
  jb_free(&seed);

  /* A read; a write whose missing value the planner asks for; the user's
   * reply, after which the runtime asks to confirm the write; an
   * irreversible write, confirmed the same way. A turn with yes set answers
   * a confirmation question of the plan itself ("confirm": true), which
   * the planner asks for a write whose values came from earlier results. */
  static const struct {
    const char* turn;
    int yes;
  } script[] = {
      {"find the customer named Ada", 0},
      {"send an invoice", 0},
      {"invoice i-42", 0},
      {"delete the customer c-17", 0},
  };
  int ok = 1;
  for (size_t i = 0; i < sizeof script / sizeof script[0] && ok; ++i)
    ok = plan_turn(&h, script[i].turn, script[i].yes);

  printf("\nhistory: %d entries\n", h.entries);
  for (int i = 0; i < h.entries; ++i) free(h.history[i]);
  free(h.token);
  free(h.context);
  free(h.catalogue);
  free(h.keys);
  return ok ? 0 : 1;
}
