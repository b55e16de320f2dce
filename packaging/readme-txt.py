#!/usr/bin/env python3
"""Writes the zip's README.txt: README.md's sections for the Windows user as plain text.

    readme-txt.py README.md OUT.txt

README.md is the one source of the user's guide; the zip's copy is made from it at packaging
time so that the two cannot drift apart. The sections for the builder (BUILDER_ONLY) are left
out. The text is ASCII with CR LF line ends, for Notepad; the output depends on README.md alone,
so that the release stays reproducible.

What becomes of the Markdown: headings are underlined; paragraphs and list items are wrapped at
WIDTH columns; code blocks are indented and kept as they are; a word in code loses its backticks,
a phrase or command in code is put in quotes; **bold** becomes *bold*; a link keeps its text,
and its address too for a web link; a picture (which the zip does not hold) is left out; a table
becomes one entry per row, its first cell after "* " and the others below it, each after its
column's name when there are more than two columns.
"""
import re
import sys
import textwrap

WIDTH = 76
# Headings of README.md's sections that are for whoever builds the program, not the Windows user.
BUILDER_ONLY = ["Building and trying it on Linux"]


def fail(message):
    sys.stderr.write("readme-txt: %s\n" % message)
    sys.exit(1)


def inline(text):
    """Markdown's inline forms as plain text."""
    text = re.sub(r"!\[([^\]]*)\]\([^)]*\)", "", text)
    text = re.sub(r"\[([^\]]+)\]\((https?://[^)]+)\)", r"\1 (\2)", text)
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"\*\*(.+?)\*\*", r"*\1*", text)
    # A command or phrase in code keeps its bounds in quotes; a single word needs none.
    return re.sub(r"`([^`]+)`", lambda m: '"%s"' % m.group(1) if " " in m.group(1) else m.group(1), text)


def wrap(text, first, rest):
    return textwrap.wrap(
        " ".join(text.split()),
        width=WIDTH,
        initial_indent=first,
        subsequent_indent=rest,
        break_long_words=False,
        break_on_hyphens=False,
    )


def table_cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def render_table(rows):
    header = table_cells(rows[0])
    out = []
    for row in rows[2:]:  # rows[1] is the line of dashes
        cells = table_cells(row)
        if len(cells) != len(header):
            fail("a table row has %d cells, its header %d: %s" % (len(cells), len(header), row))
        out += wrap(inline(cells[0]), "* ", "  ")
        if len(header) == 2:
            out += wrap(inline(cells[1]), "  ", "  ")
        else:
            for name, cell in zip(header[1:], cells[1:]):
                out += wrap(inline(cell), "  %s: " % name.capitalize(), "    ")
        out.append("")
    return out[:-1]


LIST_ITEM = re.compile(r"^(\s*)([-*]|\d+\.) +(.*)$")


def render_block(lines):
    """A run of text lines between blank lines: a paragraph, a list, a table or a picture."""
    if lines[0].startswith("|"):
        return render_table(lines)
    out = []
    item = None  # (marker, words) of the list item being gathered, or None in a paragraph
    words = []

    def flush():
        if item is None:
            if words:
                out.extend(wrap(inline(" ".join(words)), "", ""))
        else:
            marker = item + " "
            out.extend(wrap(inline(" ".join(words)), marker, " " * len(marker)))

    for line in lines:
        match = LIST_ITEM.match(line)
        if match:
            flush()
            item, words = match.group(2), [match.group(3)]
        else:
            words.append(line.strip())
    flush()
    return [line for line in out if line.strip()] if out else []


def sections(markdown):
    """README.md as (heading level, heading, body lines), the text before the first heading
    under the document's own title."""
    found = []
    fenced = False
    for line in markdown.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        heading = None if fenced else re.match(r"^(#{1,6}) +(.*)$", line)
        if heading:
            found.append((len(heading.group(1)), heading.group(2).strip(), []))
        elif found:
            found[-1][2].append(line)
        elif line.strip():
            fail("text before the title: %s" % line)
    return found


def render_body(lines):
    out = []
    block = []
    code = None

    def end_block():
        if block:
            rendered = render_block(block)
            if rendered:
                out.extend(rendered + [""])
            block.clear()

    for line in lines:
        if code is not None:
            if line.startswith("```"):
                out.extend(code + [""])
                code = None
            else:
                code.append(("    " + line).rstrip())
        elif line.startswith("```"):
            end_block()
            code = []
        elif not line.strip():
            end_block()
        else:
            block.append(line)
    if code is not None:
        fail("a code block is not closed")
    end_block()
    return out


def render(markdown):
    markdown = re.sub(r"<!--.*?-->", "", markdown, flags=re.S)
    parts = sections(markdown)
    headings = [heading for _, heading, _ in parts]
    for name in BUILDER_ONLY:
        if name not in headings:
            fail('no section "%s" to leave out: update BUILDER_ONLY' % name)
    out = []
    for level, heading, body in parts:
        if heading in BUILDER_ONLY:
            continue
        title = inline(heading)
        if level == 1:
            out += [title, "=" * len(title), ""]
        else:
            if out:
                out.append("")
            out += [title, ("-" if level == 2 else "~") * len(title), ""]
        out += render_body(body)
    while out and not out[-1]:
        out.pop()
    text = "\n".join(out) + "\n"
    for number, line in enumerate(text.split("\n"), 1):
        bad = [c for c in line if not " " <= c <= "~"]
        if bad:
            fail("line %d of the text holds %r, which Notepad may not show: %s" % (number, bad[0], line))
    return text


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        text = render(f.read())
    with open(argv[2], "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
