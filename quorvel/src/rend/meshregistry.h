#pragma once

#include "core/reference.h"

#include <string>

class Mesh;

// The process-wide meshes by name. The first registration of a name stays;
// lookups of unknown names give a shared null reference; every entry is held
// until terminate.
class MeshRegistry
{
public:
    static void initiate();
    static void terminate();
    static void add(const std::string& name, const Reference<Mesh>& mesh);
    static void remove(const std::string& name);
    static Reference<Mesh>& get(const std::string& name);
    // Logs the entries nothing else holds, then the number of entries.
    static void reportUnused();
};
