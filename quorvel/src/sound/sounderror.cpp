/*
 * Keeps a sound error code per thread and turns codes into log text. setSoundErrorCode records the
 * result of the calling thread's last sound-layer call, and getSoundErrorCode reads it back.
 * getSoundErrorText finds a code's text by a linear search of a fixed table; a code that is not
 * listed gets a generic text. checkSoundError combines these into one log entry, so it has to run
 * on the same thread as the call it reports.
 */
#include "sound/sounderror.h"

#include "core/logger.h"

#include <string>

namespace
{
// Each thread starts at SE_OK and sees only its own code, so a failure on one thread never shows
// in another thread's check.
thread_local int t_errorCode = SE_OK;

struct ErrorText
{
    int code;
    const char* text;
};

// The search is linear, so the order of this table does not matter. It lists codes that have no
// SoundErrorCode name, such as 21 and 22, so a raw code still gets its own text. An unlisted code,
// such as 10, falls through to OTHER_ERROR_TEXT.
const ErrorText ERROR_TEXTS[] = {
    {1, " :  memory error"},
    {2, " :  can't open the file"},
    {3, " :  can't find a free/valid driver"},
    {4, " :  the sample buffer was lost"},
    {5, " :  invalid handle"},
    {6, " :  unsupported sample format"},
    {7, " :  invalid position"},
    {8, " :  BASS_Init has not been successfully called"},
    {9, " :  BASS_Start has not been successfully called"},
    {14, " :  already initialized/paused/whatever"},
    {18, " :  can't get a free channel"},
    {19, " :  an illegal type was specified"},
    {20, " :  an illegal parameter was specified"},
    {21, " :  no 3D support"},
    {22, " :  no EAX support"},
    {23, " :  illegal device number:"},
    {24, " :  not playing:"},
    {25, " :  illegal sample rate:"},
    {27, " :  the stream is not a file stream:"},
    {29, " :  no hardware voices available"},
    {31, " :  the MOD music has no sequence data:"},
    {32, " :  no internet connection could be opened:"},
    {33, " :  couldn't create the file"},
    {34, " :  effects are not available:"},
    {37, " :  requested data is not available"},
    {38, " :  the channel is a \"decoding channel\""},
    {39, " :  a sufficient DirectX version is not installed"},
    {40, " :  connection timedout"},
    {41, " :  unsupported file format"},
    {42, " :  unavailable speaker"},
    {43, " :  invalid BASS version (used by add-ons)"},
    {44, " :  codec is not available/supported"},
    {45, " :  the channel/file has ended"},
};

// SE_UNKNOWN (-1) is not in the table, so it ends up here too.
const char* const OTHER_ERROR_TEXT = " :  some other mystery problem";
}

int getSoundErrorCode()
{
    return t_errorCode;
}

void setSoundErrorCode(int code)
{
    t_errorCode = code;
}

const char* getSoundErrorText(int code)
{
    if (code == SE_OK)
        return "";
    for (const ErrorText& entry : ERROR_TEXTS)
    {
        if (entry.code == code)
            return entry.text;
    }
    return OTHER_ERROR_TEXT;
}

void checkSoundError(const char* file, const char* function, int line)
{
    int code = getSoundErrorCode();
    if (code == SE_OK)
        return;
    std::string entry = std::string(file ? file : "") + " " + (function ? function : "") + " " + " +" +
                        std::to_string(line) + getSoundErrorText(code);
    Logger::getInstance()->log(entry);
}
