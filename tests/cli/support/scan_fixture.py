#!/usr/bin/python3
"""Scanned-page fixtures and the word score of what was read back.

make SRC.pdf PAGES DPI ROTATE SKEW OUT.pdf
    Draws PAGES of SRC ("9" or "9,10") in grey at DPI, slants them by SKEW
    degrees, stores each picture turned by ROTATE (0 or 90) degrees with the
    page set to turn it back, as an image-only PDF.
score SRC.pdf PAGES RESULT.docx
    Prints "f1 order reference_words result_words result_pages": the word F1
    of the result's text against the pages' own text, the share of the
    reference's words found in the same order (longest common subsequence)
    and the result's page count (its sections, one a page).
"""
import collections
import re
import subprocess
import sys
import tempfile

import docx
import img2pdf
from PIL import Image

WORD = re.compile(r"\w+", re.UNICODE)


def make(src, pages, dpi, rotate, skew, out):
    with tempfile.TemporaryDirectory() as tmp:
        pictures = []
        for page in pages.split(","):
            png = f"{tmp}/page{page}.png"
            subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-c", "gray", "-o", png, src, page],
                           check=True, stderr=subprocess.DEVNULL)
            image = Image.open(png).convert("L")
            if skew:
                image = image.rotate(skew, resample=Image.BICUBIC, expand=False, fillcolor=255)
            if rotate:
                # Stored turned back by `rotate`; the page's /Rotate shows it upright.
                image = image.rotate(rotate, expand=True)
            image.save(png, dpi=(dpi, dpi))
            pictures.append(png)
        layout = img2pdf.get_fixed_dpi_layout_fun((dpi, dpi))
        with open(out, "wb") as f:
            f.write(img2pdf.convert(pictures, layout_fun=layout, rotation=img2pdf.Rotation[str(rotate)]))


def words(text):
    return WORD.findall(text.replace("\u2019", "'").replace("\u2018", "'"))


def lcs(a, b):
    prev = [0] * (len(b) + 1)
    for x in a:
        cur = [0]
        for j, y in enumerate(b):
            cur.append(prev[j] + 1 if x == y else max(prev[j + 1], cur[j]))
        prev = cur
    return prev[-1]


def score(src, pages, result):
    reference = words(subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", src, pages],
                                     check=True, capture_output=True, text=True).stdout)
    document = docx.Document(result)
    got = words("\n".join(p.text for p in document.paragraphs))
    common = sum((collections.Counter(reference) & collections.Counter(got)).values())
    precision = common / len(got) if got else 0.0
    recall = common / len(reference) if reference else 0.0
    f1 = 2 * precision * recall / (precision + recall) if common else 0.0
    order = lcs(reference, got) / len(reference) if reference else 0.0
    sections = len(list(document.element.body.iter(docx.oxml.ns.qn("w:sectPr"))))
    print(f"{f1:.4f} {order:.4f} {len(reference)} {len(got)} {sections}")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6]), sys.argv[7])
    elif sys.argv[1] == "score":
        score(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown command " + sys.argv[1])
