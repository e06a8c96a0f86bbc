#include "plaintext.h"

using namespace Qt::StringLiterals;

QString PlainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s;
}
