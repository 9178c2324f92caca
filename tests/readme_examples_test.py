#!/usr/bin/env python3
"""Runs the shell examples of README.md as written, so that the text and the
tool cannot part.

Usage: readme_examples_test.py <source-dir> <build-dir> [mcs]
       (KIV_HOST_BUILD=<cmake>|<generator> in the environment for the host build)

The README's indented code blocks are read in order. A block is a command
block when one of its lines runs `build/cli/kiv` (alone or after a pipe) or
it starts with `cat >` (a file the examples go on to read, its shape shown
as written). Each command block runs with bash (-e -u -o pipefail) in one
scratch folder, in README order, where `build` is the build folder and
`examples` the source tree's examples, so each block may read what an
earlier one wrote. What the text beside a block says is checked:
- a block must exit 0, unless the text right after it begins "exits N";
- a block that is not a command block, right after a command block with
  one paragraph between them that ends with "prints", "begins", "includes"
  or ":", is what
  that command writes: the file its last `--out` names (else its standard
  output) must equal it, begin with it ("begins"), or hold each of its
  lines ("includes").
Every option that `kiv help` prints must also appear in the README.
The `kiv tools` example compiles its host/Host.dll with mcs; without mcs or
Mono's mscorlib the blocks that need it are skipped, as are blocks that run
jq when there is none.

With KIV_HOST_BUILD set, the host developers' lines are run too: the
README's `cmake --install build ...` lines into a temporary prefix, then
examples/host built from the README's CMakeLists.txt block (configured with
-DCMAKE_PREFIX_PATH=<prefix>) and from its `cc` block (run in a copy of
the sources, with PKG_CONFIG_PATH=<prefix>/lib/pkgconfig), each exactly as
written; both hosts must play the same conversation, exit 0.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

MONO_LIB = "/usr/lib/mono/4.5"
KIV = re.compile(r"^\s*(?:\S.*\|\s*)?build/cli/kiv\b", re.M)
EXITS = re.compile(r"^\s*exits (\d+)")


def read_blocks(text):
    """The README as a list of ('prose', text, line) and ('code', text, line)."""
    lines = text.split("\n")
    items = []
    prose = []
    i = 0
    while i < len(lines):
        line = lines[i]
        starts_code = line.startswith("    ") and (i == 0 or lines[i - 1].strip() == "")
        if not starts_code:
            prose.append(line)
            i += 1
            continue
        if prose:
            items.append(("prose", "\n".join(prose), i))
            prose = []
        first = i
        code = []
        while i < len(lines) and (lines[i].startswith("    ") or lines[i].strip() == ""):
            code.append(lines[i][4:])
            i += 1
        while code and code[-1].strip() == "":
            code.pop()
        items.append(("code", "\n".join(code), first + 1))
    if prose:
        items.append(("prose", "\n".join(prose), len(lines)))
    return items


def is_command(code):
    return bool(KIV.search(code)) or code.startswith("cat >")


def output_target(code):
    """The file the block's last `--out` names, or None for standard output."""
    found = re.findall(r"--out[ =](\S+)", code)
    return found[-1] if found else None


def code_block(items, pattern):
    """The one code block that holds a match of `pattern`, as (text, line)."""
    found = [(text, line) for kind, text, line in items if kind == "code" and re.search(pattern, text, re.M)]
    if len(found) != 1:
        raise SystemExit(f"FAIL: README.md has {len(found)} code block(s) matching {pattern!r}, not one")
    return found[0]


def build_host(source, build, items, work):
    """Installs into a temporary prefix and builds examples/host with the
    README's CMake and cc lines; the failures found."""
    cmake, generator = os.environ["KIV_HOST_BUILD"].split("|", 1)
    prefix = os.path.join(work, "prefix")
    host = os.path.join(source, "examples", "host")
    lexicon = os.path.join(prefix, "lib", "lexicon", "lexicon.json")
    # Built without the calling environment's flags: the installed
    # libraries are what is tested.
    environment = {name: value for name, value in os.environ.items() if name not in ("CFLAGS", "LDFLAGS")}
    os.makedirs(work)

    def run(command, line, **options):
        done = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=600, **options)
        if done.returncode != 0:
            return [f"README.md:{line}: exit {done.returncode} from {command}\n--- standard output\n"
                    f"{done.stdout[-4000:]}\n--- standard error\n{done.stderr[-4000:]}"]
        return []

    failures = []
    install, line = code_block(items, r"^cmake --install build --component ")
    for command in install.split("\n"):
        words = command.split()
        if words[:3] != ["cmake", "--install", "build"]:
            continue
        failures += run([cmake, "--install", build] + words[3:] + ["--prefix", prefix], line)
    if failures:
        return failures

    # The CMake lines are a CMakeLists.txt beside a copy of the sources.
    lists, line = code_block(items, r"^find_package\(kiv .*\bkiv_plan\b")
    with_cmake = os.path.join(work, "cmake")
    shutil.copytree(host, with_cmake, ignore=shutil.ignore_patterns("CMakeLists.txt", "catalogue.json"))
    with open(os.path.join(with_cmake, "CMakeLists.txt"), "w", encoding="utf-8") as written:
        written.write(lists + "\n")
    failures += run([cmake, "-S", with_cmake, "-B", os.path.join(with_cmake, "build"), "-G", generator,
                     "-DCMAKE_PREFIX_PATH=" + prefix], line)
    failures += run([cmake, "--build", os.path.join(with_cmake, "build")], line)

    # The cc line runs in a copy of the sources, pkg-config told the prefix.
    compile_line, line = code_block(items, r"^cc -o host ")
    with_cc = os.path.join(work, "cc")
    shutil.copytree(host, with_cc, ignore=shutil.ignore_patterns("CMakeLists.txt", "catalogue.json"))
    environment["PKG_CONFIG_PATH"] = os.path.join(prefix, "lib", "pkgconfig")
    failures += run(["bash", "-euo", "pipefail", "-c", compile_line], line, cwd=with_cc)
    del environment["PKG_CONFIG_PATH"]
    if failures:
        return failures

    # Both play the example conversation, the library folder on the path
    # the README gives for a program built without a run path.
    environment["LD_LIBRARY_PATH"] = os.path.join(prefix, "lib")
    played = []
    for program in (os.path.join(with_cmake, "build", "host"), os.path.join(with_cc, "host")):
        done = subprocess.run([program, os.path.join(host, "catalogue.json"),
                               os.path.join(source, "examples", "keys.json"), lexicon],
                              env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
        if done.returncode != 0:
            failures.append(f"{program} exited {done.returncode}\n{done.stdout[-2000:]}{done.stderr[-2000:]}")
        played.append(done.stdout)
    if not failures and (not played[0] or played[0] != played[1]):
        failures.append("the hosts built with CMake and with cc played different conversations:\n"
                        f"--- CMake\n{played[0][-2000:]}\n--- cc\n{played[1][-2000:]}")
    print("built examples/host with the README's CMake and cc lines against a temporary install")
    return failures


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    mcs = sys.argv[3] if len(sys.argv) > 3 else shutil.which("mcs")
    with open(os.path.join(source, "README.md"), encoding="utf-8") as readme:
        items = read_blocks(readme.read())

    work = tempfile.mkdtemp()
    failures = []
    try:
        os.symlink(build, os.path.join(work, "build"))
        os.symlink(os.path.join(source, "examples"), os.path.join(work, "examples"))
        os.symlink(os.path.join(source, "tests"), os.path.join(work, "tests"))
        have_host = bool(mcs) and os.path.exists(os.path.join(MONO_LIB, "mscorlib.dll"))
        environment = dict(os.environ)
        if have_host:
            environment["PATH"] = os.path.dirname(os.path.abspath(mcs)) + os.pathsep + environment["PATH"]
        have_jq = shutil.which("jq") is not None

        ran = 0
        compared = 0
        skipped = []
        last = None  # (item index, code, stdout, line) of the last command block run
        for index, (kind, text, line) in enumerate(items):
            if kind != "code":
                continue
            if not is_command(text):
                if last is None or last[0] != index - 2 or items[index - 1][0] != "prose":
                    continue
                between = items[index - 1][1].strip()
                ends = re.search(r"(prints|begins|includes|:)$", between)
                if not ends or "\n\n" in between:
                    continue
                _, code, stdout, run_line = last
                target = output_target(code)
                if target is None:
                    got = stdout
                else:
                    try:
                        with open(os.path.join(work, target), encoding="utf-8") as written:
                            got = written.read()
                    except OSError as error:
                        got = f"({target} cannot be read: {error})"
                mode = ends.group(1)
                compared += 1
                if mode == "begins":
                    good = got.startswith(text + "\n")
                elif mode == "includes":
                    good = all(part in got for part in text.split("\n") if part.strip())
                else:
                    good = got == text + "\n"
                if not good:
                    failures.append(f"README.md:{line}: the output of the command at line {run_line} "
                                    f"is not what the text shows ({mode})\n--- shown\n{text}\n--- written\n"
                                    f"{got[:4000]}")
                last = None
                continue

            needs_host = "host/Host.dll" in text or "tools.json" in text
            if (needs_host and not have_host) or ("jq " in text and not have_jq):
                skipped.append(line)
                last = None
                continue
            following = items[index + 1][1] if index + 1 < len(items) and items[index + 1][0] == "prose" else ""
            exits = EXITS.match(following)
            want = int(exits.group(1)) if exits else 0
            try:
                run = subprocess.run(["bash", "-euo", "pipefail", "-c", text], cwd=work, env=environment,
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
            except subprocess.TimeoutExpired:
                failures.append(f"README.md:{line}: still running after 300 s:\n{text}")
                last = None
                continue
            ran += 1
            if run.returncode != want:
                failures.append(f"README.md:{line}: exit {run.returncode}, not {want}, from\n{text}\n"
                                f"--- standard error\n{run.stderr[-4000:]}")
            last = (index, text, run.stdout, line)

        if os.environ.get("KIV_HOST_BUILD"):
            failures += build_host(source, build, items, os.path.join(work, "hosts"))
        else:
            print("skipped (KIV_HOST_BUILD not set): the host developers' install, CMake and cc lines")

        # Every option `kiv help` prints is described in the README.
        usage = subprocess.run([os.path.join(build, "cli", "kiv"), "help"], capture_output=True, text=True)
        text = "\n".join(item[1] for item in items)
        for option in sorted(set(re.findall(r"--[a-z][a-z-]*", usage.stdout))):
            if not re.search(re.escape(option) + r"(?![a-z-])", text):
                failures.append(f"kiv help prints {option}, which README.md does not describe")

        if skipped:
            print("skipped (no mcs, Mono or jq here): blocks at README.md lines " +
                  ", ".join(map(str, skipped)))
        # The examples must be found at all: a change of layout that hides
        # them from this test would otherwise pass.
        if ran < 10 or compared < 4:
            failures.append(f"only {ran} command block(s) and {compared} output(s) found in README.md")
        print(f"{ran} command block(s) run, {compared} output(s) compared")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
