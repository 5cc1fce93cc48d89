// The demo application run for real (window, context, sound) on a small data
// set: the start-up order, its failures and the song settings.
#include "audiowriter.h"
#include "core/logger.h"
#include "demoapplication.h"
#include "gldriverpin.h"
#include "partmanager.h"
#include "testsupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
// Runs the whole DemoApplication against a throw-away data directory. SetUp builds a temporary
// directory with a linked loading screen and a generated Ogg song, and picks a dummy SDL audio
// driver unless one is set. Each test writes data/demo.xml, and run builds a TestDemo, runs it to
// its end and reads back log.txt. TestDemo attaches a JournalPart in createParts, whose Journal
// records start and stop, the frame count and the first and last beat; the first part set writes
// m_journal and any later set writes the warm-up journal. outline keeps the top two levels of the
// log so the start-up order can be compared line by line, and every test checks that the object
// count is back to its SetUp value.
struct Journal
{
    // -1 marks a beat not yet seen; JournalPart::onUpdate sets both on the first frame.
    float firstBeat = -1.0f;
    float lastBeat = -1.0f;
    int frames = 0;
    bool initiated = false;
    bool terminated = false;
};

class JournalPart : public Part
{
public:
    JournalPart(Journal& journal, bool initiates) : m_journal(journal), m_initiates(initiates) {}
    bool initiate() override
    {
        m_journal.initiated = true;
        // Returning false lets a test make the part's start-up fail.
        return m_initiates;
    }
    void terminate() override { m_journal.terminated = true; }
    void onUpdate(float time, float) override
    {
        // The post-increment means 0 is seen only on the first update, which alone sets firstBeat;
        // every update moves lastBeat.
        if (m_journal.frames++ == 0)
            m_journal.firstBeat = time;
        m_journal.lastBeat = time;
    }
    void onDraw(Reference<Device>&, float, float) override {}

private:
    Journal& m_journal;
    bool m_initiates;
};

// The defaults make every start-up step succeed, with the part running from beat 0 to 1.
struct Scenario
{
    bool contentLoads = true;
    bool partsCreate = true;
    bool partInitiates = true;
    float start = 0.0f, stop = 1.0f;
};

class TestDemo : public DemoApplication
{
public:
    TestDemo(const Scenario& setup, Journal& journal, Journal& warmUpJournal)
        : m_setup(setup), m_journal(journal), m_warmUpJournal(warmUpJournal)
    {
    }
    bool onInitiate() override
    {
        // The GL driver stays mapped, so the leak checker knows its allocations by their library.
        testsupport::pinGLDriverLibraries();
        return DemoApplication::onInitiate();
    }
    bool onContentLoaded() override
    {
        // Copies the anisotropy values as they stand when content has loaded, before the base's
        // own onContentLoaded, into public fields that run reads before deleting the demo.
        anisotropy = m_anisotropy;
        maxAnisotropy = m_maxAnisotropy;
        // The base runs first; a scenario with contentLoads false then fails the step even though
        // the base succeeded.
        return DemoApplication::onContentLoaded() && m_setup.contentLoads;
    }
    bool createParts() override
    {
        if (!m_setup.partsCreate)
            return false;
        // The first set plays; the second one stands in for it in the warm-up.
        Journal& journal = m_partSets++ == 0 ? m_journal : m_warmUpJournal;
        PartManager::attachNamedPart("Journal", new JournalPart(journal, m_setup.partInitiates), m_setup.start,
                                     m_setup.stop);
        return true;
    }
    // A demo whose clock stands still must still end.
    void onUpdate() override
    {
        DemoApplication::onUpdate();
        // A default time_point marks the first update; from then on, 30 seconds of wall time end
        // the demo through quit.
        if (m_firstUpdate == std::chrono::steady_clock::time_point())
            m_firstUpdate = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - m_firstUpdate > std::chrono::seconds(30))
            quit();
    }
    float anisotropy = -1.0f;
    float maxAnisotropy = -1.0f;

private:
    std::chrono::steady_clock::time_point m_firstUpdate;
    Scenario m_setup;
    Journal& m_journal;
    Journal& m_warmUpJournal;
    int m_partSets = 0;
};

class DemoApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working directory moves into a fresh temporary directory so the demo finds data/ and
        // writes log.txt there; TearDown moves it back.
        m_previous = std::filesystem::current_path().string();
        m_dir = testsupport::makeTempDir("demoapplication");
        std::filesystem::current_path(m_dir);
        std::filesystem::create_directories("data/shaders");
        std::filesystem::create_directories("data/textures");
        std::filesystem::create_directories("data/models");
        // The loading screen is linked from the build's data directory, not copied.
        std::filesystem::create_symlink(std::string(QV_BUILD_DATA_DIR) + "/loading", "data/loading");
        // Twenty beats of a quiet tone at 120 bpm.
        writeSong(10);
        // A dummy SDL audio driver is used unless the environment already names one, so the song
        // can play without a sound device.
        if (getenv("SDL_AUDIODRIVER") == nullptr)
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The number of objects alive before the test; each test expects the count back at this
        // value once the demo is gone.
        m_baseObjects = Object::getNumObjects();
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    void writeSong(int seconds)
    {
        // Interleaved stereo at 44100 Hz needs 2 * 44100 * seconds samples, for example 882000 for
        // the default 10 s.
        const long frames = 44100 * seconds;
        std::vector<float> samples(2 * frames);
        for (long i = 0; i < 2 * frames; ++i)
            samples[i] = 0.05f * std::sin(0.03f * static_cast<float>(i));
        ASSERT_TRUE(writeOggVorbis("data/song.ogg", samples.data(), frames, 2, 44100, 0.2));
    }

    void writeDemo(const std::string& songAttributes)
    {
        // songAttributes goes inside the song element; framebuffers, shaders, textures and models
        // are left empty.
        std::ofstream out("data/demo.xml");
        out << "<demo><song file=\"song.ogg\" bpm=\"120\" " << songAttributes
            << "/><framebuffers/><shaders/><textures/><models/></demo>";
    }

    // Runs the demo to its end; the log lines it wrote.
    bool run(const Scenario& setup, float anisotropy = 0.0f)
    {
        // The demo is built and deleted on each run, so every run starts with a fresh application
        // and its objects are gone before the count is compared.
        TestDemo* demo = new TestDemo(setup, m_journal, m_warmUpJournal);
        ApplicationProperties props;
        setDefaultProperties(props);
        props.title = "demoapplication test";
        props.width = 160;
        props.height = 90;
        demo->setProperties(props);
        demo->setAnisotropy(anisotropy);
        bool ok = demo->run();
        m_anisotropy = demo->anisotropy;
        m_maxAnisotropy = demo->maxAnisotropy;
        delete demo;
        m_log = testsupport::readFile("log.txt");
        return ok;
    }

    // Top-level and first-level lines from the start-up on (the shell's driver report is skipped).
    std::vector<std::string> outline()
    {
        std::vector<std::string> lines;
        bool started = false;
        for (const std::string& line : testsupport::splitLines(m_log))
        {
            started = started || line == "[initiate]";
            // A line is kept when it is empty, has no leading tab, or has exactly one: a line
            // starting with one tab stays, one starting with two goes. started stays true once the
            // first [initiate] line is seen.
            if (started && (line.empty() || line[0] != '\t' || (line.size() > 1 && line[1] != '\t')))
                lines.push_back(line);
        }
        return lines;
    }

    std::string m_previous;
    std::string m_dir;
    std::string m_log;
    Journal m_journal;
    Journal m_warmUpJournal;
    int m_baseObjects = 0;
    float m_anisotropy = 0.0f;
    float m_maxAnisotropy = 0.0f;
};
}

TEST_F(DemoApplicationTest, StartsUpInOrderRunsTheTimelineAndTakesEverythingDown)
{
    writeDemo("");
    // Four beats (two seconds): the first frame lands inside the part even
    // when a loaded machine is slow to draw it after the song starts.
    Scenario setup;
    setup.stop = 4.0f;
    ASSERT_TRUE(run(setup)) << m_log;
    std::vector<std::string> lines = outline();
    std::vector<std::string> expected = {"[initiate]",
                                         "\t[content]",
                                         "\t[content]",
                                         "\t[unused]",
                                         "\t[unused]",
                                         "\t[warm-up]",
                                         "\t[warm-up]",
                                         "\tWarmed up the parts in",
                                         "\tStarted up in",
                                         "[initiate]",
                                         "Part Journal started at beat",
                                         "First frame shown",
                                         "Post QUIT message",
                                         "[terminate]",
                                         "[terminate]"};
    // The beat of the part's first frame and the times depend on the machine's speed.
    for (std::string& line : lines)
    {
        for (const char* prefix :
             {"Part Journal started at beat", "\tWarmed up the parts in", "\tStarted up in", "First frame shown"})
            if (line.find(std::string(prefix) + " ") == 0)
                line = prefix;
    }
    // Lines the expected list leaves out are dropped before comparing: driver and image-loader
    // lines, lines starting with "Got ", and the quit notice.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) {
                                   return l.find("AMD driver test") != std::string::npos ||
                                          l.find("JPEG:") != std::string::npos || l.find("Got ") == 0 ||
                                          l == "Application has quit";
                               }),
                lines.end());
    EXPECT_EQ(expected, lines) << m_log;
    EXPECT_TRUE(m_journal.initiated);
    EXPECT_TRUE(m_journal.terminated);
    EXPECT_GT(m_journal.frames, 0);
    // The song plays from its beginning.
    EXPECT_LT(m_journal.firstBeat, 2.0f);
    // A stand-in drew the part's first beat before it and went again.
    EXPECT_TRUE(m_warmUpJournal.initiated);
    EXPECT_TRUE(m_warmUpJournal.terminated);
    EXPECT_EQ(1, m_warmUpJournal.frames);
    EXPECT_EQ(0.0f, m_warmUpJournal.firstBeat);
    EXPECT_NE(std::string::npos, m_log.find("\tWarmed up the parts in ")) << m_log;
    EXPECT_NE(std::string::npos, m_log.find(", warm-up ")) << m_log;
    // Every object made during the run is released again.
    EXPECT_EQ(m_baseObjects, Object::getNumObjects());
}

TEST_F(DemoApplicationTest, EachFailingStepEndsStartUpWithoutTheReportOrTheSong)
{
    struct Case
    {
        const char* what;
        bool writeList;
        Scenario setup;
        bool partInitiated;
    };
    Scenario noContent;
    noContent.contentLoads = false;
    Scenario noParts;
    noParts.partsCreate = false;
    Scenario badPart;
    badPart.partInitiates = false;
    const Case cases[] = {
        {"missing content list", false, Scenario(), false},
        {"onContentLoaded fails", true, noContent, false},
        {"createParts fails", true, noParts, false},
        {"a part fails", true, badPart, true},
    };
    for (const Case& c : cases)
    {
        // Removing demo.xml first gives the first case its missing content list; the other cases
        // write it again.
        std::filesystem::remove("data/demo.xml");
        if (c.writeList)
            writeDemo("");
        // The journals are reset so each case's checks see only its own run.
        m_journal = Journal();
        m_warmUpJournal = Journal();
        EXPECT_FALSE(run(c.setup)) << c.what;
        EXPECT_EQ(std::string::npos, m_log.find("[unused]")) << c.what;
        EXPECT_NE(std::string::npos, m_log.find("onInitiate failed")) << c.what;
        EXPECT_NE(std::string::npos, m_log.find("[terminate]")) << c.what;
        EXPECT_EQ(c.partInitiated, m_journal.initiated) << c.what;
        // Shutdown terminates attached parts whether they were initiated or not.
        EXPECT_EQ(c.partInitiated, m_journal.terminated) << c.what;
        EXPECT_EQ(0, m_journal.frames) << c.what;
        EXPECT_FALSE(m_warmUpJournal.initiated) << c.what;
        EXPECT_EQ(m_baseObjects, Object::getNumObjects()) << c.what;
    }
    // m_log holds the last case's run, the one whose part fails to start.
    EXPECT_NE(std::string::npos, m_log.find("Unable to initiate Journal"));
}

TEST_F(DemoApplicationTest, AProgramWithoutAStageItNeedsRefusesStartUp)
{
    // Both used to link without the fragment stage and draw white.
    struct Case
    {
        const char* what;
        const char* missing;
        const char* program;
        const char* named;
    };
    const Case cases[] = {
        {"loading screen without its fragment stage", "loading.fs", nullptr,
         "Unable to open shader: data/loading/loading.fs"},
        {"content program whose fragment stage includes itself", nullptr, "self",
         "Shader include cycle: data/shaders/self.frag included from data/shaders/self.frag"},
    };
    // The loading screen's files one by one, so one can be left out.
    std::filesystem::remove("data/loading");
    std::filesystem::create_directories("data/loading");
    const std::string loading = std::string(QV_BUILD_DATA_DIR) + "/loading/";
    {
        // self.frag includes itself, which start-up has to report as an include cycle; self.vert
        // borrows the loading screen's vertex stage.
        std::ofstream vert("data/shaders/self.vert");
        vert << testsupport::readFile(loading + "loading.vs");
        std::ofstream frag("data/shaders/self.frag");
        frag << "#include <self.frag>\n";
    }
    for (const Case& c : cases)
    {
        // Each case relinks all three loading files except the one it leaves out.
        for (const char* file : {"loading.jpg", "loading.vs", "loading.fs"})
        {
            std::filesystem::remove(std::string("data/loading/") + file);
            if (c.missing == nullptr || std::string(c.missing) != file)
                std::filesystem::create_symlink(loading + file, std::string("data/loading/") + file);
        }
        {
            std::ofstream out("data/demo.xml");
            out << "<demo><song file=\"song.ogg\" bpm=\"120\"/><framebuffers/><shaders>";
            // Only the second case lists a program, named self.
            if (c.program != nullptr)
                out << "<program name=\"" << c.program << "\"/>";
            out << "</shaders><textures/><models/></demo>";
        }
        m_journal = Journal();
        EXPECT_FALSE(run(Scenario())) << c.what;
        EXPECT_NE(std::string::npos, m_log.find(c.named)) << c.what << "\n" << m_log;
        EXPECT_NE(std::string::npos, m_log.find("onInitiate failed")) << c.what;
        EXPECT_FALSE(m_journal.initiated) << c.what;
        EXPECT_EQ(0, m_journal.frames) << c.what;
        EXPECT_EQ(m_baseObjects, Object::getNumObjects()) << c.what;
    }
}

TEST_F(DemoApplicationTest, TheSongStartsAtItsStartBeatAndAnisotropyIsClamped)
{
    // The song starts at beat 16 and loops; the part covers beats 0 to 19.
    writeDemo("start=\"16\" stop=\"16\" looping=\"yes\"");
    Scenario setup;
    setup.start = 0.0f;
    setup.stop = 19.0f;
    // An anisotropy of 1e6 is far above any limit, so the applied value has to come out clamped to
    // the reported maximum.
    ASSERT_TRUE(run(setup, 1.0e6f)) << m_log;
    EXPECT_GE(m_journal.firstBeat, 16.0f) << m_log;
    // Well before the end of the part: it did not play from the start.
    EXPECT_LT(m_journal.firstBeat, 18.5f) << m_log;
    EXPECT_GT(m_maxAnisotropy, 0.0f);
    EXPECT_EQ(m_maxAnisotropy, m_anisotropy);
}

TEST_F(DemoApplicationTest, ASongShorterThanTheTimelineIsLoggedAndTheDemoStillPlaysToItsEnd)
{
    // Two beats of song under a part of four.
    writeSong(1);
    writeDemo("");
    Scenario setup;
    setup.stop = 4.0f;
    ASSERT_TRUE(run(setup)) << m_log;
    // At 120 bpm four beats last 2 s against the song's 1 s, hence the 1.0 s shortfall.
    EXPECT_NE(std::string::npos, m_log.find("\n\tdata/song.ogg is shorter than the demo by 1.0 s\n")) << m_log;
    // The part ran past the song's end, up to its own end, where the demo quit by itself.
    EXPECT_GT(m_journal.lastBeat, 3.5f) << m_log;
    EXPECT_LT(m_journal.lastBeat, 4.0f) << m_log;
    EXPECT_NE(std::string::npos, m_log.find("Post QUIT message")) << m_log;
}
