// The loading screen's files in the build's data directory.
#include "io/jpegdecoder.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(LoadingDataTest, PictureIsAColourJPEGOfScreenShape)
{
    std::string path = std::string(QV_BUILD_DATA_DIR) + "/loading/loading.jpg";
    // decodeJPEG hands back an array the test frees with delete[] straight away; only the
    // dimensions and channel count are checked.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    ASSERT_TRUE(decodeJPEG(path, pixels, width, height, channels, format)) << path;
    delete[] pixels;
    EXPECT_EQ(3, channels);
    EXPECT_GE(height, 2);
    // Width over height must be within 0.01 of 16:9; 1920 by 1080, for example, gives 1.7778.
    EXPECT_NEAR(16.0 / 9.0, static_cast<double>(width) / height, 0.01);
}

TEST(LoadingDataTest, ShadersDeclareWhatTheLoadingScreenBinds)
{
    std::string vs = testsupport::readFile(std::string(QV_BUILD_DATA_DIR) + "/loading/loading.vs");
    std::string fs = testsupport::readFile(std::string(QV_BUILD_DATA_DIR) + "/loading/loading.fs");
    // A find result of 0 means the version line starts the file.
    EXPECT_EQ(0u, vs.find("#version 330 core"));
    EXPECT_EQ(0u, fs.find("#version 330 core"));
    EXPECT_NE(std::string::npos, vs.find("in vec2 POSITION;"));
    EXPECT_NE(std::string::npos, fs.find("uniform sampler2D loading;"));
    EXPECT_NE(std::string::npos, fs.find("uniform vec4 color;"));
}
