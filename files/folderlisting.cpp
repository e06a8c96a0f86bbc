/*
 * Builds the Failure thrown for an unreadable folder, its displayed path serving as subject too.
 */
#include "folderlisting.h"

#include "failure.h"
#include "nativename.h"

void CannotReadFolder(const QByteArray& nativeFolder, const QString& reason)
{
    const QString shown = DisplayName(nativeFolder);
    throw Failure(Orvanel::tr("Cannot read the folder “%1”: %2.").arg(shown, reason), shown);
}
