/*
 * Matches the wanted names against the installed families without regard to case, once a foundry
 * suffix is cut off, and returns them in the caller's spelling.
 */
#include "fontfaces.h"

#include <QFontDatabase>

QStringList FacesPresent(const QStringList& wanted)
{
    QStringList present;
    for (QString family : QFontDatabase::families()) {
        // "Family [Foundry]" where a family comes from several foundries
        if (const qsizetype foundry = family.indexOf(QStringLiteral(" ["), 0); foundry > 0)
            family.truncate(foundry);
        present << family;
    }
    QStringList faces;
    for (const QString& face : wanted)
        if (present.contains(face, Qt::CaseInsensitive))
            faces << face;
    return faces;
}
