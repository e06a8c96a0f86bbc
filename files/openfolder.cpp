/*
 * Makes a folder that has its path but nothing opened yet, and words the two failures for a
 * subfolder that changed between its parent's listing and its own opening.
 */
#include "openfolder.h"

#include "failure.h"

#include <utility>

OpenFolder::OpenFolder(QByteArray nativePath) : m_path(std::move(nativePath)) {}

void OpenFolder::ReplacedByALink(const QByteArray& nativePath)
{
    CannotReadFolder(nativePath, Orvanel::tr("it was replaced by a link after its folder was "
                                             "listed, and is not followed"));
}

void OpenFolder::ReplacedByAnother(const QByteArray& nativePath)
{
    CannotReadFolder(nativePath, Orvanel::tr("it was replaced by another folder after its "
                                             "folder was listed"));
}
