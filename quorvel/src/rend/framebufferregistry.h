#pragma once

#include "core/reference.h"

#include <string>

class Framebuffer;

// The process-wide framebuffers by name. The first registration of a name stays;
// lookups of unknown names give a shared null reference; every entry is held
// until terminate.
class FramebufferRegistry
{
public:
    static void initiate();
    static void terminate();
    static void add(const std::string& name, const Reference<Framebuffer>& framebuffer);
    static void remove(const std::string& name);
    static Reference<Framebuffer>& get(const std::string& name);
    // Logs the entries nothing else holds, then the number of entries.
    static void reportUnused();
};
