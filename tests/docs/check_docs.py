"""Holds the documents to the tree they describe.

    check_docs.py tests-named SOURCE --ctest CTEST --build-dir BUILD [--config CONFIG]
    check_docs.py tests-named SOURCE --tests FILE
    check_docs.py paths SOURCE
    check_docs.py scripts SOURCE
    check_docs.py repeats SOURCE
    check_docs.py form SOURCE

tests-named: every test CTest knows in a build is named in tests/README.md,
in the first column of one of its tables headed "Tests", in backticks: by
its whole name, or by a pattern in which "*" or "…" stands for any run of
characters (`x11.*`, `StrToInt…`). Nothing else names a test: not the
prose, not `web.<case>.<engine>`. The tests are those `ctest
--show-only=json-v1` lists in the build tree, or those of FILE: such a list
saved, or one name a line.

paths: every repository path that the documents (DOCUMENTS: README.md,
tests/README.md, docs/ and its folders, bench/README.md and
packaging/README.md) name is in the tree. A repository
path is
  - a Markdown link's or picture's target that is not a web address, read
    from the document's folder; its #anchor a heading of the page it names;
  - a word in backticks whose first part (up to the first "/") is the name
    of something in the document's own folder, at the top of the tree, or
    in README.md's Layout table; read from there, it is in one of them:
    `app/log/`, `scripts/test`, `x11/x11_test.sh` and `drive.sh` in
    tests/README.md.
Not paths: words with a blank (commands), with a placeholder (`<version>`,
`*`, `…`), the build tree (`build/...`, and whatever else .gitignore keeps
out), and whatever does not start in the tree (`/usr/...`, `~/.cache/...`,
`README.txt` of the site, `application/wasm`). A path ending in "/" is a
folder; `uzorbelinge.h/.cpp/.ui` names three files; a path without an
extension may name the files of that stem (`app/form/clickbinding`).

scripts: in scripts/, a file without extension is a command, executable,
and README.md's Layout row for `scripts/` names it; a `.sh` is a helper the
commands source, not executable; any other file is named in that row too.

repeats: a figure or fact is said in one place, the others linking to it.
A fact here is a figure with its unit (29½ minutes, 1,769 s, 7.7 MB, 40 %,
15 cores, 176 tests, 1.12x; not a whole number below 10, too common to be
one fact), a size (592x418), or a version with its name: a release
(Qt 6.4.2, emscripten 3.1.69) or a whole-number version (Wine 10, Orca 48),
but not a series (Qt 6.4) nor a name that holds a number (Debian 12). It
is read in the documents' prose and tables (not in code spans or fenced
blocks, which quote commands and output) and in .ci/run's comments, each
fact in one spelling (29½ minutes and 29.5 min alike). A place is a
paragraph, a list or a table: the same fact twice in one is one saying (a
comparison, a table's columns). Said in two places, a fact is a fault at
the second and each after it, naming the first, unless it is a quote that
a check holds to its source (the window's client size, its form's). The
repeats known in pages still to be cut down (KNOWN_REPEATS) are passed over
there, as they are to go; a fact listed that is no longer said twice is a
fault, so the list shrinks with them.

form: where the documents quote the window's facts, they quote its form
(uzorbelinge.ui, as tests/form_places.py reads it): the client area's size
and where it stands. A quote is a size (592x418, 592 x 418, 592×418), or a
place after "at" or "place" (471, 159 or 471,159), where the words before
it in its clause (back to the last . ; : ( ) |) name the window, its client
area or its stored place, and no screen, viewport, laptop, phone, tablet
or dialog: "shows the window at 592x418", "client area at 471, 159".

Each fault is a line that begins with the file, and the line in it, where
it lies (for a test named nowhere, the line that defines the test follows);
the exit code is then 1.
"""

import fnmatch
import glob
import json
import os
import re
import subprocess
import sys
import unicodedata

# The documents: the README, the pages beside what they describe, and docs/
# with its folder for each reader.
DOCUMENTS = ["README.md", "tests/README.md", "docs/*.md", "docs/*/*.md", "bench/README.md", "packaging/README.md"]

faults = []


def fault(where, what):
    faults.append(f"{where}: {what}")


class Document:
    """A Markdown file as the checks read it: its prose, its code spans and
    its tables, each with its line; fenced code blocks and HTML comments
    left out."""

    def __init__(self, source, path):
        self.path = path
        self.folder = os.path.dirname(path)
        with open(os.path.join(source, path), encoding="utf-8") as f:
            lines = f.read().split("\n")
        fence = None
        for i, line in enumerate(lines):
            marker = re.match(r"\s*(```+|~~~+)", line)
            if fence is None and marker:
                fence = marker.group(1)
                lines[i] = ""
            elif fence is not None:
                if line.strip().startswith(fence):
                    fence = None
                lines[i] = ""
        # An HTML comment is not shown: what it holds is read as blank.
        text = re.sub(r"<!--.*?-->", lambda m: re.sub(r"[^\n]", " ", m.group(0)), "\n".join(lines), flags=re.S)
        self.lines = text.split("\n")
        self.spans = []
        for match in re.finditer(r"(`+)(.+?)(?<!`)\1(?!`)", text, re.S):
            self.spans.append((self.line_at(text, match.start()), match.group(2).strip()))
        # Links are read in the text without its code spans, which keep
        # their line breaks.
        self.prose = re.sub(r"(`+)(.+?)(?<!`)\1(?!`)", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text,
                            flags=re.S)

    @staticmethod
    def line_at(text, offset):
        return text.count("\n", 0, offset) + 1

    def where(self, line):
        return f"{self.path}:{line}"

    def links(self):
        """Each link's and picture's target, with its line."""
        for match in re.finditer(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)", self.prose):
            yield self.line_at(self.prose, match.start()), match.group(1)
        for match in re.finditer(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)", self.prose, re.M):
            yield self.line_at(self.prose, match.start()), match.group(1)

    def tables(self, report=False):
        """Each table as (header cells, [(line, cells)]). With report, the
        faults where a table is not one: rows without a header row (a blank
        line splits the table above), a header that runs into the table
        above."""
        i = 0
        while i < len(self.lines):
            if not self.lines[i].lstrip().startswith("|"):
                i += 1
                continue
            start = i
            while i < len(self.lines) and self.lines[i].lstrip().startswith("|"):
                i += 1
            block = self.lines[start:i]
            if len(block) < 2 or not is_delimiter(block[1]):
                if report:
                    fault(self.where(start + 1), "table rows without a header row above them: "
                          "a blank line splits a table, or a table lacks its header")
                continue
            rows = []
            for n, row in enumerate(block[2:], start + 3):
                if is_delimiter(row) and report:
                    fault(self.where(n - 1), "a table's header runs into the table above: "
                          "a blank line between them")
                rows.append((n, cells(row)))
            yield cells(block[0]), rows

    def headings(self):
        """The anchors of the page's headings, as GitHub makes them."""
        anchors = set()
        for line in self.lines:
            match = re.match(r" {0,3}#{1,6}\s+(.*?)\s*#*\s*$", line)
            if not match:
                continue
            title = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", lambda m: m.group(1) or "", match.group(1))
            slug = "".join(c for c in title.lower()
                           if c in " -_" or unicodedata.category(c)[0] in "LMN").replace(" ", "-")
            anchor, n = slug, 0
            while anchor in anchors:
                n += 1
                anchor = f"{slug}-{n}"
            anchors.add(anchor)
        return anchors


def is_delimiter(row):
    return re.fullmatch(r"\s*\|?(\s*:?-+:?\s*\|)*\s*:?-+:?\s*\|?\s*", row) is not None


def cells(row):
    """A table row's cells; a "|" inside backticks is the cell's text."""
    row = row.strip()
    row = row[1:] if row.startswith("|") else row
    row = row[:-1] if row.endswith("|") and not row.endswith("\\|") else row
    out, cell, code = [], "", False
    for c in row:
        if c == "`":
            code = not code
        if c == "|" and not code:
            out.append(cell.strip())
            cell = ""
        else:
            cell += c
    out.append(cell.strip())
    return out


def backticked(text):
    return re.findall(r"`([^`]+)`", text)


def documents(source):
    paths = []
    for pattern in DOCUMENTS:
        paths += sorted(path for path in glob.glob(pattern, root_dir=source)
                        if os.path.isfile(os.path.join(source, path)))
    return [Document(source, path) for path in paths]


# tests-named

def ctest_tests(source, ctest, build, config):
    command = [ctest, "--show-only=json-v1", "--test-dir", build]
    if config:
        command += ["-C", config]
    listed = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return tests_of(json.loads(listed), source)


def tests_of(listed, source=None):
    """Each test's name, and where it is defined where CTest says so."""
    graph = listed.get("backtraceGraph", {"nodes": [], "files": []})
    out = []
    for test in listed["tests"]:
        where = ""
        node = test.get("backtrace")
        if node is not None:
            node = graph["nodes"][node]
            if "line" in node:
                where = f"{graph['files'][node['file']]}:{node['line']}"
                if source and where.startswith(source + os.sep):
                    where = where[len(source) + 1:]
        out.append((test["name"], where))
    return out


def saved_tests(source, path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text.lstrip().startswith("{"):
        return tests_of(json.loads(text), source)
    return [(line.strip(), "") for line in text.splitlines() if line.strip()]


def pattern_regex(word):
    return re.compile("".join(".*" if c in "*…" else re.escape(c) for c in word))


def check_tests_named(source, tests):
    readme = Document(source, "tests/README.md")
    patterns = []
    for header, rows in readme.tables(report=True):
        if header[0] != "Tests":
            continue
        for _, row in rows:
            patterns += [pattern_regex(word) for word in backticked(row[0]) if "<" not in word]
    for name, where in tests:
        if not any(p.fullmatch(name) for p in patterns):
            defined = f" (defined at {where})" if where else ""
            fault("tests/README.md", f"no table headed \"Tests\" names the test {name}{defined}")
    if not tests:
        fault("tests/README.md", "CTest lists no tests in this build")


# paths

def ignored(source):
    """What .gitignore keeps out of the tree at its top: the build tree."""
    try:
        with open(os.path.join(source, ".gitignore"), encoding="utf-8") as f:
            return [line.strip().strip("/") for line in f if line.strip() and not line.startswith("#")]
    except FileNotFoundError:
        return []


def layout_names(readme):
    """What README.md's Layout table names at the top of the tree."""
    names = set()
    for header, rows in readme.tables():
        if header[0] == "Path":
            for _, row in rows:
                names |= {word.split("/")[0] for word in backticked(row[0])}
    return names


def stems_exist(path):
    folder, stem = os.path.split(path)
    return os.path.isdir(folder) and any(entry.startswith(stem + ".") for entry in os.listdir(folder))


def path_exists(root, word):
    """Whether the word, read from root, names what is there."""
    parts = word.split("/")
    extensions = []
    while len(parts) > 1 and parts[-1].startswith(".") and parts[-1] not in (".", ".."):
        extensions.insert(0, parts.pop())
    path = os.path.normpath(os.path.join(root, *parts))
    if extensions:
        stem = os.path.splitext(path)[0]
        return os.path.isfile(path) and all(os.path.isfile(stem + e) for e in extensions)
    if word.endswith("/"):
        return os.path.isdir(path)
    if os.path.exists(path):
        return True
    return "." not in os.path.basename(path) and stems_exist(path)


def check_paths(source):
    docs = documents(source)
    readme = next(doc for doc in docs if doc.path == "README.md")
    left_out = ignored(source)

    def entries(folder):
        return {entry for entry in os.listdir(os.path.join(source, folder))
                if not any(fnmatch.fnmatch(entry, pattern) for pattern in left_out)}

    top = entries("") | layout_names(readme)
    anchors = {}
    for doc in docs:
        own = entries(doc.folder) if doc.folder else set()
        for line, word in doc.spans:
            word = word.strip('"')
            if re.search(r"\s|[<>*…]", word) or not word:
                continue
            first = word.split("/")[0]
            roots = [root for root, names in ((doc.folder, own), ("", top)) if first in names]
            if roots and not any(path_exists(os.path.join(source, root), word) for root in roots):
                kind = "folder" if word.endswith("/") else "file"
                fault(doc.where(line), f"`{word}`: no such {kind} "
                      + " or ".join(os.path.normpath(os.path.join(root, word)) for root in roots))
        for line, target in doc.links():
            if re.match(r"[A-Za-z][A-Za-z0-9+.-]*:", target):
                continue
            path, _, anchor = target.partition("#")
            path = os.path.normpath(os.path.join(doc.folder, path)) if path else doc.path
            if path.startswith(".."):
                fault(doc.where(line), f"({target}): outside the tree")
                continue
            if not os.path.exists(os.path.join(source, path)):
                fault(doc.where(line), f"({target}): no such file {path}")
            elif anchor and path.endswith(".md"):
                if path not in anchors:
                    anchors[path] = Document(source, path).headings()
                if anchor not in anchors[path]:
                    fault(doc.where(line), f"({target}): {path} has no heading #{anchor}")


# scripts

def check_scripts(source):
    readme = Document(source, "README.md")
    row, where = None, "README.md"
    for header, rows in readme.tables():
        for line, cells_ in rows:
            if header[0] == "Path" and cells_[0] == "`scripts/`":
                row, where = cells_, readme.where(line)
    if row is None:
        fault(where, "the Layout table has no row for `scripts/`")
        return
    named = set(backticked(" ".join(row[1:])))
    folder = os.path.join(source, "scripts")
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        executable = os.access(path, os.X_OK)
        if entry.endswith(".sh"):
            if executable:
                fault(f"scripts/{entry}", "a helper the commands source (.sh), yet executable")
            continue
        if "." not in entry and not executable:
            fault(f"scripts/{entry}", "a command (no extension), yet not executable")
        if entry not in named:
            fault(where, f"the row for `scripts/` does not name `{entry}` (scripts/{entry})")


# repeats

# A number as the documents write one: 1,769, 7.7, 29½, ½.
NUMBER = r"(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?[½¼¾]?|[½¼¾]"
# Units, each with the one spelling a fact is compared under.
UNITS = {
    "ns": "ns", "µs": "µs", "ms": "ms", "s": "s", "second": "s", "seconds": "s",
    "min": "min", "minute": "min", "minutes": "min", "hour": "h", "hours": "h",
    "bytes": "bytes", "KB": "KB", "MB": "MB", "GB": "GB", "KiB": "KiB", "MiB": "MiB", "GiB": "GiB",
    "Mbit/s": "Mbit/s", "%": "%", "cores": "cores", "tests": "tests", "dpi": "dpi", "characters": "characters",
}
QUANTITY = re.compile(rf"(?<![\w.,/½¼¾-])({NUMBER})(?:(?: to |–)({NUMBER}))?"
                      rf"(?:x(?![\w×])|\s?({'|'.join(sorted(map(re.escape, UNITS), key=len, reverse=True))})(?![\w/]))")
SIZE_FACT = re.compile(r"(?<![\w.])(\d{2,}) ?[x×] ?(\d{2,})(?!\w)")
# A version with its name: a release (Qt 6.4.2, emscripten 3.1.69) or a
# tool's whole-number version (Wine 10, Orca 48, GCC 12). Two parts
# (Qt 6.4, AppStream 1.0) name a series, of which a page may say what it
# does as often as it needs; so does a whole number after a name that
# holds one (Debian 12, Qt 6, GPL 3, Liberation Sans 2, Raspberry Pi 4).
VERSION = re.compile(r"\b([A-Z][\w+-]*(?: ESR)?|emscripten|nginx|weston|clang|wixl|msitools|osslsigncode|lintian)"
                     r" (\d+(?:\.\d+){2,}|\d+)(?![\w.]*\w)(?!\.\d)")
NAMES_WITH_A_NUMBER = {"Debian", "Ubuntu", "Windows", "Qt", "GPL", "LGPL", "OFL", "Sans", "WebGL", "C",
                       "Pi", "Zero", "Module"}
# Read besides the documents: the comments of the scripts that say how
# long the runs take.
COMMENTED = [".ci/run"]


def number_value(text):
    text = text.replace(",", "")
    for fraction, value in (("½", ".5"), ("¼", ".25"), ("¾", ".75")):
        if text.endswith(fraction):
            text = (text[:-1] or "0") + value
    return text


def figures(text):
    """The facts a text says: (fact, offset), each fact in one spelling."""
    for match in QUANTITY.finditer(text):
        low, high, unit = match.groups()
        # A whole number below 10 (2 s, 1 MiB, 5 MB) is too common to be
        # the same fact where it stands twice.
        if high is None and re.fullmatch(r"\d", low):
            continue
        value = number_value(low) + (f" to {number_value(high)}" if high else "")
        yield f"{value} {UNITS[unit]}" if unit else f"{value}x", match.start()
    for match in SIZE_FACT.finditer(text):
        yield f"{match.group(1)}x{match.group(2)}", match.start()
    for match in VERSION.finditer(text):
        name, version = match.groups()
        if "." in version or name not in NAMES_WITH_A_NUMBER:
            yield f"{name} {version}", match.start()


def blocks(lines, first=1):
    """A text's places: each paragraph, list or table (lines up to a blank
    one), with the line it starts on."""
    block, start = [], first
    for n, line in enumerate(lines, first):
        if line.strip():
            if not block:
                start = n
            block.append(line)
        elif block:
            yield start, "\n".join(block)
            block = []
    if block:
        yield start, "\n".join(block)


def held_quotes(source):
    """What a document may quote as often as it needs, as a check holds
    each quote to its source: the window's client size, which its form
    (uzorbelinge.ui) gives."""
    import xml.etree.ElementTree as ET
    rect = ET.parse(os.path.join(source, "uzorbelinge.ui")).getroot().find("widget/property[@name='geometry']/rect")
    return {f"{rect.findtext('width')}x{rect.findtext('height')}"}


# Repeats known in the pages still to be cut down to what their readers
# need: bench/README.md's superseded tables. For each page, the facts whose
# sayings there are passed over, as if gone already: each is said once more
# elsewhere, or again on the page itself. A fact listed that is no longer
# said twice is a fault, so the list shrinks with the pages.
KNOWN_REPEATS = {
    "bench/README.md": {
        "0.12 MB", "0.14 s", "0.17 s", "0.21 s", "0.26 s", "0.28 s", "0.3 KB", "0.38 s", "0.39 s", "0.58x",
        "0.59x", "0.6x", "0.84x", "0.9 KB", "0.91x", "0.92x", "0.96x", "0.98x", "1.00x", "1.02x", "1.06x",
        "1.1 KB", "1.10x", "1.12x", "1.2x", "1.22x", "1.30x", "1.5 s", "1.94 s", "2.78 MB", "3.37 MB",
        "1.67 MB", "3.42 MB", "3.49 MB", "3.55 MB", "25 MB", "33 ms", "50 ms", "96 dpi", "192 dpi", "200 %",
        "1280x1024", "1647 ms", "524288 characters", "Apache 2.4.72", "Chromium 156", "Qt 6.4.2", "Qt 6.8.2",
        "Wine 10", "Wine 8", "emscripten 3.1.6", "emscripten 3.1.69", "nginx 1.22.1",
    },
}


def check_repeats(source):
    said, passed_over = {}, {}
    held = held_quotes(source)

    def read(path, places):
        for line, text in places:
            # A figure may run over a line break.
            for fact in dict.fromkeys(fact for fact, _ in figures(" ".join(text.split()))):
                if fact in held:
                    continue
                where = f"{path}:{line}"
                if fact in KNOWN_REPEATS.get(path, ()):
                    passed_over.setdefault((path, fact), []).append(where)
                else:
                    said.setdefault(fact, []).append(where)

    for doc in documents(source):
        # In a document's prose and tables; code spans are commands and
        # names, and fenced blocks quote them.
        read(doc.path, blocks(doc.prose.split("\n")))
    for path in COMMENTED:
        with open(os.path.join(source, path), encoding="utf-8") as f:
            lines = [line.lstrip()[1:] if line.lstrip().startswith("#") else "" for line in f.read().split("\n")]
        read(path, blocks(lines))
    for fact, places in said.items():
        for place in places[1:]:
            fault(place, f"\"{fact}\" is said already at {places[0]}: a figure or fact in one place, "
                  "the others linking to it")
    # The list holds only what is still a repeat, so that it shrinks as the
    # pages are cut down.
    for path, facts in KNOWN_REPEATS.items():
        for fact in sorted(facts):
            here = passed_over.get((path, fact), [])
            everywhere = len(said.get(fact, [])) + sum(len(places) for (_, other), places in passed_over.items()
                                                       if other == fact)
            if not here or everywhere < 2:
                fault(path, f"KNOWN_REPEATS passes over \"{fact}\" here, which is said "
                      + ("nowhere here" if not here else "once in all") + ": take it off the list")
# form

SIZE = re.compile(r"(?<![\d,.])(\d{2,}) ?[x×] ?(\d{2,})(?!\d|,\d)")
PLACE = re.compile(r"\b(?:at|place) (\d+), ?(\d+)(?!\d|,\d)")
QUOTING = re.compile(r"\bwindow|\bclient area\b|\bstored place\b", re.I)
NOT_THE_WINDOW = re.compile(r"screen|viewport|laptop|phone|tablet|iPad|Chromebook|dialog", re.I)


def window_quoted(text, start):
    """Whether the figure at `start` is said of the window: by the words
    before it in its clause."""
    clause = re.split(r"[.;:()|]", text[max(0, start - 80):start])[-1].replace("*", "")
    clause = " ".join(clause.split())
    return QUOTING.search(clause) and not NOT_THE_WINDOW.search(clause)


def check_form(source):
    sys.path.insert(0, os.path.join(source, "tests"))
    import form_places
    import xml.etree.ElementTree as ET

    client = form_places.client_of(ET.parse(os.path.join(source, "uzorbelinge.ui")).getroot().find("widget"))
    size, place = (client["width"], client["height"]), (client["x"], client["y"])
    for doc in documents(source):
        for pattern, fact, what in ((SIZE, size, "size"), (PLACE, place, "place")):
            for match in pattern.finditer(doc.prose):
                if not window_quoted(doc.prose, match.start(1)):
                    continue
                found = (int(match.group(1)), int(match.group(2)))
                if found != fact:
                    fault(doc.where(doc.line_at(doc.prose, match.start())),
                          f"the window's {what} {match.group(0)}: its form (uzorbelinge.ui) has "
                          + ("x".join if what == "size" else ", ".join)(str(n) for n in fact))


def main(argv):
    what, source = argv[1], os.path.abspath(argv[2])
    options = dict(zip(argv[3::2], argv[4::2]))
    if what == "tests-named":
        if "--tests" in options:
            tests = saved_tests(source, options["--tests"])
        else:
            tests = ctest_tests(source, options["--ctest"], options["--build-dir"], options.get("--config"))
        check_tests_named(source, tests)
    elif what == "paths":
        check_paths(source)
    elif what == "scripts":
        check_scripts(source)
    elif what == "repeats":
        check_repeats(source)
    elif what == "form":
        check_form(source)
    else:
        sys.exit(__doc__)
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
