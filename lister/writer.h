#pragma once

#include "headerdetails.h"
#include "lister.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Lister {

// Makes the lines of a listing in the format asked for, one a file, and
// hands them to the output sink: TSV and CSV cells, JSON as one compact
// object a line. A CSV begins with a UTF-8 byte-order mark, titles or not.
// A workbook's rows go to the row sink as their cells' texts, made here. A file's line is made
// apart from its writing, by const functions that any thread may call at once, so that the readers
// make the lines and the writer only writes them in order.
class Writer
{
public:
    Writer(const Options& options, const Sinks& sinks, bool withFolder);

    // The first output: the CSV's byte-order mark, and the title line.
    void WriteTitles();
    void WriteFileRow(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                      const HeaderDetails& details);
    // A file or folder that could not be read: only JSON has a line for it.
    void WriteFileError(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                        const QString& message);
    void WriteFolderError(QByteArrayView folder, const QString& message);
    // Writes a line that Lines() made; nothing when it is empty.
    void WriteLine(const QByteArray& line);

    // How a file's line is made (not a workbook's row): a value of its own,
    // which the readers keep for as long as they run.
    struct LineFormat
    {
        Format format = Format::Tsv;
        bool hex = false;
        bool withFolder = false;

        QByteArray FileRow(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                           const HeaderDetails& details) const;
        // Empty but in JSON, which has a line for a file that failed.
        QByteArray FileError(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                             const QString& message) const;
    };
    const LineFormat& Lines() const { return m_lines; }

private:
    class Line;

    const Options& m_options;
    const Sinks& m_sinks;
    const LineFormat m_lines;
};

} // namespace Lister
