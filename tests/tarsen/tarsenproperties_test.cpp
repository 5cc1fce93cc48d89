/*
 * Checks that setTarsenProperties sets the title, a 1280 x 720 size, one sample, anisotropy 1 and
 * vsync, turns sRGB and fullscreen off, and leaves every other checked field at the value
 * setDefaultProperties gives.
 */
#include "tarsenproperties.h"

#include "app/applicationproperties.h"

#include <gtest/gtest.h>

TEST(TarsenProperties, ProgramFieldsOverTheEngineDefaults)
{
    ApplicationProperties defaults;
    setDefaultProperties(defaults);

    ApplicationProperties props;
    // These are set first to show that earlier values don't survive: alwaysOnTop ends at the
    // engine default, not at true.
    props.alwaysOnTop = true;
    props.sRGB = true;
    props.fullscreen = true;
    setTarsenProperties(props);

    EXPECT_EQ("Tarsen / Velmora", props.title);
    EXPECT_EQ(1280, props.width);
    EXPECT_EQ(720, props.height);
    EXPECT_EQ(1, props.samples);
    EXPECT_EQ(1, props.anisotropy);
    EXPECT_TRUE(props.vsync);
    EXPECT_FALSE(props.sRGB);
    EXPECT_FALSE(props.fullscreen);
    // Everything else is the engine's.
    EXPECT_EQ(defaults.alwaysOnTop, props.alwaysOnTop);
    EXPECT_EQ(defaults.colorBits, props.colorBits);
    EXPECT_EQ(defaults.depthBits, props.depthBits);
    EXPECT_EQ(defaults.stencilBits, props.stencilBits);
    EXPECT_EQ(defaults.OpenGLVersion, props.OpenGLVersion);
    EXPECT_EQ(defaults.screenAspect, props.screenAspect);
    EXPECT_EQ(defaults.aspect, props.aspect);
}
