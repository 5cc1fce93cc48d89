#include "tarsenproperties.h"

#include "app/applicationproperties.h"

// Starts from the engine defaults, so any field not assigned here keeps its default value.
void setTarsenProperties(ApplicationProperties& props)
{
    setDefaultProperties(props);
    props.title = "Tarsen / Velmora";
    props.sRGB = false;
    props.samples = 1;
    props.vsync = true;
    props.width = 1280;
    props.height = 720;
    props.anisotropy = 1;
    props.fullscreen = false;
}
