#include "demoapplication.h"

#include "blitengine.h"
#include "multipassengine.h"

#include "app/keycodes.h"
#include "contentprefetch.h"
#include "contentreader.h"
#include "core/logger.h"
#include "loadingscreen.h"
#include "math/gradientnoise.h"
#include "math/vector4.h"
#include "partmanager.h"
#include "programbuilders.h"
#include "rend/device.h"
#include "rend/deviceerror.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "sound/song.h"
#include "sound/sounddevice.h"

#include <GL/glew.h>
#include <chrono>
#include <thread>

namespace
{
// Frames of each loading-screen fade and the pause after each.
const int FADE_FRAMES = 32;
const int FADE_FRAME_MILLISECONDS = 25;
// The frame time the warm-up frames are drawn with.
const float WARM_UP_DELTA = 1.0f / 30.0f;
const char CONTENT_LIST[] = "data/demo.xml";
}

DemoApplication::DemoApplication()
    : m_songStart(0.0f), m_songStop(0.0f), m_looping(false), m_width(0), m_height(0), m_anisotropy(0.0f),
      m_maxAnisotropy(0.0f), m_firstFrameShown(false)
{
}

DemoApplication::~DemoApplication()
{
    m_prefetch.reset();
    m_loadingScreen = nullptr;
    m_device = nullptr;
    m_song = nullptr;
    m_soundDevice = nullptr;
}

void DemoApplication::setAnisotropy(float level)
{
    m_anisotropy = level;
}

bool DemoApplication::onInitiate()
{
    Logger* logger = Logger::getInstance();
    logger->beginSection("initiate");
    m_startupTimes.start();
    m_firstFrameShown = false;
    bool ok = startUp();
    // Whatever step ended the start-up, the decoding threads end here.
    m_prefetch.reset();
    if (ok)
        logger->log(m_startupTimes.describe("Started up in"));
    logger->endSection("initiate");
    return ok;
}

bool DemoApplication::startUp()
{
    m_loadingScreen = new LoadingScreen();
    if (!m_loadingScreen->initiate())
        return false;

    m_device = new Device();
    m_device->resetDevice();
    if (isAMDDriver())
    {
        Logger::getInstance()->beginSection("AMD driver test");
        Logger::getInstance()->endSection("AMD driver test");
    }
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_maxAnisotropy);
    CheckGLError(__FILE__, "DemoApplication::onInitiate", __LINE__, nullptr);
    if (m_anisotropy > m_maxAnisotropy)
        m_anisotropy = m_maxAnisotropy;

    m_startupTimes.mark("loading screen");

    // The song and the images decode on threads of their own while the fade-in sleeps.
    m_prefetch.reset(new ContentPrefetch(CONTENT_LIST));
    fadeLoadingScreen(true);
    m_startupTimes.mark("fade-in");

    m_soundDevice = new SoundDevice();
    if (!m_soundDevice->initiate(getWindowHandle()))
        return false;
    m_startupTimes.mark("sound");

    TextureRegistry::initiate();
    FramebufferRegistry::initiate();
    ProgramRegistry::initiate();
    MeshRegistry::initiate();
    GradientNoise::initiate();
    m_startupTimes.mark("registries");

    if (!loadContentFromXML(CONTENT_LIST))
        return false;
    m_startupTimes.mark("content");
    if (!onContentLoaded())
        return false;
    m_startupTimes.mark("content loaded");
    if (!createParts())
        return false;
    reportShortSong();
    m_startupTimes.mark("parts");
    if (!PartManager::initiate())
        return false;
    m_startupTimes.mark("parts' initiate");

    Logger::getInstance()->beginSection("unused");
    TextureRegistry::reportUnused();
    FramebufferRegistry::reportUnused();
    ProgramRegistry::reportUnused();
    MeshRegistry::reportUnused();
    Logger::getInstance()->endSection("unused");

    m_startupTimes.mark("unused");

    warmUpParts();
    m_startupTimes.mark("warm-up");

    m_device->resetDevice();
    fadeLoadingScreen(false);
    m_loadingScreen = nullptr;
    m_startupTimes.mark("fade-out");

    m_timer.start();
    m_soundDevice->start();
    m_song->play();
    if (m_songStart > 0.0f)
    {
        m_song->setPosition(m_songStart);
        if (isSongLooped())
            m_song->setLoop(m_songStart, m_songStop);
    }
    return true;
}

bool DemoApplication::isSongLooped() const
{
    // A loop is set only together with a start past the song's beginning.
    return m_songStart > 0.0f && m_looping && m_songStop > m_songStart;
}

void DemoApplication::reportShortSong()
{
    // A song that loops between two beats never plays out.
    if (m_song == nullptr || isSongLooped())
        return;
    float songSeconds = m_song->getLengthSeconds();
    float demoSeconds = m_song->beatsToSeconds(PartManager::getEndBeat());
    if (songSeconds < demoSeconds)
        Logger::getInstance()->logf("%s is shorter than the demo by %.1f s", m_songFile.c_str(),
                                    demoSeconds - songSeconds);
}

void DemoApplication::warmUpParts()
{
    // The software renderers build a program's code for the states it is drawn
    // with, and place textures, at the first draw that needs them: a part's
    // first frame would stall while the song plays. Stand-ins of the parts
    // draw those frames now into the window's back buffer, which is not shown:
    // the loading screen covers all of it again before the next swap. The
    // parts that play are not touched and start as if nothing had been drawn.
    Logger* logger = Logger::getInstance();
    logger->beginSection("warm-up");
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int frames = PartManager::warmUp(m_device, [this]() { return createParts(); }, WARM_UP_DELTA);
    // The driver finishes the frames within this step.
    glFinish();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logger->endSection("warm-up");
    // Without it the parts still play, only their first frames come late.
    if (frames < 0)
        logger->log("Parts not warmed up");
    else
        logger->logf("Warmed up the parts in %.2f s (%d frames)", seconds, frames);

    // The loading screen draws into the whole window again.
    m_device->setFramebuffer(Reference<Framebuffer>());
    m_device->resetDevice();
    m_device->setViewport(0, 0, getWidth(), getHeight());
    m_device->setScissor(0, 0, getWidth(), getHeight());
}

void DemoApplication::fadeLoadingScreen(bool in)
{
    // No clear between the frames, and no window messages while loading.
    for (int i = 0; i < FADE_FRAMES; ++i)
    {
        float level = static_cast<float>(i) / static_cast<float>(FADE_FRAMES - 1);
        m_loadingScreen->onDraw(m_device, in ? level : 1.0f - level);
        swapBuffers();
        std::this_thread::sleep_for(std::chrono::milliseconds(FADE_FRAME_MILLISECONDS));
    }
}

void DemoApplication::onUpdate()
{
    m_timer.update();
    float beat = m_song->update();
    float delta = static_cast<float>(m_timer.getElapsed());

    m_device->resetDevice();
    m_device->resetStatistics();
    m_device->setClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
    m_device->setClearDepth(1.0f);
    m_device->setClearStencil(0);
    m_device->clear(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL);

    bool active = PartManager::update(m_device, beat, delta);

    swapBuffers();
    if (!m_firstFrameShown)
    {
        m_firstFrameShown = true;
        Logger::getInstance()->logf("First frame shown %.2f s after the start-up began", m_startupTimes.getSeconds());
    }
    m_soundDevice->update();
    if (!active)
        quit();
}

void DemoApplication::onTerminate()
{
    Logger* logger = Logger::getInstance();
    logger->beginSection("terminate");
    PartManager::terminate();
    // The chains' shared quads go while the context is still there.
    BlitEngine::releaseSharedQuad();
    MultiPassEngine::releaseSharedQuad();
    TextureRegistry::terminate();
    FramebufferRegistry::terminate();
    ProgramRegistry::terminate();
    MeshRegistry::terminate();
    GradientNoise::terminate();
    m_song = nullptr;
    m_soundDevice = nullptr;
    m_device = nullptr;
    m_loadingScreen = nullptr;
    logger->endSection("terminate");
}

void DemoApplication::onKeyUp(int key, int /*repeatCount*/)
{
    if (key == KEY_ESCAPE)
        quit();
}

void DemoApplication::onResize(int width, int height)
{
    m_width = width;
    m_height = height;
}

bool DemoApplication::onContentLoaded()
{
    return true;
}

bool DemoApplication::loadContentFromXML(const std::string& file)
{
    ContentReader reader(getWidth(), getHeight(), m_anisotropy, m_soundDevice);
    reader.setContentPrefetch(m_prefetch.get());
    bool ok = reader.read(file);
    m_prefetch.reset();
    if (!ok)
        Logger::getInstance()->logf("Content list %s not loaded", file.c_str());
    m_song = reader.getSong();
    m_songFile = "data/" + reader.getSongFile();
    m_songStart = reader.getSongStart();
    m_songStop = reader.getSongStop();
    m_looping = reader.getLooping();
    return ok;
}

bool DemoApplication::loadProgram(const std::string& name, ShaderLoader& loader)
{
    return buildProgram(name, loader);
}

bool DemoApplication::loadGeometryProgram(const std::string& name, ShaderLoader& loader)
{
    return buildGeometryProgram(name, loader);
}

bool DemoApplication::loadFeedbackProgram(const std::string& name, const char** varyings, int varyingCount,
                                          VaryingBufferMode mode, ShaderLoader& loader)
{
    return buildFeedbackProgram(name, varyings, varyingCount, mode, loader);
}
