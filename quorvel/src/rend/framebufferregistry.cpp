/*
 * Each static call of FramebufferRegistry is passed on to a single ResourceRegistry of
 * framebuffers, which framebuffers() creates on first use. No state lives outside that registry,
 * so initiate has nothing to prepare and terminate is the one call that releases the entries.
 */
#include "rend/framebufferregistry.h"

#include "rend/framebuffer.h"
#include "rend/resourceregistry.h"

namespace
{
ResourceRegistry<Framebuffer>& framebuffers()
{
    // A function-local static: it is built on the first call from any method and destroyed at
    // program exit, after terminate has emptied it.
    static ResourceRegistry<Framebuffer> registry;
    return registry;
}
}

// Nothing to do here; the registry comes into being on the first call to framebuffers().
void FramebufferRegistry::initiate() {}

void FramebufferRegistry::terminate()
{
    framebuffers().terminate();
}

void FramebufferRegistry::add(const std::string& name, const Reference<Framebuffer>& framebuffer)
{
    framebuffers().add(name, framebuffer);
}

void FramebufferRegistry::remove(const std::string& name)
{
    framebuffers().remove(name);
}

Reference<Framebuffer>& FramebufferRegistry::get(const std::string& name)
{
    return framebuffers().get(name);
}

void FramebufferRegistry::reportUnused()
{
    // Entries are logged with this prefix before the total count is written.
    framebuffers().reportUnheld("Unused framebuffer: ");
    Logger::getInstance()->logf("Total framebuffers: %d", framebuffers().getCount());
}
