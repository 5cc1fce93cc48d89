// The warm-up before the song on a real context with the build's data set:
// stand-ins of a part draw at its warm-up beats while the part that plays
// waits on the timeline; the playing part's first frames must come out as
// they do without a warm-up (no first-frame reset, history, particle or
// spring state of its own, nor anything shared, carried over).
#include "intro/intro.h"
#include "partimagetest.h"
#include "partmanager.h"
#include "preparetofight/preparetofight.h"
#include "thefight/thefight.h"
#include "thegun/thegun.h"
#include "thesentinel/thesentinel.h"
#include "theskies/theskies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
const float DELTA = 1.0f / 30.0f;

struct PartCase
{
    const char* name;
    std::function<Reference<Part>()> create;
    float start;
    float stop;
};

template <typename T>
Reference<Part> make()
{
    return Reference<Part>(new T());
}

class WarmUpTest : public testsupport::PartImageTest
{
protected:
    WarmUpTest() : PartImageTest("warmup-frames") {}

    void releaseParts() override
    {
        PartManager::terminate();
        if (m_part != nullptr)
            m_part->terminate();
        m_part = nullptr;
    }

    // The part's first frame at its start and the one a beat later.
    std::vector<std::vector<float>> firstFrames(Part& part, float start)
    {
        std::vector<std::vector<float>> frames;
        for (float beat : {start, start + 1.0f})
        {
            drawPartFrame(part, beat, beat, DELTA);
            frames.push_back(m_pixels);
        }
        return frames;
    }

    Reference<Part> m_part;
};

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}
}

TEST_F(WarmUpTest, EveryPartsFirstFramesAreTheSameAfterTheWarmUp)
{
    const PartCase cases[] = {
        {"Intro", make<Intro>, 0.0f, 132.0f},
        {"PrepareToFight", make<PrepareToFight>, 132.0f, 244.0f},
        {"TheSkies", make<TheSkies>, 244.0f, 292.0f},
        {"TheSentinel", make<TheSentinel>, 292.0f, 360.0f},
        {"TheGun", make<TheGun>, 360.0f, 438.0f},
        {"TheFight", make<TheFight>, 438.0f, 591.0f},
    };
    for (const PartCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a warm-up.
        m_part = c.create();
        ASSERT_TRUE(m_part->initiate()) << logText();
        std::vector<std::vector<float>> cold = firstFrames(*m_part, c.start);
        m_part->terminate();
        m_part = nullptr;

        // Initiated and waiting on the timeline while its stand-in warms up.
        m_part = c.create();
        ASSERT_TRUE(m_part->initiate()) << logText();
        // From here the timeline holds the part and terminates it.
        Reference<Part> playing = m_part;
        m_part = nullptr;
        PartManager::attachNamedPart(c.name, playing, c.start, c.stop);
        size_t warmUpBeats = PartManager::getWarmUpBeats().size();
        int frames = PartManager::warmUp(
            m_device,
            [&c]() {
                PartManager::attachNamedPart(c.name, c.create(), c.start, c.stop);
                return true;
            },
            DELTA);
        EXPECT_EQ(int(warmUpBeats), frames);
        std::vector<std::vector<float>> warm = firstFrames(*playing, c.start);
        PartManager::terminate();

        for (size_t i = 0; i < cold.size(); ++i)
        {
            EXPECT_TRUE(testsupport::measure(warm[i]).finite) << "frame " << i;
            EXPECT_LT(largestDifference(cold[i], warm[i]), 1e-3f)
                << "frame " << i << ": " << testsupport::meanDifference(cold[i], warm[i]);
        }
        m_pixels = warm.back();
        saveFrame(std::string(c.name) + "_after_warm_up");
    }
}
