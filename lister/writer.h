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
// hands them to the output sink: TSV and CSV cells in one buffer kept from
// line to line, JSON as one compact object a line. A CSV begins with a
// UTF-8 byte-order mark, titles or not. A workbook's rows go to the row
// sink as their cells' texts.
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

private:
    void WriteJson(const QJsonObject& object);
    void StartLine();
    void AddCell(QByteArrayView bytes);
    void AddTextCell(const QString& text);
    void EndLine();

    const Options& m_options;
    const Sinks& m_sinks;
    bool m_withFolder;
    QByteArray m_line;
    QByteArray m_utf8;
    QStringList m_row;
    qsizetype m_cells = 0;
};

} // namespace Lister
