/*
 * Resets every field, the title included, so a reused properties object keeps nothing from earlier
 * values.
 */
#include "app/applicationproperties.h"

void setDefaultProperties(ApplicationProperties& props)
{
    props.title.clear();
    props.width = 1024;
    props.height = 768;
    props.colorBits = 32;
    props.depthBits = 24;
    props.stencilBits = 8;
    props.samples = 1;
    props.fullscreen = false;
    props.vsync = false;
    props.showCursor = false;
    props.alwaysOnTop = false;
    props.resizable = false;
    props.OpenGLVersion = OPENGL_VERSION_3_3;
    props.sRGB = false;
    props.anisotropy = 0;
    // 4/3 matches the default size: 1024 / 768 = 1.333.
    props.screenAspect = 4.0f / 3.0f;
    props.aspect = 4.0f / 3.0f;
}
