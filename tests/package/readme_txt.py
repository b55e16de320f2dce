#!/usr/bin/env python3
"""The zip's README.txt against README.md, its source: Windows line ends only, the sections of
README.md for the user and no other, and every troubleshooting entry of README.md's table as an
entry of README.txt's list with the same words, and no entry README.md does not have.

    readme_txt.py ZIP README.md
"""
import re
import sys
import zipfile

# README.md's sections for whoever builds the program, which the zip's copy leaves out.
BUILDER_ONLY = {"Building and trying it on Linux"}

failures = []


def fail(message):
    failures.append(message)


def plain(text):
    """The words of a piece of text, without Markdown's inline marks, quotes or line breaks."""
    text = re.sub(r"\[([^\]]+)\]\((https?://[^)]+)\)", r"\1 (\2)", text)
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    return " ".join(re.sub(r'[`*"]', "", text).split())


def markdown_sections(text):
    """{heading: body lines} of README.md's second-level sections, in order, code blocks skipped
    when looking for headings."""
    found = {}
    current = None
    fenced = False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        if not fenced and line.startswith("## "):
            current = line[3:].strip()
            found[current] = []
        elif current is not None:
            found[current].append(line)
    return found


def text_sections(lines):
    """{heading: body lines} of README.txt: a heading is a line underlined with dashes."""
    found = {}
    current = None
    i = 0
    while i < len(lines):
        line = lines[i]
        underline = lines[i + 1] if i + 1 < len(lines) else ""
        if line and re.fullmatch(r"-+", underline) and len(underline) == len(line):
            current = line
            found[current] = []
            i += 2
            continue
        if current is not None:
            found[current].append(line)
        i += 1
    return found


def markdown_entries(body):
    """README.md's troubleshooting table: (column names, [cells of each row])."""
    rows = [line for line in body if line.startswith("|")]
    if len(rows) < 3:
        return [], []
    split = lambda row: [cell.strip() for cell in row.strip().strip("|").split("|")]
    return split(rows[0]), [[plain(cell) for cell in split(row)] for row in rows[2:]]


def text_entries(body, columns):
    """README.txt's troubleshooting list: each "* " entry as its cells, found by the column
    names that begin its later parts ("Cause: ...")."""
    entries = []
    for line in body:
        if line.startswith("* "):
            entries.append([line[2:]])
        elif entries and line.strip():
            entries[-1].append(line.strip())
    labels = "|".join(re.escape(name.capitalize() + ":") for name in columns[1:])
    parsed = []
    for entry in entries:
        parts = re.split(r"(?:^| )(%s) " % labels, " ".join(entry)) if labels else [" ".join(entry)]
        cells = [parts[0]] + parts[2::2]
        parsed.append([plain(cell) for cell in cells])
    return parsed


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with zipfile.ZipFile(argv[1]) as archive:
        if "README.txt" not in archive.namelist():
            print("FAIL: %s holds no README.txt" % argv[1])
            return 1
        data = archive.read("README.txt")
    with open(argv[2], encoding="utf-8") as f:
        markdown = f.read()

    # Line ends: CR LF and nothing else, the last line ended too.
    bare_lf = [n for n, line in enumerate(data.split(b"\n")[:-1], 1) if not line.endswith(b"\r")]
    bare_cr = [n for n, line in enumerate(data.split(b"\n"), 1) if b"\r" in line.rstrip(b"\r")]
    if bare_lf:
        fail("README.txt: %d lines end in LF without CR (lines %s)" % (len(bare_lf), bare_lf[:5]))
    if bare_cr:
        fail("README.txt: a CR inside lines %s" % bare_cr[:5])
    if not data.endswith(b"\r\n"):
        fail("README.txt: the last line has no CR LF: %r" % data[-20:])
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError as error:
        print("FAIL: README.txt is not ASCII: %s" % error)
        return 1
    lines = text.replace("\r\n", "\n").split("\n")

    # The sections: README.md's for the user, in its order, and nothing else.
    md = markdown_sections(markdown)
    txt = text_sections(lines)
    expected = [heading for heading in md if heading not in BUILDER_ONLY]
    actual = list(txt)
    if [plain(h) for h in expected] != actual:
        fail("README.txt's sections are not README.md's for the user\n  actual   %s\n  expected %s"
             % (actual, [plain(h) for h in expected]))

    # Troubleshooting, both ways.
    columns, md_rows = markdown_entries(md.get("Troubleshooting", []))
    txt_rows = text_entries(txt.get("Troubleshooting", []), columns)
    if not md_rows:
        fail("README.md's Troubleshooting section has no table of entries")
    if not txt_rows:
        fail("README.txt's Troubleshooting section has no entries")
    by_symptom = {row[0]: row for row in txt_rows}
    for row in md_rows:
        got = by_symptom.get(row[0])
        if got is None:
            fail("README.md's entry is not in README.txt: %s" % row[0])
        elif got != row:
            fail("README.txt's entry differs from README.md's\n  actual   %s\n  expected %s" % (got, row))
    md_symptoms = {row[0] for row in md_rows}
    for row in txt_rows:
        if row[0] not in md_symptoms:
            fail("README.txt has an entry README.md does not: %s" % row[0])
    if len(txt_rows) != len(md_rows):
        fail("README.txt has %d troubleshooting entries, README.md %d" % (len(txt_rows), len(md_rows)))

    for message in failures:
        print("FAIL: " + message)
    if not failures:
        print("README.txt: %d sections, %d troubleshooting entries as README.md has them, CR LF throughout"
              % (len(actual), len(txt_rows)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
