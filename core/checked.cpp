/*
 * Narrows 64-bit values to 16 or 32 bits and throws Failure when one does not fit.
 */
#include "checked.h"

#include "failure.h"

#include <limits>

namespace {

[[noreturn]] void Overflow(qint64 value, const char* what, int bits)
{
    throw Failure(Orvanel::tr("%1 is %2, more than a %3-bit number holds.")
                      .arg(Orvanel::tr(what)) // marked with QT_TRANSLATE_NOOP
                      .arg(value)
                      .arg(bits));
}

} // namespace

namespace Checked {

// The test runs on the 64-bit value, before the cast could lose bits: 32767 passes, 32768 throws.
qint16 ToInt16(qint64 value, const char* what)
{
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        Overflow(value, what, 16);
    return qint16(value);
}

// Both limits themselves are accepted.
qint32 ToInt32(qint64 value, const char* what)
{
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        Overflow(value, what, 32);
    return qint32(value);
}

} // namespace Checked
