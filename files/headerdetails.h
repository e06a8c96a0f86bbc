#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <array>

// What a scan keeps of each file besides its text, for the tooltip that
// tells how the text was made: the header field's bytes as read and the
// file's size. A row without details has a negative size.
struct HeaderDetails
{
    static constexpr qsizetype fieldLength = 14;

    std::array<char, fieldLength> field{};
    quint8 length = 0;
    qint64 fileSize = -1;

    bool Known() const { return fileSize >= 0; }
    QByteArrayView Field() const { return QByteArrayView(field.data(), length); }
};
