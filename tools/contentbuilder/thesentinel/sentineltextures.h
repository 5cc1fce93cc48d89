#pragma once

#include <string>
#include <vector>

// The tunnel's carved stone and the sentinel's armour: texture triples
// (diffuse, specular, dot3), each painted from one tileable height field.
namespace sentineltextures
{
// Names of the textures writeSentinelTextures writes (file = name + ".png").
std::vector<std::string> sentinelTextureNames();

bool writeSentinelTextures(const std::string& dataDirectory);
}
