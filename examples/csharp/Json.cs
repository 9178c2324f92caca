// A small JSON scanner for the example: picks raw member values out of the
// libraries' replies, unescapes strings and quotes text for requests. It
// trusts its input to be the libraries' own well-formed JSON; a real host
// uses its JSON library (System.Text.Json) instead.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

static class Json {
  static int SkipBlank(string s, int i) {
    while (i < s.Length && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    return i;
  }

  // The index just past the value that starts at i.
  static int SkipValue(string s, int i) {
    if (i >= s.Length) return s.Length;
    if (s[i] == '"') {
      for (++i; i < s.Length && s[i] != '"'; ++i)
        if (s[i] == '\\') ++i;
      return Math.Min(i + 1, s.Length);
    }
    if (s[i] == '{' || s[i] == '[') {
      int depth = 0;
      for (; i < s.Length; ++i) {
        if (s[i] == '"') i = SkipValue(s, i) - 1;
        else if (s[i] == '{' || s[i] == '[') ++depth;
        else if ((s[i] == '}' || s[i] == ']') && --depth == 0) return i + 1;
      }
      return s.Length;
    }
    while (i < s.Length && ",}] \n".IndexOf(s[i]) < 0) ++i;
    return i;
  }

  // The members of an object: unescaped names, raw values.
  public static IEnumerable<KeyValuePair<string, string>> Members(string obj) {
    if (obj == null) yield break;
    int i = SkipBlank(obj, 0);
    if (i >= obj.Length || obj[i] != '{') yield break;
    ++i;
    while (true) {
      i = SkipBlank(obj, i);
      if (i < obj.Length && obj[i] == ',') i = SkipBlank(obj, i + 1);
      if (i >= obj.Length || obj[i] != '"') yield break;
      int nameEnd = SkipValue(obj, i);
      string name = Text(obj.Substring(i, nameEnd - i));
      i = SkipBlank(obj, nameEnd);
      if (i < obj.Length && obj[i] == ':') ++i;
      i = SkipBlank(obj, i);
      int valueEnd = SkipValue(obj, i);
      yield return new KeyValuePair<string, string>(name, obj.Substring(i, valueEnd - i));
      i = valueEnd;
    }
  }

  // The raw value of the last member of that name, or null.
  public static string Member(string obj, string name) {
    string found = null;
    foreach (var member in Members(obj))
      if (member.Key == name) found = member.Value;
    return found;
  }

  public static IEnumerable<string> Items(string array) {
    if (array == null) yield break;
    int i = SkipBlank(array, 0);
    if (i >= array.Length || array[i] != '[') yield break;
    ++i;
    while (true) {
      i = SkipBlank(array, i);
      if (i < array.Length && array[i] == ',') i = SkipBlank(array, i + 1);
      if (i >= array.Length || array[i] == ']') yield break;
      int end = SkipValue(array, i);
      yield return array.Substring(i, end - i);
      i = end;
    }
  }

  // The text of a string value; "" for anything else.
  public static string Text(string raw) {
    if (raw == null || raw.Length < 2 || raw[0] != '"') return "";
    var text = new StringBuilder();
    for (int i = 1; i < raw.Length - 1; ++i) {
      char c = raw[i];
      if (c != '\\') { text.Append(c); continue; }
      c = raw[++i];
      switch (c) {
        case 'b': text.Append('\b'); break;
        case 'f': text.Append('\f'); break;
        case 'n': text.Append('\n'); break;
        case 'r': text.Append('\r'); break;
        case 't': text.Append('\t'); break;
        case 'u':
          text.Append((char)int.Parse(raw.Substring(i + 1, 4), NumberStyles.HexNumber));
          i += 4;
          break;
        default: text.Append(c); break;
      }
    }
    return text.ToString();
  }

  public static string Quote(string text) {
    var quoted = new StringBuilder("\"");
    foreach (char c in text) {
      if (c == '"' || c == '\\') quoted.Append('\\').Append(c);
      else if (c < ' ') quoted.AppendFormat("\\u{0:x4}", (int)c);
      else quoted.Append(c);
    }
    return quoted.Append('"').ToString();
  }
}
