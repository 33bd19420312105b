#!/usr/bin/python3
"""Share of PDF outline entries that come out as heading paragraphs.

Usage: outline_headings.py ENGINE_CONVERT CORPUS_DIR

For every corpus PDF with an outline (`mutool show FILE outline`; the
manifest's encrypted and bad-input files left out), converts it with
`ENGINE_CONVERT --layout flow` and counts the outline entries whose title is
the text of a paragraph styled Heading1 to Heading3 (letters and digits
compared, case folded, a leading section number left out). Only entries
whose title stands as a line of its own in the PDF's text (`pdftotext`)
count: some files hold the outline of a longer document, or only its table
of contents (pages with dot leaders are not taken for the headings). Prints
per file and overall.
"""
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import zipfile
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def norm(text):
    text = unicodedata.normalize("NFKC", text).replace("\u00ad", "")
    return "".join(c for c in text.casefold() if c.isalnum())


def outline(pdf):
    out = subprocess.run(["mutool", "show", pdf, "outline"], capture_output=True, text=True).stdout
    titles = []
    for line in out.splitlines():
        m = re.match(r'^[|+-]\t+"(.*)"\t', line)
        if m:
            titles.append(m.group(1).replace('\\"', '"'))
    return titles


LEADER = re.compile(r"(\.\s*){4,}|\u2026")


def source_lines(pdf):
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True).stdout
    lines = set()
    for page in text.split("\f"):
        page_lines = page.splitlines()
        # A table of contents names the headings without being them: its
        # pages (three lines or more with dot leaders) are left out.
        if sum(1 for line in page_lines if LEADER.search(line)) >= 3:
            continue
        for line in page_lines:
            n = norm(line)
            lines.add(n)
            lines.add(n.lstrip("0123456789"))
    return lines


def headings(docx):
    root = ET.fromstring(zipfile.ZipFile(docx).read("word/document.xml"))
    found = []
    for p in root.iter(W + "p"):
        style = p.find(f"{W}pPr/{W}pStyle")
        if style is None or not style.get(W + "val", "").startswith("Heading"):
            continue
        found.append(norm("".join(t.text or "" for t in p.iter(W + "t"))))
    return found


def matches(title, heads):
    """A heading reads as the title, maybe after a section number the outline leaves out."""
    if not title:
        return False
    for h in heads + [h.lstrip("0123456789") for h in heads]:
        if h == title or (len(title) >= 8 and (h.startswith(title) or title.startswith(h)) and
                          min(len(h), len(title)) >= 0.6 * max(len(h), len(title))):
            return True
    return False


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    convert, corpus = sys.argv[1], sys.argv[2]
    skip = set()
    with open(os.path.join(corpus, "MANIFEST.tsv")) as manifest:
        for row in manifest:
            cells = row.rstrip("\n").split("\t")
            if len(cells) > 1 and cells[1] in ("encrypted", "bad-input"):
                skip.add(cells[0])
    total = found = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name in sorted(os.listdir(corpus)):
            if not name.endswith(".pdf") or name in skip:
                continue
            pdf = os.path.join(corpus, name)
            shown = source_lines(pdf)
            titles = [t for t in (norm(t) for t in outline(pdf)) if t and t in shown]
            if not titles:
                continue
            docx = os.path.join(scratch, name[:-4] + ".docx")
            subprocess.run([convert, "--layout", "flow", pdf, docx], capture_output=True)
            heads = headings(docx) if os.path.exists(docx) else []
            hit = sum(1 for t in titles if matches(t, heads))
            print(f"{name:48s} outline {len(titles):4d}  headings {hit:4d}  ({hit / len(titles):.2f})")
            total += len(titles)
            found += hit
    print(f"all files: {found} of {total} outline entries are heading paragraphs ({found / max(total, 1):.3f})")


if __name__ == "__main__":
    main()
