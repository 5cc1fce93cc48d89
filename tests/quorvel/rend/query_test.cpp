/*
 * Runs GPU queries against a live GL context. A full-screen quad drawn into the fixture's target
 * produces known primitive and sample counts. The fixture builds a position buffer, a pass-through
 * program and a vertex array object in SetUp. TearDown releases them in reverse order of creation
 * before GLTest::TearDown. Misuse of a query is checked through the captured log text.
 */
#include "rend/query.h"
#include "rend/vertexarrayobject.h"

#include "glcontext.h"
#include "programsource.h"
#include "rendtestbuffers.h"

#include <gtest/gtest.h>

namespace
{
class QueryTest : public testsupport::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Two triangles spanning clip space from -1 to 1, so the quad covers every pixel of the
        // target.
        const float quad[6][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}};
        m_vb = rendtest::makePositionBuffer(quad, sizeof(quad));
        m_program = testsupport::makeProgram(
            "#version 330 core\nin vec3 POSITION;\nvoid main() { gl_Position = vec4(POSITION, 1.0); }\n",
            "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
        // ASSERT in SetUp stops the test before m_program is dereferenced when the program fails
        // to build.
        ASSERT_TRUE(m_program != nullptr);
        m_vao = rendtest::buildVertexArray(m_program, m_vb);
    }
    void TearDown() override
    {
        // Released in reverse order of creation, and before GLTest::TearDown runs.
        m_vao = nullptr;
        m_program = nullptr;
        m_vb = nullptr;
        GLTest::TearDown();
    }
    // Draws the first `vertices` vertices of the full-screen quad.
    void drawQuad(int vertices)
    {
        // Binds the target first so the draw lands in m_target, whose size the sample count
        // depends on.
        m_target.bind();
        m_program->bind();
        m_vao->bind();
        glDrawArrays(GL_TRIANGLES, 0, vertices);
        m_vao->unbind();
        m_program->unbind();
    }

    Reference<VertexBuffer> m_vb;
    Reference<Program> m_program;
    Reference<VertexArrayObject> m_vao;
};
}

TEST_F(QueryTest, CountsPrimitivesAndSamples)
{
    Reference<Query> primitives = new Query(Query::QT_PRIMITIVES_GENERATED);
    Reference<Query> samples = new Query(Query::QT_SAMPLES_PASSED);
    Reference<Query> any = new Query(Query::QT_ANY_SAMPLES_PASSED);
    ASSERT_TRUE(primitives->create());
    ASSERT_TRUE(samples->create());
    ASSERT_TRUE(any->create());
    // A created query that has not been run reports not ended.
    EXPECT_FALSE(samples->hasEnded());

    primitives->begin();
    drawQuad(6);
    primitives->end();
    // Six vertices drawn as GL_TRIANGLES make 2 primitives.
    EXPECT_EQ(2u, primitives->getResult());

    samples->begin();
    drawQuad(6);
    samples->end();
    EXPECT_TRUE(samples->hasEnded());
    // Each pixel of the TARGET_SIZE by TARGET_SIZE target is covered once by the quad, so the
    // sample count is TARGET_SIZE squared.
    EXPECT_EQ(GLuint(TARGET_SIZE * TARGET_SIZE), samples->getResult());

    any->begin();
    drawQuad(0);
    any->end();
    // Drawing zero vertices passes no samples, so the any-samples query reads 0.
    EXPECT_EQ(0u, any->getResult());
    EXPECT_EQ("", logText());
}

TEST_F(QueryTest, ResultBeforeAnyQueryIsALoggedErrorAndZero)
{
    Reference<Query> query = new Query(Query::QT_TIME_ELAPSED);
    ASSERT_TRUE(query->create());
    // Asking for a result before any begin and end returns 0 and logs an error under
    // Query::getResult.
    EXPECT_EQ(0u, query->getResult());
    EXPECT_TRUE(logContains("Query::getResult  +")) << logText();
    clearLog();
    query->begin();
    query->end();
    query->getResult();
    // After a begin and end pair, the same call logs nothing.
    EXPECT_EQ("", logText());
}

TEST_F(QueryTest, CreatingTwiceKeepsTheQuery)
{
    Query query(Query::QT_SAMPLES_PASSED);
    ASSERT_TRUE(query.create());
    GLuint id = query.getID();
    // A second create still returns true, keeps the first ID and logs the failed check "0 ==
    // m_id".
    EXPECT_TRUE(query.create());
    EXPECT_EQ(id, query.getID());
    EXPECT_TRUE(logContains("\t0 == m_id"));
    query.destroy();
    // destroy resets the ID to 0.
    EXPECT_EQ(0u, query.getID());
}
