#!/usr/bin/env bash
# How editable the Word files are, flowing paragraphs against one paragraph
# per line: converts the corpus's prose, two-column and hyperlinks PDFs with
# `engine-convert --layout flow` and `--layout exact`, runs the fidelity
# tools' `editability` on each, and prints per file and over all files the
# share of wrapped lines kept inside a paragraph (joined), the share of
# no-break spaces and of empty paragraphs. Then, for the corpus files with
# an outline, the share of outline entries that are heading paragraphs
# (bench/outline_headings.py).
#
# Usage: bench/editability.sh BUILD    (BUILD holds tools/engine-convert)
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus"
editability="$here/../../shared/tools/fidelity/editability"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf '%-48s %-6s %6s %6s %7s %6s %6s\n' file layout wraps split joined nbsp empty
for layout in flow exact; do
  mkdir -p "$scratch/$layout"
  while IFS=$'\t' read -r file category _; do
    case "$category" in prose|two-column|hyperlinks) ;; *) continue ;; esac
    out="$scratch/$layout/${file%.pdf}.docx"
    "$build/tools/engine-convert" --layout "$layout" "$corpus/$file" "$out" 2>/dev/null || true
    [ -f "$out" ] || { printf '%-48s %-6s no output\n' "$file" "$layout"; continue; }
    "$editability" "$corpus/$file" "$out" --json |
      /usr/bin/python3 -c 'import json,sys; r=json.load(sys.stdin); print(sys.argv[1], sys.argv[2], r["wraps"], r["split"], r["joined"], r["nbsp"], r["empty"])' \
        "$file" "$layout"
  done < "$corpus/MANIFEST.tsv"
done > "$scratch/rows.txt"

/usr/bin/python3 - "$scratch/rows.txt" <<'EOF'
import sys
rows = [l.split() for l in open(sys.argv[1]) if len(l.split()) == 7]
for r in rows:
    print(f"{r[0]:48s} {r[1]:6s} {r[2]:>6s} {r[3]:>6s} {r[4]:>7s} {r[5]:>6s} {r[6]:>6s}")
print()
for layout in ("flow", "exact"):
    mine = [r for r in rows if r[1] == layout]
    wraps = sum(int(r[2]) for r in mine)
    split = sum(int(r[3]) for r in mine)
    nbsp = sum(float(r[5]) for r in mine) / max(len(mine), 1)
    empty = sum(float(r[6]) for r in mine) / max(len(mine), 1)
    print(f"all files, {layout:5s}: joined {1 - split / max(wraps, 1):.3f} ({wraps - split} of {wraps} wraps),"
          f" no-break spaces {nbsp:.3f}, empty paragraphs {empty:.3f} (means over {len(mine)} files)")
EOF

echo
"$here/outline_headings.py" "$build/tools/engine-convert" "$corpus"
