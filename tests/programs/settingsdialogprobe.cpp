// Shows the settings dialog on the record the application fills and prints
// the outcome (result 1 for Run, 0 for Cancel, "nodisplay" with exit status 1
// when no display opens), for the end-to-end dialog test. With
// "--screenshot PATH" it saves the dialog's picture as a PNG and cancels.
#include "pngwriter.h"
#include "settingsdialog.h"
#include "tarsenproperties.h"

#include "app/applicationproperties.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
std::string s_screenshotPath;

void takeScreenshot(void*)
{
    Fl_Window* window = Fl::first_window();
    if (!window)
        return;
    window->make_current();
    int w = window->w(), h = window->h();
    unsigned char* pixels = fl_read_image(nullptr, 0, 0, w, h);
    if (pixels)
    {
        ColorImage image;
        image.width = w;
        image.height = h;
        image.channels = 3;
        image.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
        delete[] pixels;
        writeColorPng(s_screenshotPath, image);
    }
    window->do_callback(); // Cancel
}
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0)
    {
        s_screenshotPath = argv[2];
        Fl::add_timeout(1.0, &takeScreenshot);
    }
    ApplicationProperties settings;
    setTarsenProperties(settings);
    SettingsDialogResult result = showSettingsDialog(settings);
    if (result == SETTINGS_NO_DISPLAY)
    {
        std::printf("result=nodisplay\n");
        return 1;
    }
    std::printf("result=%d width=%d height=%d fullscreen=%d alwaysOnTop=%d vsync=%d samples=%d anisotropy=%d\n",
                result == SETTINGS_RUN ? 1 : 0, settings.width, settings.height, settings.fullscreen ? 1 : 0,
                settings.alwaysOnTop ? 1 : 0, settings.vsync ? 1 : 0, settings.samples, settings.anisotropy);
    return 0;
}
