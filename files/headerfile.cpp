/*
 * Holds the system-independent side of an open file. The constructors settle the path, then Open()
 * acquires the file. ReadAt() repeats ReadSome() until the request is met or the file ends.
 */
#include "headerfile.h"

#include "failure.h"
#include "nativename.h"
#include "paths.h"

#include <utility>

// Without the check, m_readBefore starts out true, so ReadSome() on Unix never sets m_waited.
HeaderFile::HeaderFile(QByteArray nativePath, WaitCheck check)
    : m_path(std::move(nativePath)), m_readBefore(check == WaitCheck::None)
{
    // A throw here skips the destructor, so Open() must itself close what it opened before
    // failing.
    Open(nullptr, m_path);
}

HeaderFile::HeaderFile(const OpenFolder& folder, QByteArrayView name, WaitCheck check)
    : m_path(FullPath(folder.NativePath(), name)), m_readBefore(check == WaitCheck::None)
{
    Open(&folder, name);
}

HeaderFile::~HeaderFile()
{
    Close();
}

QString HeaderFile::NotAFile(bool folder)
{
    return folder ? Orvanel::tr("it is a folder, not a file")
                  : Orvanel::tr("it is not a regular file");
}

void HeaderFile::OpenFailed(const QString& reason, int systemError) const
{
    throw Failure(Orvanel::tr("Cannot open “%1”: %2.").arg(DisplayName(m_path), reason),
                  DisplayName(m_path), systemError);
}

void HeaderFile::ReadFailed(const QString& reason) const
{
    throw Failure(Orvanel::tr("Cannot read “%1”: %2.").arg(DisplayName(m_path), reason),
                  DisplayName(m_path));
}

qsizetype HeaderFile::ReadAt(qint64 offset, char* data, qsizetype size)
{
    if (!IsOpen())
        ReadFailed(Orvanel::tr("the file is not open"));
    qsizetype done = 0;
    while (done < size) {
        // A read may fall short: of 100 bytes, 60 arrive, then 40 are asked for at offset + 60.
        const qsizetype got = ReadSome(offset + done, data + done, size - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}
