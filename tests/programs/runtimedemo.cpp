// A small demo on the real data set: test parts on the first beats of the
// song, so that start-up, the beat-driven frames and the end of the last part
// run for real. With the argument "long" the timeline covers the whole song
// (for ending the run with Escape).
#include "core/logger.h"
#include "demoapplication.h"
#include "gldriverpin.h"
#include "loadingscreen.h"
#include "math/vector4.h"
#include "partmanager.h"
#include "rend/device.h"

#include <GL/glew.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Fills the frame with one colour and keeps track of the beats it is run at.
class ColourPart : public Part
{
public:
    ColourPart(const std::string& name, const Vector4<float>& colour)
        : m_name(name), m_colour(colour), m_frames(0), m_firstBeat(-1.0f), m_lastBeat(-1.0f), m_backwards(0)
    {
    }

    bool initiate() override
    {
        Logger::getInstance()->logf("%s: initiate", m_name.c_str());
        return true;
    }
    void terminate() override
    {
        Logger::getInstance()->logf("%s: %d frames from beat %.3f to beat %.3f, %d backwards", m_name.c_str(),
                                    m_frames, m_firstBeat, m_lastBeat, m_backwards);
    }
    void onUpdate(float time, float /*delta*/) override
    {
        if (m_frames == 0)
            m_firstBeat = time;
        else if (time < m_lastBeat)
            ++m_backwards;
        m_lastBeat = time;
        ++m_frames;
    }
    void onDraw(Reference<Device>& device, float /*time*/, float /*delta*/) override
    {
        device->setClearColor(m_colour);
        device->clear(CLEAR_COLOR);
    }

private:
    std::string m_name;
    Vector4<float> m_colour;
    int m_frames;
    float m_firstBeat;
    float m_lastBeat;
    int m_backwards;
};

class RuntimeDemo : public DemoApplication
{
public:
    explicit RuntimeDemo(bool wholeSong) : m_wholeSong(wholeSong) {}

    bool onContentLoaded() override
    {
        if (!DemoApplication::onContentLoaded())
            return false;
        testsupport::pinGLDriverLibraries();
        reportLoadingScreen();
        return true;
    }

    bool createParts() override
    {
        if (m_wholeSong)
        {
            PartManager::attachNamedPart("Whole", new ColourPart("Whole", Vector4<float>(0.2f, 0.2f, 0.2f, 1)), 0, 591);
            return true;
        }
        // Two overlapping parts, then one more: the demo ends at beat 14.
        PartManager::attachNamedPart("Red", new ColourPart("Red", Vector4<float>(1, 0, 0, 1)), 0, 6);
        PartManager::attachNamedPart("Green", new ColourPart("Green", Vector4<float>(0, 1, 0, 1)), 4, 10);
        PartManager::attachNamedPart("Blue", new ColourPart("Blue", Vector4<float>(0, 0, 1, 1)), 10, 14);
        return true;
    }

private:
    // Draws the loading picture once more at full level and logs its mean colour.
    void reportLoadingScreen()
    {
        m_loadingScreen->onDraw(m_device, 1.0f);
        int width = getWidth(), height = getHeight();
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < pixels.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                sum[c] += pixels[i + c];
        double count = static_cast<double>(width) * height;
        Logger::getInstance()->logf("Loading screen mean colour: %.0f %.0f %.0f", sum[0] / count, sum[1] / count,
                                    sum[2] / count);
    }

    bool m_wholeSong;
};
}

int main(int argc, char** argv)
{
    bool wholeSong = argc > 1 && std::strcmp(argv[1], "long") == 0;
    RuntimeDemo* demo = new RuntimeDemo(wholeSong);
    ApplicationProperties props;
    setDefaultProperties(props);
    props.title = "runtimedemo";
    props.width = 640;
    props.height = 360;
    props.fullscreen = false;
    props.vsync = false;
    demo->setProperties(props);
    demo->setAnisotropy(4.0f);
    bool ok = demo->run();
    delete demo;
    // Everything the runtime made is released by now.
    std::printf("Live objects at exit: %d\n", static_cast<int>(Object::getNumObjects()));
    return ok && Object::getNumObjects() == 0 ? 0 : 1;
}
