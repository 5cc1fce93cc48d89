#pragma once

struct ApplicationProperties;

// The record the program opens its settings dialog with: the engine defaults,
// then the title "Tarsen / Velmora", 1280 x 720 windowed, vertical sync, no
// sRGB, one sample and anisotropy 1.
void setTarsenProperties(ApplicationProperties& props);
