#pragma once

#include "app/applicationadapter.h"
#include "core/reference.h"
#include "core/timer.h"
#include "rend/program.h"
#include "startuptimes.h"

#include <memory>
#include <string>

class ContentPrefetch;
class Device;
class LoadingScreen;
class ShaderLoader;
class Song;
class SoundDevice;

// The demo runtime's application: loads the content list behind a loading
// screen, plays the song and runs the timeline of parts at the song's beat.
// A production supplies createParts (and may add to the other hooks).
class DemoApplication : public ApplicationAdapter
{
public:
    DemoApplication();
    ~DemoApplication() override;

    // Requested anisotropic filtering level; lowered to what the driver offers.
    void setAnisotropy(float level);

    bool onInitiate() override;
    void onTerminate() override;
    void onUpdate() override;
    // Releasing Escape ends the demo.
    void onKeyUp(int key, int repeatCount) override;
    void onResize(int width, int height) override;

    // After the content list has loaded, before createParts; false fails start-up.
    virtual bool onContentLoaded();
    // Creates the parts and attaches them to the timeline; false fails start-up.
    virtual bool createParts() = 0;

    // Reads the content list and registers what it names (see ContentReader).
    // The song and images decoded ahead of time during the start-up are used, once.
    bool loadContentFromXML(const std::string& file);

    // Program builders of the content list: stages from the loader's base path + name + extension.
    bool loadProgram(const std::string& name, ShaderLoader& loader);
    bool loadGeometryProgram(const std::string& name, ShaderLoader& loader);
    bool loadFeedbackProgram(const std::string& name, const char** varyings, int varyingCount,
                             VaryingBufferMode mode, ShaderLoader& loader);

protected:
    Reference<SoundDevice> m_soundDevice;
    Reference<Song> m_song;
    // The song's path, "data/" and the file the content list names.
    std::string m_songFile;
    float m_songStart;
    float m_songStop;
    bool m_looping;
    Reference<Device> m_device;
    Timer m_timer;
    int m_width;
    int m_height;
    float m_anisotropy;
    float m_maxAnisotropy;
    Reference<LoadingScreen> m_loadingScreen;

private:
    bool startUp();
    // Draws the warm-up frames of stand-ins of the parts before the song plays.
    void warmUpParts();
    void fadeLoadingScreen(bool in);
    // Logs a song that ends before the last part does; the beat then runs on
    // from the wall clock (see Song::update), so the demo still plays to its end.
    void reportShortSong();
    // True when the content list sets a loop that the song keeps to: it starts
    // above beat 0 and stops after it starts.
    bool isSongLooped() const;

    StartupTimes m_startupTimes;
    bool m_firstFrameShown;
    // The content list's song and images, decoded while the loading screen fades in.
    std::unique_ptr<ContentPrefetch> m_prefetch;
};
