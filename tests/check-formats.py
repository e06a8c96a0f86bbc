#!/usr/bin/env python3
"""Each line of orvanel-list names exactly one file, in every format.

Makes a folder of awkward names (and a subfolder whose name is not UTF-8),
lists it in TSV, CSV and JSON Lines, reads each back the way a script
would (the TSV escapes undone, Python's csv and json), and checks that
every row comes back to its file's folder and name, byte for byte. Where
LibreOffice is there, the CSV is opened in Calc with formulas evaluated
and spaces trimmed, and every cell must be a text.

The workbook of --format xlsx has the same rows, every cell a string
cell, and Calc reads each as a text of exactly its characters.

Usage: check-formats.py ORVANEL_LIST
"""
import codecs
import csv
import html
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

lister = sys.argv[1]

NAMES = [
    b"plain.3dz",
    b"tab\there.3dz",
    b"tab\\there.3dz",  # a backslash and a t, not a tab
    b"line\nbreak.3dz",
    b"carriage\rreturn.3dz",
    b"back\\slash.3dz",
    b"back\\\\twice.3dz",
    b'quote"d.3dz',
    b"comma,name.3dz",
    b"=x.3dz",
    b"'=x.3dz",
    b"''=x.3dz",
    b"-5.3dz",
    b"+1.3dz",
    b"@sum.3dz",
    b" =1+2.3dz",
    b"  -3.3dz",
    b"escape\x1b[31m.3dz",
    b"caf\xe9.3dz",  # Latin-1, not UTF-8
    b"caf\xc3\xa9.3dz",  # the same name in UTF-8
    b"\xff\xfe.3dz",
    b"x\\xE9.3dz",  # the characters of an escape, not the byte
    b"\xe2\x80\xae.3dz",
    b"\xef\xbb\xbfmark.3dz",  # U+FEFF first, a character of the name
    b"_x000D_n.3dz",  # the characters of a workbook's escape, not a CR
]
SUBFOLDER = b"sub\xe9\tdir"
# Header texts that a spreadsheet reads as something else than text.
TEXTS = ["000123", "3/4", "2024-05-06", "3E5", "50%", "TRUE", "=1+1", "'quoted", " 12 ",
         "1,5", "12:30", "\u00c6r\u00f8", "_x0041_"]


def unescape_tsv(cell):
    out = bytearray()
    i = 0
    while i < len(cell):
        c = cell[i : i + 1]
        if c == b"\\":
            nxt = cell[i + 1 : i + 2]
            if nxt == b"x":
                out.append(int(cell[i + 2 : i + 4], 16))
                i += 4
                continue
            out += {b"t": b"\t", b"n": b"\n", b"r": b"\r", b"\\": b"\\"}[nxt]
            i += 2
            continue
        out += c
        i += 1
    return bytes(out)


def main():
    failed = []
    work = tempfile.mkdtemp()
    try:
        root = os.path.join(work.encode(), b"names")
        os.makedirs(os.path.join(root, SUBFOLDER))
        expected = set()
        for folder in (root, os.path.join(root, SUBFOLDER)):
            for name in NAMES:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(b"\x00\x00" + name[:14])
                expected.add((folder, name))

        def run(fmt):
            out = subprocess.run([lister, "-r", "--no-titles", "--format", fmt, root],
                                 capture_output=True, check=False)
            if out.returncode != 0 or out.stderr:
                failed.append("%s: exit %d, %r" % (fmt, out.returncode, out.stderr))
            return out.stdout

        # TSV: one line a file, cells split at tabs, escapes undone.
        tsv = set()
        for line in run("tsv").split(b"\n")[:-1]:
            cells = line.split(b"\t")
            if len(cells) != 3:
                failed.append("tsv line of %d cells: %r" % (len(cells), line))
                continue
            tsv.add((unescape_tsv(cells[0]), unescape_tsv(cells[1])))
        if tsv != expected:
            failed.append("tsv: %r" % sorted(tsv ^ expected))

        # Only the CSV begins with a byte-order mark, and only once.
        for fmt in ("tsv", "json"):
            if run(fmt).startswith(codecs.BOM_UTF8):
                failed.append("%s begins with a byte-order mark" % fmt)
        data = run("csv")
        if not data.startswith(codecs.BOM_UTF8) or data[3:].startswith(codecs.BOM_UTF8):
            failed.append("csv without one byte-order mark first: %r" % data[:8])

        # CSV: Python's reader, on the bytes as they are; the spreadsheet
        # guard's one apostrophe taken off.
        text = data.decode("utf-8-sig", "surrogateescape")
        rows = list(csv.reader(io.StringIO(text, newline="")))
        got = set()
        for row in rows:
            folder, name = (cell.encode("utf-8", "surrogateescape") for cell in row[:2])
            if name.startswith(b"'") and re.match(rb"'( *[=+\-@]|[\t\r'])", name):
                name = name[1:]
            got.add((folder, name))
        if got != expected:
            failed.append("csv: %r" % sorted(got ^ expected))

        # JSON: the real name, or its bytes where it is not UTF-8.
        got = set()
        for line in run("json").split(b"\n")[:-1]:
            record = json.loads(line)
            folder = bytes.fromhex(record["folder_bytes"]) if "folder_bytes" in record \
                else record["folder"].encode()
            name = bytes.fromhex(record["name_bytes"]) if "name_bytes" in record \
                else record["name"].encode()
            path = bytes.fromhex(record["path_bytes"]) if "path_bytes" in record \
                else record["path"].encode()
            if path != os.path.join(folder, name):
                failed.append("json path %r" % path)
            got.add((folder, name))
        if got != expected:
            failed.append("json: %r" % sorted(got ^ expected))

        # A folder argument that is not UTF-8 is taken as its bytes.
        given = subprocess.run([lister, "--no-titles", os.path.join(root, SUBFOLDER)],
                               capture_output=True, check=False)
        if given.returncode != 0 or given.stdout.count(b"\n") != len(NAMES):
            failed.append("folder argument %r: exit %d, %r" % (SUBFOLDER, given.returncode,
                                                                given.stderr))

        # XLSX: a workbook of the same rows, with its titles, and of
        # header texts that a spreadsheet would take for numbers, dates and
        # truth values; every cell a string cell, none a formula.
        texts = os.path.join(work.encode(), b"texts")
        os.makedirs(texts)
        for i, text in enumerate(TEXTS):
            with open(os.path.join(texts, b"t%02d.3dz" % i), "wb") as f:
                f.write(b"\x00\x00" + text.encode("cp1252"))
        book = os.path.join(work, "list.xlsx")
        out = subprocess.run([lister, "-r", "--format", "xlsx", "-o", book, root, texts],
                             capture_output=True, check=False)
        if out.returncode != 0 or out.stderr or out.stdout:
            failed.append("xlsx: exit %d, %r" % (out.returncode, out.stderr))
        sheet_rows = [["Folder", "3dz/ter file", "TPC file in header"]]
        tsv = subprocess.run([lister, "-r", "--no-titles", root, texts], capture_output=True,
                             check=False).stdout
        for line in tsv.split(b"\n")[:-1]:
            sheet_rows.append([sheet_text(cell) for cell in line.split(b"\t")])
        check_workbook(book, sheet_rows, failed)

        soffice = shutil.which("soffice")
        if soffice:
            check_calc(soffice, work, run("csv"), failed)
            check_calc_workbook(soffice, work, book, sheet_rows, failed)
        else:
            print("soffice not found: the CSV is not opened in a spreadsheet")
    finally:
        shutil.rmtree(work)
    for failure in failed:
        print("FAIL:", failure)
    print("formats ok" if not failed else "formats: %d failures" % len(failed))
    return 1 if failed else 0


def sheet_text(tsv_cell):
    """A TSV cell as the workbook has it: the name where it is UTF-8,
    and otherwise the TSV's escaped form."""
    name = unescape_tsv(tsv_cell)
    try:
        return name.decode("utf-8")
    except UnicodeDecodeError:
        return tsv_cell.decode("ascii")


def check_workbook(book, rows, failed):
    """The workbook as Excel reads it: one sheet, every cell a shared
    string, no formula, the title row frozen and bold, columns as wide as
    their texts."""
    try:
        with zipfile.ZipFile(book) as z:
            names = z.namelist()
            sheet = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
            strings = z.read("xl/sharedStrings.xml").decode("utf-8")
            styles = z.read("xl/styles.xml").decode("utf-8")
    except (OSError, KeyError, zipfile.BadZipFile) as error:
        failed.append("xlsx: %s" % error)
        return
    if [n for n in names if n.startswith("xl/worksheets/sheet")] != ["xl/worksheets/sheet1.xml"]:
        failed.append("xlsx sheets: %r" % names)
    cells = re.findall(r"<c ([^>]*)>", sheet)
    others = [c for c in cells if 't="s"' not in c]
    if len(cells) != sum(map(len, rows)) or others or "<f>" in sheet:
        failed.append("xlsx: %d cells for %d, %d not strings" % (len(cells), sum(map(len, rows)),
                                                                  len(others)))
    if 'ySplit="1"' not in sheet or 'state="frozen"' not in sheet:
        failed.append("xlsx: the title row is not frozen")
    if "<b/>" not in styles or not re.search(r'<c r="A1" s="[1-9]', sheet):
        failed.append("xlsx: the titles are not bold")
    widths = [float(w) for w in re.findall(r'<col [^>]*width="([0-9.]+)"', sheet)]
    longest = [max(len(row[col]) for row in rows) for col in range(len(rows[0]))]
    if len(widths) != len(longest) or any(w < n for w, n in zip(widths, longest)):
        failed.append("xlsx: columns %r for texts of %r" % (widths, longest))
    if "<si>" not in strings:
        failed.append("xlsx: no shared strings")


def check_calc_workbook(soffice, work, book, rows, failed):
    """Calc opens the workbook with every cell a text of exactly its
    characters."""
    env = dict(os.environ, HOME=work)
    outdir = os.path.join(work, "book")
    subprocess.run([soffice, "--headless", "--convert-to", "fods", "--outdir", outdir, book],
                   env=env, capture_output=True, timeout=300, check=False)
    fods = open(os.path.join(outdir, "list.fods"), encoding="utf-8").read()
    got = []
    for row in re.findall(r"<table:table-row[^>]*>(.*?)</table:table-row>", fods, re.S):
        cells = re.findall(r"<table:table-cell([^>]*?)(?:/>|>(.*?)</table:table-cell>)", row,
                           re.S)
        shown = []
        for attributes, content in cells:
            # Alike cells side by side are written once, with their count.
            repeated = re.search(r'table:number-columns-repeated="(\d+)"', attributes)
            shown += [(attributes, calc_text(content))] * int(repeated.group(1) if repeated else 1)
        while shown and "office:value-type" not in shown[-1][0]:
            shown.pop()
        if shown:
            got.append(shown)
    wrong = 0
    for got_row, row in zip(got, rows):
        for (attributes, text), cell in zip(got_row, row):
            # The flat file that Calc saves is XML, which holds no C0
            # control character but tab and line breaks: they are left out.
            cell = re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", "", cell)
            if "table:formula" in attributes or 'office:value-type="string"' not in attributes \
                    or text != cell:
                if wrong < 5:
                    failed.append("calc reads %r as %r %s" % (cell, text, attributes.strip()))
                wrong += 1
    if len(got) != len(rows) or [len(r) for r in got] != [len(r) for r in rows]:
        failed.append("calc reads %d rows of the workbook's %d: %r" % (
            len(got), len(rows), [(g, r) for g, r in zip(got, rows) if len(g) != len(r)][:2]))
    elif not wrong:
        print("calc: the workbook's %d cells, every one a text as written" % sum(map(len, rows)))


def calc_text(content):
    paragraphs = re.findall(r"<text:p>(.*?)</text:p>", content or "", re.S)
    text = "\n".join(paragraphs)
    text = re.sub(r'<text:s text:c="(\d+)"/>', lambda m: " " * int(m.group(1)), text)
    text = text.replace("<text:s/>", " ").replace("<text:tab/>", "\t")
    text = text.replace("<text:line-break/>", "\n")
    return html.unescape(re.sub(r"<[^>]+>", "", text))


def check_calc(soffice, work, data, failed):
    """Every cell of the CSV is a text in Calc, with formulas evaluated and
    spaces trimmed: comma, double quote, UTF-8, from line 1, standard
    columns, English, quoted fields not forced to text, special numbers
    detected, -, -, trim spaces, -, evaluate formulas."""
    path = os.path.join(work, "list.csv")
    with open(path, "wb") as f:
        f.write(data)
    env = dict(os.environ, HOME=work)
    subprocess.run([soffice, "--headless",
                    "--infilter=CSV:44,34,76,1,,1033,false,true,false,false,true,-1,true",
                    "--convert-to", "fods", "--outdir", work, path],
                   env=env, capture_output=True, timeout=300, check=False)
    fods = open(os.path.join(work, "list.fods"), encoding="utf-8").read()
    cells = re.findall(r"<table:table-cell([^>]*)>", fods)
    formulas = [c for c in cells if "table:formula" in c]
    numbers = [c for c in cells if 'office:value-type="float"' in c]
    if formulas or numbers:
        failed.append("calc runs %d formulas, reads %d numbers" % (len(formulas), len(numbers)))
    elif re.search(r"<text:p>(.*?)</text:p>", fods).group(1).startswith("\ufeff"):
        failed.append("calc shows the byte-order mark in the first cell")
    else:
        print("calc: %d cells, every one a text" % len(cells))


sys.exit(main())
