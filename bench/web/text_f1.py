#!/usr/bin/python3
"""text_f1 - how much of a PDF's text HTML and EPUB output keep: word-bag F1
of the text of `dokumo-convert --to html` and `--to epub` against
`pdftotext` of the same PDF, over the corpus's prose and two-column files;
and, as a second reference, against `mutool draw -F txt` (MuPDF's own text
extraction), both in the same run. MuPDF is the library the engine reads
text with, so that column checks that the producers lose and repeat nothing
rather than reading the page independently; it keeps a line-end hyphen and
the line break, where pdftotext (and the output) join the broken word.

Usage: bench/web/text_f1.py DIST [--categories prose,two-column]

DIST is a program folder with dokumo-convert. Prints one row per file and
the mean per format and reference.

How the texts are taken:
- Words are runs of letters and digits, lower-cased, counted as a bag.
- Soft hyphens (U+00AD) are dropped before splitting into words: they are
  invisible format characters (a reader sees the word whole unless it breaks
  there), and the output puts one where a line-end hyphen broke a word, as
  pdftotext joins such a word.
- Pages compare page by page: the references' pages are separated by form
  feeds, the output's by its `<section class="page" id="page-N">`.
- Pages whose text has no character identity are left out of every side: a
  page where more than half of the characters MuPDF extracts are U+FFFD (the
  glyph has neither a Unicode mapping nor a known name; pdftotext then maps
  the codes through a guessed encoding and prints unrelated letters) has no
  text any extractor can check, so a word count there measures nothing. The
  row says how many pages were left out. prose-working-paper-htmldoc.pdf is
  such a file: pages 2-22 are set in subsets of Cambria and Calibri whose
  glyphs are named /gNNN with no ToUnicode map.
"""

import argparse
import csv
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from collections import Counter
from html.parser import HTMLParser

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "corpus"))


class TextOf(HTMLParser):
    """The character data of a page, blocks separated by blanks."""

    def __init__(self):
        super().__init__()
        self.parts, self.skip = [], 0

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "title", "head"):
            self.skip += 1
        if tag in ("br", "p", "div", "td", "section", "li"):
            self.parts.append(" ")

    def handle_endtag(self, tag):
        if tag in ("style", "title", "head"):
            self.skip -= 1

    def handle_data(self, data):
        if self.skip <= 0:
            self.parts.append(data)


def words(text):
    return Counter(re.findall(r"\w+", text.replace("\u00ad", "").lower()))


def f1(reference, candidate):
    common = sum((reference & candidate).values())
    precision = common / max(1, sum(candidate.values()))
    recall = common / max(1, sum(reference.values()))
    return 0.0 if common == 0 else 2 * precision * recall / (precision + recall)


def html_text(markup):
    parser = TextOf()
    parser.feed(markup)
    return "".join(parser.parts)


PAGE = re.compile(r'<section class="page" id="page-(\d+)">')


def html_pages(markup, pages):
    """The text of each page section, by page number."""
    marks = list(PAGE.finditer(markup))
    for k, m in enumerate(marks):
        end = marks[k + 1].start() if k + 1 < len(marks) else len(markup)
        number = int(m.group(1))
        pages[number] = pages.get(number, "") + html_text(markup[m.start():end])


def reference_pages(command):
    """The text of each page (1-based) a command prints, pages ended by form feeds."""
    text = subprocess.run(command, capture_output=True, text=True, errors="replace").stdout
    return {n + 1: page for n, page in enumerate(text.split("\f"))}


def unreadable(page):
    """More than half of a page's characters have no identity (U+FFFD)."""
    seen = [c for c in page if not c.isspace()]
    return len(seen) > 0 and sum(c == "\ufffd" for c in seen) > len(seen) / 2


def bag(pages, numbers):
    total = Counter()
    for n in numbers:
        total += words(pages.get(n, ""))
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dist")
    parser.add_argument("--categories", default="prose,two-column")
    args = parser.parse_args()
    wanted = set(args.categories.split(","))
    files = []
    with open(os.path.join(CORPUS, "MANIFEST.tsv"), newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row["category"] in wanted:
                files.append((row["file"], int(row["pages"])))
    convert = os.path.join(args.dist, "dokumo-convert")
    columns = [("html", "pdftotext"), ("epub", "pdftotext"), ("html", "mutool"), ("epub", "mutool")]
    scores = {c: [] for c in columns}
    with tempfile.TemporaryDirectory() as out:
        print(f"{'file':46} {'html/pdftotext':>14} {'epub/pdftotext':>14} {'html/mutool':>11} {'epub/mutool':>11}"
              f"  pages left out")
        for name, count in files:
            pdf = os.path.join(CORPUS, name)
            stem = os.path.splitext(name)[0]
            references = {
                "pdftotext": reference_pages(["pdftotext", "-enc", "UTF-8", pdf, "-"]),
                "mutool": reference_pages(["mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf]),
            }
            left_out = [n for n in range(1, count + 1) if unreadable(references["mutool"].get(n, ""))]
            kept = [n for n in range(1, count + 1) if n not in left_out]
            ours = {}
            for fmt in ("html", "epub"):
                subprocess.run([convert, "--quiet", "--to", fmt, "--out", os.path.join(out, fmt), pdf],
                               capture_output=True)
                pages = {}
                if fmt == "html":
                    path = os.path.join(out, fmt, stem, "index.html")
                    if os.path.exists(path):
                        html_pages(open(path, encoding="utf-8").read(), pages)
                else:
                    path = os.path.join(out, fmt, stem + ".epub")
                    if os.path.exists(path):
                        with zipfile.ZipFile(path) as book:
                            for member in sorted(book.namelist()):
                                if re.match(r"OEBPS/chapter-\d+\.xhtml$", member):
                                    html_pages(book.read(member).decode("utf-8"), pages)
                ours[fmt] = bag(pages, kept)
            row = []
            for fmt, ref in columns:
                score = f1(bag(references[ref], kept), ours[fmt])
                scores[(fmt, ref)].append(score)
                row.append(score)
            note = f"{len(left_out)} of {count}" if left_out else ""
            print(f"{name:46} {row[0]:14.3f} {row[1]:14.3f} {row[2]:11.3f} {row[3]:11.3f}  {note}")
    for (fmt, ref), values in scores.items():
        print(f"mean {fmt} against {ref}: {sum(values) / max(1, len(values)):.3f} over {len(values)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
