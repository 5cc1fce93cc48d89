// The intro part's rules that need no context: which chains a frame queues,
// which camera a curve selects, how long swept paths stay visible, the outline
// file reader's checks, the spark lights' fades and the parameter records.
#include "intro/intro.h"

#include "logcapture.h"
#include "shapeextrude.h"
#include "testsupport.h"

#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "scenegraph/lights.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

TEST(IntroScheduleTest, ChainsAreQueuedOnlyInsideTheirWindows)
{
    struct Case
    {
        float beat;
        bool outlines;
        bool pipes;
        bool blasters;
    };
    // The cases sit on each edge. Outlines are queued from 56 up to 80 and again from 95 up to
    // 110. Pipes run from 80 through 108 inclusive. Blasters are on at 80.5, 94.99 and 95, but not
    // at 80 or 100.
    const Case cases[] = {
        {0.0f, false, false, false},   {55.99f, false, false, false}, {56.0f, true, false, false},
        {79.99f, true, false, false},  {80.0f, false, true, false},   {80.5f, false, true, true},
        {94.99f, false, true, true},   {95.0f, true, true, true},     {100.0f, true, true, false},
        {108.0f, true, true, false},   {108.01f, true, false, false}, {109.99f, true, false, false},
        {110.0f, false, false, false}, {131.9f, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.outlines, Intro::isOutlineWindow(c.beat)) << c.beat;
        EXPECT_EQ(c.pipes, Intro::isPipeWindow(c.beat)) << c.beat;
        EXPECT_EQ(c.blasters, Intro::isBlasterWindow(c.beat)) << c.beat;
    }
}

// The camera is the floor of the curve's value, clamped to [0, count - 1]. So 3.99 floors to 3 and
// clamps to 2, 1.999 gives 1, and with one camera 5.0 gives 0.
TEST(IntroScheduleTest, CameraIsTheCurvesFloorClampedToTheList)
{
    EXPECT_EQ(0, Intro::selectCamera(-0.5f, 3));
    EXPECT_EQ(2, Intro::selectCamera(3.99f, 3));
    EXPECT_EQ(2, Intro::selectCamera(2.0f, 3));
    EXPECT_EQ(1, Intro::selectCamera(1.999f, 3));
    EXPECT_EQ(0, Intro::selectCamera(5.0f, 1));
    // Values no curve should hold still pick a camera of the list.
    EXPECT_EQ(0, Intro::selectCamera(std::nanf(""), 3));
    EXPECT_EQ(2, Intro::selectCamera(1.0e30f, 3));
    EXPECT_EQ(0, Intro::selectCamera(-1.0e30f, 3));
}

TEST(IntroScheduleTest, SweptPathsStayVisibleUntilTheirSectionEnds)
{
    // A path started before a section's boundary disappears at that boundary. Outline paths
    // starting at 79 end at 80, while those starting at 80 stay until 110. For pipes the boundary
    // lies between 86.9, which ends at 94, and 87, which ends at 110.
    EXPECT_EQ(80.0f, Intro::outlineVisibleUntil(79.0f));
    EXPECT_EQ(110.0f, Intro::outlineVisibleUntil(80.0f));
    EXPECT_EQ(94.0f, Intro::pipeVisibleUntil(86.9f));
    EXPECT_EQ(110.0f, Intro::pipeVisibleUntil(87.0f));
}

namespace
{
class OutlineFileTest : public ::testing::Test
{
protected:
    // Each test writes its own bytes into a fresh temp file that loadOutlines then reads.
    void SetUp() override { m_path = testsupport::makeTempDir("introoutlines") + "/outlines.ol"; }

    void writeBytes(const std::string& bytes)
    {
        std::ofstream file(m_path, std::ios::binary);
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Writes the value's four bytes in native byte order, as the loader reads them.
    static void appendInt(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
    static void appendFloat(std::string& out, float v) { out.append(reinterpret_cast<const char*>(&v), 4); }
    // shapes shapes of points points each: a square's corners with outward normals.
    static std::string outlines(int shapes, int points)
    {
        std::string out;
        appendInt(out, shapes);
        for (int s = 0; s < shapes; ++s)
        {
            appendInt(out, points);
            for (int p = 0; p < points; ++p)
            {
                float x = (p & 1) ? 1.0f : -1.0f, y = (p & 2) ? 1.0f : -1.0f;
                for (float v : {x, y, x * 0.7071f, y * 0.7071f})
                    appendFloat(out, v);
            }
        }
        return out;
    }

    std::string m_path;
};
}

TEST_F(OutlineFileTest, NineShapesAreAppendedInFileOrder)
{
    writeBytes(outlines(9, 4));
    Reference<ShapeExtrude> extrude(new ShapeExtrude());
    // The last argument is the shape count the file must hold: in the damaged-file test, a file of
    // 8 shapes is refused.
    ASSERT_TRUE(loadOutlines(m_path, extrude, 9));
    ASSERT_EQ(9, extrude->getOutlineCount());
    EXPECT_EQ(4u, extrude->getOutline(8).size());
    EXPECT_FLOAT_EQ(1.0f, extrude->getOutline(0)[3].position.x);
    EXPECT_FLOAT_EQ(0.7071f, extrude->getOutline(0)[3].normal.y);
}

TEST_F(OutlineFileTest, DamagedFilesAreRefusedWithNothingAppended)
{
    std::string good = outlines(9, 4);
    std::string negativeShapes, negativePoints = good, hugePoints = good;
    appendInt(negativeShapes, -3);
    int32_t minusOne = -1, huge = 0x7fffffff;
    // Offset 4 is the first shape's point count, right after the shape count.
    std::memcpy(&negativePoints[4], &minusOne, 4);
    // A point count of 0x7fffffff asks for far more points than the file holds.
    std::memcpy(&hugePoints[4], &huge, 4);
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"count cut short", good.substr(0, 2)},
        {"last point cut short", good.substr(0, good.size() - 6)},
        {"eight shapes", outlines(8, 4)},
        {"negative shape count", negativeShapes},
        {"negative point count", negativePoints},
        {"point count past the end", hugePoints},
        {"a shape of one point", outlines(9, 1)},
    };
    for (const Case& c : cases)
    {
        writeBytes(c.bytes);
        Reference<ShapeExtrude> extrude(new ShapeExtrude());
        EXPECT_FALSE(loadOutlines(m_path, extrude, 9)) << c.what;
        // Every damaged file must be refused before anything is appended, so a partly read file
        // leaves no outlines behind.
        EXPECT_EQ(0, extrude->getOutlineCount()) << c.what;
    }
    Reference<ShapeExtrude> extrude(new ShapeExtrude());
    // A path that does not exist is refused as well.
    EXPECT_FALSE(loadOutlines(m_path + ".missing", extrude, 9));
}

TEST_F(OutlineFileTest, ADirectoryInPlaceOfTheFileIsRefusedAndNamed)
{
    // A directory at the file's path must fail, and two log lines must name it.
    std::filesystem::create_directory(m_path);
    testsupport::LogCapture log("introoutlines-log");
    Reference<ShapeExtrude> extrude(new ShapeExtrude());
    EXPECT_FALSE(loadOutlines(m_path, extrude, 9));
    EXPECT_EQ(0, extrude->getOutlineCount());
    EXPECT_TRUE(log.hasLine(m_path + ": not a regular file (a directory)"));
    EXPECT_TRUE(log.hasLine("loadOutlines() unable to open " + m_path));
}

TEST(IntroSparkTest, FadesInOverTheHalfBeatBeforeStartAndOutAfterStop)
{
    // The spark runs from beat 10 to beat 20 with size 2 at (0, 4, 0).
    Reference<Node> spark = createSparkLight(10.0f, 20.0f, 2.0f, Vector3<float>(0.0f, 4.0f, 0.0f));
    Light* light = dynamic_cast<Light*>(spark.get());
    ASSERT_TRUE(light != nullptr);
    EXPECT_FLOAT_EQ(3.0f, dynamic_cast<PointLight*>(light)->getRadius());
    const float beats[] = {9.0f, 9.5f, 9.75f, 10.0f, 15.0f, 20.0f, 20.25f, 20.5f, 30.0f};
    // Intensity is 0 up to 9.5, rises linearly to 1 at 10, holds through 20 and falls to 0 at
    // 20.5. So 9.75 and 20.25 both give 0.5.
    const float expected[] = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f};
    for (int i = 0; i < 9; ++i)
    {
        spark->update(beats[i]);
        EXPECT_NEAR(expected[i], light->getIntensity(), 1.0e-5f) << beats[i];
    }
    // Lifted by half its size, moved only by its translation.
    EXPECT_FLOAT_EQ(5.0f, spark->getTransform().m_translation.y);
    // Only the translation flag is set, so no rotation or scale enters the transform.
    EXPECT_EQ(unsigned(TF_TRANSLATION), spark->getTransform().m_flags);
}
