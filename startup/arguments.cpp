/*
 * Carries each Unix argument through QString and back without losing a byte. Carried decodes what
 * is valid UTF-8 and turns each other byte into a lone low surrogate; NativeArgument reverses
 * that, so the two must agree on the escape range. On Windows neither step applies, and the
 * helpers go uncalled.
 */
#include "arguments.h"

#include "nativename.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace {

[[maybe_unused]] constexpr char16_t firstEscape = 0xDC80;
[[maybe_unused]] constexpr char16_t lastEscape = 0xDCFF;

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that
// starts none.
[[maybe_unused]] qsizetype SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// Valid UTF-8 as text. QString::fromUtf8 drops a byte-order mark at the
// start, which an argument keeps.
[[maybe_unused]] QString Utf8Text(QByteArrayView bytes)
{
    // Carried also passes single sequences here, so a U+FEFF in the middle of an argument would be
    // lost too without this branch.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

[[maybe_unused]] QString Carried(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return Utf8Text(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const qsizetype length = SequenceLength(lead);
        // The lead byte only suggests a length: C0 gives 2 but starts no valid sequence, so the
        // slice is checked as well, after the bounds.
        if (length > 0 && at + length <= bytes.size() && bytes.sliced(at, length).isValidUtf8()) {
            text += Utf8Text(bytes.sliced(at, length));
            at += length;
        } else {
            // An ASCII byte is valid alone, so `lead` is at least 0x80 here: E9 becomes U+DCE9.
            // Moving on by one byte lets the next one start a sequence.
            text += QChar(char16_t(firstEscape + (lead - 0x80)));
            ++at;
        }
    }
    return text;
}

} // namespace

QStringList CarriedArguments([[maybe_unused]] int argc, [[maybe_unused]] char* argv[])
{
#ifdef Q_OS_WIN
    return QCoreApplication::arguments();
#else
    QStringList carried;
    carried.reserve(argc);
    for (int i = 0; i < argc; ++i)
        carried << Carried(argv[i]);
    return carried;
#endif
}

QByteArray NativeArgument(const QString& carried)
{
#ifdef Q_OS_WIN
    return NativeName(carried);
#else
    QByteArray native;
    native.reserve(carried.size());
    qsizetype run = 0; // where the text not yet written began
    const auto flush = [&](qsizetype end) {
        native += QStringView(carried).sliced(run, end - run).toUtf8();
    };
    for (qsizetype at = 0; at < carried.size(); ++at) {
        const char16_t c = carried[at].unicode();
        // A real pair is stepped over whole, as its low half may lie in the escape range: U+1F480
        // is D83D DC80.
        if (QChar::isHighSurrogate(c) && at + 1 < carried.size() &&
            QChar::isLowSurrogate(carried[at + 1].unicode())) {
            ++at;
        } else if (c >= firstEscape && c <= lastEscape) {
            flush(at);
            native += char(0x80 + (c - firstEscape));
            run = at + 1;
        }
    }
    // Writes the text after the last escape, or the whole argument if it had none.
    flush(carried.size());
    return native;
#endif
}

QString ArgumentText(const QString& carried)
{
    return DisplayName(NativeArgument(carried));
}
