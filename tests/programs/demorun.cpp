// Plays the real demo on the data/ folder of the working directory, without
// the settings dialog, at a given size. With a stop beat it quits once the
// song has passed that beat; otherwise it plays to the end. The OpenGL driver
// stays loaded to the end of the process, so that the leak check at exit sees
// the driver's own blocks by their library.
// Arguments: width height [stop beat]. Exit status 0 when the demo ran and
// ended in order, 1 when it failed, 2 on bad arguments.
#include "gldriverpin.h"
#include "tarsen.h"
#include "tarsenproperties.h"

#include "app/applicationproperties.h"
#include "core/logger.h"
#include "sound/song.h"

#include <cstdio>
#include <cstdlib>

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
