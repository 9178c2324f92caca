# The inputs the verb tables of the command-line scripts share, sourced
# after they set `data` (the test data folder) and `w` (their scratch
# folder): the dialogue and authoring catalogues, the dialogue cases, the
# authoring log, the empty lexicon, a one-case ratchet file, and a file
# that is not JSON at line 2, column 2.
cp "$data/dialogues/catalogue.json" "$w/cat.json"
cp "$data/dialogues/cases.json" "$w/dcases.json"
cp "$data/authoring/catalogue.json" "$w/acat.json"
cp "$data/authoring/log.jsonl" "$w/log.jsonl"
cp "$data/lexicon/empty.lexicon.json" "$w/empty.lexicon.json"
printf '{"cases":[{"id":"a","agent":"billing","query":"list orders","label":""}]}\n' >"$w/cases.json"
printf '{"a": 1,\n nul}\n' >"$w/broken.json"
