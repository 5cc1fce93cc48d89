#pragma once

#include "core/reference.h"
#include "io/loader.h"
#include "rend/mesh.h"
#include "rend/softwaremesh.h"

#include <iosfwd>
#include <string>

// Files to meshes. Every load returns a null reference on failure.
class MeshLoader : public Loader
{
public:
    explicit MeshLoader(const std::string& extensions) : Loader(extensions) {}

    virtual Reference<Mesh> load(const void* data, int size) = 0;
    virtual Reference<Mesh> load(std::istream& stream) = 0;
    virtual Reference<Mesh> load(const std::string& file) = 0;
    virtual Reference<SoftwareMesh> loadSoftwareMesh(const std::string& file) = 0;
};
