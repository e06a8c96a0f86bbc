#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Readers of the lister's lines, written from the formats' rules alone.

// The TSV's escapes undone; nothing when the cell holds anything else
// after a backslash.
inline std::optional<QByteArray> Unescaped(QByteArrayView cell)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\') {
            bytes += cell[i];
            continue;
        }
        if (++i == cell.size())
            return std::nullopt;
        switch (cell[i]) {
        case 't':
            bytes += '\t';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            // Two hexadecimal digits in capitals.
            const auto digit = [&cell](qsizetype at) {
                return at < cell.size() ? QByteArrayView("0123456789ABCDEF").indexOf(cell[at]) : -1;
            };
            if (digit(i + 1) < 0 || digit(i + 2) < 0)
                return std::nullopt;
            bytes += char(digit(i + 1) * 16 + digit(i + 2));
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return bytes;
}

// One record of RFC 4180 that ends the line at a CRLF; nothing when the
// line is not that.
inline std::optional<QList<QByteArray>> CsvRecord(QByteArrayView line)
{
    QList<QByteArray> fields;
    qsizetype i = 0;
    while (true) {
        QByteArray field;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i == line.size())
                    return std::nullopt;
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i];
            }
        } else {
            for (; i < line.size() && line[i] != ',' && line[i] != '\r'; ++i) {
                if (line[i] == '"' || line[i] == '\n')
                    return std::nullopt;
                field += line[i];
            }
        }
        fields.push_back(field);
        if (line.sliced(i) == "\r\n")
            return fields;
        if (i == line.size() || line[i] != ',')
            return std::nullopt;
        ++i;
    }
}
