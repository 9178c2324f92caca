/*
 * Scans JSON text in place through pointer-and-length views and never builds a tree. skip_value
 * finds where a value ends by tracking quotes and bracket depth. js_member, js_next and
 * js_next_member walk an object or array with it and return views into the caller's text, so a
 * view stays valid only as long as that text. js_text copies a string value out, unescaped, into
 * heap memory the caller frees. A jbuf grows a NUL-terminated request buffer from a zeroed start
 * and is released with jb_free.
 */
#include "json_scan.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* skip_blank(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
  return p;
}

/* The end of the value that starts at p. */
static const char* skip_value(const char* p, const char* end) {
  if (p >= end) return end;
  if (*p == '"') {
    /* A backslash steps over the next character, so the escaped quote in "a\"b" does not end the
       string. */
    for (++p; p < end && *p != '"'; ++p)
      if (*p == '\\') ++p;
    return p < end ? p + 1 : end;
  }
  if (*p == '{' || *p == '[') {
    int depth = 0;
    for (; p < end; ++p) {
      if (*p == '"') {
        /* Strings are skipped whole, so brackets inside them are not counted; the -1 lets the
           loop's ++p land just past the closing quote. */
        p = skip_value(p, end) - 1;
      } else if (*p == '{' || *p == '[') {
        ++depth;
      } else if (*p == '}' || *p == ']') {
        if (--depth == 0) return p + 1;
      }
    }
    return end;
  }
  while (p < end && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\n') ++p;
  return p;
}

jspan js_of(const char* text) {
  jspan s = {text, text ? strlen(text) : 0};
  return s;
}

jspan js_member(jspan object, const char* name) {
  jspan found = {NULL, 0};
  const char* end = object.p + object.n;
  const char* p = skip_blank(object.p, end);
  if (p >= end || *p != '{') return found;
  size_t length = strlen(name);
  ++p;
  for (;;) {
    p = skip_blank(p, end);
    if (p >= end || *p == '}') return found;
    const char* key = p;
    p = skip_value(p, end);
    /* The key's span includes its two quotes, so "id" (length 2) matches only a 4-character key.
       Keys are compared raw, without unescaping. */
    int match = (size_t)(p - key) == length + 2 && memcmp(key + 1, name, length) == 0;
    p = skip_blank(p, end);
    if (p < end && *p == ':') ++p;
    p = skip_blank(p, end);
    const char* value = p;
    p = skip_value(p, end);
    if (match) {
      found.p = value;
      found.n = (size_t)(p - value);
    }
    p = skip_blank(p, end);
    if (p < end && *p == ',') ++p;
  }
}

int js_next(jspan array, size_t* at, jspan* item) {
  const char* end = array.p + array.n;
  const char* p = array.p + *at;
  if (array.n == 0) return 0;
  /* An offset of 0 marks the first call, which consumes the opening bracket. Each later call
     starts just past the previous item and skips its comma. */
  if (*at == 0) {
    p = skip_blank(p, end);
    if (p >= end || *p != '[') return 0;
    ++p;
  }
  p = skip_blank(p, end);
  if (p < end && *p == ',') p = skip_blank(p + 1, end);
  if (p >= end || *p == ']') return 0;
  item->p = p;
  p = skip_value(p, end);
  item->n = (size_t)(p - item->p);
  *at = (size_t)(p - array.p);
  return 1;
}

int js_next_member(jspan object, size_t* at, jspan* name, jspan* value) {
  const char* end = object.p + object.n;
  const char* p = object.p + *at;
  if (object.n == 0) return 0;
  if (*at == 0) {
    p = skip_blank(p, end);
    if (p >= end || *p != '{') return 0;
    ++p;
  }
  p = skip_blank(p, end);
  if (p < end && *p == ',') p = skip_blank(p + 1, end);
  if (p >= end || *p != '"') return 0;
  name->p = p;
  p = skip_value(p, end);
  name->n = (size_t)(p - name->p);
  p = skip_blank(p, end);
  if (p < end && *p == ':') ++p;
  p = skip_blank(p, end);
  value->p = p;
  p = skip_value(p, end);
  value->n = (size_t)(p - value->p);
  *at = (size_t)(p - object.p);
  return 1;
}

int js_is(jspan value, const char* text) {
  char* s = js_text(value);
  /* The opening quote is required, so the literal null never equals the text "null". */
  int same = value.n > 0 && value.p[0] == '"' && strcmp(s, text) == 0;
  free(s);
  return same;
}
int js_true(jspan value) { return value.n == 4 && memcmp(value.p, "true", 4) == 0; }
int js_absent(jspan value) { return value.n == 0 || (value.n == 4 && memcmp(value.p, "null", 4) == 0); }

static void put_utf8(char** out, unsigned long c) {
  char* o = *out;
  if (c < 0x80) {
    *o++ = (char)c;
  } else if (c < 0x800) {
    *o++ = (char)(0xC0 | (c >> 6));
    *o++ = (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *o++ = (char)(0xE0 | (c >> 12));
    *o++ = (char)(0x80 | ((c >> 6) & 0x3F));
    *o++ = (char)(0x80 | (c & 0x3F));
  } else {
    *o++ = (char)(0xF0 | (c >> 18));
    *o++ = (char)(0x80 | ((c >> 12) & 0x3F));
    *o++ = (char)(0x80 | ((c >> 6) & 0x3F));
    *o++ = (char)(0x80 | (c & 0x3F));
  }
  *out = o;
}

char* js_text(jspan value) {
  char* text = malloc(value.n + 1);
  char* o = text;
  if (text == NULL) abort();
  if (value.n >= 2 && value.p[0] == '"') {
    const char* p = value.p + 1;
    const char* end = value.p + value.n - 1;
    while (p < end) {
      if (*p != '\\') {
        *o++ = *p++;
        continue;
      }
      ++p;
      switch (*p) {
        case 'b': *o++ = '\b'; ++p; break;
        case 'f': *o++ = '\f'; ++p; break;
        case 'n': *o++ = '\n'; ++p; break;
        case 'r': *o++ = '\r'; ++p; break;
        case 't': *o++ = '\t'; ++p; break;
        case 'u': {
          unsigned long c = strtoul((char[]){p[1], p[2], p[3], p[4], 0}, NULL, 16);
          p += 5;
          if (c >= 0xD800 && c < 0xDC00 && p + 5 < end && p[0] == '\\' && p[1] == 'u') {
            unsigned long low = strtoul((char[]){p[2], p[3], p[4], p[5], 0}, NULL, 16);
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            p += 6;
          }
          put_utf8(&o, c);
          break;
        }
        default: *o++ = *p++; break;
      }
    }
  }
  *o = '\0';
  return text;
}

static void reserve(jbuf* b, size_t more) {
  if (b->n + more + 1 <= b->cap) return;
  /* The buffer grows to twice what is needed, counting the NUL: from empty, adding 5 bytes gives a
     capacity of 12. realloc of the zeroed NULL pointer allocates afresh. */
  b->cap = (b->n + more + 1) * 2;
  b->p = realloc(b->p, b->cap);
  if (b->p == NULL) abort();
}

void jb_add(jbuf* b, const char* text) {
  size_t n = strlen(text);
  reserve(b, n);
  memcpy(b->p + b->n, text, n + 1);
  b->n += n;
}

void jb_span(jbuf* b, jspan value) {
  /* An absent member is written as null, so the request stays valid JSON. */
  if (value.n == 0) {
    jb_add(b, "null");
    return;
  }
  reserve(b, value.n);
  memcpy(b->p + b->n, value.p, value.n);
  b->n += value.n;
  b->p[b->n] = '\0';
}

void jb_string(jbuf* b, const char* text) {
  jb_add(b, "\"");
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
    char escaped[8];
    if (*p == '"' || *p == '\\') {
      snprintf(escaped, sizeof escaped, "\\%c", *p);
    } else if (*p < 0x20) {
      snprintf(escaped, sizeof escaped, "\\u%04x", *p);
    } else {
      escaped[0] = (char)*p;
      escaped[1] = '\0';
    }
    jb_add(b, escaped);
  }
  jb_add(b, "\"");
}

/* Keeps the allocation for reuse, and writes the NUL only when a buffer exists. */
void jb_clear(jbuf* b) {
  b->n = 0;
  if (b->p) b->p[0] = '\0';
}

void jb_free(jbuf* b) {
  free(b->p);
  b->p = NULL;
  b->n = b->cap = 0;
}
