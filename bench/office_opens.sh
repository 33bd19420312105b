#!/usr/bin/env bash
# Does LibreOffice open every presentation and workbook Dokumo makes from the
# corpus? Converts each PDF of the manifest (categories bad-input and
# encrypted left out) with `dokumo-convert --to pptx` and `--to xlsx`, then
# has LibreOffice load each result and save it as PDF (presentations) or
# CSV (workbooks), and counts the results it could not open. Too slow for
# the test run (LibreOffice takes minutes over the whole corpus).
#
# Usage: bench/office_opens.sh DIST    (exit 1 when any result did not open)
set -euo pipefail
dist=$(cd "${1:?usage: $0 DIST}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/in"
while IFS=$'\t' read -r file category _; do
  [ "$file" = file ] && continue
  case "$category" in bad-input|encrypted) continue ;; esac
  ln -s "$corpus/$file" "$scratch/in/$file"
done < "$corpus/MANIFEST.tsv"
count=$(ls "$scratch/in" | wc -l)

failed=0
for format in pptx xlsx; do
  start=$(date +%s)
  "$dist/dokumo-convert" --quiet --jobs 2 --to "$format" --out "$scratch/$format" "$scratch/in" >/dev/null || true
  made=$(ls "$scratch/$format"/*."$format" 2>/dev/null | wc -l)
  case "$format" in pptx) target=pdf ;; xlsx) target=csv ;; esac
  soffice -env:UserInstallation="file://$scratch/profile" --headless --convert-to "$target" \
    --outdir "$scratch/$format-opened" "$scratch/$format"/*."$format" >/dev/null 2>&1 || true
  opened=0
  for result in "$scratch/$format"/*."$format"; do
    name=$(basename "$result" ".$format")
    if [ -s "$scratch/$format-opened/$name.$target" ]; then
      opened=$((opened + 1))
    else
      echo "  LibreOffice did not open $name.$format"
      failed=$((failed + 1))
    fi
  done
  echo "$format: $count PDFs, $made converted, $opened opened by LibreOffice ($(( $(date +%s) - start )) s)"
  [ "$made" -eq "$count" ] || failed=$((failed + count - made))
done
exit $(( failed > 0 ))
