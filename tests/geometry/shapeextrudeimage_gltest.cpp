// A swept tube drawn for real: a growing pipe along x through the origin, lit
// from above, seen from +z with back faces culled.
#include "shapeextrude.h"

#include "glcontext.h"
#include "pngwriter.h"
#include "shapeextrudetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shapetesting;

namespace
{
// Positions go straight to clip space with no camera matrix: x is scaled by 0.45, y by 0.8, and z
// by -0.3 so that +z lands nearer under the default depth test. The pipe runs from x = -2 to 2,
// which maps to clip x -0.9 to 0.9, i.e. columns about 6.4 to 121.6 of 128. Its radius of 0.5 maps
// to clip y ±0.4, i.e. rows 19.2 to 44.8 of 64.
const char* VERTEX_SOURCE = R"(#version 330 core
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
out vec3 normal;
void main()
{
    normal = NORMAL;
    gl_Position = vec4(POSITION.x * 0.45, POSITION.y * 0.8, -POSITION.z * 0.3, 1.0);
}
)";

// The 0.1 ambient term keeps every drawn pixel's red channel at about 25 or more, so coverage can
// count red > 0 against the black clear colour. A normal of (0, 1, 0) gives light ≈ 0.8 / 1.044 ≈
// 0.77 (about 201), while (0, -1, 0) gives 0 (about 25).
const char* FRAGMENT_SOURCE = R"(#version 330 core
in vec3 normal;
out vec4 color;
void main()
{
    float light = max(dot(normalize(normal), normalize(vec3(-0.3, 0.8, 0.6))), 0.0);
    color = vec4(vec3(0.1 + 0.9 * light), 1.0);
}
)";

class ShapeExtrudeImageTest : public testsupport::GLTest
{
protected:
    static const int WIDTH = 128;
    static const int HEIGHT = 64;

    void SetUp() override
    {
        GLTest::SetUp();
        // A fatal assertion in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_image.create(WIDTH, HEIGHT));
        std::string log;
        m_program = testsupport::buildRawProgram(VERTEX_SOURCE, FRAGMENT_SOURCE, &log);
        // Zero means the build failed; the log text goes into the failure message.
        ASSERT_NE(0u, m_program) << log;
    }

    void TearDown() override
    {
        // The program id is still 0 if SetUp stopped before the build.
        if (m_program)
            glDeleteProgram(m_program);
        m_image.destroy();
        GLTest::TearDown();
    }

    // Draws every index of the mesh; returns the pixels, bottom row first, and saves them.
    std::vector<testsupport::RGBA> draw(Mesh& mesh, const std::string& name)
    {
        m_image.bind();
        m_image.clear(0.0f, 0.0f, 0.0f, 1.0f);
        glEnable(GL_DEPTH_TEST);
        // With culling of counter-clockwise-back faces, only outward-wound triangles facing the
        // viewer are drawn, so the picture also depends on the mesh's winding.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glUseProgram(m_program);
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        mesh.getVertexBuffer()->bind();
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // Vertices are 32 bytes: position at offset 0, normal at offset 12; the last 8 bytes are
        // not read by this shader.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
        mesh.getIndexBuffer()->bind();
        const IndexBin& bin = mesh.getIndexBins()[0];
        // Only the first index bin is drawn, with the index type the buffer reports.
        glDrawElements(GL_TRIANGLES, bin.indexCount, mesh.getIndexBuffer()->getNativeIndexType(), nullptr);
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vao);
        glUseProgram(0);
        // Restores the default GL state so later draws in the same context start clean.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        EXPECT_EQ(0, testsupport::drainGLErrors());

        std::vector<testsupport::RGBA> pixels = m_image.readPixels();
        ColorImage image;
        image.width = WIDTH;
        image.height = HEIGHT;
        image.channels = 3;
        image.pixels.resize(static_cast<size_t>(WIDTH) * HEIGHT * 3);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
            {
                // readPixels returns the bottom row first and the PNG wants the top row first, so
                // image row y takes source row HEIGHT - 1 - y.
                const testsupport::RGBA& c = pixels[static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + x];
                unsigned char* out = &image.pixels[(static_cast<size_t>(y) * WIDTH + x) * 3];
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            }
        writeColorPng(tempDir() + "/" + name + ".png", image);
        // The pixels are returned unflipped, so the row numbers in the checks count up from the
        // bottom.
        return pixels;
    }

    // Pixels lit by the tube in columns [x0, x1).
    static int coverage(const std::vector<testsupport::RGBA>& pixels, int x0, int x1)
    {
        int lit = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = x0; x < x1; ++x)
                if (pixels[static_cast<size_t>(y) * WIDTH + x].r > 0)
                    ++lit;
        return lit;
    }

    static float rowBrightness(const std::vector<testsupport::RGBA>& pixels, int y)
    {
        float sum = 0.0f;
        // Averages the red channel over columns 32 to 63, which lie inside the pipe's span at full
        // length.
        for (int x = WIDTH / 4; x < WIDTH / 2; ++x)
            sum += pixels[static_cast<size_t>(y) * WIDTH + x].r;
        return sum / static_cast<float>(WIDTH / 4);
    }

    testsupport::OffscreenTarget m_image;
    GLuint m_program = 0;
};
}

TEST_F(ShapeExtrudeImageTest, GrowingPipeThroughTheOriginIsDrawnLitFromAbove)
{
    ShapeExtrude extrude;
    addCircle(extrude, 16, 0.5f);
    extrude.setSegments(16);
    extrude.attachExtrudeFunction(line(Vector3<float>(-2.0f, 0.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)), 0.0f,
                                  4.0f);
    Mesh* mesh = extrude.create(true, true, false);
    ASSERT_NE(nullptr, mesh);

    // Grown to its full length.
    extrude.mapVBO();
    extrude.update(4.0f);
    extrude.unmapVBO();
    std::vector<testsupport::RGBA> full = draw(*mesh, "pipe_full");
    // The band |y| < 0.5 covers the middle 40% of the rows over the whole width (less the last step).
    int band = coverage(full, 0, WIDTH);
    EXPECT_GT(band, WIDTH * HEIGHT * 30 / 100);
    EXPECT_LT(band, WIDTH * HEIGHT * 50 / 100);
    // Columns 4 to 11 hold the left end near column 6.4; columns 112 to 119 sit just inside the
    // right end near 121.6.
    EXPECT_GT(coverage(full, 4, 12), 0);
    EXPECT_GT(coverage(full, WIDTH - 16, WIDTH - 8), 0);
    // Nothing above or below the pipe.
    for (int x = 0; x < WIDTH; ++x)
    {
        // full[x] is the bottom row, and the second index is the top row.
        EXPECT_EQ(0, full[x].r);
        EXPECT_EQ(0, full[static_cast<size_t>(HEIGHT - 1) * WIDTH + x].r);
    }
    // Lit from above: the upper side of the pipe is brighter than the lower side.
    float upper = rowBrightness(full, HEIGHT / 2 + 8);
    // Rows 40 and 23 are about ±0.33 in y on the near side. Their normals, about (0, ±0.66, 0.75),
    // give roughly 241 for the upper row and 25 for the lower one.
    float lower = rowBrightness(full, HEIGHT / 2 - 8);
    EXPECT_GT(upper, lower + 40.0f) << "upper " << upper << ", lower " << lower;

    // Half grown: the right half of the picture stays empty.
    extrude.mapVBO();
    extrude.update(2.0f);
    extrude.unmapVBO();
    std::vector<testsupport::RGBA> half = draw(*mesh, "pipe_half");
    // At time 2 the pipe ends at x = 0, which is column 64. Columns 6.4 to 60 over about 25.6 rows
    // give about 1370 pixels, roughly 17%.
    EXPECT_GT(coverage(half, 0, WIDTH / 2 - 4), WIDTH * HEIGHT * 15 / 100);
    // A margin of 4 columns past the end cap at column 64 must stay black.
    EXPECT_EQ(0, coverage(half, WIDTH / 2 + 4, WIDTH));
}
