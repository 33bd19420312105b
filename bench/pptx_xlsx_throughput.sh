#!/usr/bin/env bash
# PPTX and XLSX output against a reference on the same PDFs, same run: a
# handful of corpus files (slides, a report with tables, two columns,
# pictures) through `dokumo-convert --to pptx` against LibreOffice's own
# PDF-to-PPTX conversion (its PDF import into Impress), and through
# `dokumo-convert --to xlsx` against Dokumo's DOCX path (LibreOffice cannot
# turn a PDF into a workbook). hyperfine prints each pair and the ratio.
#
# Usage: bench/pptx_xlsx_throughput.sh DIST    (a program folder built without sanitizers)
set -euo pipefail
dist=$(cd "${1:?usage: $0 DIST}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pdfs=()
for f in small-pages-beamer-slides.pdf table-report-us-gov-multipage.pdf twocolumn-latex-multicol.pdf \
         images-word-inline.pdf mixed-page-sizes-letter-landscape-envelope.pdf; do
  pdfs+=("$corpus/$f")
done
list=$(printf "'%s' " "${pdfs[@]}")
# LibreOffice's profile is made once, outside the measured runs.
soffice -env:UserInstallation="file://$scratch/profile" --headless --terminate_after_init >/dev/null 2>&1 || true

ours() { echo "'$dist/dokumo-convert' --quiet --to $1 --out '$scratch/$1' $list"; }
hyperfine --warmup 1 --runs 3 \
  --prepare "rm -rf '$scratch/pptx' '$scratch/lo' '$scratch/xlsx' '$scratch/docx'" \
  -n 'dokumo-convert --to pptx' "$(ours pptx)" \
  -n 'LibreOffice PDF to PPTX' \
  "soffice -env:UserInstallation=file://$scratch/profile --headless --infilter=impress_pdf_import --convert-to pptx --outdir '$scratch/lo' $list" \
  -n 'dokumo-convert --to xlsx' "$(ours xlsx)" \
  -n 'dokumo-convert --to docx' "$(ours docx)"
