/*
 * Checks the light node classes through the shared SceneGraphTest fixture. Each subclass reports
 * its node type code and maps to a light-type index, and constructors store colour, intensity and
 * shape parameters. Spot and projective lights keep their cone angles as cosines. The projective
 * light builds a texture projection matrix from its world transform and a camera view matrix. The
 * matrix tests call update before updateProjectionMatrix, so the light's world transform is set
 * when the projection is built.
 */
#include "rend/texture.h"
#include "scenegraph/lights.h"
#include "scenetestutil.h"

#include <cmath>

using scenetest::nearMatrix;
using scenetest::nearVector;
using scenetest::SceneGraphTest;

namespace
{
class LightsTest : public SceneGraphTest
{
};
} // namespace

TEST_F(LightsTest, EachKindCarriesItsTypeCodeAndLightType)
{
    const Vector3<float> white(1, 1, 1);
    // The order matters: getLightType must return the entry's position, and codes lists the
    // matching node codes in the same order. The loop bound MAX_LIGHT_TYPES indexes both arrays,
    // so they need one entry per light type.
    Reference<Light> lights[] = {
        new DirectionalLight(white, 1.f, 1.f / 6.f, 256.f),
        new PointLight(white, 1.f, 2.f),
        new SpotLight(white, 1.f, 10.f, 0.5f, 0.1f),
        new AreaLight(white, 1.f, 2.f),
        new LinearLight(white, 1.f, 3.f, 0.5f),
        new CubeLight(white, 1.f, 2.f, Reference<Texture>()),
        new AmbientLight(white, 1.f),
        new ProjectiveLight(white, 1.f, 10.f, 45.f, 0.5f, 0.1f, Reference<Texture>()),
    };
    const NodeType codes[] = {NT_DIRECTIONALLIGHT, NT_POINTLIGHT, NT_SPOTLIGHT,    NT_AREALIGHT,
                              NT_LINEARLIGHT,      NT_CUBELIGHT,  NT_AMBIENTLIGHT, NT_PROJECTIVELIGHT};
    for (int i = 0; i < MAX_LIGHT_TYPES; ++i)
    {
        EXPECT_EQ(codes[i], lights[i]->getType());
        EXPECT_TRUE(isLightType(lights[i]->getType()));
        // The light-type index is the position in the arrays above, so NT_DIRECTIONALLIGHT gives 0
        // and NT_SPOTLIGHT gives 2.
        EXPECT_EQ(i, getLightType(lights[i]->getType()));
        EXPECT_FALSE(isDrawableType(lights[i]->getType()));
    }
    // Camera, state and drawable codes must fall outside the light range.
    EXPECT_FALSE(isLightType(NT_CAMERA) || isLightType(NT_STATE) || isLightType(NT_DRAWABLE));
}

TEST_F(LightsTest, LightDefaultsAndParameters)
{
    // A base Light built from a type code alone defaults to white, intensity 1, no shadow casting
    // and no shadow map.
    Reference<Light> plain = new Light(NT_POINTLIGHT);
    EXPECT_TRUE(nearVector(Vector3<float>(1, 1, 1), plain->getColor(), 0.f));
    EXPECT_EQ(1.f, plain->getIntensity());
    EXPECT_FALSE(plain->getCastShadows());
    EXPECT_TRUE(plain->getShadowMap() == nullptr);

    Reference<PointLight> point = new PointLight(Vector3<float>(1, 0.5f, 0.25f), 3.f, 7.f);
    EXPECT_TRUE(nearVector(Vector3<float>(1, 0.5f, 0.25f), point->getColor(), 0.f));
    EXPECT_EQ(3.f, point->getIntensity());
    EXPECT_EQ(7.f, point->getRadius());
    // The setters overwrite the values given to the constructor.
    point->setIntensity(0.5f);
    point->setCastShadows(true);
    EXPECT_EQ(0.5f, point->getIntensity());
    EXPECT_TRUE(point->getCastShadows());

    Reference<LinearLight> linear = new LinearLight(Vector3<float>(1, 1, 1), 1.f, 4.f, 0.5f);
    EXPECT_EQ(4.f, linear->getLength());
    EXPECT_EQ(0.5f, linear->getRadius());
}

TEST_F(LightsTest, SpotConeAnglesAreStoredAsCosinesWithTheInnerOneLarger)
{
    Reference<SpotLight> spot = new SpotLight(Vector3<float>(1, 1, 1), 1.f, 20.f, 0.5f, 0.1f);
    EXPECT_EQ(20.f, spot->getRange());
    // The cone angle 0.5 is kept as cos(0.5) ≈ 0.878.
    EXPECT_FLOAT_EQ(std::cos(0.5f), spot->getCosConeAngle());
    // The inner angle is the cone angle minus the 0.1 falloff, 0.5 - 0.1 = 0.4, kept as cos(0.4) ≈
    // 0.921. A smaller angle has a larger cosine, hence the check below.
    EXPECT_FLOAT_EQ(std::cos(0.4f), spot->getCosInnerAngle());
    EXPECT_GT(spot->getCosInnerAngle(), spot->getCosConeAngle());
}

TEST_F(LightsTest, ProjectiveLightWithIdentityMatricesProjectsWithBiasTimesPerspective)
{
    Reference<ProjectiveLight> light =
        new ProjectiveLight(Vector3<float>(1, 1, 1), 1.f, 30.f, 60.f, 0.5f, 0.1f, Reference<Texture>());
    EXPECT_EQ(60.f, light->getFieldOfView());
    EXPECT_FLOAT_EQ(std::cos(0.4f), light->getCosInnerAngle());
    // update runs first so the light's world matrix exists; with an identity view and an
    // untransformed light, the projection reduces to bias times perspective.
    light->update(0.f);
    light->updateProjectionMatrix(scenetest::identity());

    // The bias is row-major with the offsets in the last column, so it maps clip coordinates in
    // [-1, 1] to texture coordinates in [0, 1] as 0.5 * x + 0.5.
    const Matrix4<float> bias(0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1);
    Matrix4<float> perspective;
    // The perspective uses the light's 60 degree field of view, aspect 1, and 1 to 256 as the
    // expected depth range.
    setPerspective(perspective, 60.f, 1.f, 1.f, 256.f);
    EXPECT_TRUE(nearMatrix(bias * perspective, light->getProjectionMatrix()));
}

TEST_F(LightsTest, ProjectiveLightMapsAViewPositionIntoItsTexture)
{
    // Light at (0, 0, 10) looking down -z (identity rotation); the camera view
    // is a translation. A point on the light's axis lands in the texture centre.
    Reference<ProjectiveLight> light =
        new ProjectiveLight(Vector3<float>(1, 1, 1), 1.f, 30.f, 90.f, 0.5f, 0.1f, Reference<Texture>());
    // Only the translation flag is set, so only m_translation enters the world matrix.
    light->getTransform().m_flags = TF_TRANSLATION;
    light->getTransform().m_translation.set(0, 0, 10);
    light->update(0.f);
    const Matrix4<float> view = scenetest::translation(3, 0, 0);
    light->updateProjectionMatrix(view);

    const Vector3<float> world(0, 0, 0);
    // The view moves the world origin to (3, 0, 0) in view space. The projection must undo that
    // view to find the point on the light's axis.
    const Vector3<float> viewPosition = transformPoint(view, world);
    const Matrix4<float>& m = light->getProjectionMatrix();
    // transformPoint yields only three components, so the homogeneous w is built from the bottom
    // row; dividing by it gives texture coordinates.
    const float w = m(3, 0) * viewPosition.x + m(3, 1) * viewPosition.y + m(3, 2) * viewPosition.z + m(3, 3);
    const Vector3<float> projected = transformPoint(m, viewPosition);
    EXPECT_NEAR(0.5f, projected.x / w, 1e-5f);
    EXPECT_NEAR(0.5f, projected.y / w, 1e-5f);
}

TEST_F(LightsTest, LightDirectionRowFollowsTheWorldMatrix)
{
    Reference<SpotLight> spot = new SpotLight(Vector3<float>(1, 1, 1), 1.f, 20.f, 0.5f, 0.1f);
    // Only the rotation flag is set, so the Euler angles alone build the world matrix.
    spot->getTransform().m_flags = TF_ROTATION;
    spot->getTransform().m_rotation.set(1.5707963f, 0, 0);
    spot->update(0.f);
    // Third row of RY(quarter turn): (sin, 0, cos) = (1, 0, 0).
    EXPECT_TRUE(nearVector(Vector3<float>(1, 0, 0), spot->getTransform().getZRow()));
}
