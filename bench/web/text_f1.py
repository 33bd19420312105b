#!/usr/bin/python3
"""text_f1 - how much of a PDF's text HTML and EPUB output keep: word-bag F1
of the text of `dokumo-convert --to html` and `--to epub` against
`pdftotext` of the same PDF, over the corpus's prose and two-column files.

Usage: bench/web/text_f1.py DIST [--categories prose,two-column]

DIST is a program folder with dokumo-convert. Prints one row per file and
the mean per format.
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
    return Counter(re.findall(r"\w+", text.lower()))


def f1(reference, candidate):
    common = sum((reference & candidate).values())
    precision = common / max(1, sum(candidate.values()))
    recall = common / max(1, sum(reference.values()))
    return 0.0 if common == 0 else 2 * precision * recall / (precision + recall)


def html_text(markup):
    parser = TextOf()
    parser.feed(markup)
    return "".join(parser.parts)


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
                files.append(row["file"])
    convert = os.path.join(args.dist, "dokumo-convert")
    scores = {"html": [], "epub": []}
    with tempfile.TemporaryDirectory() as out:
        print(f"{'file':58} {'html':>6} {'epub':>6}")
        for name in files:
            pdf = os.path.join(CORPUS, name)
            stem = os.path.splitext(name)[0]
            reference = words(subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                                             text=True).stdout)
            row = []
            for fmt in ("html", "epub"):
                subprocess.run([convert, "--quiet", "--to", fmt, "--out", os.path.join(out, fmt), pdf],
                               capture_output=True)
                if fmt == "html":
                    path = os.path.join(out, fmt, stem, "index.html")
                    text = html_text(open(path, encoding="utf-8").read()) if os.path.exists(path) else ""
                else:
                    path = os.path.join(out, fmt, stem + ".epub")
                    text = ""
                    if os.path.exists(path):
                        with zipfile.ZipFile(path) as book:
                            for member in sorted(book.namelist()):
                                if re.match(r"OEBPS/chapter-\d+\.xhtml$", member):
                                    text += html_text(book.read(member).decode("utf-8"))
                score = f1(reference, words(text))
                scores[fmt].append(score)
                row.append(score)
            print(f"{name:58} {row[0]:6.3f} {row[1]:6.3f}")
    for fmt, values in scores.items():
        print(f"mean {fmt}: {sum(values) / max(1, len(values)):.3f} over {len(values)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
