#pragma once

#include <QtGlobal>

// Counts and indices of the file list are 16-bit and row counts 32-bit; an
// arithmetic result outside its width is an error, never a wrapped value.
namespace Checked {

// `what` names the number for the user, marked for translators with
// QT_TRANSLATE_NOOP("Orvanel", ...) where it is given.

// Throws Failure naming `what` when `value` does not fit in 16 bits.
qint16 ToInt16(qint64 value, const char* what);
// Throws Failure naming `what` when `value` does not fit in 32 bits.
qint32 ToInt32(qint64 value, const char* what);

inline qint16 Add16(qint16 a, qint16 b, const char* what)
{
    return ToInt16(qint64(a) + qint64(b), what);
}

} // namespace Checked
