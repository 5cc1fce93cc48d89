#pragma once

// Records the OpenGL state calls made while it is recording, so a test can
// tell that a redundant state change reached no OpenGL call. The fixed-function
// state entry points are wrapped in the test program: the 1.x ones by thin
// forwarding definitions, the later ones by swapping GLEW's function pointers
// (which needs a context and glewInit first).

#include <string>
#include <vector>

namespace testsupport
{
class GLCallLog
{
public:
    // Starts recording (and wraps the GLEW entry points); one log at a time.
    GLCallLog();
    // Stops recording and puts GLEW's entry points back.
    ~GLCallLog();
    GLCallLog(const GLCallLog&) = delete;
    GLCallLog& operator=(const GLCallLog&) = delete;

    // Calls so far, by function name ("glEnable"), and forgets them.
    std::vector<std::string> take();
    const std::vector<std::string>& calls() const;
    void clear();
};
}
