/*
 * Tests SongDecode, which decodes a sound file into PcmData once begin() has started it and hands
 * the result back from wait(). It is checked against decodeSoundFile and SoundDevice::loadSong.
 * The checks are that a song loaded from a decode matches one loaded from the file, with the same
 * error code and log lines, and that wait() works without begin() and repeats its result. They
 * also check that several decodes run while the caller loads, that decoding in 2, 3 or 4 parts
 * gives the same samples as the whole file, and that error codes stay per thread under concurrent
 * opens.
 */
#include "sound/mixer.h"
#include "sound/song.h"
#include "sound/songdecode.h"
#include "sound/sounddevice.h"
#include "sound/sounderror.h"

#include "soundfixtures.h"
#include "testsupport.h"

#include <cmath>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
class SongDecodeTest : public soundtest::SoundTest
{
};

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<int16_t> samplesOf(const std::shared_ptr<PcmData>& pcm)
{
    // A null result becomes an empty vector, so comparing it with the expected samples fails
    // instead of dereferencing null.
    return pcm ? pcm->samples : std::vector<int16_t>();
}
}

TEST_F(SongDecodeTest, ASongDecodedOnItsThreadMatchesTheFileAndFailsAsTheFileLoadFails)
{
    Reference<SoundDevice> device(new SoundDevice());
    ASSERT_TRUE(device->initiate());
    ASSERT_TRUE(soundtest::writeWav(path("whole.wav"), 2, 44100, 30000, soundtest::counterSample));
    // Text and an empty file both fail as an unsupported format, not as an open failure.
    writeBytes(path("junk.ogg"), "this is not a sound file at all, just some text that goes on for a while");
    writeBytes(path("empty.wav"), "");
    struct Case
    {
        const char* file;
        int error;
    } cases[] = {
        {"whole.wav", SE_OK},
        {"missing.ogg", SE_FILEOPEN},
        {"junk.ogg", SE_FILEFORM},
        {"empty.wav", SE_FILEFORM},
    };
    for (const Case& c : cases)
    {
        Reference<SongDecode> decode(new SongDecode(path(c.file)));
        decode->begin();
        // The calling thread's error code is the decoding's after the wait, not before.
        setSoundErrorCode(SE_ILLPARAM);
        Reference<Song> decoded = device->loadSong(*decode);
        EXPECT_EQ(c.error, getSoundErrorCode()) << c.file;
        Reference<Song> direct = device->loadSong(path(c.file));
        // The decode and the direct load must fail or succeed together.
        EXPECT_EQ(direct == nullptr, decoded == nullptr) << c.file;
        if (decoded != nullptr && direct != nullptr)
        {
            EXPECT_EQ(direct->getLength(), decoded->getLength()) << c.file;
            // 30000 frames × 2 channels × 2 bytes.
            EXPECT_EQ(30000u * 4, decoded->getLength());
        }
    }
    // Each failure is logged once by each way of loading, in the same words.
    std::vector<std::string> lines = soundtest::SoundTest::logLines();
    ASSERT_EQ(6u, lines.size());
    const char* texts[] = {" :  can't open the file", " :  unsupported file format", " :  unsupported file format"};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 2; ++j)
            EXPECT_TRUE(soundtest::isSoundErrorLine(lines[2 * i + j], "sounddevice.cpp", "SoundDevice::loadSong",
                                                    texts[i]))
                << lines[2 * i + j];
}

TEST_F(SongDecodeTest, WaitingWithoutABeginDecodesOnTheCallersThreadAndASecondWaitGivesTheSame)
{
    ASSERT_TRUE(soundtest::writeWav(path("short.wav"), 2, 22050, 5000, soundtest::counterSample));
    std::vector<int16_t> expected = soundtest::decodeFile(path("short.wav"));
    ASSERT_FALSE(expected.empty());

    SongDecode unstarted(path("short.wav"));
    // wait() without begin() still returns the file's samples and sets SE_OK.
    EXPECT_EQ(expected, samplesOf(unstarted.wait()));
    EXPECT_EQ(SE_OK, getSoundErrorCode());

    SongDecode started(path("short.wav"));
    started.begin();
    std::shared_ptr<PcmData> first = started.wait();
    EXPECT_EQ(expected, samplesOf(first));
    // A second wait returns the same shared PcmData rather than decoding again.
    EXPECT_EQ(first, started.wait());

    SongDecode missing(path("missing.wav"));
    missing.begin();
    EXPECT_TRUE(missing.wait() == nullptr);
    setSoundErrorCode(SE_OK);
    // The failed decode sets SE_FILEOPEN again on each wait, overwriting the caller's SE_OK.
    EXPECT_TRUE(missing.wait() == nullptr);
    EXPECT_EQ(SE_FILEOPEN, getSoundErrorCode());
}

TEST_F(SongDecodeTest, SeveralDecodingsRunAlongsideTheCallerAndOneNeverWaitedForEndsWithIt)
{
    Reference<SoundDevice> device(new SoundDevice());
    ASSERT_TRUE(device->initiate());
    ASSERT_TRUE(soundtest::writeWav(path("long.wav"), 2, 44100, 200000, soundtest::counterSample));
    std::vector<int16_t> expected = soundtest::decodeFile(path("long.wav"));
    {
        // Dropped while it may still run: its destructor waits for it.
        SongDecode abandoned(path("long.wav"));
        abandoned.begin();
    }
    std::vector<Reference<SongDecode>> decodes;
    for (int i = 0; i < 4; ++i)
    {
        // Decode 2 reads a missing file; the rest read the same long WAV.
        decodes.push_back(Reference<SongDecode>(new SongDecode(path(i == 2 ? "missing.wav" : "long.wav"))));
        decodes.back()->begin();
    }
    // The caller loads and plays meanwhile, as the content list does.
    Reference<Song> song = device->loadSong(path("long.wav"));
    ASSERT_TRUE(song != nullptr);
    // These are waited for in order. Each wait replaces the thread's error code, so SE_OK follows
    // the SE_FILEOPEN of decode 2.
    for (int i = 0; i < 4; ++i)
    {
        std::shared_ptr<PcmData> pcm = decodes[i]->wait();
        if (i == 2)
        {
            EXPECT_TRUE(pcm == nullptr);
            EXPECT_EQ(SE_FILEOPEN, getSoundErrorCode());
        }
        else
        {
            EXPECT_EQ(expected, samplesOf(pcm)) << i;
            EXPECT_EQ(SE_OK, getSoundErrorCode());
        }
    }
}

TEST_F(SongDecodeTest, ALongFileDecodedInPartsIsTheFileDecodedFromStartToEnd)
{
    // Eight seconds: long enough for four parts.
    const uint64_t frames = 8 * 44100;
    ASSERT_TRUE(soundtest::writeWav(path("long.wav"), 2, 44100, frames, soundtest::counterSample));
    auto tone = [](uint64_t frame, int channel) {
        // A sine of 0.01 rad per frame at amplitude 8000, twice as fast on the second channel.
        return static_cast<int16_t>(8000.0 * std::sin(0.01 * static_cast<double>(frame) * (channel + 1)));
    };
    ASSERT_TRUE(soundtest::writeSound(path("long.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, frames, tone));
    // Same frame count at 22050 Hz, so the mono file is 16 s long.
    ASSERT_TRUE(soundtest::writeSound(path("mono.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, frames, tone));
    std::string wav = testsupport::readFile(path("long.wav"));
    std::string ogg = testsupport::readFile(path("long.ogg"));
    // A WAV cut short of what its header says; an Ogg file with damage in its middle.
    writeBytes(path("cut.wav"), wav.substr(0, wav.size() * 2 / 3));
    std::string damaged = ogg;
    // Inverts 64 bytes starting at the middle of the Ogg image.
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    writeBytes(path("damaged.ogg"), damaged);
    writeBytes(path("cut.ogg"), ogg.substr(0, ogg.size() / 2));

    for (const char* file : {"long.wav", "long.ogg", "mono.ogg", "cut.wav", "damaged.ogg", "cut.ogg", "missing.ogg"})
    {
        // The whole-file decode is the reference, including its error code and a null result for
        // files that fail.
        std::shared_ptr<PcmData> whole = decodeSoundFile(path(file));
        int wholeError = getSoundErrorCode();
        for (int parts : {2, 3, 4})
        {
            SongDecode decode(path(file), parts);
            decode.begin();
            // Reset before the wait, so a matching code must come from this decode.
            setSoundErrorCode(SE_ILLPARAM);
            std::shared_ptr<PcmData> pcm = decode.wait();
            EXPECT_EQ(wholeError, getSoundErrorCode()) << file << " in " << parts;
            // ASSERT ends the test here, before a null result is dereferenced below.
            ASSERT_EQ(whole == nullptr, pcm == nullptr) << file << " in " << parts;
            if (!pcm)
                continue;
            EXPECT_EQ(whole->channels, pcm->channels) << file;
            EXPECT_EQ(whole->rate, pcm->rate) << file;
            EXPECT_EQ(whole->frames, pcm->frames) << file << " in " << parts;
            EXPECT_TRUE(whole->samples == pcm->samples) << file << " in " << parts;
        }
    }
    // The undamaged Vorbis file decodes to exactly the 352800 frames written.
    EXPECT_EQ(frames, decodeSoundFile(path("long.ogg"))->frames);
}

TEST_F(SongDecodeTest, EachThreadIsToldWhyItsOwnFileFailedWhileOthersOpenFilesAtTheSameTime)
{
    // The sound library keeps the reason of a failed open for the whole
    // process; the reason each thread is given must still be its own file's.
    ASSERT_TRUE(soundtest::writeWav(path("good.wav"), 1, 22050, 2000, soundtest::counterSample));
    writeBytes(path("junk.wav"), "RIFF but then nothing that a sound file would hold, only some words");
    struct Case
    {
        const char* file;
        int error;
    };
    // Each thread walks the three cases from its own offset, (t + round) % 3, so in any round
    // different threads open different files.
    const Case cases[] = {{"missing.wav", SE_FILEOPEN}, {"junk.wav", SE_FILEFORM}, {"good.wav", SE_OK}};
    auto openDescriptors = [] {
        // Counts the entries of /proc/self/fd, the process's open descriptors on Linux; the
        // listing's own descriptor is counted alike both times.
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto descriptorsBefore = openDescriptors();
    const int THREADS = 6;
    const int ROUNDS = 150;
    std::vector<std::vector<std::string>> wrong(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < ROUNDS; ++round)
            {
                const Case& c = cases[(t + round) % 3];
                bool decoded = decodeSoundFile(path(c.file)) != nullptr;
                int error = getSoundErrorCode();
                // A round is wrong if the code differs from the file's, if a failing file gives a
                // result, or if the good file gives none.
                if (error != c.error || decoded != (c.error == SE_OK))
                    wrong[t].push_back(std::string(c.file) + " gave " + std::to_string(error));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_TRUE(wrong[t].empty()) << "thread " << t << ": " << wrong[t].size() << " wrong, first "
                                      << (wrong[t].empty() ? "" : wrong[t].front());
    // Each file opened was closed once, whether it decoded or not.
    EXPECT_EQ(descriptorsBefore, openDescriptors());
}
