// The last shot of the last part at the size the demo is shown at, with the
// overlay's end card drawn over it as the program draws it: the card and the
// lettering of the credits panel must both read, so no letter of the panel
// may lie under the card's lettering or its glow, and the panel's lettering
// must be whole on screen and large enough to read. The frames at beats 575
// and 585 are written as PNG files into the build folder.
#include "thefight/thefight.h"

#include "overlay/overlay.h"
#include "partimagetest.h"
#include "testsupport.h"

#include "io/rmshformat.h"
#include "math/matrix4.h"
#include "rend/textureregistry.h"
#include "scenegraph/camera.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
typedef Vector3<float> V3;
const float DELTA = 1.0f / 30.0f;
const int FRAME_WIDTH = 1280;
const int FRAME_HEIGHT = 720;
const float SHOT_START = 566.0f;
const float SHOT_END = 591.0f;
const int CREDITS_BIN = 9;

// A texture of the registry read back as RGBA floats, row 0 at t = 0.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    const float* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

Picture readTexture(const std::string& name)
{
    Picture picture;
    Reference<Texture> texture = TextureRegistry::get(name);
    if (texture == nullptr)
        return picture;
    glBindTexture(GL_TEXTURE_2D, texture->getID());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &picture.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &picture.height);
    picture.rgba.resize(size_t(picture.width) * picture.height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, picture.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return picture;
}

// The panel's face: a corner and the steps in world space per unit of s and of t.
struct PanelFace
{
    V3 origin;
    V3 alongS;
    V3 alongT;
    bool found = false;
};

PanelFace readPanelFace(const std::string& path)
{
    PanelFace face;
    rmsh::MeshData mesh;
    std::ifstream file(path, std::ios::binary);
    if (!file || rmsh::readMeshData(file, mesh) != rmsh::RS_COMPLETE || int(mesh.bins.size()) <= CREDITS_BIN)
        return face;
    if ((mesh.attributes & rmsh::AF_POSITION) == 0 || (mesh.attributes & rmsh::AF_TEXCOORD) == 0)
        return face;
    size_t stride = size_t(rmsh::getVertexSize(mesh.attributes));
    size_t uvOffset = size_t(rmsh::getVertexSize(mesh.attributes & (rmsh::AF_TEXCOORD - 1)));
    const IndexBin& bin = mesh.bins[CREDITS_BIN];
    if (bin.indexCount < 3)
        return face;
    V3 p[3];
    float uv[3][2];
    for (int k = 0; k < 3; ++k)
    {
        const uint8_t* vertex = &mesh.vertices[mesh.getIndex(uint32_t(bin.firstIndex + k)) * stride];
        std::memcpy(&p[k].x, vertex, sizeof(float) * 3);
        std::memcpy(uv[k], vertex + uvOffset, sizeof(float) * 2);
    }
    // Solve p = origin + s * alongS + t * alongT from the first triangle.
    float ds1 = uv[1][0] - uv[0][0], dt1 = uv[1][1] - uv[0][1];
    float ds2 = uv[2][0] - uv[0][0], dt2 = uv[2][1] - uv[0][1];
    float determinant = ds1 * dt2 - ds2 * dt1;
    if (std::fabs(determinant) < 1.0e-6f)
        return face;
    V3 e1 = p[1] - p[0], e2 = p[2] - p[0];
    face.alongS = (e1 * dt2 - e2 * dt1) * (1.0f / determinant);
    face.alongT = (e2 * ds1 - e1 * ds2) * (1.0f / determinant);
    face.origin = p[0] - face.alongS * uv[0][0] - face.alongT * uv[0][1];
    face.found = true;
    return face;
}

// The texel centres of the credits' gilded letters, as (s, t).
std::vector<std::pair<float, float>> letterTexels(const Picture& credits)
{
    std::vector<std::pair<float, float>> texels;
    for (int y = 0; y < credits.height; ++y)
        for (int x = 0; x < credits.width; ++x)
        {
            const float* c = credits.at(x, y);
            // Gold in the cuts: far more red than blue; the stone face is nearly grey.
            if (c[0] - c[2] > 0.3f)
                texels.emplace_back((x + 0.5f) / credits.width, (y + 0.5f) / credits.height);
        }
    return texels;
}

class TheFightEndCardTest : public testsupport::PartImageTest
{
protected:
    TheFightEndCardTest() : PartImageTest("thefight-frames", true, FRAME_WIDTH, FRAME_HEIGHT) {}

    void releaseParts() override
    {
        if (m_overlay != nullptr)
            m_overlay->terminate();
        m_overlay = nullptr;
        if (m_part != nullptr)
            m_part->terminate();
        m_part = nullptr;
    }

    // One frame as the program draws it: the part, then the overlay over it.
    void drawFrame(float beat, bool read)
    {
        drawPartFrame(*m_part, beat, beat, DELTA, false);
        m_device->resetDevice();
        m_overlay->onUpdate(beat, DELTA);
        m_overlay->onDraw(m_device, beat, DELTA);
        if (read)
            readFrame();
    }

    Reference<TheFight> m_part;
    Reference<Overlay> m_overlay;
};

// Where the card's lettering and glow lie on screen, in pixels (x, y from the
// bottom left): the box round every texel of the card brighter than a trace.
struct ScreenBox
{
    float x0 = 1.0e9f, y0 = 1.0e9f, x1 = -1.0e9f, y1 = -1.0e9f;

    void add(float x, float y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool empty() const { return x1 < x0; }
};

ScreenBox cardBox(const Picture& card)
{
    ScreenBox box;
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x)
        {
            const float* c = card.at(x, y);
            if (std::max(c[0], std::max(c[1], c[2])) > 0.08f)
            {
                box.add(float(x) * FRAME_WIDTH / card.width, float(y) * FRAME_HEIGHT / card.height);
                box.add(float(x + 1) * FRAME_WIDTH / card.width, float(y + 1) * FRAME_HEIGHT / card.height);
            }
        }
    return box;
}

// Where the panel's letters land on screen through the camera of the frame
// just drawn: how many lie under the card, how many off screen or behind the
// camera, and the box round those on screen.
struct LetteringView
{
    int underCard = 0;
    int offScreen = 0;
    ScreenBox box;
};

LetteringView viewLettering(Camera& camera, const PanelFace& panel, const std::vector<std::pair<float, float>>& texels,
                            const ScreenBox& card)
{
    LetteringView view;
    Matrix4<float> m = camera.getProjectionMatrix() * camera.getViewMatrix();
    for (const std::pair<float, float>& st : texels)
    {
        V3 p = panel.origin + panel.alongS * st.first + panel.alongT * st.second;
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = m(r, 0) * p.x + m(r, 1) * p.y + m(r, 2) * p.z + m(r, 3);
        if (clip[3] <= 0.0f)
        {
            ++view.offScreen;
            continue;
        }
        float x = (clip[0] / clip[3] * 0.5f + 0.5f) * FRAME_WIDTH;
        float y = (clip[1] / clip[3] * 0.5f + 0.5f) * FRAME_HEIGHT;
        if (x < 0.0f || x > FRAME_WIDTH || y < 0.0f || y > FRAME_HEIGHT)
            ++view.offScreen;
        else
            view.box.add(x, y);
        if (card.contains(x, y))
            ++view.underCard;
    }
    return view;
}
}

TEST_F(TheFightEndCardTest, TheEndCardLeavesTheCreditsPanelClearToRead)
{
    m_part = new TheFight();
    ASSERT_TRUE(m_part->initiate()) << logText();
    m_overlay = new Overlay({OverlayImage("tarsen", SHOT_START, SHOT_END, 0.1f, 0.5f)});
    ASSERT_TRUE(m_overlay->initiate()) << logText();

    ScreenBox card = cardBox(readTexture("tarsen"));
    ASSERT_FALSE(card.empty());
    PanelFace panel = readPanelFace("data/models/sibenik.rmsh");
    ASSERT_TRUE(panel.found);
    std::vector<std::pair<float, float>> letters = letterTexels(readTexture("credits-diffuse"));
    ASSERT_GT(letters.size(), 1000u) << "the credits' lettering";

    // From the cut into the last shot to its end, a frame a beat.
    for (float beat = SHOT_START; beat < SHOT_END; beat += 1.0f)
    {
        bool keep = beat == 575.0f || beat == 585.0f;
        drawFrame(beat, keep);
        if (keep)
        {
            std::string name = saveFrame("thefight_beat" + std::to_string(int(beat)) + "_endcard");
            testsupport::FrameStats stats = testsupport::measure(m_pixels);
            EXPECT_TRUE(stats.finite) << name;
            EXPECT_GT(stats.luminanceDeviation, 0.02f) << name;
        }
        if (beat < 570.0f)
            continue;
        ASSERT_TRUE(m_part->getCurrentCamera() != nullptr);
        LetteringView view = viewLettering(static_cast<Camera&>(*m_part->getCurrentCamera()), panel, letters, card);
        EXPECT_EQ(0, view.underCard) << "beat " << beat << ": letters of the panel under the card";
        EXPECT_EQ(0, view.offScreen) << "beat " << beat << ": letters of the panel off screen";
        EXPECT_GT(view.box.y1 - view.box.y0, 0.2f * FRAME_HEIGHT) << "beat " << beat << ": lettering too small to read";
    }
    EXPECT_FALSE(logContains("Assertion")) << logText();
}
