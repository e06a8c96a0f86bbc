#pragma once

// An opener for the scan that acts at the moment a file is opened: `before`
// runs with the path about to be opened (to remove or swap the file), the
// file is opened as the program opens it, then `held` runs while it is open.

#include "headerfile.h"
#include "headertable.h"

#include <functional>
#include <memory>
#include <utility>

namespace Fixture {

using AtOpen = std::function<void(const QByteArray& nativePath)>;

inline FileOpener Opener(AtOpen before, AtOpen held = {})
{
    return [before = std::move(before), held = std::move(held)](const QByteArray& path) {
        if (before)
            before(path);
        auto file = std::make_unique<HeaderFile>(path);
        if (held)
            held(path);
        return file;
    };
}

} // namespace Fixture
