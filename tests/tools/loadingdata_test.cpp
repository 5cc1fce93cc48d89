// The loading screen's files in the build's data directory.
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

TEST(LoadingDataTest, PictureIsAColourJPEGOfScreenShape)
{
    std::string path = std::string(QV_BUILD_DATA_DIR) + "/loading/loading.jpg";
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file) << path;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    ASSERT_EQ(JPEG_HEADER_OK, jpeg_read_header(&info, TRUE));
    EXPECT_EQ(3, info.num_components);
    EXPECT_GE(info.image_height, 2u);
    EXPECT_NEAR(16.0 / 9.0, static_cast<double>(info.image_width) / info.image_height, 0.01);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
}

TEST(LoadingDataTest, ShadersDeclareWhatTheLoadingScreenBinds)
{
    std::string vs = testsupport::readFile(std::string(QV_BUILD_DATA_DIR) + "/loading/loading.vs");
    std::string fs = testsupport::readFile(std::string(QV_BUILD_DATA_DIR) + "/loading/loading.fs");
    EXPECT_EQ(0u, vs.find("#version 330 core"));
    EXPECT_EQ(0u, fs.find("#version 330 core"));
    EXPECT_NE(std::string::npos, vs.find("in vec2 POSITION;"));
    EXPECT_NE(std::string::npos, fs.find("uniform sampler2D loading;"));
    EXPECT_NE(std::string::npos, fs.find("uniform vec4 color;"));
}
