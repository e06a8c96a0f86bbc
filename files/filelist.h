#pragma once

#include "namelist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// The list of files the scan works through: the regular files of `Path`
// whose names match `Pattern` (without regard to letter case), hidden files
// left out, in the file manager's order. Counts and indices are 16-bit.
// Writing `Path` or a new `Pattern` reads the folder again, as does
// Refresh(); a folder that cannot be read, or that holds more matching files
// than a 16-bit count, empties the list and throws Failure.
//
// It starts at the process's current directory with the pattern "*", and is
// read first when one of those writes or Refresh() runs.
class FileList
{
public:
    FileList();

    QString Path() const;
    const QByteArray& NativePath() const { return m_path; }
    void SetNativePath(const QByteArray& nativePath);

    const QString& Pattern() const { return m_pattern; }
    void SetPattern(const QString& pattern);

    void Refresh();
    // Takes `files`, the regular files of `nativePath` from a listing made
    // elsewhere, as if the folder had been read here (with `pattern` set
    // first, when one is given).
    void SetListing(const QByteArray& nativePath, NameList files);
    void SetListing(const QByteArray& nativePath, NameList files, const QString& pattern);

    qint16 ListCount() const;
    // The name of entry `index`, counted from 0, without its folder.
    QString List(qint16 index) const;
    // The same name as the folder gave it, for opening the file.
    QByteArrayView NativeList(qint16 index) const;

    const NameList& Names() const { return m_names; }
    // Called before and after the names change, for a view of them.
    void SetChangeHandlers(std::function<void()> aboutToChange, std::function<void()> changed)
    {
        m_aboutToChange = std::move(aboutToChange);
        m_changed = std::move(changed);
    }

private:
    void CheckIndex(qint16 index) const;
    void Take(NameList files);
    void SetNames(NameList names);

    QByteArray m_path;
    QString m_pattern;
    NameList m_names;
    std::function<void()> m_aboutToChange;
    std::function<void()> m_changed;
};
