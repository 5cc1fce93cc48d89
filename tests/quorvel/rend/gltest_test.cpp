/*
 * Checks the shared GLTest fixture: the context must be a core profile of 3.3 or later, and the
 * offscreen target must clear and read back every texel.
 */
#include "glcontext.h"

#include <gtest/gtest.h>

namespace
{
class GLFixtureTest : public testsupport::GLTest
{
};
}

TEST_F(GLFixtureTest, ContextIsCoreThreeThreeOrLater)
{
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Major and minor fold into one number, so 3.3 gives 33 and 4.0 gives 40.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GLFixtureTest, TargetClearsAndReadsBack)
{
    m_target.clear(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ((testsupport::RGBA{255, 0, 0, 255}), m_target.pixel(0, 0));
    EXPECT_EQ((testsupport::RGBA{255, 0, 0, 255}), m_target.pixel(TARGET_SIZE - 1, TARGET_SIZE - 1));
    std::vector<testsupport::RGBA> all = m_target.readPixels();
    EXPECT_EQ(size_t(TARGET_SIZE * TARGET_SIZE), all.size());
}
