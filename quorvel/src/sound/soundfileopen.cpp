/*
 * Runs every libsndfile open for reading under one process-wide mutex. Each entry point hands its
 * open call to openOneAtATime as a lambda.
 */
#include "sound/soundfileopen.h"

#include <mutex>

namespace
{
std::mutex& openMutex()
{
    // The function-local static is built on its first use, so the mutex exists before any caller
    // locks it.
    static std::mutex mutex;
    return mutex;
}

template <typename Open>
SNDFILE* openOneAtATime(Open open, int& error)
{
    std::lock_guard<std::mutex> lock(openMutex());
    SNDFILE* file = open();
    // The lock is still held here, so no other open can overwrite the library's single failure
    // reason before this read.
    error = file ? SF_ERR_NO_ERROR : sf_error(nullptr);
    return file;
}
}

SNDFILE* openSoundDescriptor(int descriptor, SF_INFO& info, int& error)
{
    return openOneAtATime([&] { return sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE); }, error);
}

SNDFILE* openSoundVirtual(SF_VIRTUAL_IO& io, void* user, SF_INFO& info, int& error)
{
    return openOneAtATime([&] { return sf_open_virtual(&io, SFM_READ, &info, user); }, error);
}

SNDFILE* openSoundPath(const char* path, SF_INFO& info)
{
    int error = SF_ERR_NO_ERROR;
    // The reason is read and then dropped, because this caller needs only the handle.
    return openOneAtATime([&] { return sf_open(path, SFM_READ, &info); }, error);
}
