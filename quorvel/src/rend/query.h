#pragma once

#include "core/object.h"

#include <GL/glew.h>

// An OpenGL query object, used in begin/end pairs; read the count after end.
class Query : public Object
{
public:
    enum QueryType
    {
        QT_PRIMITIVES_GENERATED = 0,
        QT_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN,
        QT_SAMPLES_PASSED,
        QT_ANY_SAMPLES_PASSED,
        QT_TIME_ELAPSED,
        QT_MAX_QUERY_TYPES
    };

    explicit Query(QueryType type);
    ~Query() override;

    bool create();
    void destroy();
    void begin();
    void end();
    // Waits for the result when it is not available yet.
    GLuint getResult();

    QueryType getType() const { return m_type; }
    GLuint getID() const { return m_id; }
    bool hasEnded() const { return m_ended; }

    static GLenum getNativeQueryType(QueryType type);

private:
    QueryType m_type;
    GLuint m_id;
    GLuint m_result;
    bool m_ended;
};
