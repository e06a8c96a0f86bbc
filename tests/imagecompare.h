#pragma once

// Pixel comparisons of two drawings of one thing. On a difference both
// images are saved, so that whoever reads the failure can look at them.

#include <QDir>
#include <QImage>
#include <QString>

// Empty when the images are the same; else saves them into `folder` of the
// temporary folder, as `oursFile` and `theirsFile`, and says where they are.
inline QString SavedDifference(const QImage& ours, const QImage& theirs, const QString& folder,
                               const QString& oursFile, const QString& theirsFile)
{
    if (ours == theirs)
        return {};
    const QString path = QDir::temp().filePath(folder);
    QDir().mkpath(path);
    ours.save(QDir(path).filePath(oursFile));
    theirs.save(QDir(path).filePath(theirsFile));
    return QStringLiteral("both images are in ") + path;
}
