#!/usr/bin/env python3
"""Fails when a text the program shows is not one that lupdate found.

Takes the .ts file lupdate made, then the sources. Every call of tr(),
Orvanel::tr() or QCoreApplication::translate() must give its text as a
string literal, and that text must be in the .ts file; a visible text set
through a widget's setter must come through one of those calls."""
import html
import re
import sys

ts = open(sys.argv[1], encoding="utf-8").read()
found = {html.unescape(text) for text in re.findall(r"<source>(.*?)</source>", ts, re.S)}

LITERAL = r'(?:u8?)?"(?:[^"\\]|\\.)*"(?:_s)?'
CALL = re.compile(r"(?<![A-Za-z0-9_])(?:Orvanel::tr|tr|QCoreApplication::translate)\(\s*")
SETTER = re.compile(
    r"(?:setWindowTitle|setText|setToolTip|setAccessibleName|setAccessibleDescription|"
    r"setPlaceholderText|QAction|QPushButton|QMessageBox)\(\s*(" + LITERAL + r")")


def literal_text(source):
    parts = re.findall(r'"((?:[^"\\]|\\.)*)"', source)
    return "".join(parts).encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


NOOP = re.compile(r'QT_TRANSLATE_NOOP\(\s*"Orvanel"\s*,\s*(' + LITERAL + r")")

failed = 0
for path in sys.argv[2:]:
    code = open(path, encoding="utf-8").read()
    # Comments name calls without making them; a call whose text its callers
    # mark says so in a comment, which is kept.
    code = re.sub(r"(?m)(^|\s)//(?! marked with QT_TRANSLATE_NOOP).*$", r"\1", code)
    for noop in NOOP.finditer(code):
        line = code.count("\n", 0, noop.start()) + 1
        if literal_text(noop.group(1)) not in found:
            print(f"{path}:{line}: lupdate did not find {literal_text(noop.group(1))!r}")
            failed = 1
    for call in CALL.finditer(code):
        rest = code[call.end():]
        if call.group(0).startswith("QCoreApplication::translate"):
            context = re.match(LITERAL + r"\s*,\s*", rest)
            if not context:
                continue
            rest = rest[context.end():]
        text = re.match(r"(?:" + LITERAL + r"\s*)+", rest)
        line = code.count("\n", 0, call.start()) + 1
        if not text:
            end = code.find("\n", call.end())
            if "// marked with QT_TRANSLATE_NOOP" in code[call.end():end]:
                continue
            print(f"{path}:{line}: a translated text that is not a string literal")
            failed = 1
        elif literal_text(text.group(0)) not in found:
            print(f"{path}:{line}: lupdate did not find {literal_text(text.group(0))!r}")
            failed = 1
    for setter in SETTER.finditer(code):
        line = code.count("\n", 0, setter.start()) + 1
        print(f"{path}:{line}: a visible text that is not translated: {setter.group(1)}")
        failed = 1
print(f"texts: {len(found)} found by lupdate" if not failed else "texts: see above")
sys.exit(failed)
