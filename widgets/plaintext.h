#pragma once

#include <QString>

// A tooltip that shows `text` as the characters it is made of. Qt reads a
// tooltip that looks like markup as markup, and names and header texts come
// from files: `<h1>` in a name must show as `<h1>`.
QString PlainToolTip(const QString& text);

// A message as a message box shows it: each quoted name or pattern (between
// “ and ”) kept on one line, so that "*.3dz" never breaks into "*." and
// "3dz" and a name never loses its end to the next line. Word joiners go
// between its characters and its spaces become no-break spaces; a name
// wider than the box still breaks where it must.
QString KeptWhole(const QString& message);

// What the characters of KeptWhole(message) from `start` on, `length` of
// them, show of `message`: the part a copy of them gives, without the
// joiners and with its spaces as they are.
QString MessagePart(const QString& message, qsizetype start, qsizetype length);
