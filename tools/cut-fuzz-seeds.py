#!/usr/bin/env python3
"""Cuts the sample files of ../shared/data into small fuzz seeds.

Writes bracketed pieces (whole values of the original text, escapes and all)
and runs of JSON Lines into tests/fuzz/corpus/{parse,load,save}; the load and
save targets take a first byte that picks their path. Run once when the
sample data changes; the pieces are committed, the sample files are not.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(os.path.dirname(ROOT), "shared", "data")
CORPUS = os.path.join(ROOT, "tests", "fuzz", "corpus")
SMALLEST, LARGEST, PER_FILE = 64, 2048, 8


def value_end(text, start):
    """End (exclusive) of the bracketed value at start, or -1."""
    depth, in_string, i = 0, False, start
    while i < len(text):
        c = text[i]
        if in_string:
            if c == 0x5C:  # backslash
                i += 1
            elif c == 0x22:
                in_string = False
        elif c == 0x22:
            in_string = True
        elif c in b"[{":
            depth += 1
        elif c in b"]}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
        if i - start > LARGEST:
            return -1
    return -1


def pieces(text):
    """Up to PER_FILE values of a fitting size, spread over the text."""
    found, step = [], max(1, len(text) // (PER_FILE * 4))
    pos = 1
    while pos < len(text) and len(found) < PER_FILE:
        start = next((i for i in range(pos, min(len(text), pos + step)) if text[i] in b"[{"), -1)
        if start >= 0:
            end = value_end(text, start)
            if end > 0 and end - start >= SMALLEST:
                found.append(text[start:end])
                pos = end + step * 3
                continue
        pos += step
    return found


def line_runs(text):
    lines = text.split(b"\n")
    runs, i = [], 0
    while i < len(lines) and len(runs) < PER_FILE:
        run = b""
        while i < len(lines) and len(run) + len(lines[i]) < LARGEST:
            run += lines[i] + b"\n"
            i += 1
            if run.count(b"\n") >= 4:
                break
        if run.strip():
            runs.append(run)
        i += max(1, len(lines) // (PER_FILE * 2))
    return runs


def write(folder, name, data):
    os.makedirs(os.path.join(CORPUS, folder), exist_ok=True)
    with open(os.path.join(CORPUS, folder, name), "wb") as out:
        out.write(data)


def main():
    if not os.path.isdir(DATA):
        sys.exit("no sample data at " + DATA)
    for file in sorted(os.listdir(DATA)):
        stem, ext = os.path.splitext(file)
        if ext not in (".json", ".ndjson"):
            continue
        text = open(os.path.join(DATA, file), "rb").read()
        for n, piece in enumerate(pieces(text)):
            name = "%s-%d.json" % (stem, n)
            write("parse", name, piece)
            write("save", name, b"\x00" + piece)
            write("load", name, b"\x00" + piece)
            if n == 0:  # the same in UTF-16, and cut short for the tolerant reader
                write("load", "%s-%d-utf16le.json" % (stem, n), b"\x00\xff\xfe" + piece.decode("utf-8").encode("utf-16-le"))
                write("load", "%s-%d-cut.json" % (stem, n), b"\x02" + piece[: len(piece) * 2 // 3])
        if ext == ".ndjson":
            for n, run in enumerate(line_runs(text)):
                name = "%s-lines-%d.jsonl" % (stem, n)
                write("load", name, b"\x01" + run)
                write("save", name, b"\x01" + run)


if __name__ == "__main__":
    main()
