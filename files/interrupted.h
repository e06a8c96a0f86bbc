#pragma once

#include <cerrno>

// A system call that fails with EINTR is tried again, but not for ever: a
// file system that answers EINTR to every call (a FUSE server can) would
// otherwise keep the window's thread spinning with no word to the user.
inline constexpr int interruptedRetries = 100;

// Calls `call` until it gives something other than -1 with errno EINTR, at
// most `1 + retries` times; returns its last result, errno as it left it.
template <typename Call> auto RetryInterrupted(Call call, int retries = interruptedRetries)
{
    auto result = call();
    while (result == -1 && errno == EINTR && retries-- > 0)
        result = call();
    return result;
}
