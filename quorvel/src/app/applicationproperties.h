#pragma once

#include <string>

// OpenGL version of the core-profile context.
enum OpenGLContextVersion
{
    OPENGL_VERSION_3_3 = 0,
    OPENGL_VERSION_4_0 = 1,
    OPENGL_VERSION_4_1 = 2,
    OPENGL_VERSION_4_2 = 3
};

// Window and context settings: filled by the settings dialog, read by the shell.
struct ApplicationProperties
{
    std::string title;
    int width = 0;
    int height = 0;
    int colorBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    int samples = 0;
    bool fullscreen = false;
    bool vsync = false;
    bool showCursor = false;
    bool alwaysOnTop = false;
    bool resizable = false;
    int OpenGLVersion = OPENGL_VERSION_3_3;
    bool sRGB = false;
    int anisotropy = 0;
    float screenAspect = 0.0f;
    float aspect = 0.0f;
};

// Writes every default: 1024 x 768, 32/24/8 bits, 1 sample, every flag off,
// OpenGL 3.3, anisotropy 0, both aspects 4/3.
void setDefaultProperties(ApplicationProperties& props);
