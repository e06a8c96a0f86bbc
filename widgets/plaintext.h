#pragma once

#include <QString>

// A tooltip that shows `text` as the characters it is made of. Qt reads a
// tooltip that looks like markup as markup, and names and header texts come
// from files: `<h1>` in a name must show as `<h1>`.
QString PlainToolTip(const QString& text);
