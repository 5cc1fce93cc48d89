// The sky's content: the dome seen from inside and the cloud picture around it.
#include "skycontent.h"

#include "rend/primitivetype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

TEST(SkyContent, DomeIsAHemisphereSeenFromInsideWithOneBin)
{
    const float radius = 100.0f;
    rmshwriter::MeshSource dome = makeDomeMesh(radius, 8, 24);
    size_t vertices = dome.positions.size() / 3;
    ASSERT_EQ(size_t(9 * 25), vertices);
    ASSERT_EQ(vertices * 3, dome.normals.size());
    ASSERT_EQ(vertices * 2, dome.texcoords.size());
    ASSERT_EQ(1u, dome.bins.size());
    EXPECT_EQ(PT_TRIANGLES, dome.bins[0].primitiveType);
    EXPECT_EQ(int(dome.indices.size()), dome.bins[0].indexCount);
    EXPECT_EQ(size_t(8 * 24 * 6), dome.indices.size());
    for (size_t i = 0; i < vertices; ++i)
    {
        const float* p = &dome.positions[i * 3];
        const float* n = &dome.normals[i * 3];
        EXPECT_NEAR(radius, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1e-3f);
        EXPECT_GE(p[1], -1e-4f);
        EXPECT_NEAR(-1.0f, (p[0] * n[0] + p[1] * n[1] + p[2] * n[2]) / radius, 1e-4f) << "normals face the centre";
        EXPECT_NEAR(std::asin(p[1] / radius) / (0.5f * 3.14159265f), dome.texcoords[i * 2 + 1], 1e-4f);
    }
    // Every triangle faces the centre: counter-clockwise seen from the origin.
    for (size_t t = 0; t < dome.indices.size(); t += 3)
    {
        const float* a = &dome.positions[dome.indices[t] * 3];
        const float* b = &dome.positions[dome.indices[t + 1] * 3];
        const float* c = &dome.positions[dome.indices[t + 2] * 3];
        float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (area < 1e-3f)
            continue; // the top ring closes in a point
        EXPECT_LT(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], 0.0f) << "triangle " << t / 3;
    }
}

TEST(SkyContent, CloudsWrapAroundAndDarkenTowardsTheZenith)
{
    const int w = 256, h = 64;
    ColorImage clouds = paintClouds(w, h);
    ASSERT_EQ(w, clouds.width);
    ASSERT_EQ(h, clouds.height);
    ASSERT_EQ(3, clouds.channels);
    auto at = [&](int x, int y, int k) { return int(clouds.pixels[(size_t(y) * w + x) * 3 + k]); };
    // The seam at u = 0 / 1: the first and last columns differ no more than neighbours do.
    int seam = 0, inner = 0;
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < 3; ++k)
        {
            seam = std::max(seam, std::abs(at(0, y, k) - at(w - 1, y, k)));
            inner = std::max(inner, std::abs(at(w / 2, y, k) - at(w / 2 - 1, y, k)));
        }
    EXPECT_LE(seam, inner + 6);
    // Horizon (bottom row) warm and bright, zenith (top row) dark blue.
    long horizon[3] = {0, 0, 0}, zenith[3] = {0, 0, 0};
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k)
        {
            horizon[k] += at(x, h - 1, k);
            zenith[k] += at(x, 0, k);
        }
    EXPECT_GT(horizon[0], horizon[2]);
    EXPECT_GT(zenith[2], zenith[0]);
    EXPECT_GT(horizon[0] + horizon[1] + horizon[2], 3 * (zenith[0] + zenith[1] + zenith[2]));
    // Not a plain gradient: clouds vary along the horizon.
    int lo = 255, hi = 0;
    for (int x = 0; x < w; ++x)
    {
        lo = std::min(lo, at(x, h * 3 / 4, 1));
        hi = std::max(hi, at(x, h * 3 / 4, 1));
    }
    EXPECT_GT(hi - lo, 20);
}
