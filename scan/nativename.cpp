#include "nativename.h"

#include <QDir>

QString DisplayName(QByteArrayView native)
{
    // Qt takes file names on Unix as UTF-8, as Windows' are here.
    return QString::fromUtf8(native);
}

QByteArray NativeName(const QString& display)
{
#ifdef Q_OS_WIN
    // Qt's own paths use `/`; the system's use `\`.
    return QDir::toNativeSeparators(display).toUtf8();
#else
    return display.toUtf8();
#endif
}
