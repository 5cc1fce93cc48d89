/*
 * Wraps one OpenGL query object: create generates the name, begin and end bracket the measured
 * commands, and getResult reads the count once end has run. The QueryType given at construction
 * picks the GL target through a table indexed by the enum, so the table order must match the enum.
 */
#include "rend/query.h"

#include "core/assert.h"
#include "rend/deviceerror.h"

namespace
{
const GLenum queryTypes[] = {
    GL_PRIMITIVES_GENERATED, GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, GL_SAMPLES_PASSED, GL_ANY_SAMPLES_PASSED,
    GL_TIME_ELAPSED,
};
QV_STATIC_ASSERT_TABLE_SIZE(Query::QT_MAX_QUERY_TYPES, queryTypes);
}

GLenum Query::getNativeQueryType(QueryType type)
{
    // Out-of-range types give 0 instead of reading past the table.
    return (int(type) >= 0 && type < QT_MAX_QUERY_TYPES) ? queryTypes[type] : 0;
}

Query::Query(QueryType type) : m_type(type), m_id(0), m_result(0), m_ended(false) {}

Query::~Query()
{
    destroy();
}

bool Query::create()
{
    QV_ASSERT(0 == m_id);
    QV_ASSERT(m_type >= QT_PRIMITIVES_GENERATED && m_type < QT_MAX_QUERY_TYPES);
    // With assertions off, a second create keeps the existing name and reports success.
    if (m_id)
        return true;
    glGenQueries(1, &m_id);
    QV_CHECK_GL("Query::create");
    QV_ASSERT(0 != m_id);
    m_ended = false;
    return m_id != 0;
}

void Query::destroy()
{
    if (!m_id)
        return;
    glDeleteQueries(1, &m_id);
    QV_CHECK_GL("Query::destroy");
    m_id = 0;
    m_ended = false;
}

void Query::begin()
{
    QV_ASSERT(0 != m_id);
    QV_ASSERT(m_type >= QT_PRIMITIVES_GENERATED && m_type < QT_MAX_QUERY_TYPES);
    glBeginQuery(getNativeQueryType(m_type), m_id);
    QV_CHECK_GL("Query::begin");
}

void Query::end()
{
    QV_ASSERT(0 != m_id);
    QV_ASSERT(m_type >= QT_PRIMITIVES_GENERATED && m_type < QT_MAX_QUERY_TYPES);
    glEndQuery(getNativeQueryType(m_type));
    QV_CHECK_GL("Query::end");
    m_ended = true;
}

GLuint Query::getResult()
{
    QV_ASSERT(0 != m_id);
    m_result = 0;
    // GL_QUERY_RESULT waits until the value is ready.
    glGetQueryObjectuiv(m_id, GL_QUERY_RESULT, &m_result);
    QV_CHECK_GL("Query::getResult");
    return m_result;
}
