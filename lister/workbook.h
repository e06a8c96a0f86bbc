#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Lister {

// The listing as an .xlsx workbook of one sheet, made by libxlsxwriter:
// every cell a string cell, so that no spreadsheet guesses a number, a
// date or a formula from a name or header text, and no apostrophe is
// needed. With titles, the first row is bold and stays in view; each
// column is as wide as its longest text. The rows are kept until the
// workbook is closed, which makes it whole, as the bytes of its file: the
// caller writes them as it writes any output.
class Workbook
{
public:
    // `titles`: the first row is the titles.
    explicit Workbook(bool titles) : m_titles(titles) {}

    void AddRow(const QStringList& cells) { m_rows << cells; }

    struct Made
    {
        QByteArray bytes;
        // Why it could not be made; empty when it was.
        QString failure;
    };
    Made Close() const;

private:
    bool m_titles;
    QList<QStringList> m_rows;
};

} // namespace Lister
