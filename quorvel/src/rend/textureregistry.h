#pragma once

#include "core/reference.h"

#include <string>

class Texture;

// The process-wide textures by name. The first registration of a name stays;
// lookups of unknown names give a shared null reference; every entry is held
// until terminate.
class TextureRegistry
{
public:
    static void initiate();
    static void terminate();
    static void add(const std::string& name, const Reference<Texture>& texture);
    static void remove(const std::string& name);
    static Reference<Texture>& get(const std::string& name);
    // Logs the entries nothing else holds, then the number of entries.
    static void reportUnused();
};
