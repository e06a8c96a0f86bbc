#pragma once

#include <QByteArrayView>
#include <QDebug>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A fuzzer's input cut into parts: each part but the last is a length byte
// and as many bytes as it says (fewer at the end), the last is the rest.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size))
    {}

    QByteArrayView Take()
    {
        if (m_bytes.isEmpty())
            return {};
        const auto length = std::min<qsizetype>(uint8_t(m_bytes.front()), m_bytes.size() - 1);
        const QByteArrayView part = m_bytes.sliced(1, length);
        m_bytes = m_bytes.sliced(1 + length);
        return part;
    }
    QByteArrayView Rest() const { return m_bytes; }

private:
    QByteArrayView m_bytes;
};

// Text of any UTF-16 units, lone surrogates too: two bytes a unit.
inline QString Utf16Of(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
    return text;
}

// Stops the run with the input kept when a property does not hold; the
// values say what was seen.
template <typename... Values>
void Require(bool holds, const char* property, const Values&... values)
{
    if (holds)
        return;
    QString said;
    {
        QDebug out(&said);
        ((out << "\n " << values), ...);
    }
    std::fprintf(stderr, "property broken: %s%s\n", property, said.toLocal8Bit().constData());
    std::abort();
}
