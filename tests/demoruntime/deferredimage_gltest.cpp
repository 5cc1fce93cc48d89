// Image tests of the deferred renderer on the real context: a floor and a box
// lit by each kind of light, read back from the light accumulation buffer.
// A failing check writes the picture as a PNG and names it in the message.

#include "deferredfixture.h"

#include "rend/texture2d.h"
#include "rend/texturecube.h"
#include "scenegraph/lights.h"

#include <cmath>

using namespace deferredtest;

namespace
{
typedef Vector3<float> V3;
const V3 WHITE(1.0f, 1.0f, 1.0f);
const float ALBEDO = 0.8f;
const float PI = float(M_PI);
// Points light down their local +z; this turns +z to world -y.
const V3 POINTING_DOWN(0.0f, -PI / 2.0f, 0.0f);

float falloff(float distance, float range)
{
    float x = std::min(1.0f, distance / range);
    return (1.0f - x * x) * (1.0f - x * x);
}

// Diffuse light on the floor (normal +y) from a point light.
float floorLight(const V3& light, const V3& floor, float range)
{
    V3 toLight = light - floor;
    float d = toLight.length();
    return ALBEDO * falloff(d, range) * std::max(0.0f, toLight.y / d);
}

V3 onCircle(float radius, float angle, float y = 0.0f)
{
    return V3(radius * std::cos(angle), y, radius * std::sin(angle));
}

Reference<Texture> solidCube(const V3 colors[6])
{
    Reference<TextureCube> cube(new TextureCube());
    cube->create(4, 4, PF_RGB_888);
    cube->bind();
    const CubeSide sides[6] = {CS_POSITIVE_X, CS_NEGATIVE_X, CS_POSITIVE_Y, CS_NEGATIVE_Y, CS_POSITIVE_Z, CS_NEGATIVE_Z};
    for (int face = 0; face < 6; ++face)
    {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), {(unsigned char)(colors[face].x * 255), (unsigned char)(colors[face].y * 255),
                                         (unsigned char)(colors[face].z * 255)});
        cube->uploadData(sides[face], 0, pixels.data(), 0);
    }
    TextureState state = cube->getTextureState();
    state.magFilter = state.minFilter = NEAREST;
    cube->setTextureState(state);
    cube->unbind();
    return Reference<Texture>(cube.get());
}
}

class DeferredImageTest : public DeferredContentTest
{
};

TEST_F(DeferredImageTest, DirectionalLightLightsFacesByTheirNormal)
{
    buildFloorAndBox();
    setCamera(V3(5, 5, 9), V3(0, 1, 0));
    // Towards the light: the third row of its world matrix, here (sin h, cos h, 0) = (1, 1, 0) / sqrt 2.
    Reference<Node> light(new DirectionalLight(WHITE, 1.0f, 1.0f / 6.0f, 256.0f));
    place(light.get(), V3(0, 10, 0), V3(PI / 4.0f, -PI / 2.0f, 0));
    addNode(light);
    ASSERT_TRUE(initiatePart());
    drawFrame();

    const float k = std::sqrt(0.5f);
    struct Case
    {
        V3 point;
        float expected;
    } cases[] = {{V3(0, 2, 0), ALBEDO * k},   // top, normal +y
                 {V3(1, 1, 0), ALBEDO * k},   // side facing +x
                 {V3(0, 1, 1), 0.0f},         // side facing +z, edge on to the light
                 {V3(3, 0, 3), ALBEDO * k}};  // floor
    for (const Case& c : cases)
    {
        Color color = at(c.point);
        EXPECT_NEAR(c.expected, color.r, 0.02f) << c.point.x << "," << c.point.y << "," << c.point.z << " "
                                                << saveImage("directional");
        EXPECT_NEAR(color.r, color.b, 0.01f);
    }
}

TEST_F(DeferredImageTest, PointLightFallsOffToBlackAtItsRadius)
{
    buildFloorAndBox(V3(-7, 0, -7));
    setCamera(V3(0, 12, 9), V3(0, 0, 0));
    const V3 position(0, 1, 0);
    const float radius = 4.0f;
    Reference<Node> light(new PointLight(WHITE, 1.0f, radius));
    place(light.get(), position, V3(0, 0, 0));
    addNode(light);
    ASSERT_TRUE(initiatePart());
    drawFrame();

    for (int i = 0; i < 8; ++i)
    {
        float angle = i * PI / 4.0f;
        float previous = 2.0f;
        for (float r : {0.0f, 1.0f, 2.0f, 3.0f, 3.6f})
        {
            V3 p;
            float value = atFloor(onCircle(r, angle), p).r;
            EXPECT_NEAR(floorLight(position, p, radius), value, 0.01f) << "r " << r << " " << saveImage("point");
            EXPECT_LE(value, previous + 0.02f) << "r " << r;
            previous = value;
        }
        // Out of reach: every pixel whose floor point lies beyond the radius is black.
        V3 p;
        float rim = atFloor(onCircle(3.95f, angle), p).r;
        if ((p - position).length() >= radius)
            EXPECT_EQ(0.0f, rim) << saveImage("point");
        else
            EXPECT_NEAR(floorLight(position, p, radius), rim, 0.002f) << saveImage("point");
        EXPECT_EQ(0.0f, at(onCircle(4.2f, angle)).r) << saveImage("point");
        EXPECT_EQ(0.0f, at(onCircle(5.0f, angle)).r) << saveImage("point");
    }
}

TEST_F(DeferredImageTest, SpotLightLightsInsideItsConeOnly)
{
    buildFloorAndBox(V3(-7, 0, -7));
    setCamera(V3(0, 12, 9), V3(0, 0, 0));
    const V3 position(0, 6, 0);
    // Cone 0.4 rad with a 0.1 rad edge: full light within 6 tan 0.3 = 1.86, none beyond 6 tan 0.4 = 2.54.
    Reference<Node> light(new SpotLight(WHITE, 1.0f, 12.0f, 0.4f, 0.1f));
    place(light.get(), position, POINTING_DOWN);
    addNode(light);
    ASSERT_TRUE(initiatePart());
    drawFrame();

    for (int i = 0; i < 8; ++i)
    {
        float angle = i * PI / 4.0f;
        for (float r : {0.0f, 1.0f, 1.7f})
        {
            V3 p;
            float value = atFloor(onCircle(r, angle), p).r;
            EXPECT_NEAR(floorLight(position, p, 12.0f), value, 0.01f) << "r " << r << " " << saveImage("spot");
        }
        float edge = at(onCircle(2.2f, angle)).r;
        EXPECT_GT(edge, 0.0f) << saveImage("spot");
        EXPECT_LT(edge, floorLight(position, onCircle(2.2f, angle), 12.0f)) << saveImage("spot");
        EXPECT_EQ(0.0f, at(onCircle(2.7f, angle)).r) << saveImage("spot");
        EXPECT_EQ(0.0f, at(onCircle(4.0f, angle)).r) << saveImage("spot");
    }
}

TEST_F(DeferredImageTest, LinearLightLightsAlongItsLengthWithinItsRadius)
{
    buildFloorAndBox(V3(-7, 0, -7));
    setCamera(V3(0, 12, 10), V3(0, 0, 1));
    // Length 6 along local +z, turned to world +x: from (-3, 0.5, 2) to (3, 0.5, 2).
    Reference<Node> light(new LinearLight(WHITE, 1.0f, 6.0f, 2.0f));
    place(light.get(), V3(-3, 0.5f, 2), V3(-PI / 2.0f, 0, 0));
    addNode(light);
    ASSERT_TRUE(initiatePart());
    drawFrame();

    for (const V3& floor : {V3(-2.5f, 0, 2), V3(0, 0, 2), V3(2.5f, 0, 2), V3(0, 0, 3.2f), V3(1, 0, 0.8f),
                            V3(-3.8f, 0, 2), V3(3.8f, 0, 2)})
    {
        V3 p;
        float value = atFloor(floor, p).r;
        // Lit from the nearest point of the segment.
        V3 nearest(std::min(3.0f, std::max(-3.0f, p.x)), 0.5f, 2.0f);
        EXPECT_NEAR(floorLight(nearest, p, 2.0f), value, 0.01f) << floor.x << "," << floor.z << " "
                                                               << saveImage("linear");
    }
    for (const V3& dark : {V3(0, 0, 4.2f), V3(0, 0, -0.2f), V3(-5.2f, 0, 2), V3(5.2f, 0, 2), V3(2, 0, 4.5f)})
        EXPECT_EQ(0.0f, at(dark).r) << dark.x << "," << dark.z << " " << saveImage("linear");
}

TEST_F(DeferredImageTest, AreaLightWrapsAroundAndEndsAtItsRadius)
{
    buildFloorAndBox();
    setCamera(V3(5, 7, 9), V3(1, 0, 0));
    const V3 position(2.5f, 2, 0);
    Reference<Node> light(new AreaLight(WHITE, 1.0f, 4.0f));
    place(light.get(), position, V3(0, 0, 0));
    addNode(light);
    ASSERT_TRUE(initiatePart());
    drawFrame();

    // The top of the box lies edge on to the light and still gets a third of it.
    EXPECT_NEAR(ALBEDO * falloff(2.0f, 4.0f) / 3.0f, at(V3(0.5f, 2, 0)).r, 0.02f) << saveImage("area");
    V3 p;
    float below = atFloor(V3(2.5f, 0, 0), p).r;
    EXPECT_NEAR(floorLight(position, p, 4.0f), below, 0.01f) << saveImage("area");
    for (const V3& dark : {V3(2.5f, 0, 3.6f), V3(6.3f, 0, 0), V3(2.5f, 0, -3.6f)})
        EXPECT_EQ(0.0f, at(dark).r) << dark.x << "," << dark.z << " " << saveImage("area");
}

TEST_F(DeferredImageTest, CubeLightIsTintedByTheFaceOfItsCubeMapTowardsThePoint)
{
    buildFloorAndBox(V3(-7, 0, -7));
    setCamera(V3(0, 12, 9), V3(0, 0, 0));
    const V3 colors[6] = {V3(0, 0, 1), V3(1, 1, 0), V3(1, 0, 0), V3(0, 1, 0), V3(1, 0, 1), V3(0, 1, 1)};
    const V3 position(0, 1.5f, 0);
    Reference<Node> light(new CubeLight(WHITE, 1.0f, 5.0f, solidCube(colors)));
    place(light.get(), position, V3(0, 0, 0));
    addNode(light);
    ASSERT_TRUE(initiatePart());
    drawFrame();

    // Below the light: the -y face (green). Far to +x: the +x face (blue); to -z: the -z face (cyan).
    V3 below(0.3f, 0, 0.3f), east(3.2f, 0, 0), north(0, 0, -3.2f);
    Color c = at(below);
    EXPECT_NEAR(floorLight(position, below, 5.0f), c.g, 0.02f) << saveImage("cube");
    EXPECT_NEAR(0.0f, c.r, 0.01f) << saveImage("cube");
    EXPECT_NEAR(0.0f, c.b, 0.01f) << saveImage("cube");
    c = at(east);
    EXPECT_NEAR(floorLight(position, east, 5.0f), c.b, 0.02f) << saveImage("cube");
    EXPECT_NEAR(0.0f, c.r + c.g, 0.01f) << saveImage("cube");
    c = at(north);
    EXPECT_NEAR(floorLight(position, north, 5.0f), c.g, 0.02f) << saveImage("cube");
    EXPECT_NEAR(floorLight(position, north, 5.0f), c.b, 0.02f) << saveImage("cube");
    EXPECT_NEAR(0.0f, c.r, 0.01f) << saveImage("cube");
    EXPECT_EQ(0.0f, at(V3(5.5f, 0, 0)).b) << saveImage("cube");
}

TEST_F(DeferredImageTest, AmbientLightGivesEverySurfaceItsAlbedoAndLeavesTheBackgroundBlack)
{
    buildFloorAndBox();
    setCamera(V3(5, 4, 9), V3(0, 1, 0));
    const V3 color(0.2f, 0.3f, 0.4f);
    Reference<Node> light(new AmbientLight(color, 1.0f));
    addNode(light);
    ASSERT_TRUE(initiatePart());
    drawFrame();

    for (const V3& p : {V3(0, 2, 0), V3(1, 1, 0), V3(0, 1, 1), V3(3, 0, 3), V3(-4, 0, -4)})
    {
        Color c = at(p);
        EXPECT_NEAR(ALBEDO * color.x, c.r, 0.01f) << saveImage("ambient");
        EXPECT_NEAR(ALBEDO * color.y, c.g, 0.01f) << saveImage("ambient");
        EXPECT_NEAR(ALBEDO * color.z, c.b, 0.01f) << saveImage("ambient");
    }
    // Above the horizon there is no geometry.
    Color sky = pixel(WIDTH / 2, HEIGHT - 1);
    EXPECT_EQ(0.0f, sky.r + sky.g + sky.b) << saveImage("ambient");
}

TEST_F(DeferredImageTest, ProjectiveLightProjectsItsPictureUprightInsideItsCone)
{
    buildFloorAndBox(V3(-7, 0, -7));
    setCamera(V3(0, 12, 9), V3(0, 0, 0));
    // Bottom row red, green; top row blue, white.
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Reference<Texture2D> picture(new Texture2D());
    picture->create(2, 2, PF_RGBA_8888);
    picture->bind();
    picture->uploadData(0, texels, 0);
    TextureState state = picture->getTextureState();
    state.magFilter = state.minFilter = NEAREST;
    state.wrapS = state.wrapT = CLAMP_TO_EDGE;
    picture->setTextureState(state);
    picture->unbind();
    // A 60 degree picture from 6 above covers |x|, |z| < 3.46; the cone (0.7 rad) reaches 5.
    const V3 position(0, 6, 0);
    Reference<Node> light(
        new ProjectiveLight(WHITE, 1.0f, 12.0f, 60.0f, 0.7f, 0.05f, Reference<Texture>(picture.get())));
    place(light.get(), position, POINTING_DOWN);
    addNode(light);
    ASSERT_TRUE(initiatePart());
    drawFrame();

    // Seen from the light looking down with its +y (world +z) up, its right is world -x.
    struct Case
    {
        V3 floor;
        V3 texel;
    } cases[] = {{V3(1.5f, 0, -1.5f), V3(1, 0, 0)},   // left bottom: red
                 {V3(-1.5f, 0, -1.5f), V3(0, 1, 0)},  // right bottom: green
                 {V3(1.5f, 0, 1.5f), V3(0, 0, 1)},    // left top: blue
                 {V3(-1.5f, 0, 1.5f), V3(1, 1, 1)}};  // right top: white
    for (const Case& c : cases)
    {
        float expected = floorLight(position, c.floor, 12.0f);
        Color color = at(c.floor);
        EXPECT_NEAR(expected * c.texel.x, color.r, 0.02f) << c.floor.x << "," << c.floor.z << " " << saveImage("projective");
        EXPECT_NEAR(expected * c.texel.y, color.g, 0.02f) << c.floor.x << "," << c.floor.z << " " << saveImage("projective");
        EXPECT_NEAR(expected * c.texel.z, color.b, 0.02f) << c.floor.x << "," << c.floor.z << " " << saveImage("projective");
    }
    // Inside the cone but off the picture, and outside the cone.
    for (const V3& dark : {V3(0, 0, 4.0f), V3(4.0f, 0, 0), V3(0, 0, -6.0f)})
        EXPECT_EQ(0.0f, at(dark).luminance()) << dark.x << "," << dark.z << " " << saveImage("projective");
}

TEST_F(DeferredImageTest, ShadowCastingSpotLightLeavesTheBoxShadowOnTheFloor)
{
    buildFloorAndBox();
    setCamera(V3(4, 9, 12), V3(1.5f, 0, 0));
    // From (-6, 6, 0) towards (1, 0, 0): the box's shadow covers the floor from x = 1 to about 4.5.
    Reference<SpotLight> spot(new SpotLight(WHITE, 1.0f, 20.0f, 0.6f, 0.1f));
    V3 d(7, -6, 0);
    d.normalize();
    place(spot.get(), V3(-6, 6, 0), V3(std::atan2(-d.x, d.z), std::asin(d.y), 0));
    spot->setCastShadows(true);
    Reference<Texture> depth;
    Reference<Framebuffer> shadowBuffer = makeShadowBuffer(256, depth);
    ASSERT_TRUE(shadowBuffer != nullptr);
    spot->getShadowMap() = depth;
    Reference<Node> light(spot.get());
    addNode(light);
    m_part->m_beforeDraw = [&](Reference<Device>& device) {
        m_part->drawSpotLightShadowMap(device, shadowBuffer, light, 0);
    };
    ASSERT_TRUE(initiatePart());
    drawFrame();
    const V3 shadowed[] = {V3(2, 0, 0), V3(3, 0, 0.5f), V3(3.5f, 0, -0.5f)};
    const V3 lit[] = {V3(3, 0, 2.2f), V3(3, 0, -2.2f), V3(-2, 0, 1), V3(5.5f, 0, 0)};
    for (const V3& p : shadowed)
        EXPECT_NEAR(0.0f, at(p).r, 0.01f) << p.x << "," << p.z << " " << saveImage("shadow");
    for (const V3& p : lit)
        EXPECT_GT(at(p).r, 0.1f) << p.x << "," << p.z << " " << saveImage("shadow");
    // The box's top, which faces the light, is not in its own shadow.
    EXPECT_GT(at(V3(0, 2, 0)).r, 0.1f) << saveImage("shadow");

    // Without the shadow the same floor is lit.
    spot->setCastShadows(false);
    m_part->terminate();
    m_part->m_beforeDraw = nullptr;
    m_part->setCamera(m_camera);
    ASSERT_TRUE(initiatePart());
    drawFrame();
    for (const V3& p : shadowed)
        EXPECT_GT(at(p).r, 0.1f) << p.x << "," << p.z << " " << saveImage("noshadow");
}

TEST_F(DeferredImageTest, LightsAddUp)
{
    buildFloorAndBox();
    setCamera(V3(5, 8, 10), V3(0, 0, 0));
    Reference<Light> red(new PointLight(V3(1, 0.2f, 0), 1.0f, 6.0f));
    Reference<Light> blue(new SpotLight(V3(0, 0.4f, 1), 1.0f, 15.0f, 0.8f, 0.2f));
    Reference<Light> sky(new DirectionalLight(V3(0.1f, 0.1f, 0.2f), 1.0f, 1.0f / 6.0f, 256.0f));
    place(red.get(), V3(-2, 1.5f, 2), V3(0, 0, 0));
    place(blue.get(), V3(2, 6, 1), POINTING_DOWN);
    place(sky.get(), V3(0, 0, 0), V3(0.5f, -1.0f, 0));
    for (const Reference<Light>& l : {red, blue, sky})
        addNode(Reference<Node>(l.get()));
    ASSERT_TRUE(initiatePart());

    std::vector<float> sum(m_pixels.size(), 0.0f);
    for (Light* only : {red.get(), blue.get(), sky.get()})
    {
        for (Light* l : {red.get(), blue.get(), sky.get()})
            l->setIntensity(l == only ? 1.0f : 0.0f);
        drawFrame();
        sum.resize(m_pixels.size(), 0.0f);
        for (size_t i = 0; i < m_pixels.size(); ++i)
            sum[i] += m_pixels[i];
    }
    for (Light* l : {red.get(), blue.get(), sky.get()})
        l->setIntensity(1.0f);
    drawFrame();
    int lit = 0;
    for (size_t i = 0; i < m_pixels.size(); ++i)
    {
        if (i % 4 == 3)
            continue;
        lit += m_pixels[i] > 0.05f;
        ASSERT_NEAR(sum[i], m_pixels[i], 0.01f) << "pixel " << (i / 4) % WIDTH << "," << (i / 4) / WIDTH << " "
                                               << saveImage("sum");
    }
    EXPECT_GT(lit, WIDTH * HEIGHT / 2);
}
