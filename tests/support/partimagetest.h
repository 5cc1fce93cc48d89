#pragma once

// A part's image test on a real context with the data set the build lays
// out: a window as large as the frame, the registries, the thread pool, the
// sound device and the content read from "data/demo.xml"; frames drawn
// through a part's own update and draw, read back from the back buffer and
// written as PNG files into the build folder; and the measures the frame
// checks use (mean colour, spread of the luminance, finiteness, difference).

#include "glcontext.h"
#include "testsupport.h"
#include "timeline/part.h"

#include "core/reference.h"
#include "rend/device.h"
#include "sound/sounddevice.h"

#include <string>
#include <vector>

namespace testsupport
{
class PartImageTest : public GLTest
{
protected:
    static const int WIDTH = 640;
    static const int HEIGHT = 400;

    // frameFolder: the folder under the build folder the frames go into.
    // With loadOnSetUp false, the test reads a data set itself (loadData).
    // width x height: the size of the window and of the frames.
    explicit PartImageTest(const std::string& frameFolder, bool loadOnSetUp = true, int width = WIDTH,
                           int height = HEIGHT);

    void SetUp() override;
    void TearDown() override;
    // Terminates the test's parts; called first in TearDown, while the
    // registries still exist.
    virtual void releaseParts() {}

    // The registries, pool, sound device, content and device, with the
    // working directory moved to directory (the part reads data/ from there).
    void loadData(const std::string& directory);
    // The build folder, where data/ was laid out.
    static std::string buildFolder();

    // One frame: the part updated at beat and drawn at drawBeat with the
    // step delta; then, if read, the finished picture read back into m_pixels.
    void drawPartFrame(Part& part, float beat, float drawBeat, float delta, bool read = true);
    // The back buffer into m_pixels (RGBA floats, bottom row first).
    void readFrame();
    // m_pixels as a PNG file in the frame folder; returns its path.
    std::string saveFrame(const std::string& name) const;

    const int m_width;
    const int m_height;
    Reference<SoundDevice> m_soundDevice;
    Reference<Device> m_device;
    std::vector<float> m_pixels;
    std::string m_previousDirectory;

private:
    std::string m_frameFolder;
    bool m_loadOnSetUp;
    bool m_loaded = false;
};

struct FrameStats
{
    float mean[3] = {0.0f, 0.0f, 0.0f};
    float luminanceDeviation = 0.0f;
    bool finite = true;
};

// Mean colour and luminance spread of RGBA pixels, and whether all are finite.
FrameStats measure(const std::vector<float>& pixels);
// Mean absolute difference of the colour channels of two RGBA frames.
float meanDifference(const std::vector<float>& a, const std::vector<float>& b);
// Luminance of the mean colour (Rec. 709 weights).
float meanLuminance(const FrameStats& stats);
// Expects every two of frames to differ by more than minimum; labels[i]
// (a beat or a name) tells frame i in the message.
template <typename Labels>
void expectDistinctFrames(const std::vector<std::vector<float>>& frames, const Labels& labels, float minimum = 0.01f)
{
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_GT(meanDifference(frames[i], frames[j]), minimum) << labels[i] << " and " << labels[j];
}
}
