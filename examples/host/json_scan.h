/* A small JSON scanner and writer for the example host: enough to pick
 * members out of the two libraries' replies and to build requests. It
 * trusts its input to be the libraries' own well-formed JSON; a real host
 * would use its JSON library instead. */
#ifndef KIV_EXAMPLE_JSON_SCAN_H
#define KIV_EXAMPLE_JSON_SCAN_H

#include <stddef.h>

/* A view of JSON text: a value, or nothing (n == 0). */
typedef struct {
  const char* p;
  size_t n;
} jspan;

jspan js_of(const char* text);
/* The value of the member `name` of an object (the last one of that name). */
jspan js_member(jspan object, const char* name);
/* Steps through an array: *at starts at 0; returns 0 after the last item. */
int js_next(jspan array, size_t* at, jspan* item);
/* Steps through an object's members: *at starts at 0; returns 0 after the
 * last member. The name is the quoted key. */
int js_next_member(jspan object, size_t* at, jspan* name, jspan* value);
/* Whether the value is the string `text`, the literal true, null or nothing. */
int js_is(jspan value, const char* text);
int js_true(jspan value);
int js_absent(jspan value);
/* The unescaped text of a string value (UTF-8), newly allocated; "" for
 * anything else. */
char* js_text(jspan value);

/* A growing text buffer. */
typedef struct {
  char* p;
  size_t n, cap;
} jbuf;

void jb_add(jbuf* b, const char* text);
void jb_span(jbuf* b, jspan value);
/* Appends the text as a JSON string. */
void jb_string(jbuf* b, const char* text);
void jb_clear(jbuf* b);
void jb_free(jbuf* b);

#endif
