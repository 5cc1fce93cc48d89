// "RMSH" meshes: the checked read of the chunks, then the CPU mesh built from
// whatever stage the read reached (as collision and particle code use it).
#include "../fuzzentries.h"

#include "core/gzstream.h"
#include "io/rawmeshloader.h"
#include "io/rmshformat.h"
#include "rend/softwaremesh.h"

#include <sstream>

namespace
{
bool readMesh(std::istream& stream)
{
    rmsh::MeshData mesh;
    return rmsh::readMeshData(stream, mesh) == rmsh::RS_COMPLETE;
}
}

bool fuzzMesh(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream first(bytes);
    bool complete = readMesh(first);

    std::istringstream second(bytes);
    rmsh::setStream(&second);
    Reference<SoftwareMesh> mesh = rmsh::loadSW();
    rmsh::clearStream();
    return complete && mesh != nullptr;
}

bool fuzzMeshGzip(const uint8_t* data, size_t size)
{
    std::string path = writeFuzzFile("mesh.rmzh", data, size);
    gzifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    bool complete = stream.is_open() && readMesh(stream);
    stream.close();

    RAWMeshLoader loader;
    Reference<SoftwareMesh> mesh = loader.loadSoftwareMesh(path);
    return complete && mesh != nullptr;
}
