// What each effect does to a picture, on tiny targets with the data set's own
// programs. Every test writes its pictures into its directory; a failing one
// names them.

#include "postfixture.h"

#include "blurengine.h"
#include "edgedetectionengine.h"
#include "glowengine.h"
#include "lightstreaksengine.h"
#include "mlaaengine.h"
#include "motionblurengine.h"
#include "radialblurengine.h"

#include "math/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace posttest;

namespace
{
// Fixture that runs one effect engine on small float targets and reads the result back, using the
// device m_device and the texture, target, sampler-set and image helpers.
class EffectImagesTest : public PostTest
{
protected:
    // Empties m_keep before the base teardown runs, so the objects held there are released first.
    void TearDown() override
    {
        m_keep.clear();
        PostTest::TearDown();
    }

    // A float colour target of the given size with its texture.
    Reference<Framebuffer> target(int width, int height, Reference<Texture>& texture)
    {
        // A 32-bit float format, so values above 1, such as the glow test's 2.0 spots, are stored
        // without being clamped.
        texture = makeTexture(width, height, PF_RGBA_FP32, nullptr, true);
        Reference<Framebuffer> fb = makeTarget(texture);
        // The target is bound before the clear, so the clear is issued with this target bound; it
        // zeroes all four channels, and every run starts from transparent black.
        m_device->setFramebuffer(fb);
        m_device->setClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
        m_device->clear(CLEAR_COLOR);
        return fb;
    }

    // Runs a glow-type or blur engine (temp and destination as big as the
    // picture) over the picture and returns the destination.
    FloatImage runSeparable(MultiPassEngine& engine, const Reference<Program>& program, const FloatImage& picture,
                            int passes)
    {
        // Source, temp and destination each get a sampler set that binds "tex", in that order, and
        // the engine receives them as one list; passes is handed through unchanged.
        Reference<Texture> source = makeImageTexture(picture, true);
        Reference<Texture> tempTexture, destTexture;
        Reference<Framebuffer> temp = target(picture.width, picture.height, tempTexture);
        Reference<Framebuffer> dest = target(picture.width, picture.height, destTexture);
        // EXPECT rather than ASSERT: a failed initiate still lets the apply and the read-back go
        // ahead.
        EXPECT_TRUE(engine.initiate(temp, dest));
        std::vector<Reference<SamplerSet>> sets = {makeSamplerSet(program, {{"tex", source}}),
                                                   makeSamplerSet(program, {{"tex", tempTexture}}),
                                                   makeSamplerSet(program, {{"tex", destTexture}})};
        engine.apply(m_device, sets, passes);
        // Any OpenGL error raised during the passes fails the test here, before the result is
        // read.
        EXPECT_EQ(0, testsupport::drainGLErrors());
        return readColor(dest);
    }

    // References held until TearDown.
    std::vector<Reference<Object>> m_keep;
};

// Only the alpha channel is written, set to 1 in every pixel; red, green and blue keep whatever
// FloatImage starts them with.
FloatImage blackPicture(int width, int height)
{
    FloatImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y)[3] = 1.0f;
    return image;
}

// Sets red, green and blue to one value and leaves alpha, so the opaque alpha from blackPicture
// stays.
void setGrey(FloatImage& image, int x, int y, float value)
{
    float* p = image.at(x, y);
    p[0] = p[1] = p[2] = value;
}
}

TEST_F(EffectImagesTest, BlurSpreadsALitPixelSymmetricallyAndKeepsItsEnergy)
{
    Reference<Program> program = loadProgram("post/blur");
    ASSERT_TRUE(program != nullptr) << logText();
    // An odd size with the lit pixel at index 10 leaves ten pixels on every side, enough for the
    // checks out to distance 4.
    const int size = 21, c = 10;
    FloatImage picture = blackPicture(size, size);
    setGrey(picture, c, c, 1.0f);
    for (int passes = 1; passes <= 2; ++passes)
    {
        // A fresh engine for each pass count, so the second run does not start from any state left
        // by the first.
        Reference<BlurEngine> engine(new BlurEngine(program));
        FloatImage result = runSeparable(*engine, program, picture, passes);
        std::string name = "blur_" + std::to_string(passes);
        // save returns the picture's path, which goes into each failure message below.
        std::string path = save(result, name, 8.0f);
        ASSERT_FALSE(result.hasNaN()) << path;
        // The lit pixel starts with red 1, so a blur that neither gains nor loses light keeps the
        // red channel's sum at 1, within 0.02.
        EXPECT_NEAR(1.0, result.sum(0), 0.02) << path;
        float centre = result.red(c, c);
        // Below 0.25 at the centre means most of the light has moved out to the neighbours.
        EXPECT_LT(centre, 0.25f) << path;
        for (int d = 1; d <= 4; ++d)
        {
            // The same on all four sides and along both axes, falling off outwards.
            float right = result.red(c + d, c);
            EXPECT_GT(right, 1e-4f) << path << " at " << d;
            // Each step outwards must be darker than the one before it; at d = 1 the right
            // neighbour is compared with the centre itself.
            EXPECT_LT(right, result.red(c + d - 1, c)) << path << " at " << d;
            EXPECT_NEAR(right, result.red(c - d, c), 1e-4f) << path << " at " << d;
            EXPECT_NEAR(right, result.red(c, c + d), 1e-4f) << path << " at " << d;
            EXPECT_NEAR(right, result.red(c, c - d), 1e-4f) << path << " at " << d;
            // Opposite diagonal neighbours must match as well.
            EXPECT_NEAR(result.red(c + d, c + d), result.red(c - d, c - d), 1e-4f) << path << " at " << d;
        }
    }
}

TEST_F(EffectImagesTest, GlowBrightensAroundABrightSpotAndNotADarkOne)
{
    Reference<Program> program = loadProgram("post/glow");
    ASSERT_TRUE(program != nullptr) << logText();
    const int width = 40, height = 24;
    FloatImage picture = blackPicture(width, height);
    // Two 3 x 3 spots on row 12, centred at x 10 and x 30, twenty pixels apart.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            setGrey(picture, 10 + dx, 12 + dy, 2.0f); // above the 0.5 threshold
            setGrey(picture, 30 + dx, 12 + dy, 0.4f); // below it
        }
    Reference<GlowEngine> engine(new GlowEngine(program));
    FloatImage result = runSeparable(*engine, program, picture, 1);
    std::string path = save(result, "glow", 4.0f);
    save(picture, "glow_source", 0.5f);
    ASSERT_FALSE(result.hasNaN()) << path;
    // From d = 2 on, the samples lie outside the 3 x 3 bright spot, so any light there was spread
    // by the glow.
    for (int d = 2; d <= 5; ++d)
    {
        EXPECT_GT(result.luminance(10 + d, 12), 0.01f) << path << " right of the bright spot at " << d;
        EXPECT_GT(result.luminance(10, 12 + d), 0.01f) << path << " above the bright spot at " << d;
        EXPECT_NEAR(result.luminance(10 + d, 12), result.luminance(10 - d, 12), 1e-4f) << path;
    }
    // The right half, from x 20 on, must stay black. The dim spot passes nothing, and the bright
    // spot's glow must not reach nine pixels past the spot's edge at x 11.
    for (int y = 0; y < height; ++y)
        for (int x = 20; x < width; ++x)
            EXPECT_LT(result.luminance(x, y), 1e-5f) << path << " near the dark spot at " << x << "," << y;
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(EffectImagesTest, RadialBlurStreamsAwayFromItsOrigin)
{
    Reference<Program> program = loadProgram("post/radial_blur");
    ASSERT_TRUE(program != nullptr) << logText();
    const int size = 32;
    FloatImage picture = blackPicture(size, size);
    // A bright spot right of the origin (the centre).
    setGrey(picture, 21, 16, 4.0f);
    setGrey(picture, 21, 15, 4.0f);
    Reference<RadialBlurEngine> engine(new RadialBlurEngine(program));
    FloatImage result = runSeparable(*engine, program, picture, 2);
    std::string path = save(result, "radial_blur", 8.0f);
    ASSERT_FALSE(result.hasNaN()) << path;
    // Sums over distances 2 to 4 on both spot rows: right of x 21, which is away from the centre;
    // left of it, which is towards the centre; and above and below the spot.
    double outwards = 0.0, inwards = 0.0, across = 0.0;
    for (int d = 2; d <= 4; ++d)
    {
        outwards += result.luminance(21 + d, 16) + result.luminance(21 + d, 15);
        inwards += result.luminance(21 - d, 16) + result.luminance(21 - d, 15);
        across += result.luminance(21, 16 + d) + result.luminance(21, 15 - d);
    }
    EXPECT_GT(outwards, 0.05) << path;
    // Streaks may only run away from the origin: the inward and the sideways sums must each stay
    // under 5% of the outward one.
    EXPECT_LT(inwards, outwards * 0.05) << path;
    EXPECT_LT(across, outwards * 0.05) << path;

    // The same spot below the bright-pass threshold leaves nothing.
    setGrey(picture, 21, 16, 0.4f);
    setGrey(picture, 21, 15, 0.4f);
    Reference<RadialBlurEngine> dim(new RadialBlurEngine(program));
    FloatImage dark = runSeparable(*dim, program, picture, 2);
    // save sits in the failure message, so the dim picture is written only when this check fails.
    EXPECT_LT(dark.sum(0), 1e-5) << save(dark, "radial_blur_dim", 8.0f);
}

TEST_F(EffectImagesTest, LightStreaksDrawTheBrightPartsAlongBothDiagonals)
{
    Reference<Program> program = loadProgram("post/lightstreaks");
    ASSERT_TRUE(program != nullptr) << logText();
    const int size = 32, c = 16;
    // One bright light on black, and the same light in a dim scene (below the
    // bright-pass threshold everywhere else).
    FloatImage picture = blackPicture(size, size);
    setGrey(picture, c, c, 8.0f);
    // dimScene is a copy of the picture, with every pixel except the light then set to 0.3.
    FloatImage dimScene = picture;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (x != c || y != c)
                setGrey(dimScene, x, y, 0.3f);
    Reference<LightStreaksEngine> engine(new LightStreaksEngine(program));
    FloatImage result = runSeparable(*engine, program, picture, 2);
    std::string path = save(result, "lightstreaks", 2.0f);
    ASSERT_FALSE(result.hasNaN()) << path;
    for (int d = 2; d <= 6; ++d)
    {
        // Four samples d steps along the diagonals against four d steps along the axes. For every
        // d from 2 to 6 the diagonals must exceed 0.02 and be more than four times the axes.
        float diagonal = result.luminance(c + d, c + d) + result.luminance(c - d, c + d) +
                         result.luminance(c + d, c - d) + result.luminance(c - d, c - d);
        float axes = result.luminance(c + d, c) + result.luminance(c - d, c) + result.luminance(c, c + d) +
                     result.luminance(c, c - d);
        EXPECT_GT(diagonal, 0.02f) << path << " at " << d;
        EXPECT_GT(diagonal, 4.0f * axes) << path << " at " << d;
    }
    // The dim rest of the scene stays out of the streaks: neither direction
    // of the first pass lets it through.
    Reference<LightStreaksEngine> dimEngine(new LightStreaksEngine(program));
    FloatImage dim = runSeparable(*dimEngine, program, dimScene, 2);
    std::string dimPath = save(dim, "lightstreaks_dim_scene", 2.0f);
    save(dimScene, "lightstreaks_dim_source", 0.5f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            EXPECT_NEAR(result.luminance(x, y), dim.luminance(x, y), 1e-4f) << dimPath << " at " << x << "," << y;
}

TEST_F(EffectImagesTest, MotionBlurLeavesAStillFrameAndSmearsAlongTheCameraMove)
{
    Reference<Program> program = loadProgram("post/motion_blur");
    ASSERT_TRUE(program != nullptr) << logText();
    const int size = 24;
    FloatImage picture = blackPicture(size, size);
    // Red rises with x, green rises with y, and blue alternates 0.8 and 0.1 in 3 x 3 cells, so any
    // shift of pixels would change the read-back.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float* p = picture.at(x, y);
            p[0] = float(x) / size;
            p[1] = float(y) / size;
            p[2] = (x / 3 + y / 3) % 2 ? 0.8f : 0.1f;
        }
    Reference<Texture> source = makeImageTexture(picture, true);
    // The same depth, 0.95, for every pixel.
    Reference<Texture> depth = makeDepthTexture(size, size, std::vector<float>(size_t(size) * size, 0.95f));
    Reference<Texture> tempTexture, destTexture;
    Reference<Framebuffer> temp = target(size, size, tempTexture);
    Reference<Framebuffer> dest = target(size, size, destTexture);
    std::vector<Reference<SamplerSet>> sets = {
        makeSamplerSet(program, {{"color_buffer", source}, {"depth_buffer", depth}})};

    Matrix4<float> projection, view, moved;
    setPerspective(projection, 45.0f, 1.0f, 1.0f, 1024.0f);
    lookAt(view, Vector3<float>(2.0f, 3.0f, 20.0f), Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 1.0f, 0.0f));
    Matrix4<float> clip = projection * view;
    Reference<MotionBlurEngine> engine(new MotionBlurEngine(program));
    ASSERT_TRUE(engine->initiate(temp, dest));
    // The current matrix gets the inverse of clip and the previous matrix gets clip itself, as in
    // a frame where the camera did not move.
    engine->setCurrentMatrix(inverse(clip));
    engine->setPreviousMatrix(clip);
    engine->apply(m_device, sets, 1);
    FloatImage still = readColor(dest);
    std::string path = save(still, "motion_blur_still");
    save(picture, "motion_blur_source");
    // A still camera must give the picture back within 1e-3 in each colour channel.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(picture.at(x, y)[k], still.at(x, y)[k], 1e-3f) << path << " at " << x << "," << y;

    // The uniforms as the engine set them (uploaded transposed: read back column by column).
    std::vector<float> current = uniformValue(program, "CurrentMatrix", 16);
    std::vector<float> previous = uniformValue(program, "PreviousMatrix", 16);
    Matrix4<float> inv = inverse(clip);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
        {
            // For example, row 1, column 2 sits at index 2 * 4 + 1 = 9.
            EXPECT_FLOAT_EQ(inv(r, col), current[size_t(col * 4 + r)]);
            EXPECT_FLOAT_EQ(clip(r, col), previous[size_t(col * 4 + r)]);
        }
    std::vector<float> texel = uniformValue(program, "TexelSize", 2);
    // 1 / 24 across; only the first component is checked.
    EXPECT_FLOAT_EQ(1.0f / size, texel[0]);

    // The camera moved sideways since the last frame: a vertical bar smears
    // across, the rows stay apart.
    FloatImage bar = blackPicture(size, size);
    // A one-pixel white bar in column 12, running the whole height.
    for (int y = 0; y < size; ++y)
        setGrey(bar, 12, y, 1.0f);
    Reference<Texture> barTexture = makeImageTexture(bar, true);
    std::vector<Reference<SamplerSet>> barSets = {
        makeSamplerSet(program, {{"color_buffer", barTexture}, {"depth_buffer", depth}})};
    // The earlier view has eye and target both 3 further along x, so only the camera's sideways
    // position differs between the frames.
    lookAt(moved, Vector3<float>(5.0f, 3.0f, 20.0f), Vector3<float>(3.0f, 0.0f, 0.0f),
           Vector3<float>(0.0f, 1.0f, 0.0f));
    // Only the previous matrix changes; the current matrix is still inverse(clip) from the still
    // run.
    engine->setPreviousMatrix(projection * moved);
    engine->apply(m_device, barSets, 1);
    FloatImage smeared = readColor(dest);
    path = save(smeared, "motion_blur_moved");
    // Light must reach two columns on either side of the bar, and the bar itself must lose some of
    // its brightness.
    EXPECT_GT(smeared.red(10, 12), 0.02f) << path;
    EXPECT_GT(smeared.red(14, 12), 0.02f) << path;
    EXPECT_LT(smeared.red(12, 12), 0.9f) << path;
    // The bar's total red, 24 from 24 lit pixels, must be kept within 5%.
    EXPECT_NEAR(bar.sum(0), smeared.sum(0), bar.sum(0) * 0.05) << path;
    // Column 11 must read the same on every row except the top two and bottom two, so the smear
    // runs along rows and not between them.
    for (int y = 2; y < size - 2; ++y)
        EXPECT_NEAR(smeared.red(11, y), smeared.red(11, 12), 0.02f) << path << " row " << y;
}

namespace
{
// A box standing in front of the far background: window depth 0.5 inside
// x 4..11, y 5..10 of a 16 x 16 picture, 1 (far) around it.
const int EDGE_SIZE = 16;
bool inBox(int x, int y)
{
    // All four bounds are inclusive, so the box is 8 pixels wide and 6 pixels high.
    return x >= 4 && x <= 11 && y >= 5 && y <= 10;
}
}

TEST_F(EffectImagesTest, EdgeDetectionMarksABoxSilhouetteFromDepthAndFoldsFromNormals)
{
    std::vector<float> boxDepth(EDGE_SIZE * EDGE_SIZE);
    for (int y = 0; y < EDGE_SIZE; ++y)
        for (int x = 0; x < EDGE_SIZE; ++x)
            boxDepth[size_t(y * EDGE_SIZE + x)] = inBox(x, y) ? 0.5f : 1.0f;
    Reference<Texture> depth = makeDepthTexture(EDGE_SIZE, EDGE_SIZE, boxDepth);
    // Normals: facing the viewer left of x 8, turned 45 degrees to the right from x 8 on.
    FloatImage normals(EDGE_SIZE, EDGE_SIZE);
    for (int y = 0; y < EDGE_SIZE; ++y)
        for (int x = 0; x < EDGE_SIZE; ++x)
        {
            float* n = normals.at(x, y);
            n[0] = x < 8 ? 0.0f : 0.7071f;
            n[2] = x < 8 ? 1.0f : 0.7071f;
            // Alpha carries the depth, so the normal texture also holds the box's depth.
            n[3] = boxDepth[size_t(y * EDGE_SIZE + x)];
        }
    Reference<Texture> normalDepth = makeImageTexture(normals, false);

    // Runs the same scene through the depth-only program and the normals program; the expected
    // marks match except for the normals fold.
    for (const char* name : {"post/edge_depth", "post/edge_normals"})
    {
        bool deferred = std::string(name) == "post/edge_normals";
        Reference<Program> program = loadProgram(name);
        ASSERT_TRUE(program != nullptr) << logText();
        Reference<Texture> edgeTexture;
        Reference<Framebuffer> edges = target(EDGE_SIZE, EDGE_SIZE, edgeTexture);
        Reference<EdgeDetectionEngine> engine(new EdgeDetectionEngine(program));
        engine->setCameraRange(1.0f, 1024.0f);
        // No temp target: the edge engine is given only its destination.
        ASSERT_TRUE(engine->initiate(Reference<Framebuffer>(), edges));
        std::vector<Reference<SamplerSet>> sets = {
            deferred ? makeSamplerSet(program, {{"normal_depth", normalDepth}, {"depth_buffer", depth}})
                     : makeSamplerSet(program, {{"depth_buffer", depth}})};
        engine->apply(m_device, sets, 1);
        FloatImage result = readColor(edges);
        // substr(5) drops "post/" from the program name to make the file name.
        std::string path = save(result, std::string(name).substr(5));
        for (int y = 0; y < EDGE_SIZE; ++y)
            for (int x = 0; x < EDGE_SIZE; ++x)
            {
                // Red expects 1 where a pixel and its left neighbour lie on different sides of the
                // box outline, which is columns 4 and 12 on rows 5 to 10.
                bool left = x > 0 && inBox(x, y) != inBox(x - 1, y);
                // Green expects 1 where a pixel and the one at y + 1 differ, which is rows 4 and
                // 10 on columns 4 to 11.
                bool up = y + 1 < EDGE_SIZE && inBox(x, y) != inBox(x, y + 1);
                if (deferred)
                    left = left || x == 8;
                // Exact equality: each mark must be exactly 0 or 1.
                EXPECT_EQ(left ? 1.0f : 0.0f, result.at(x, y)[0]) << path << " left edge at " << x << "," << y;
                EXPECT_EQ(up ? 1.0f : 0.0f, result.at(x, y)[1]) << path << " upper edge at " << x << "," << y;
            }
        // The camera range reaches the program as (2 near, near + far, far - near).
        std::vector<float> range = uniformValue(program, "CameraRange", 3);
        ASSERT_EQ(3u, range.size()) << name;
        EXPECT_FLOAT_EQ(2.0f, range[0]);
        EXPECT_FLOAT_EQ(1025.0f, range[1]);
        EXPECT_FLOAT_EQ(1023.0f, range[2]);
        std::vector<float> texel = uniformValue(program, "TexelSize", 2);
        EXPECT_FLOAT_EQ(1.0f / EDGE_SIZE, texel[0]);
        EXPECT_FLOAT_EQ(1.0f / EDGE_SIZE, texel[1]);
        EXPECT_EQ(0, testsupport::drainGLErrors());
    }
}

TEST_F(EffectImagesTest, MLAASmoothsAHardDiagonalTowardsItsCoverage)
{
    Reference<Program> edgeProgram = loadProgram("post/edge_depth");
    Reference<Program> mlaaProgram = loadProgram("post/mlaa");
    ASSERT_TRUE(edgeProgram != nullptr && mlaaProgram != nullptr) << logText();
    const int size = 32;
    // Bright below the line y = 0.37 x + 5.3, dark above; a surface in front
    // of the far background where it is bright.
    auto line = [](float x) { return 0.37f * x + 5.3f; };
    FloatImage aliased = blackPicture(size, size);
    FloatImage ideal = blackPicture(size, size);
    std::vector<float> depths(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // A pixel is bright when its centre lies under the line. For example, pixel (0, 5) has
            // centre y 5.5, above the line's 5.485 there, so it stays dark.
            bool below = float(y) + 0.5f < line(float(x) + 0.5f);
            setGrey(aliased, x, y, below ? 1.0f : 0.0f);
            // Depth is 0.5 under the line and 1 above it, so the edge pass finds the line from
            // depth alone.
            depths[size_t(y * size + x)] = below ? 0.5f : 1.0f;
            // The share of the pixel under the line.
            const int n = 64;
            float covered = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                // Samples 64 columns across the pixel; h is how far the line rises above the
                // pixel's lower edge, clamped to 0..1. For pixel (0, 5), h runs from 0.3 to 0.67,
                // so its coverage is about 0.485 while its aliased value is 0.
                float h = line(float(x) + (float(i) + 0.5f) / n) - float(y);
                covered += std::min(1.0f, std::max(0.0f, h));
            }
            setGrey(ideal, x, y, covered / n);
        }
    Reference<Texture> color = makeImageTexture(aliased, false);
    Reference<Texture> depth = makeDepthTexture(size, size, depths);
    Reference<Texture> edgeTexture, mlaaTexture;
    Reference<Framebuffer> edgeBuffer = target(size, size, edgeTexture);
    Reference<Framebuffer> mlaaBuffer = target(size, size, mlaaTexture);

    // The first pass writes depth edges into edgeBuffer, whose texture feeds the MLAA pass as
    // edge_buffer.
    Reference<EdgeDetectionEngine> edges(new EdgeDetectionEngine(edgeProgram));
    edges->setCameraRange(1.0f, 1024.0f);
    ASSERT_TRUE(edges->initiate(Reference<Framebuffer>(), edgeBuffer));
    std::vector<Reference<SamplerSet>> edgeSets = {makeSamplerSet(edgeProgram, {{"depth_buffer", depth}})};
    edges->apply(m_device, edgeSets, 1);

    Reference<MLAAEngine> mlaa(new MLAAEngine(mlaaProgram));
    ASSERT_TRUE(mlaa->initiate(Reference<Framebuffer>(), mlaaBuffer));
    std::vector<Reference<SamplerSet>> mlaaSets = {
        makeSamplerSet(mlaaProgram, {{"color_buffer", color}, {"edge_buffer", edgeTexture}})};
    mlaa->apply(m_device, mlaaSets, 1);
    FloatImage result = readColor(mlaaBuffer);
    std::string path = save(result, "mlaa");
    save(aliased, "mlaa_aliased");
    save(ideal, "mlaa_ideal");
    save(readColor(edgeBuffer), "mlaa_edges");
    ASSERT_FALSE(result.hasNaN()) << path;

    double before = 0.0, after = 0.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // before and after total the absolute red error against the coverage picture, for the
            // aliased input and for the MLAA output.
            before += std::fabs(aliased.red(x, y) - ideal.red(x, y));
            after += std::fabs(result.red(x, y) - ideal.red(x, y));
            // Far from the line nothing changes.
            if (std::fabs(float(y) + 0.5f - line(float(x) + 0.5f)) > 2.5f)
            {
                EXPECT_EQ(aliased.red(x, y), result.red(x, y)) << path << " at " << x << "," << y;
            }
        }
    // MLAA must at least halve the total error.
    EXPECT_LT(after, 0.5 * before) << path << ": error " << before << " -> " << after;
    std::vector<float> texel = uniformValue(mlaaProgram, "TexelSize", 2);
    EXPECT_FLOAT_EQ(1.0f / size, texel[0]);
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(EffectImagesTest, GlowTypeUniformsReachThePrograms)
{
    Reference<Program> radialProgram = loadProgram("post/radial_blur");
    Reference<Program> streaksProgram = loadProgram("post/lightstreaks");
    ASSERT_TRUE(radialProgram != nullptr && streaksProgram != nullptr) << logText();
    FloatImage picture = blackPicture(8, 8);

    Reference<RadialBlurEngine> radial(new RadialBlurEngine(radialProgram));
    RadialBlurSettings radialSettings;
    radialSettings.origin.set(0.25f, 0.75f);
    radialSettings.params.set(0.1f, 0.7f);
    radial->setSettings(radialSettings);
    // The returned picture is not used; the run only serves to set the uniforms read back below.
    runSeparable(*radial, radialProgram, picture, 1);
    std::vector<float> origin = uniformValue(radialProgram, "Origin", 2);
    std::vector<float> params = uniformValue(radialProgram, "RadialBlurParams", 2);
    std::vector<float> color = uniformValue(radialProgram, "color", 4);
    EXPECT_EQ(std::vector<float>({0.25f, 0.75f}), origin);
    EXPECT_EQ(std::vector<float>({0.1f, 0.7f}), params);
    // The last draw of a frame passes its source through.
    EXPECT_EQ(std::vector<float>({0.0f, 0.0f, 0.0f, 1.0f}), color);

    Reference<LightStreaksEngine> streaks(new LightStreaksEngine(streaksProgram));
    LightStreaksSettings streakSettings;
    streakSettings.directions[1].set(-2.0f, 0.5f);
    streakSettings.weights[1].set(0.4f, 0.3f, 0.2f, 0.1f);
    streaks->setSettings(streakSettings);
    // After three passes, the values left in the program are the second direction and the second
    // weight set, the ones changed above.
    runSeparable(*streaks, streaksProgram, picture, 3);
    EXPECT_EQ(std::vector<float>({-2.0f, 0.5f}), uniformValue(streaksProgram, "Direction", 2));
    EXPECT_EQ(std::vector<float>({0.4f, 0.3f, 0.2f, 0.1f}), uniformValue(streaksProgram, "Weights", 4));
    EXPECT_EQ(std::vector<float>({4.0f}), uniformValue(streaksProgram, "B", 1));
    // 0.125 is 1 / 8 for the 8 x 8 picture.
    EXPECT_EQ(std::vector<float>({0.125f, 0.125f}), uniformValue(streaksProgram, "TexelSize", 2));
}
