#!/usr/bin/env python3
"""Independent reference for the library's English stemmer.

Writes golden.tsv (word, tab, stem) from words.txt. It restates the rules
in a different shape from the C++ code (generic longest-suffix search, str
slicing over UTF-16 units) so that the two can be compared in the unit
tests. Run: python3 porter2_reference.py > golden.tsv
"""
import sys

VOWELS = set("aeiouy")
EXCEPTIONS = {"skis": "ski", "skies": "sky", "dying": "die", "lying": "lie", "tying": "tie",
              "idly": "idl", "gently": "gentl", "ugly": "ugli", "early": "earli", "only": "onli",
              "singly": "singl", "sky": "sky", "news": "news", "howe": "howe", "atlas": "atlas",
              "cosmos": "cosmos", "bias": "bias", "andes": "andes"}
STOP_AFTER_1A = {"inning", "outing", "canning", "herring", "earring", "proceed", "exceed",
                 "succeed"}
STEP2 = {"tional": "tion", "enci": "ence", "anci": "ance", "abli": "able", "entli": "ent",
         "izer": "ize", "ization": "ize", "ational": "ate", "ation": "ate", "ator": "ate",
         "alism": "al", "aliti": "al", "alli": "al", "fulness": "ful", "ousli": "ous",
         "ousness": "ous", "iveness": "ive", "iviti": "ive", "biliti": "ble", "bli": "ble",
         "ogi": "og", "fulli": "ful", "lessli": "less", "li": ""}
STEP3 = {"tional": "tion", "ational": "ate", "alize": "al", "icate": "ic", "iciti": "ic",
         "ical": "ic", "ful": "", "ness": ""}
STEP4 = ["al", "ance", "ence", "er", "ic", "able", "ible", "ant", "ement", "ment", "ent",
         "ism", "ate", "iti", "ous", "ive", "ize"]


def units(word):
    """The word as a list of UTF-16 code units (as one-character strings)."""
    data = word.encode("utf-16-le", "surrogatepass")
    return [chr(int.from_bytes(data[i:i + 2], "little")) for i in range(0, len(data), 2)]


def join(us):
    return "".join(us).encode("utf-16-le", "surrogatepass").decode("utf-16-le")


def lower_unit(u):
    if u in "\u0130\u0131" or 0xD800 <= ord(u) <= 0xDFFF:
        return u
    low = u.lower()
    return low if len(low) == 1 and ord(low) < 0x10000 else u


def vowel(c):
    return c in VOWELS


def longest(w, suffixes):
    best = None
    for s in suffixes:
        if len(w) >= len(s) and w[len(w) - len(s):] == list(s):
            if best is None or len(s) > len(best):
                best = s
    return best


def region_after(w, start):
    for i in range(start + 1, len(w)):
        if not vowel(w[i]) and vowel(w[i - 1]):
            return i + 1
    return len(w)


def r1_of(w):
    s = "".join(w)
    for p in ("gener", "commun", "arsen"):
        if s.startswith(p):
            return len(p)
    return region_after(w, 0)


def short_syllable(w):
    if len(w) == 2:
        return vowel(w[0]) and not vowel(w[1])
    if len(w) >= 3:
        return (not vowel(w[-3])) and vowel(w[-2]) and not vowel(w[-1]) and w[-1] not in "wxY"
    return False


def ends(w, s):
    return len(w) >= len(s) and w[len(w) - len(s):] == list(s)


def stem(word):
    if not word:
        return ""
    w = [lower_unit(u) for u in units(word)]
    if len(w) < 3:
        return join(w)
    if "".join(w) in EXCEPTIONS:
        return EXCEPTIONS["".join(w)]
    lowered = list(w)
    while w and w[0] == "'":
        w = w[1:]
    if not w:
        return join(lowered)
    for i in range(len(w)):
        if w[i] == "y" and (i == 0 or vowel(w[i - 1])):
            w[i] = "Y"
    r1 = r1_of(w)
    r2 = region_after(w, r1)
    # Step 0
    for s in ("'s'", "'s", "'"):
        if ends(w, s):
            w = w[:len(w) - len(s)]
            break
    # Step 1a
    s = longest(w, ["sses", "ied", "ies", "us", "ss", "s"])
    if s == "sses":
        w = w[:-4] + ["s", "s"]
    elif s in ("ied", "ies"):
        w = w[:-3] + (["i", "e"] if len(w) < 5 else ["i"])
    elif s == "s":
        if any(vowel(c) for c in w[:-2]):
            w = w[:-1]
    if "".join(w) in STOP_AFTER_1A:
        return join(["y" if c == "Y" else c for c in w])
    # Step 1b
    s = longest(w, ["eed", "eedly", "ed", "edly", "ing", "ingly"])
    if s in ("eed", "eedly"):
        if len(w) - len(s) >= r1:
            w = w[:len(w) - len(s)] + ["e", "e"]
    elif s is not None:
        stemmed = w[:len(w) - len(s)]
        if any(vowel(c) for c in stemmed):
            w = stemmed
            if ends(w, "at") or ends(w, "bl") or ends(w, "iz"):
                w = w + ["e"]
            elif len(w) >= 2 and w[-1] == w[-2] and w[-1] in "bdfgmnprt":
                w = w[:-1]
            elif r1_of(w) >= len(w) and short_syllable(w):
                w = w + ["e"]
    # Step 1c
    if len(w) > 2 and w[-1] in "yY" and not vowel(w[-2]):
        w = w[:-1] + ["i"]
    # Step 2
    s = longest(w, STEP2.keys())
    if s is not None and len(w) - len(s) >= r1:
        if s == "ogi":
            if len(w) > 3 and w[-4] == "l":
                w = w[:-3] + ["o", "g"]
        elif s == "li":
            if len(w) > 2 and w[-3] in "cdeghkmnrt":
                w = w[:-2]
        else:
            w = w[:len(w) - len(s)] + list(STEP2[s])
    # Step 3
    s = longest(w, STEP3.keys())
    if s is not None:
        if len(w) - len(s) >= r1:
            w = w[:len(w) - len(s)] + list(STEP3[s])
    elif ends(w, "ative") and len(w) - 5 >= r2:
        w = w[:-5]
    # Step 4
    s = longest(w, STEP4 + ["ion"])
    if s == "ion":
        if len(w) - 3 >= r2 and len(w) > 3 and w[-4] in "st":
            w = w[:-3]
    elif s is not None and len(w) - len(s) >= r2:
        w = w[:len(w) - len(s)]
    # Step 5
    if w and w[-1] == "e":
        if len(w) - 1 >= r2 or (len(w) - 1 >= r1 and not short_syllable(w[:-1])):
            w = w[:-1]
    elif w and w[-1] == "l":
        if len(w) - 1 >= r2 and len(w) >= 2 and w[-2] == "l":
            w = w[:-1]
    return join(["y" if c == "Y" else c for c in w])


if __name__ == "__main__":
    here = sys.argv[1] if len(sys.argv) > 1 else "words.txt"
    sys.stdout.write("# GENERATED BY porter2_reference.py; DO NOT EDIT.\n")
    with open(here, encoding="utf-8") as f:
        for line in f:
            word = line.rstrip("\n")
            if word and not word.startswith("#"):
                sys.stdout.write(f"{word}\t{stem(word)}\n")
