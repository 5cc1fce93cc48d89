#pragma once

#include "core/reference.h"

#include <string>

class Program;
class Shader;

// The process-wide linked programs by name. The first registration of a name
// stays; lookups of unknown names give a shared null reference; every entry is
// held until terminate. The shader registry is kept with it.
class ProgramRegistry
{
public:
    // Both registries.
    static void initiate();
    static void terminate();
    static void add(const std::string& name, const Reference<Program>& program);
    static void remove(const std::string& name);
    static Reference<Program>& get(const std::string& name);
    // Logs the shader files of the programs nothing else holds, the shaders
    // nothing else holds, then the number of programs.
    static void reportUnused();
};

// Shaders by name; its report lines come within the program registry's report.
class ShaderRegistry
{
public:
    static void add(const std::string& name, const Reference<Shader>& shader);
    static void remove(const std::string& name);
    static Reference<Shader>& get(const std::string& name);
};
