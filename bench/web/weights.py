#!/usr/bin/env python3
"""What a pupil's first visit to the page weighs, and of what the
program's WebAssembly is made.

    weights.py SITE MAP WASM [--top N]

SITE is the site as scripts/web builds it (build/web/site/, with its brotli
and gzip copies); MAP the linker's map of the program (the bench's build
writes it beside the program, bench/CMakeLists.txt); WASM the program that
map is of, which must be the site's own .wasm, byte for byte.

Prints, in Markdown:

  - the first visit as the site's own lists count it: the files the
    service worker keeps (sw.js's list) and sw.js itself, each as its
    brotli copy where it has one (what a browser that takes brotli is
    sent), as its gzip copy, and as it is;
  - the .wasm and the runtime (the program's .js) each, likewise;
  - the parts of the .wasm (each Qt module, each library Qt carries, Qt's
    resources, the program, emscripten's libraries) and, with N, the N
    largest objects: the bytes of code and of data the map gives each,
    and what it weighs in the .wasm as brotli sends it.

The map is the linker's, before binaryen optimizes the module, so its
sizes are those before that step. A part's weight as brotli is its share
of the compressed code by its bytes of code, and its data compressed on
its own (read from the .wasm, where data keeps the addresses the map
gives it), both scaled so that the parts add up to the .wasm as brotli
sends it. With the program linked as one (-flto), the program, the C++
library and emscripten's C library come out of the linker as one object;
they are told apart by their symbols' names.
"""

import collections
import os
import re
import subprocess
import sys

BROTLI = ["brotli", "--quality=11", "--lgwin=24", "-c"]


def brotli_size(data):
    return len(subprocess.run(BROTLI, input=data, stdout=subprocess.PIPE, check=True).stdout)


# --- The site ---------------------------------------------------------------

def first_visit(site):
    """The files of a first visit, as sw.js lists them, and sw.js."""
    with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    listed = re.search(r"const files = \[(.*?)\];", worker, re.S)
    if not listed:
        sys.exit(f"{site}/sw.js has no list of files")
    return re.findall(r'"([^"]+)"', listed.group(1)) + ["sw.js"]


def sizes(path):
    """A file's bytes as it is, as gzip and as brotli send it (its own size
    where the site has no such copy)."""
    raw = os.path.getsize(path)
    copy = lambda suffix: os.path.getsize(path + suffix) if os.path.exists(path + suffix) else raw
    return raw, copy(".gz"), copy(".br")


# --- The module ---------------------------------------------------------------

def leb128(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def sections(module):
    """id -> (start, end) of each section's contents."""
    if module[:4] != b"\0asm":
        sys.exit("not a WebAssembly module")
    found, at = {}, 8
    while at < len(module):
        kind = module[at]
        size, at = leb128(module, at + 1)
        found.setdefault(kind, (at, at + size))
        at += size
    return found


def memory_image(module, data_section):
    """The module's data as (address, bytes) segments, the active ones."""
    start, end = data_section
    count, at = leb128(module, start)
    segments = []
    for _ in range(count):
        flags, at = leb128(module, at)
        if flags == 1:  # passive: no address
            size, at = leb128(module, at)
            at += size
            continue
        if flags == 2:
            _, at = leb128(module, at)
        if module[at] != 0x41:  # i32.const
            sys.exit("a data segment whose address is not a constant")
        address, at = leb128(module, at + 1)
        if address & (1 << 31):
            address -= 1 << 32
        if module[at] != 0x0B:
            sys.exit("a data segment whose address is not a constant")
        size, at = leb128(module, at + 1)
        segments.append((address, module[at:at + size]))
        at += size
    return sorted(segments)


def read_memory(segments, address, size):
    """The bytes at [address, address + size) that the module holds (what
    it does not hold is zero, and costs nothing)."""
    out = bytearray()
    for start, data in segments:
        lo, hi = max(start, address), min(start + len(data), address + size)
        if lo < hi:
            out += data[lo - start:hi - start]
    return bytes(out)


# --- The map ----------------------------------------------------------------

MAP_LINE = re.compile(r"^\s*(\S+)\s+(\S+)\s+(\S+)( +)(.*)$")


def map_entries(path):
    """(section, address or None, size, input, symbols) of every input
    section of the map, in its code and data."""
    entries, section, entry = [], None, None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = MAP_LINE.match(line.rstrip("\n"))
            if not m or m.group(3) == "Size":
                continue
            address, size, indent, text = m.group(1), int(m.group(3), 16), len(m.group(4)), m.group(5)
            if indent == 1:  # an output section
                section, entry = text, None
            elif indent == 9 and section in ("CODE", ".rodata", ".data"):
                entry = [section, None if address == "-" else int(address, 16), size, text, []]
                entries.append(entry)
            elif indent == 17 and entry:
                entry[4].append(text)
    return entries


ARCHIVES = {
    "libQt6Core.a": "QtCore",
    "libQt6Gui.a": "QtGui",
    "libQt6Widgets.a": "QtWidgets",
    "libQt6OpenGL.a": "QtOpenGL",
    "libqwasm.a": "Qt's wasm platform",
    "libQt6BundledFreetype.a": "FreeType",
    "libQt6BundledHarfbuzz.a": "HarfBuzz",
    "libQt6BundledPcre2.a": "PCRE2",
    "libQt6BundledLibpng.a": "libpng",
    "libQt6BundledZLIB.a": "zlib",
}
RESOURCES = {
    "qstyle": "Qt's style pictures",
}
CXX_RUNTIME = re.compile(r"^(std::|__cxxabiv1::|__cxa_|__gxx_|__dynamic_cast|operator (new|delete)|_Unwind_)")


def qualified_name(symbol):
    """A demangled symbol's name without its return type or parameters."""
    symbol = re.sub(r"^(vtable|typeinfo|typeinfo name|VTT|guard variable) for ", "", symbol)
    depth, cut = 0, len(symbol)
    for i, c in enumerate(symbol):
        if c in "<":
            depth += 1
        elif c in ">":
            depth -= 1
        elif c == "(" and depth == 0 and i > 0:
            cut = i
            break
    name, depth, start = symbol[:cut], 0, 0
    for i, c in enumerate(name):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == " " and depth == 0:
            start = i + 1
    return name[start:]


def part_of(entry):
    """The part of the program an input section belongs to, and its object."""
    section, _, _, text, symbols = entry
    source = text.rsplit(":(", 1)[0]
    archive = re.search(r"([^/]+\.a)\(([^)]*)\)$", source)
    if archive:
        library, member = archive.groups()
        if library in ARCHIVES:
            return ARCHIVES[library], f"{ARCHIVES[library]}: {member}"
        if "/emscripten/" not in source:
            if "qrc_" in member:
                return "the program's resources (the carried font, the icon)", member
            return "the program", f"{library}: {member}"
        if library.startswith(("libc++", "libunwind")):
            return "the C++ library (libc++, libc++abi)", f"{library}: {member}"
        return "emscripten's C library", f"{library}: {member}"
    resource = re.search(r"_resources_\d+/\.rcc/qrc_(\w+)\.cpp\.o$", source)
    if resource:
        name = resource.group(1)
        return RESOURCES.get(name, "Qt's other resources"), f"Qt's resource {name}"
    if source.startswith("<internal>"):
        return ("the linker's (merged strings, start-up)", "<internal>")
    if "QWasmIntegrationPlugin" in source:
        return "Qt's wasm platform", os.path.basename(source)
    if source == "lto.tmp" or source.endswith("/lto.tmp"):
        symbol = symbols[0] if symbols else ""
        if symbol.startswith("qt_resource_"):
            return "the program's resources (the carried font, the icon)", "the program's resources"
        name = qualified_name(symbol)
        if CXX_RUNTIME.match(name):
            return "the C++ library (libc++, libc++abi)", "libc++"
        if "(" not in symbol and "::" not in symbol:
            return "emscripten's C library", "libc"
        return "the program", "the program"
    if "/.rcc/" in source or "/qrc_" in source:
        return "the program's resources (the carried font, the icon)", os.path.basename(source)
    if "/emscripten/" in source:
        return "emscripten's C library", os.path.basename(source)
    return "the program", os.path.basename(source)


def main(argv):
    args = argv[1:]
    top = 0
    if "--top" in args:
        at = args.index("--top")
        top = int(args[at + 1])
        del args[at:at + 2]
    if len(args) != 3:
        sys.exit(__doc__)
    site, map_path, wasm_path = args

    files = first_visit(site)
    totals = [0, 0, 0]
    program = {}
    for name in files:
        raw, gz, br = sizes(os.path.join(site, name))
        totals = [totals[0] + raw, totals[1] + gz, totals[2] + br]
        if re.match(r"versioned/zorbelinge\.[0-9a-f]+\.(wasm|js)$", name):
            program[name.rsplit(".", 1)[1]] = (name, raw, gz, br)
    print(f"A first visit ({len(files)} files: those sw.js keeps, and sw.js):\n")
    print("| | Brotli | gzip | As the files are |\n| --- | ---: | ---: | ---: |")
    print(f"| First visit | {totals[2]:,} | {totals[1]:,} | {totals[0]:,} |")
    for kind, what in (("wasm", "the WebAssembly (`.wasm`)"), ("js", "the runtime (`.js`)")):
        if kind in program:
            _, raw, gz, br = program[kind]
            print(f"| …of it {what} | {br:,} | {gz:,} | {raw:,} |")
    print()

    with open(wasm_path, "rb") as f:
        module = f.read()
    if "wasm" not in program:
        sys.exit(f"{site} has no program's .wasm")
    with open(os.path.join(site, program["wasm"][0]), "rb") as f:
        if f.read() != module:
            sys.exit(f"{wasm_path} is not the .wasm of {site}: the map is of another build")
    whole = program["wasm"][3]
    found = sections(module)
    code_section, data_section = found.get(10), found.get(11)
    if not code_section or not data_section:
        sys.exit(f"{wasm_path} has no code or no data")
    code_br = brotli_size(module[code_section[0]:code_section[1]])
    data_br = brotli_size(module[data_section[0]:data_section[1]])
    segments = memory_image(module, data_section)

    code = collections.Counter()
    data = collections.Counter()
    data_bytes = collections.defaultdict(bytearray)
    objects = collections.Counter()
    for entry in map_entries(map_path):
        part, member = part_of(entry)
        section, address, size = entry[0], entry[1], entry[2]
        objects[(part, member)] += size
        if section == "CODE":
            code[part] += size
        else:
            data[part] += size
            if address is not None:
                data_bytes[part] += read_memory(segments, address, size)
    parts = set(code) | set(data)
    data_alone = {p: brotli_size(bytes(data_bytes[p])) if data_bytes[p] else 0 for p in parts}
    code_total, data_alone_total = sum(code.values()), sum(data_alone.values()) or 1
    estimate = {p: code_br * code[p] / code_total + data_br * data_alone[p] / data_alone_total for p in parts}
    parts = sorted(parts, key=lambda p: -estimate[p])
    scale = whole / sum(estimate.values())

    print(f"Of the .wasm ({len(module):,} bytes, {whole:,} as brotli), by part: the bytes the linker's map gives"
          " each, before binaryen's optimization, and what each weighs as brotli sends the .wasm:\n")
    print("| Part | Code | Data | As brotli sends it | Share |\n| --- | ---: | ---: | ---: | ---: |")
    for p in parts:
        print(f"| {p} | {code[p]:,} | {data[p]:,} | {estimate[p] * scale:,.0f} | {estimate[p] * scale / whole:.1%} |")
    print(f"| the whole | {code_total:,} | {sum(data.values()):,} | {whole:,} | |")
    if top:
        print(f"\nThe {top} largest objects (code and data as the map gives them):\n")
        print("| Object | Bytes |\n| --- | ---: |")
        for (part, member), size in objects.most_common(top):
            print(f"| {member} | {size:,} |")


if __name__ == "__main__":
    main(sys.argv)
