#include "readahead.h"

// No hint is given here: the scan reads each file as it comes.
ReadAhead::ReadAhead(QByteArray nativeFolder) : m_folder(std::move(nativeFolder)) {}

bool ReadAhead::Local()
{
    m_verdict = Verdict::Elsewhere;
    return false;
}

bool ReadAhead::Advise(QByteArrayView)
{
    return false;
}
