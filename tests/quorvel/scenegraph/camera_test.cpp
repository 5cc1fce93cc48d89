/*
 * Tests the Camera and LookAtCamera view and projection matrices. Each test sets the transform's
 * flags and values, then calls update to rebuild the view. It calls updateProjectionMatrix or
 * updateOrthographicProjectionMatrix with an aspect ratio to rebuild the projection. Results are
 * checked against expected matrices, or by projecting world points through both matrices with the
 * local project helper. Invalid input is checked through the text reported to the log.
 */
#include "scenegraph/camera.h"
#include "scenegraph/group.h"
#include "scenetestutil.h"

using scenetest::nearMatrix;
using scenetest::nearVector;
using scenetest::SceneGraphTest;

namespace
{
// Empty fixture; SceneGraphTest supplies the log helpers used below.
class CameraTest : public SceneGraphTest
{
};

// Clip coordinates of a world point after the divide by w.
Vector3<float> project(Camera& camera, const Vector3<float>& p)
{
    // Projection times view, so the view is applied to the point first.
    Matrix4<float> m = camera.getProjectionMatrix() * camera.getViewMatrix();
    // Element (row, column) access with an implied w of 1, so column 3 adds the translation part.
    float x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    float y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    float z = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3);
    float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    return Vector3<float>(x / w, y / w, z / w);
}
}

TEST_F(CameraTest, ViewAndProjectionPutAKnownPointWhereExpected)
{
    // Arguments are field of view, near and far: the test below puts depth −1 one unit in front of
    // the camera and +1 at a hundred units.
    Reference<Camera> camera = new Camera(90.f, 1.f, 100.f);
    // The flags choose which parts of the transform are used; here only the translation is.
    camera->getTransform().m_flags = TF_TRANSLATION;
    camera->getTransform().m_translation.set(0, 0, 5);
    camera->update(0.f);
    camera->updateProjectionMatrix(1.f);

    // The view is the inverse of the camera's placement at z = 5.
    EXPECT_TRUE(nearMatrix(scenetest::translation(0, 0, -5), camera->getViewMatrix()));
    // (1, 1, 0) is 5 units in front: x = y = 1/5; depth (101*5 - 200) / (99*5).
    EXPECT_TRUE(nearVector(Vector3<float>(0.2f, 0.2f, 305.f / 495.f), project(*camera, Vector3<float>(1, 1, 0))));
    // A point on the near plane lands at depth -1, one on the far plane at +1.
    EXPECT_NEAR(-1.f, project(*camera, Vector3<float>(0, 0, 4)).z, 1e-5f);
    // The far plane has the looser tolerance, since depth precision drops with distance.
    EXPECT_NEAR(1.f, project(*camera, Vector3<float>(0, 0, -95)).z, 1e-4f);
}

TEST_F(CameraTest, TurnedCameraLooksAlongItsHeading)
{
    Reference<Camera> camera = new Camera(90.f, 1.f, 100.f);
    camera->getTransform().m_flags = TF_ROTATION;
    // A quarter turn of heading sends the camera's -z (its view direction) to +x
    // under this system's rotation convention.
    camera->getTransform().m_rotation.set(1.5707963f, 0, 0);
    camera->update(0.f);
    camera->updateProjectionMatrix(2.f);
    Vector3<float> p = project(*camera, Vector3<float>(10, 0, 0));
    // The point on +x projects to x = y = 0, so it sits on the view axis. The depth check shows it
    // lies between the near and far planes.
    EXPECT_TRUE(nearVector(Vector3<float>(0, 0, p.z), p, 1e-5f));
    EXPECT_GT(p.z, -1.f);
    EXPECT_LT(p.z, 1.f);
}

TEST_F(CameraTest, ChildCameraTakesItsViewFromItsLocalMatrixOnly)
{
    Reference<Node> group = new Group();
    Reference<Camera> camera = new Camera(60.f, 0.1f, 10.f);
    camera->setParent(group);
    group->getTransform().m_flags = TF_TRANSLATION;
    group->getTransform().m_translation.set(100, 0, 0);
    camera->getTransform().m_flags = TF_TRANSLATION;
    camera->getTransform().m_translation.set(1, 2, 3);
    // The group is updated first, so the camera's world position includes the parent's offset.
    group->update(0.f);
    camera->update(0.f);
    // The view ignores the parent's 100-unit offset and inverts only the local translation.
    EXPECT_TRUE(nearMatrix(scenetest::translation(-1, -2, -3), camera->getViewMatrix()));
    // The world position does include it: 100 + 1 on x.
    EXPECT_TRUE(nearVector(Vector3<float>(101, 2, 3), camera->getTransform().m_worldPosition));
    camera->setParent(Reference<Node>());
}

TEST_F(CameraTest, FieldOfViewOutsideTheOpenRangeIsReportedAndKept)
{
    Reference<Camera> camera = new Camera(45.f, 1.f, 10.f);
    // 179 is inside the open range, so nothing is reported.
    camera->setFieldOfView(179.f);
    EXPECT_FALSE(logContains("fieldOfView > 0.f && fieldOfView < 180.f"));
    // 180 is reported, but it is still stored, as the next check shows.
    camera->setFieldOfView(180.f);
    EXPECT_TRUE(logContains("Camera::setFieldOfView"));
    EXPECT_TRUE(logContains("fieldOfView > 0.f && fieldOfView < 180.f"));
    EXPECT_EQ(180.f, camera->getFieldOfView());
    // The projection is rebuilt from the stored value only when asked.
    EXPECT_TRUE(nearMatrix(scenetest::identity(), camera->getProjectionMatrix(), 0.f));
    camera->updateProjectionMatrix(1.f);
    Matrix4<float> expected;
    // Built with the same out-of-range 180 and near and far of 1 and 10, confirming the stored
    // value is used unchanged.
    setPerspective(expected, 180.f, 1.f, 1.f, 10.f);
    EXPECT_TRUE(nearMatrix(expected, camera->getProjectionMatrix(), 1e-6f));
}

TEST_F(CameraTest, OrthographicProjectionUsesTheFarOverDepthHeight)
{
    Reference<Camera> camera = new Camera(45.f, 2.f, 4.f);
    // The expected matrix is built without 123, so the result must not depend on that argument.
    camera->updateOrthographicProjectionMatrix(2.f, 123.f);
    Matrix4<float> expected;
    // The width of 4 is the aspect of 2 times h; the near and far planes are the camera's 2 and 4.
    setOrtho(expected, 4.f, 2.f, 2.f, 4.f); // h = 4 / (4 - 2) = 2
    EXPECT_TRUE(nearMatrix(expected, camera->getProjectionMatrix(), 0.f));
}

TEST_F(CameraTest, LookAtCameraLooksAtItsTarget)
{
    Reference<Node> target = new Group();
    // The target Group stays at the origin, so the camera at (0, 0, 5) looks straight down −z.
    Reference<LookAtCamera> camera = new LookAtCamera(60.f, 1.f, 10.f, target);
    camera->getTransform().m_flags = TF_TRANSLATION;
    camera->getTransform().m_translation.set(0, 0, 5);
    target->update(0.f);
    // The look-at uses the camera's world position of its previous update.
    camera->update(0.f);
    camera->update(1.f);
    // Looking down −z from (0, 0, 5) gives the same view as a plain translation by −5.
    EXPECT_TRUE(nearMatrix(scenetest::translation(0, 0, -5), camera->getViewMatrix()));
}

TEST_F(CameraTest, LookAtCameraWithoutTargetIsReportedAndKeepsItsView)
{
    Reference<LookAtCamera> camera = new LookAtCamera(60.f, 1.f, 10.f);
    camera->getTransform().m_flags = TF_TRANSLATION;
    camera->getTransform().m_translation.set(3, 0, 0);
    camera->update(0.f);
    EXPECT_TRUE(logContains("LookAtCamera::onPostUpdate"));
    EXPECT_TRUE(logContains("m_target != 0"));
    // With no target, the view is left at identity rather than being built from the (3, 0, 0)
    // translation.
    EXPECT_TRUE(nearMatrix(scenetest::identity(), camera->getViewMatrix(), 0.f));
}
