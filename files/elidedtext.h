#pragma once

#include <QString>

// `text` with its middle left out for an ellipsis, about `longest` units
// long, cut only between whole characters (grapheme clusters): an emoji or
// a letter with its accents is never cut in two.
QString ElidedMiddle(const QString& text, qsizetype longest);
