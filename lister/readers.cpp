#include "readers.h"

#include "failure.h"
#include "headerfile.h"
#include "headertext.h"

#include <optional>

namespace Lister {

FileRead ReadListedFile(const OpenFolder* folder, QByteArrayView name, const QByteArray& path)
{
    FileRead read;
    try {
        std::optional<HeaderFile> file;
        if (folder)
            file.emplace(*folder, name);
        else
            file.emplace(path);
        read.details = ReadHeaderDetails(*file);
    } catch (const Failure& failure) {
        read.error = failure.Message();
        read.failed = true;
    }
    return read;
}

} // namespace Lister
