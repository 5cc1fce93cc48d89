#include "gldriverpin.h"

#include <dlfcn.h>
#include <fstream>
#include <set>
#include <string>

namespace testsupport
{
namespace
{
// The paths of the driver libraries mapped into this process.
std::set<std::string> mappedGLDriverLibraries()
{
    static const char* const PATTERNS[] = {"_dri.so", "libgallium", "libLLVM", "libGLX_mesa", "libglapi"};
    std::set<std::string> paths;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        std::string path = line.substr(slash);
        for (const char* pattern : PATTERNS)
        {
            if (path.find(pattern) != std::string::npos)
                paths.insert(path);
        }
    }
    return paths;
}
}

bool isGLDriverLoaded()
{
    for (const std::string& path : mappedGLDriverLibraries())
    {
        if (path.find("_dri.so") != std::string::npos || path.find("libgallium") != std::string::npos)
            return true;
    }
    return false;
}

void pinGLDriverLibraries()
{
    // Each call adds a reference that is never dropped; NODELETE keeps the
    // library mapped even past a later dlclose by the driver loader.
    for (const std::string& path : mappedGLDriverLibraries())
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
}
