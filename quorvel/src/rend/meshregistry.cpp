/*
 * Each static call of MeshRegistry is passed on to a single ResourceRegistry of meshes, created on
 * the first call to meshes(). terminate is the one call that releases the entries.
 */
#include "rend/meshregistry.h"

#include "rend/mesh.h"
#include "rend/resourceregistry.h"

namespace
{
ResourceRegistry<Mesh>& meshes()
{
    // Built on first use and destroyed at program exit.
    static ResourceRegistry<Mesh> registry;
    return registry;
}
}

void MeshRegistry::initiate() {}

void MeshRegistry::terminate()
{
    meshes().terminate();
}

void MeshRegistry::add(const std::string& name, const Reference<Mesh>& mesh)
{
    meshes().add(name, mesh);
}

void MeshRegistry::remove(const std::string& name)
{
    meshes().remove(name);
}

Reference<Mesh>& MeshRegistry::get(const std::string& name)
{
    return meshes().get(name);
}

void MeshRegistry::reportUnused()
{
    // Each entry that nothing else holds is logged with this prefix.
    meshes().reportUnheld("del ");
    Logger::getInstance()->logf("Total meshes: %d", meshes().getCount());
}
