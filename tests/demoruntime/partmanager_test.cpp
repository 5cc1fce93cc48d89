#include "core/logger.h"
#include "datapaths.h"
#include "part.h"
#include "partmanager.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// A part that writes what happens to it into a shared journal.
class RecordingPart : public Part
{
public:
    // initiates sets what initiate() returns, so tests can make a part fail. warmUpBeats is
    // returned unchanged by getWarmUpBeats.
    RecordingPart(const std::string& name, std::vector<std::string>& journal, bool initiates = true,
                  const std::vector<float>& warmUpBeats = std::vector<float>())
        : m_name(name), m_journal(journal), m_initiates(initiates), m_warmUpBeats(warmUpBeats)
    {
    }
    // This entry shows the moment the last reference to the part is dropped.
    ~RecordingPart() override { m_journal.push_back(m_name + " destroyed"); }

    bool initiate() override
    {
        m_journal.push_back(m_name + " initiate");
        return m_initiates;
    }
    void terminate() override { m_journal.push_back(m_name + " terminate"); }
    void onUpdate(float time, float delta) override
    {
        std::ostringstream s;
        s << m_name << " update " << time << " " << delta;
        m_journal.push_back(s.str());
    }
    void onDraw(Reference<Device>& /*device*/, float time, float /*delta*/) override
    {
        std::ostringstream s;
        s << m_name << " draw " << time;
        m_journal.push_back(s.str());
    }
    std::vector<float> getWarmUpBeats() const override { return m_warmUpBeats; }

private:
    std::string m_name;
    // Parts hold a reference to the fixture's journal. TearDown runs PartManager::terminate before
    // the fixture is destroyed, so parts are gone before the journal is.
    std::vector<std::string>& m_journal;
    bool m_initiates;
    std::vector<float> m_warmUpBeats;
};

// The timeline only hands the device on to its parts, so a null one will do.
Reference<Device>& nullDevice()
{
    // Allocated once and never freed, so the returned reference stays valid across every test and
    // through program exit.
    static Reference<Device>* device = new Reference<Device>();
    return *device;
}

class PartManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logPath = testsupport::makeTempDir("partmanager") + "/log.txt";
        // The singleton is destroyed and reopened on this test's log path, so no earlier test's
        // logger carries over.
        Logger::destroyInstance();
        Logger::getInstance()->open(m_logPath);
    }
    void TearDown() override
    {
        // Parts left attached by a test, including ones that failed to initiate, are terminated
        // here so the next test starts with an empty timeline.
        PartManager::terminate();
        Logger::destroyInstance();
    }

    Reference<Part> part(const std::string& name, bool initiates = true,
                         const std::vector<float>& warmUpBeats = std::vector<float>())
    {
        return Reference<Part>(new RecordingPart(name, m_journal, initiates, warmUpBeats));
    }
    // The journal since the last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        // Swapping leaves the member empty, so the next take() returns only newer entries.
        taken.swap(m_journal);
        return taken;
    }
    std::string log() { return testsupport::readFile(m_logPath); }

    std::vector<std::string> m_journal;
    // Every fixture binds to the same shared null device.
    Reference<Device>& m_device = nullDevice();
    std::string m_logPath;
};
}

TEST_F(PartManagerTest, RunsAPartExactlyWhileStartIsAtMostTheBeatAndTheBeatIsBelowStop)
{
    PartManager::attachNamedPart("Intro", part("intro"), 0.0f, 132.0f);
    ASSERT_TRUE(PartManager::initiate());
    // Discards the initiate entry so each case sees only its own frame.
    take();

    struct Case
    {
        float beat;
        bool result;
        std::vector<std::string> journal;
    };
    // The delta is passed through unchanged. From beat 132 on the update returns false and nothing
    // runs. A negative beat runs nothing but still returns true.
    const Case cases[] = {
        {0.0f, true, {"intro update 0 0.25", "intro draw 0"}},
        {131.9f, true, {"intro update 131.9 0.25", "intro draw 131.9"}},
        {132.0f, false, {}},
        {500.0f, false, {}},
        // Before the song starts nothing runs, and that is not the end.
        {-0.5f, true, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, PartManager::update(m_device, c.beat, 0.25f)) << "beat " << c.beat;
        EXPECT_EQ(c.journal, take()) << "beat " << c.beat;
    }
}

TEST_F(PartManagerTest, OverlappingPartsRunInAttachOrderEachUpdatedRightBeforeItIsDrawn)
{
    PartManager::attachNamedPart("TheFight", part("fight"), 438.0f, 591.0f);
    PartManager::attachNamedPart("Overlay", part("overlay"), 424.0f, 591.0f);
    ASSERT_TRUE(PartManager::initiate());
    // Initiation follows attach order, not start beat.
    EXPECT_EQ((std::vector<std::string>{"fight initiate", "overlay initiate"}), take());

    // Both parts cover beat 500, and the one attached first runs first, with update and draw of
    // one part finishing before the next begins.
    EXPECT_TRUE(PartManager::update(m_device, 500.0f, 0.016f));
    EXPECT_EQ((std::vector<std::string>{"fight update 500 0.016", "fight draw 500", "overlay update 500 0.016",
                                        "overlay draw 500"}),
              take());
    // At 430 only Overlay, which starts at 424, is inside its interval.
    EXPECT_TRUE(PartManager::update(m_device, 430.0f, 0.016f));
    EXPECT_EQ((std::vector<std::string>{"overlay update 430 0.016", "overlay draw 430"}), take());
}

TEST_F(PartManagerTest, EachPartsFirstFrameIsLoggedOnceWithItsBeat)
{
    PartManager::attachNamedPart("Intro", part("intro"), 0.0f, 132.0f);
    PartManager::attachNamedPart("PrepareToFight", part("ptf"), 132.0f, 244.0f);
    PartManager::attachNamedPart("Late", part("late"), 1000.0f, 1001.0f);
    ASSERT_TRUE(PartManager::initiate());
    const float beats[] = {-0.5f, 0.25f, 1.0f, 131.9f, 132.5f, 133.0f, 244.0f};
    for (float beat : beats)
        PartManager::update(m_device, beat, 0.1f);
    // Intro's first frame is at 0.25, because -0.5 runs nothing. Beats are printed with two
    // decimals. Beat 244 is PrepareToFight's stop, so it does not run, and Late is never reached.
    EXPECT_EQ("Part Intro started at beat 0.25\nPart PrepareToFight started at beat 132.50\n", log());
    const std::vector<PartManager::TimedPart>& parts = PartManager::getTimedParts();
    ASSERT_EQ(3u, parts.size());
    EXPECT_TRUE(parts[0].m_started);
    EXPECT_TRUE(parts[1].m_started);
    EXPECT_FALSE(parts[2].m_started);
}

TEST_F(PartManagerTest, APartNeverReachedIsInitiatedAndTerminatedButNeverRun)
{
    PartManager::attachNamedPart("A", part("a"), 0.0f, 10.0f);
    PartManager::attachNamedPart("Late", part("late"), 1000.0f, 1001.0f);
    ASSERT_TRUE(PartManager::initiate());
    for (float beat = 0.0f; beat < 10.0f; beat += 1.0f)
        PartManager::update(m_device, beat, 0.1f);
    // Beat 10 is A's stop and no part covers it, so update returns false even though Late lies
    // ahead.
    EXPECT_FALSE(PartManager::update(m_device, 10.0f, 0.1f));
    PartManager::terminate();
    std::vector<std::string> journal = take();
    for (const std::string& entry : journal)
        EXPECT_EQ(std::string::npos, entry.find("late update")) << entry;
    EXPECT_EQ("late initiate", journal[1]);
    // Terminate handles each part in attach order and releases it right after terminating it.
    EXPECT_EQ((std::vector<std::string>{"a terminate", "a destroyed", "late terminate", "late destroyed"}),
              std::vector<std::string>(journal.end() - 4, journal.end()));
}

TEST_F(PartManagerTest, AnEmptyTimelineInitiatesAndEndsAtTheFirstBeat)
{
    EXPECT_TRUE(PartManager::initiate());
    // With no parts, beat 0 already returns false, while a negative beat returns true.
    EXPECT_FALSE(PartManager::update(m_device, 0.0f, 0.1f));
    EXPECT_TRUE(PartManager::update(m_device, -1.0f, 0.1f));
}

TEST_F(PartManagerTest, AFailingPartStopsInitiationAndIsNamedAndEveryPartIsStillTerminated)
{
    PartManager::attachNamedPart("Intro", part("intro"), 0.0f, 132.0f);
    PartManager::attachNamedPart("PrepareToFight", part("ptf", false), 132.0f, 244.0f);
    PartManager::attachNamedPart("TheSkies", part("skies"), 244.0f, 292.0f);
    EXPECT_FALSE(PartManager::initiate());
    // Initiation stops at the failing part, so skies is never initiated.
    EXPECT_EQ((std::vector<std::string>{"intro initiate", "ptf initiate"}), take());
    EXPECT_EQ("Unable to initiate PrepareToFight\n", log());

    PartManager::terminate();
    // Terminate still reaches every attached part, including skies, which was never initiated.
    EXPECT_EQ((std::vector<std::string>{"intro terminate", "intro destroyed", "ptf terminate", "ptf destroyed",
                                        "skies terminate", "skies destroyed"}),
              take());
    // The timeline is empty afterwards.
    EXPECT_FALSE(PartManager::update(m_device, 100.0f, 0.1f));
}

TEST_F(PartManagerTest, BrokenAttachmentsAreReportedAsAssertions)
{
    struct Case
    {
        const char* name;
        bool withPart;
        float start, stop;
        const char* expression;
        bool attached;
    };
    // A zero-length or backward interval is logged but still attached. A null part or a null name
    // is logged and not attached.
    const Case cases[] = {
        {"Same", true, 5.0f, 5.0f, "stop > start", true},
        {"Backwards", true, 6.0f, 5.0f, "stop > start", true},
        {"NoPart", false, 0.0f, 5.0f, "part != 0", false},
        {nullptr, true, 0.0f, 5.0f, "name != 0", false},
    };
    for (const Case& c : cases)
    {
        // Recreated per case, so each case's log holds only its own assertion text.
        Logger::destroyInstance();
        Logger::getInstance()->open(m_logPath);
        Reference<Part> p = c.withPart ? part("p") : Reference<Part>();
        // The reference count before attaching shows whether the manager kept a reference.
        int before = p != nullptr ? p->getReferenceCount() : 0;
        PartManager::attachNamedPart(c.name, p, c.start, c.stop);
        std::string text = log();
        EXPECT_NE(std::string::npos, text.find("PartManager::attachNamedPart +")) << text;
        EXPECT_NE(std::string::npos, text.find(std::string("\t") + c.expression)) << text;
        if (p != nullptr)
        {
            EXPECT_EQ(before + (c.attached ? 1 : 0), p->getReferenceCount());
        }
        // Releases whatever this case attached before the next case begins.
        PartManager::terminate();
    }
    // Nothing left to crash on.
    EXPECT_TRUE(PartManager::initiate());
}

TEST_F(PartManagerTest, WarmUpDrawsStandInsAtEachStartAndNamedBeatAndLeavesThePlayingPartsAlone)
{
    PartManager::attachNamedPart("Intro", part("intro"), 0.0f, 12.0f);
    PartManager::attachNamedPart("Overlay", part("overlay"), 10.0f, 20.0f);
    ASSERT_TRUE(PartManager::initiate());
    take();

    auto createStandIns = [this]() {
        // Beats outside a part's interval are left out; a beat two parts name is drawn once.
        PartManager::attachNamedPart("Intro", part("warm intro", true, {8.0f, 10.0f, 30.0f}), 0.0f, 12.0f);
        PartManager::attachNamedPart("Overlay", part("warm overlay", true, {16.0f, 5.0f}), 10.0f, 20.0f);
        return true;
    };
    EXPECT_EQ(4, PartManager::warmUp(m_device, createStandIns, 0.5f));
    EXPECT_EQ((std::vector<std::string>{"warm intro initiate", "warm overlay initiate",
                                        "warm intro update 0 0.5", "warm intro draw 0",
                                        "warm intro update 8 0.5", "warm intro draw 8",
                                        "warm intro update 10 0.5", "warm intro draw 10",
                                        "warm overlay update 10 0.5", "warm overlay draw 10",
                                        "warm overlay update 16 0.5", "warm overlay draw 16",
                                        "warm intro terminate", "warm intro destroyed",
                                        "warm overlay terminate", "warm overlay destroyed"}),
              take());
    EXPECT_EQ("", log());

    // The playing parts are back, not yet started, and run from their first frame.
    const std::vector<PartManager::TimedPart>& parts = PartManager::getTimedParts();
    ASSERT_EQ(2u, parts.size());
    EXPECT_FALSE(parts[0].m_started);
    EXPECT_TRUE(PartManager::update(m_device, 0.0f, 0.1f));
    EXPECT_EQ((std::vector<std::string>{"intro update 0 0.1", "intro draw 0"}), take());
    EXPECT_EQ("Part Intro started at beat 0.00\n", log());
}

TEST_F(PartManagerTest, AWarmUpWhoseStandInsFailIsReportedAndTheirPartsAreStillTerminated)
{
    PartManager::attachNamedPart("Intro", part("intro"), 0.0f, 12.0f);
    take();
    auto failingStandIns = [this]() {
        PartManager::attachNamedPart("Intro", part("warm intro", false), 0.0f, 12.0f);
        return true;
    };
    EXPECT_EQ(-1, PartManager::warmUp(m_device, failingStandIns, 0.1f));
    EXPECT_EQ((std::vector<std::string>{"warm intro initiate", "warm intro terminate", "warm intro destroyed"}),
              take());
    // A callback that returns false also gives -1, and the original Intro is still the only part
    // in place.
    EXPECT_EQ(-1, PartManager::warmUp(m_device, []() { return false; }, 0.1f));
    ASSERT_EQ(1u, PartManager::getTimedParts().size());
    EXPECT_EQ("Intro", PartManager::getTimedParts()[0].m_name);
}

TEST(PartTest, HasNoSettingsOfItsOwnAndReleasesItsChain)
{
    std::vector<std::string> journal;
    Reference<Part> p(new RecordingPart("p", journal));
    std::stringstream stream("abc");
    // The base class reads nothing, leaving the stream at its first character, and writes nothing.
    EXPECT_TRUE(p->readFromStream(stream));
    EXPECT_EQ('a', stream.get());
    std::ostringstream out;
    EXPECT_TRUE(p->writeToStream(out));
    EXPECT_TRUE(out.str().empty());
    // Nor beats to warm up beyond its start.
    EXPECT_TRUE(p->getWarmUpBeats().empty());

    EXPECT_TRUE(p->getBlitEngine() == nullptr);
    Reference<BlitEngine> chain(new BlitEngine);
    p->setBlitEngine(chain);
    // Setting the chain adds the part's own reference to it, and releasing the part removes that
    // reference again.
    EXPECT_EQ(2, chain->getReferenceCount());
    EXPECT_TRUE(p->getBlitEngine() == chain);
    p = nullptr;
    EXPECT_EQ(1, chain->getReferenceCount());
}

TEST(DataPathsTest, ScenesAndParameterFilesLiveUnderData)
{
    EXPECT_EQ("data/scenes/intro.lwz", getScenePath("intro.lwz"));
    EXPECT_EQ("data/intro.dat", getDataPath("intro.dat"));
}
