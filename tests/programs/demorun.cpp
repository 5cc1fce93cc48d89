// Plays the real demo on the data/ folder of the working directory, without
// the settings dialog, at a given size. With a stop beat it quits once the
// song has passed that beat; otherwise it plays to the end. The OpenGL driver
// stays loaded to the end of the process, so that the leak check at exit sees
// the driver's own blocks by their library.
// Arguments: width height [stop beat]. Exit status 0 when the demo ran and
// ended in order, 1 when it failed, 2 on bad arguments. The frame drawn at
// the stop beat is read back before it is shown, and the log says how many
// colours its centre holds, so that a run on broken data that only draws a
// flat screen can be told from one that draws the scene.
#include "gldriverpin.h"
#include "tarsen.h"
#include "tarsenproperties.h"

#include "app/applicationproperties.h"
#include "core/logger.h"
#include "sound/song.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace
{
class DemoRun : public Tarsen
{
public:
    DemoRun(int width, int height, float stopBeat) : m_width(width), m_height(height), m_stopBeat(stopBeat) {}

    // The dialog's choices, made here instead.
    bool onPreInitiate() override
    {
        ApplicationProperties props;
        setTarsenProperties(props);
        props.width = m_width;
        props.height = m_height;
        props.vsync = false;
        setProperties(props);
        setAnisotropy(static_cast<float>(props.anisotropy));
        return true;
    }

    // The context exists from here on; a start-up that fails in the content
    // still ends with the driver loaded.
    bool onInitiate() override
    {
        testsupport::pinGLDriverLibraries();
        return Tarsen::onInitiate();
    }

    void swapBuffers() override
    {
        if (m_stopBeat >= 0.0f && m_song != nullptr && m_song->getBeat() >= m_stopBeat)
            logPictureColours();
        Tarsen::swapBuffers();
    }

    void onUpdate() override
    {
        Tarsen::onUpdate();
        if (m_stopBeat >= 0.0f && m_song != nullptr && m_song->getBeat() >= m_stopBeat)
        {
            Logger::getInstance()->logf("Stopped at beat %.1f", m_stopBeat);
            m_stopBeat = -1.0f;
            quit();
        }
    }

private:
    // Counts the distinct colours (five bits a channel) of the middle quarter
    // of the back buffer: the letterbox bars stay out of it.
    void logPictureColours()
    {
        GLint readFramebuffer = 0;
        GLint readBuffer = GL_BACK;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        int width = m_width / 2;
        int height = m_height / 2;
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
        glReadPixels(m_width / 4, m_height / 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glReadBuffer(static_cast<GLenum>(readBuffer));
        std::set<unsigned int> colours;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            colours.insert((pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | (pixels[i + 2] >> 3));
        Logger::getInstance()->logf("Picture at the stop beat: %d colours", static_cast<int>(colours.size()));
    }

    int m_width;
    int m_height;
    float m_stopBeat;
};
}

int main(int argc, char** argv)
{
    if (argc < 3 || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) <= 0)
    {
        std::fprintf(stderr, "usage: demorun WIDTH HEIGHT [STOP BEAT]\n");
        return 2;
    }
    float stopBeat = argc > 3 ? static_cast<float>(std::atof(argv[3])) : -1.0f;
    DemoRun* demo = new DemoRun(std::atoi(argv[1]), std::atoi(argv[2]), stopBeat);
    bool ok = demo->run();
    delete demo;
    return ok ? 0 : 1;
}
