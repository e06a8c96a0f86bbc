// Any file of up to 64 bytes: its header text has at most 14 characters,
// none below 32, each the Windows-1252 character of a field byte of 32 or
// more in file order; and the file read as the window's scan and the lister
// read it gives the same text as the field's bytes alone.

#include "fuzzinput.h"
#include "headerfile.h"
#include "headertext.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// One file, written again for every input.
struct Scratch
{
    Scratch()
    {
        path = QFile::encodeName(QDir::tempPath()) + "/orvanel-fuzz-XXXXXX";
        descriptor = ::mkstemp(path.data());
        if (descriptor < 0)
            std::abort();
    }
    ~Scratch()
    {
        ::close(descriptor);
        ::unlink(path.constData());
    }
    void Write(QByteArrayView bytes) const
    {
        if (::ftruncate(descriptor, 0) != 0 ||
            ::pwrite(descriptor, bytes.data(), size_t(bytes.size()), 0) != bytes.size())
            std::abort();
    }
    QByteArray path;
    int descriptor = -1;
};

// Windows-1252 as ICU has it, which gives the five bytes the code page
// leaves undefined as the C1 controls of the same value, as Windows does.
QString Windows1252(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        std::abort();
    return decoder(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64)
        return -1;
    static const Scratch scratch;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    scratch.Write(bytes);

    const QByteArrayView field = bytes.size() > 2
                                     ? bytes.sliced(2, std::min<qsizetype>(14, bytes.size() - 2))
                                     : QByteArrayView();
    QByteArray kept;
    for (const char c : field)
        if (uint8_t(c) >= 32)
            kept += c;
    const QString expected = Windows1252(kept);

    HeaderFile file(scratch.path);
    const HeaderDetails details = ReadHeaderDetails(file);
    const QString text = HeaderTextOf(details);
    Require(text.size() <= 14, "at most 14 characters", text);
    Require(std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 32; }),
            "no character below 32", text);
    Require(text == expected, "the field's bytes of 32 or more, in Windows-1252", text, expected);
    Require(details.fileSize == qint64(size), "the file's size", details.fileSize);
    // The window's scan makes the text with HeaderTextOf, the lister with
    // HeaderTextOfField of the same details.
    Require(HeaderTextOfField(details.Field()) == text && HeaderTextOfField(field) == text,
            "the lister's text is the window's", text);
    return 0;
}
