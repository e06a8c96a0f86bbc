#!/bin/sh
# Pastes the table's copy into LibreOffice Calc, as far as a headless run
# can: the copy that tst_grid ($1) makes of cells that look like formulas is
# imported as tab-separated text with formulas evaluated, and every cell of
# the first column must come out as a text, not a formula. Then the HTML
# table that the copy offers beside it, of texts that look like numbers,
# dates or truth values, is imported as HTML: every cell must be a text
# with exactly its characters.
set -eu
grid="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ORVANEL_COPY_OUT="$work/copy.csv" QT_QPA_PLATFORM=offscreen "$grid" copiedFormulasStayText >/dev/null
# Tab-separated, double quotes, UTF-8, from the first line, English, quoted
# fields not forced to text, special numbers detected, spaces trimmed,
# formulas evaluated.
(cd "$work" && HOME="$work" timeout 300 soffice --headless \
    --infilter='CSV:9,34,76,1,,1033,false,true,false,false,true,-1,true' \
    --convert-to fods copy.csv >/dev/null 2>&1)
python3 - "$work/copy.fods" "$work/copy.csv" <<'PY'
import csv, re, sys
fods = open(sys.argv[1], encoding="utf-8").read()
rows = re.findall(r"<table:table-row[^>]*>(.*?)</table:table-row>", fods, re.S)
copied = [row[0] for row in csv.reader(open(sys.argv[2], encoding="utf-8", newline=""), delimiter="\t")]
failed = 0
for row, text in zip(rows[1:], copied[1:]):
    cell = re.search(r"<table:table-cell([^>]*)>\s*<text:p>(.*?)</text:p>", row, re.S)
    attributes = cell.group(1)
    shown = re.sub(r'<text:s text:c="(\d+)"/>', lambda m: " " * int(m.group(1)), cell.group(2))
    shown = shown.replace("<text:s/>", " ").replace("<text:tab/>", "\t").replace("&apos;", "'").replace("&quot;", '"').replace("&amp;", "&")
    if "table:formula" in attributes or 'office:value-type="string"' not in attributes:
        print("runs or reads as other than text:", text, attributes.strip())
        failed = 1
    if not failed and shown != text:
        print("shows", shown, "for", text)
        failed = 1
print("spreadsheet ok: %d cells stay text" % (len(rows) - 1) if not failed else "")
sys.exit(failed)
PY

ORVANEL_COPY_HTML_OUT="$work/copy.html" QT_QPA_PLATFORM=offscreen "$grid" copiedTextsStayTextsInHtml >/dev/null
(cd "$work" && HOME="$work" timeout 300 soffice --headless --infilter='HTML (StarCalc)' \
    --convert-to fods copy.html >/dev/null 2>&1)
python3 - "$work/copy.fods" "$work/copy.html.json" <<'PY'
import html, json, re, sys
fods = open(sys.argv[1], encoding="utf-8").read()
expected = json.load(open(sys.argv[2], encoding="utf-8"))
def shown(cell):
    paragraphs = re.findall(r"<text:p>(.*?)</text:p>", cell, re.S)
    text = "\n".join(paragraphs)
    text = re.sub(r'<text:s text:c="(\d+)"/>', lambda m: " " * int(m.group(1)), text)
    text = text.replace("<text:s/>", " ").replace("<text:tab/>", "\t")
    return html.unescape(re.sub(r"<[^>]+>", "", text))
rows = []
for row in re.findall(r"<table:table-row[^>]*>(.*?)</table:table-row>", fods, re.S):
    cells = re.findall(r"<table:table-cell([^>]*?)(?:/>|>(.*?)</table:table-cell>)", row, re.S)
    rows.append([(attributes, shown(content)) for attributes, content in cells])
failed = 0
if len(rows) != len(expected):
    print("%d rows for %d" % (len(rows), len(expected)))
    failed = 1
for got, want in zip(rows, expected):
    for (attributes, text), cell in zip(got, want):
        if "table:formula" in attributes or 'office:value-type="string"' not in attributes:
            print("reads as other than text:", cell, attributes.strip())
            failed = 1
        elif text != cell:
            print("shows %r for %r" % (text, cell))
            failed = 1
print("html paste ok: %d cells stay text" % sum(map(len, expected)) if not failed else "")
sys.exit(failed)
PY
