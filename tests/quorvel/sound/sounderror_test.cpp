/*
 * Tests the sound error helpers: getSoundErrorText maps each code to a fixed text and unknown
 * codes to one shared fallback, checkSoundError writes a single log line only when the stored code
 * is not SE_OK, and the stored code is kept per thread.
 */
#include "sound/sounderror.h"

#include "soundfixtures.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
class SoundErrorTest : public soundtest::SoundTest
{
};

struct TextCase
{
    int code;
    const char* text;
};
}

TEST(SoundErrorText, CodesHaveTheirFixedTexts)
{
    // Every text starts with " :  " so it can follow the location directly in a log line; codes
    // without an entry, including negative ones, all give the fallback text.
    const TextCase cases[] = {
        {1, " :  memory error"},
        {2, " :  can't open the file"},
        {3, " :  can't find a free/valid driver"},
        {5, " :  invalid handle"},
        {7, " :  invalid position"},
        {8, " :  BASS_Init has not been successfully called"},
        {14, " :  already initialized/paused/whatever"},
        {23, " :  illegal device number:"},
        {38, " :  the channel is a \"decoding channel\""},
        {41, " :  unsupported file format"},
        {43, " :  invalid BASS version (used by add-ons)"},
        {44, " :  codec is not available/supported"},
        {45, " :  the channel/file has ended"},
        // Codes without a text of their own.
        {10, " :  some other mystery problem"},
        {26, " :  some other mystery problem"},
        {46, " :  some other mystery problem"},
        {-1, " :  some other mystery problem"},
    };
    for (const TextCase& c : cases)
        EXPECT_STREQ(c.text, getSoundErrorText(c.code)) << "code " << c.code;
}

TEST_F(SoundErrorTest, FailureIsOneLineOfLocationAndText)
{
    setSoundErrorCode(10);
    // Code 10 has no text of its own, so the line is file, one blank, function, two blanks, "+42",
    // then the fallback text with its own " :  " prefix.
    checkSoundError("src/sound.cpp", "Sound::play", 42);
    std::vector<std::string> expected = {"src/sound.cpp Sound::play  +42 :  some other mystery problem"};
    EXPECT_EQ(expected, logLines());
}

TEST_F(SoundErrorTest, SuccessWritesNothing)
{
    setSoundErrorCode(SE_OK);
    checkSoundError("src/sound.cpp", "Sound::play", 42);
    EXPECT_TRUE(logLines().empty());
}

TEST(SoundErrorCode, BelongsToTheCallingThread)
{
    setSoundErrorCode(SE_HANDLE);
    int other = -2;
    // The new thread reads SE_OK although this thread stored SE_HANDLE; other starts at -2 so a
    // thread that never wrote would also fail.
    std::thread thread([&other] { other = getSoundErrorCode(); });
    thread.join();
    EXPECT_EQ(SE_OK, other);
    EXPECT_EQ(SE_HANDLE, getSoundErrorCode());
}
