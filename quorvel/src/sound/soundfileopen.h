#pragma once

#include <sndfile.h>

// Opens of sound files for reading. libsndfile keeps the reason an open failed
// in one variable for the whole process, and every open, failed or not, writes
// it. Every open of ours goes through here, one at a time, and the reason is
// read before the next open starts, so it is that open's own.

// Opens a file that is already open for reading. The descriptor is handed
// over: sf_close closes it, and a failed open has closed it already (the
// library does so on a failure even when asked to leave it open). On failure
// returns null and sets `error` to libsndfile's code (SF_ERR_NO_ERROR on
// success).
SNDFILE* openSoundDescriptor(int descriptor, SF_INFO& info, int& error);

// The same over libsndfile's virtual I/O.
SNDFILE* openSoundVirtual(SF_VIRTUAL_IO& io, void* user, SF_INFO& info, int& error);

// Opens a file by its path, where the reason of a failure is not needed.
SNDFILE* openSoundPath(const char* path, SF_INFO& info);
