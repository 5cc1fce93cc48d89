/*
 * Checks the texture and framebuffer registries through their logged reports. Only entries nothing
 * else holds are named, with a prefix, and the total line comes last. The checks also cover
 * refusal of a duplicate name, remove, terminate and case-sensitive lookup.
 */
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/texture2d.h"
#include "rend/textureregistry.h"

#include "logcapture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// Sorts a copy so the check does not depend on the order the registry walks its entries.
std::vector<std::string> sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}
}

TEST(TextureRegistry, ReportNamesUnheldTexturesThenTheTotal)
{
    testsupport::LogCapture log("texture_registry");
    TextureRegistry::initiate();
    Reference<Texture> held(new Texture2D());
    TextureRegistry::add("held", held);
    // These textures are held only by the registry, so the report should name them.
    TextureRegistry::add("gradient", new Texture2D());
    TextureRegistry::add("noise", new Texture2D());
    // A duplicate name keeps the first texture; the refused one goes away with its last reference.
    Reference<Texture> duplicate(new Texture2D());
    TextureRegistry::add("held", duplicate);
    EXPECT_EQ(held, TextureRegistry::get("held"));
    // A count of 1 means the registry kept no reference to the refused texture.
    EXPECT_EQ(1, duplicate->getReferenceCount());

    TextureRegistry::reportUnused();
    std::vector<std::string> lines = log.lines();
    // Two lines for gradient and noise plus the total. held stays unnamed because the test still
    // holds it.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("Total textures: 3", lines.back());
    lines.pop_back();
    EXPECT_EQ((std::vector<std::string>{"del gradient", "del noise"}), sorted(lines));

    TextureRegistry::remove("noise");
    // After remove, lookup of the name gives a null reference.
    EXPECT_EQ(nullptr, TextureRegistry::get("noise").get());
    TextureRegistry::terminate();
    // terminate drops the registry's reference, leaving only the local one.
    EXPECT_EQ(1, held->getReferenceCount());
    EXPECT_EQ(nullptr, TextureRegistry::get("held").get());
}

TEST(FramebufferRegistry, ReportNamesUnusedFramebuffers)
{
    testsupport::LogCapture log("framebuffer_registry");
    Reference<Framebuffer> gbuffer(new Framebuffer());
    FramebufferRegistry::add("gbuffer", gbuffer);
    FramebufferRegistry::add("spare", new Framebuffer());
    FramebufferRegistry::reportUnused();
    // The framebuffer report uses the prefix "Unused framebuffer: " rather than "del ", and also
    // puts its total last.
    EXPECT_EQ((std::vector<std::string>{"Unused framebuffer: spare", "Total framebuffers: 2"}), log.lines());
    EXPECT_EQ(gbuffer, FramebufferRegistry::get("gbuffer"));
    // Lookup is case sensitive, so "Gbuffer" misses.
    EXPECT_EQ(nullptr, FramebufferRegistry::get("Gbuffer").get());
    FramebufferRegistry::terminate();
}
