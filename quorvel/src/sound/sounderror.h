#pragma once

// Error codes of the sound layer. Every Mixer call sets the calling thread's
// code (SE_OK on success); checkSoundError turns the code into a log entry.
enum SoundErrorCode
{
    SE_OK = 0,
    SE_MEMORY = 1,
    SE_FILEOPEN = 2,
    SE_DRIVER = 3,
    SE_BUFLOST = 4,
    SE_HANDLE = 5,
    SE_FORMAT = 6,
    SE_POSITION = 7,
    SE_INIT = 8,
    SE_START = 9,
    SE_ALREADY = 14,
    SE_NOCHAN = 18,
    SE_ILLTYPE = 19,
    SE_ILLPARAM = 20,
    SE_NOTAVAIL = 37,
    SE_FILEFORM = 41,
    SE_CODEC = 44,
    SE_ENDED = 45,
    SE_UNKNOWN = -1
};

// The calling thread's code of its last sound-layer call.
int getSoundErrorCode();
void setSoundErrorCode(int code);

// The log text of a code (it starts with " :  "); "" for SE_OK.
const char* getSoundErrorText(int code);

// Writes one log entry when the calling thread's last sound-layer call failed:
// the file, a blank, the function, a blank, " +", the line, then the code's text.
void checkSoundError(const char* file, const char* function, int line);
