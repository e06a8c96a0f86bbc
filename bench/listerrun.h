#pragma once

#include "lister.h"

#include <QByteArray>
#include <QString>

// orvanel-list's work on a folder, or with -r on a tree, its output kept in
// memory: what BM_List times, and BM_Cold in turns with the serial loop.
class ListerRun
{
public:
    explicit ListerRun(bool recursive, int jobs = Lister::Options::defaultJobs);
    Q_DISABLE_COPY_MOVE(ListerRun)

    // Lists `path` afresh; false when the lister failed.
    bool List(const QString& path);
    const QByteArray& Output() const { return m_out; }
    qsizetype Lines() const { return m_out.count('\n'); }

private:
    Lister::Options m_options;
    Lister::Sinks m_sinks;
    QByteArray m_out;
};
