/*
 * Tests three shell helpers without a window. The first is the defaults that setDefaultProperties
 * writes, together with ApplicationProperties copy assignment. The second is the splitting of an
 * extension string into one logged line per entry. The third is the bits per pixel that
 * DisplayMode reports for SDL pixel formats.
 */
#include "app/applicationproperties.h"
#include "app/displaymode.h"
#include "app/driverreport.h"
#include "core/logger.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(ApplicationProperties, DefaultsAndCopy)
{
    ApplicationProperties props;
    props.title = "old";
    props.samples = 7;
    // setDefaultProperties overwrites fields set earlier, as the title and samples show.
    setDefaultProperties(props);
    EXPECT_EQ("", props.title);
    EXPECT_EQ(1024, props.width);
    EXPECT_EQ(768, props.height);
    EXPECT_EQ(32, props.colorBits);
    EXPECT_EQ(24, props.depthBits);
    EXPECT_EQ(8, props.stencilBits);
    EXPECT_EQ(1, props.samples);
    EXPECT_FALSE(props.fullscreen || props.vsync || props.showCursor || props.alwaysOnTop || props.resizable ||
                 props.sRGB);
    EXPECT_EQ(OPENGL_VERSION_3_3, props.OpenGLVersion);
    EXPECT_EQ(0, props.anisotropy);
    EXPECT_FLOAT_EQ(4.0f / 3.0f, props.screenAspect);
    EXPECT_FLOAT_EQ(4.0f / 3.0f, props.aspect);

    ApplicationProperties copy;
    props.title = "Tarsen";
    props.OpenGLVersion = OPENGL_VERSION_4_1;
    copy = props;
    EXPECT_EQ("Tarsen", copy.title);
    EXPECT_EQ(OPENGL_VERSION_4_1, copy.OpenGLVersion);
    // Fixes the enumerator's value: 4.1 is numbered 2.
    EXPECT_EQ(2, OPENGL_VERSION_4_1);
}

TEST(DriverReport, ExtensionStringsSplitAtSingleSpaces)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> entries;
    };
    // Entries split at each single space. A trailing space adds nothing, a double space yields an
    // empty entry, an empty string logs no line, and a lone space logs one empty line. A last
    // entry of one character is not logged, while one of two is.
    const Case cases[] = {
        {"GLX_A GLX_B ", {"GLX_A", "GLX_B"}},
        {"GLX_A  GLX_B", {"GLX_A", "", "GLX_B"}},
        {"GLX_A GLX_B x", {"GLX_A", "GLX_B"}},
        {"GLX_A GLX_B xy", {"GLX_A", "GLX_B", "xy"}},
        {"", {}},
        {" ", {""}},
    };
    std::string dir = testsupport::makeTempDir("extensions");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Each case reopens the log, so the file holds only that case's lines.
        Logger::getInstance()->open(dir + "/log.txt");
        logExtensionString(c.text);
        Logger::getInstance()->close();
        std::string text = testsupport::readFile(dir + "/log.txt");
        std::vector<std::string> lines = testsupport::splitLines(text);
        EXPECT_EQ(c.entries, lines);
    }
    Logger::destroyInstance();
}

TEST(DisplayMode, TwentyFourBitsInFourBytesCountAsThirtyTwo)
{
    struct Case
    {
        Uint32 format;
        int bits;
    };
    const Case cases[] = {
        {SDL_PIXELFORMAT_RGB888, 32},   {SDL_PIXELFORMAT_ARGB8888, 32}, {SDL_PIXELFORMAT_RGB24, 24},
        {SDL_PIXELFORMAT_RGB565, 16},   {SDL_PIXELFORMAT_BGR888, 32},
    };
    for (const Case& c : cases)
    {
        SDL_DisplayMode mode = {c.format, 640, 480, 60, nullptr};
        // Formats storing 24 bits of colour in four bytes report 32, while packed three-byte RGB24
        // reports 24.
        EXPECT_EQ(c.bits, DisplayMode::getBitsPerPixel(mode)) << SDL_GetPixelFormatName(c.format);
    }
}
