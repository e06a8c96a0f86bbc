#include "workbook.h"

#include "failure.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

// Libraries from 1.2 make the file in memory; older ones only write it to a
// file, which is read back.
#if LXW_VERSION_ID >= 120
#define ORVANEL_XLSX_IN_MEMORY
#endif

namespace Lister {

namespace {

// A cell's text as the workbook's XML takes it. The library writes a
// control character as _xHHHH_, which a spreadsheet reads back as the
// character; a name that holds "_x000D_" itself is written _x005F_x000D_,
// as the format asks, so that it reads back as those characters. U+FFFE
// and U+FFFF, which XML cannot hold, are written the same way.
QByteArray CellText(const QString& text)
{
    static const QRegularExpression escapeLike(QStringLiteral("(_x[0-9A-Fa-f]{4}_)"));
    QString cell = text;
    cell.replace(escapeLike, QStringLiteral("_x005F\\1"));
    cell.replace(QChar(0xFFFE), QStringLiteral("_xFFFE_"));
    cell.replace(QChar(0xFFFF), QStringLiteral("_xFFFF_"));
    return cell.toUtf8();
}

// Excel's widest column, in characters.
constexpr double widestColumn = 255;
// The longest text a cell holds, in UTF-16 code units as the format counts.
constexpr qsizetype longestText = 32767;

// The library tells its errors on stderr, in lines of its own; the user
// reads the one line the program writes about them.
class QuietErrors
{
public:
    QuietErrors()
    {
        std::fflush(stderr);
        m_saved = dup(fileno(stderr));
        const int null = open(nullDevice, O_WRONLY);
        if (null >= 0) {
            dup2(null, fileno(stderr));
            close(null);
        }
    }
    ~QuietErrors()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, fileno(stderr));
            close(m_saved);
        }
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
#ifdef Q_OS_WIN
    static constexpr const char* nullDevice = "NUL";
#else
    static constexpr const char* nullDevice = "/dev/null";
#endif
    int m_saved = -1;
};

QString ErrorText(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Why the rows do not fit a sheet, or nothing.
QString TooLarge(const QList<QStringList>& rows)
{
    if (rows.size() > LXW_ROW_MAX)
        return Orvanel::tr("a sheet holds at most %1 rows").arg(LXW_ROW_MAX);
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            if (cell.size() > longestText)
                return Orvanel::tr("a cell holds at most %1 characters").arg(longestText);
    return {};
}

} // namespace

Workbook::Made Workbook::Close() const
{
    Made made;
    made.failure = TooLarge(m_rows);
    if (!made.failure.isEmpty())
        return made;
    // The library's temporary files, and the workbook where it cannot be
    // made in memory, in a folder of the program's own. Without one, the
    // library makes them with tmpfile(), which on Windows writes to the
    // drive's root.
    const QTemporaryDir temp;
    if (!temp.isValid()) {
        made.failure = temp.errorString();
        return made;
    }
    const QByteArray tempFolder = QDir::toNativeSeparators(temp.path()).toLocal8Bit();
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tempFolder.constData());
    const QuietErrors quiet;
#ifdef ORVANEL_XLSX_IN_MEMORY
    const char* buffer = nullptr;
    size_t size = 0;
    options.output_buffer = &buffer;
    options.output_buffer_size = &size;
    lxw_workbook* book = workbook_new_opt(nullptr, &options);
#else
    const QString file = temp.filePath(QStringLiteral("list.xlsx"));
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
#endif
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book, nullptr) : nullptr;
    lxw_format* bold = book ? workbook_add_format(book) : nullptr;
    if (!sheet || !bold) {
        if (book)
            lxw_workbook_free(book);
        made.failure = Orvanel::tr("the workbook could not be made");
        return made;
    }
    format_set_bold(bold);
    QList<qsizetype> widths;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const bool titleRow = m_titles && row == 0;
        const QStringList& cells = m_rows[row];
        if (widths.size() < cells.size())
            widths.resize(cells.size());
        for (qsizetype col = 0; col < cells.size(); ++col) {
            const lxw_error error =
                worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col),
                                       CellText(cells[col]).constData(), titleRow ? bold : nullptr);
            if (error != LXW_NO_ERROR) {
                lxw_workbook_free(book);
                made.failure = ErrorText(error);
                return made;
            }
            // Bold is a little wider.
            widths[col] = std::max(widths[col], cells[col].size() + (titleRow ? 1 : 0));
        }
    }
    if (m_titles)
        worksheet_freeze_panes(sheet, 1, 0);
    for (qsizetype col = 0; col < widths.size(); ++col)
        worksheet_set_column(sheet, lxw_col_t(col), lxw_col_t(col),
                             std::min(widestColumn, double(widths[col]) + 1), nullptr);
    // The library says which of its steps failed; the system's reason (a
    // full disk, a quota) is the user's.
    errno = 0;
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        made.failure = errno != 0 ? SystemErrorText(errno) : ErrorText(error);
        return made;
    }
#ifdef ORVANEL_XLSX_IN_MEMORY
    made.bytes = QByteArray(buffer, qsizetype(size));
    std::free(const_cast<char*>(buffer));
#else
    QFile written(file);
    if (written.open(QIODevice::ReadOnly))
        made.bytes = written.readAll();
    if (made.bytes.isEmpty())
        made.failure = written.errorString();
#endif
    return made;
}

} // namespace Lister
