/*
 * Builds the intro's meshes with MeshBuilder. MeshBuilder appends vertices and triangle indices to
 * an rmshwriter::MeshSource and turns the indices added between beginBin and endBin into one bin.
 * Each build function places its geometry by the introlayout values so that the meshes line up
 * with the scene, and the order in which it opens bins fixes each bin's number. writeIntroMeshes
 * creates the models directory, then builds each mesh, converts it with rmshwriter and writes it
 * as an .rmsh file, stopping at the first failure.
 */
#include "intromeshes.h"

#include "introlayout.h"

#include "math/randomgenerator.h"
#include "rend/primitivetype.h"
#include "materialpainting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace intromeshes
{
using namespace introlayout;

namespace
{
const float PI = 3.14159265f;

// Vectors shorter than 1e-8 become +y, so a degenerate face gets an upward normal instead of a
// division by a near-zero length.
V3 normalized(V3 v)
{
    float len = v.length();
    return len > 1.0e-8f ? v * (1.0f / len) : V3(0.0f, 1.0f, 0.0f);
}

// Planar texture coordinates by the dominant axis of the normal.
void planarUV(const V3& p, const V3& n, float texelSize, float& u, float& v)
{
    // Ties go to y first and then to x. texelSize is the number of world units per texture repeat;
    // for example, with a texelSize of 4, a top face point at x = 8 gets u = 2.
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay >= ax && ay >= az)
    {
        u = p.x / texelSize;
        v = p.z / texelSize;
    }
    else if (ax >= az)
    {
        u = p.z / texelSize;
        v = p.y / texelSize;
    }
    else
    {
        u = p.x / texelSize;
        v = p.y / texelSize;
    }
}

// A quad as two triangles, with given texture coordinates at its corners.
void addQuadUV(MeshBuilder& mesh, const V3 p[4], const float uv[8], const V3& normal)
{
    // Each quad gets four vertices of its own, shared with no other quad. The corners must run
    // counter-clockwise seen from the front so that both triangles, 0-1-2 and 0-2-3, face the same
    // way.
    int i[4];
    for (int k = 0; k < 4; ++k)
        i[k] = mesh.addVertex(p[k], normal, uv[k * 2], uv[k * 2 + 1]);
    mesh.addTriangle(i[0], i[1], i[2]);
    mesh.addTriangle(i[0], i[2], i[3]);
}

// Two upright quads crossing at right angles, for a shrub of the given size.
void addCrossedQuads(MeshBuilder& mesh, const V3& base, float size, float angle)
{
    for (int k = 0; k < 2; ++k)
    {
        // The second quad is turned 90 degrees from the first. Both quads take the +y normal, so
        // they are shaded like the ground beneath them rather than by their own facing.
        float a = angle + float(k) * PI * 0.5f;
        V3 side(std::cos(a) * size * 0.5f, 0.0f, std::sin(a) * size * 0.5f);
        V3 up(0.0f, size, 0.0f);
        V3 p[4] = {base - side, base + side, base + side + up, base - side + up};
        const float uv[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
        addQuadUV(mesh, p, uv, V3(0.0f, 1.0f, 0.0f));
    }
}

// A flat quad lying on the ground, centred at centre, uv 0..1 over it.
void addGroundQuad(MeshBuilder& mesh, const V3& centre, float halfX, float halfZ, float lift)
{
    // lift raises the decal above the centre's height so that it does not lie exactly in the
    // surface it covers.
    V3 c = centre + V3(0.0f, lift, 0.0f);
    V3 p[4] = {c + V3(-halfX, 0.0f, halfZ), c + V3(halfX, 0.0f, halfZ), c + V3(halfX, 0.0f, -halfZ),
               c + V3(-halfX, 0.0f, -halfZ)};
    const float uv[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    addQuadUV(mesh, p, uv, V3(0.0f, 1.0f, 0.0f));
}

void addStepPyramid(MeshBuilder& mesh, const Pyramid& pyramid)
{
    const V3& c = pyramid.centre;
    // The courses share 85% of the height, and each one is narrower than the last. For the great
    // pyramid (halfBase 22, height 24, 7 steps), each course is 24 * 0.85 / 7 ≈ 2.91 high and 22 *
    // 0.7 / 7 = 2.2 narrower.
    float stepHeight = pyramid.height * 0.85f / float(pyramid.steps);
    float shrink = pyramid.halfBase * 0.7f / float(pyramid.steps);
    float half = pyramid.halfBase;
    float top = 0.0f;
    for (int k = 0; k < pyramid.steps; ++k)
    {
        float h = half - shrink * float(k);
        float y0 = float(k) * stepHeight - (k == 0 ? 3.0f : 0.0f); // the first course reaches into the sand
        top = float(k + 1) * stepHeight;
        mesh.addBox(c + V3(-h, y0, -h), c + V3(h, top, h), 4.0f);
    }
    // The temple on the top platform.
    float last = half - shrink * float(pyramid.steps - 1);
    // The temple fills the last 15% of the height, from the top course up to pyramid.height. Its
    // +z side reaches only 0.8 of its half, so it is not centred in z.
    float templeHalf = last * 0.55f;
    mesh.addBox(c + V3(-templeHalf, top, -templeHalf), c + V3(templeHalf, pyramid.height, templeHalf * 0.8f), 4.0f);
    // Stairs up the +z face: one block per step of the stair.
    float stairHalf = std::max(1.2f, half * 0.16f);
    // Three stairs per course. rise spreads the stairs up to the top course, and run spreads them
    // across the gap between the base edge and the top course's edge. For the great pyramid this
    // gives 21 stairs, last = 8.8, run ≈ 0.63 and rise ≈ 0.97.
    int stairs = pyramid.steps * 3;
    float rise = top / float(stairs);
    float run = (half - last) / float(stairs);
    float front = half + run * 2.0f;
    for (int i = 0; i < stairs; ++i)
    {
        float y1 = float(i + 1) * rise;
        float z1 = front - run * float(i);
        // Each block starts at y = -1 and reaches back 2.5 runs plus 1 unit behind its front edge.
        // Neighbouring stairs therefore overlap, and each block sinks into the masonry behind it.
        mesh.addBox(c + V3(-stairHalf, -1.0f, z1 - run * 2.5f - 1.0f), c + V3(stairHalf, y1, z1), 2.0f);
    }
}

void addOctahedron(MeshBuilder& mesh, const V3& centre, float radius)
{
    V3 axes[6] = {V3(radius, 0, 0), V3(-radius, 0, 0), V3(0, radius, 0), V3(0, -radius, 0), V3(0, 0, radius),
                  V3(0, 0, -radius)};
    // One face for each of the 8 sign combinations of the x, y and z axes.
    for (int sx = 0; sx < 2; ++sx)
        for (int sy = 2; sy < 4; ++sy)
            for (int sz = 4; sz < 6; ++sz)
            {
                V3 a = centre + axes[sx], b = centre + axes[sy], c = centre + axes[sz];
                V3 n = normalized(cross(b - a, c - a));
                // Swaps two corners when the normal points towards the centre, so every face winds
                // outward. The normal is then recomputed for the new order.
                if (dot(n, a - centre) < 0.0f)
                    std::swap(b, c);
                n = normalized(cross(b - a, c - a));
                int i0 = mesh.addVertex(a, n, 0.0f, 0.0f);
                int i1 = mesh.addVertex(b, n, 1.0f, 0.0f);
                int i2 = mesh.addVertex(c, n, 0.5f, 1.0f);
                mesh.addTriangle(i0, i1, i2);
            }
}
}

// Converts the builder's source with rmshwriter. On a conversion error it prints the mesh name and
// the message to stderr and returns false without writing anything.
bool writeMeshFile(const std::string& directory, const std::string& name, MeshBuilder& mesh)
{
    rmsh::MeshData data;
    std::string error;
    if (!rmshwriter::buildMeshData(mesh.source(), data, &error))
    {
        std::fprintf(stderr, "mesh %s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    return rmshwriter::writeFile(directory + "/" + name + ".rmsh", data);
}

void MeshBuilder::beginBin()
{
    // Indices added before this call are left out of the bin that the next endBin closes.
    m_binStart = int(m_source.indices.size());
}

void MeshBuilder::endBin()
{
    int count = int(m_source.indices.size()) - m_binStart;
    m_source.bins.push_back(rmshwriter::makeIndexBin(m_source.indices, m_binStart, count, PT_TRIANGLES));
}

int MeshBuilder::addVertex(const V3& position, const V3& normal, float u, float v)
{
    // positions holds three floats per vertex, so its size divided by 3 is the new vertex's index.
    int index = int(m_source.positions.size() / 3);
    m_source.positions.insert(m_source.positions.end(), {position.x, position.y, position.z});
    m_source.normals.insert(m_source.normals.end(), {normal.x, normal.y, normal.z});
    m_source.texcoords.insert(m_source.texcoords.end(), {u, v});
    // The tangent stream carries the current cube attribute, four floats, only when it is enabled.
    // buildClouds enables it before its first vertex, so every one of its vertices has the
    // attribute.
    if (m_cubeAttribute)
        m_source.tangents.insert(m_source.tangents.end(), m_cube, m_cube + 4);
    return index;
}

void MeshBuilder::addTriangle(int a, int b, int c)
{
    m_source.indices.insert(m_source.indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)});
}

void MeshBuilder::addQuad(const V3& a, const V3& b, const V3& c, const V3& d, float texelSize)
{
    // The normal comes from the first three corners, so the four corners must lie in one plane and
    // run counter-clockwise.
    V3 n = normalized(cross(b - a, c - a));
    V3 p[4] = {a, b, c, d};
    float uv[8];
    for (int k = 0; k < 4; ++k)
        planarUV(p[k], n, texelSize, uv[k * 2], uv[k * 2 + 1]);
    addQuadUV(*this, p, uv, n);
}

void MeshBuilder::addBox(const V3& lo, const V3& hi, float texelSize, bool withBottom)
{
    // Bit 0 of the index picks hi.x, bit 1 picks hi.y and bit 2 picks hi.z. So c[0] is lo and c[7]
    // is hi.
    V3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = V3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    // Counter-clockwise seen from outside.
    addQuad(c[1], c[3], c[7], c[5], texelSize); // +x
    addQuad(c[0], c[4], c[6], c[2], texelSize); // -x
    addQuad(c[2], c[6], c[7], c[3], texelSize); // +y
    addQuad(c[4], c[5], c[7], c[6], texelSize); // +z
    addQuad(c[0], c[2], c[3], c[1], texelSize); // -z
    // Without withBottom the -y face is left out, which suits boxes that stand on something.
    if (withBottom)
        addQuad(c[0], c[1], c[5], c[4], texelSize); // -y
}

void MeshBuilder::setCubeAttribute(const V3& centre, float phase)
{
    // The attribute applies to every vertex added after this call, until the next call.
    m_cube[0] = centre.x;
    m_cube[1] = centre.y;
    m_cube[2] = centre.z;
    m_cube[3] = phase;
}

MeshBuilder buildGround()
{
    MeshBuilder mesh;
    mesh.beginBin();
    // A grid of 65 x 65 vertices, spaced 340 / 64 = 5.3125 units apart, with uv running from 0 to
    // 1 over the whole square.
    const int n = GROUND_CELLS;
    const float size = GROUND_HALF_SIZE * 2.0f;
    const float step = size / float(n);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            float x = -GROUND_HALF_SIZE + step * float(i);
            float z = -GROUND_HALF_SIZE + step * float(j);
            float h = groundHeight(x, z);
            float e = step * 0.5f;
            // Central differences over one cell give (-dh/dx, 1, -dh/dz) scaled by 2e, which is
            // the surface normal before normalizing.
            V3 normal(groundHeight(x - e, z) - groundHeight(x + e, z), 2.0f * e,
                      groundHeight(x, z - e) - groundHeight(x, z + e));
            mesh.addVertex(V3(x, h, z), normalized(normal), float(i) / float(n), float(j) / float(n));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // Vertices are stored row by row in z, with n + 1 vertices per row.
            int a = j * (n + 1) + i;
            int b = a + n + 1; // one row further in +z
            // Counter-clockwise seen from above.
            mesh.addTriangle(a, b, b + 1);
            mesh.addTriangle(a, b + 1, a + 1);
        }
    mesh.endBin();
    return mesh;
}

MeshBuilder buildPyramids()
{
    MeshBuilder mesh;
    // Bins 0 to 3 hold the pyramids in pyramids() order, bins 4 to 6 the three kinds of shrub, bin
    // 7 the vines and bin 8 the dirt decal.
    for (const Pyramid& pyramid : pyramids())
    {
        mesh.beginBin();
        addStepPyramid(mesh, pyramid);
        mesh.endBin();
    }
    // Shrubs (three kinds) scattered round the plaza's rim, then vines on the
    // risers of the great pyramid.
    RandomGenerator rng(0x5eed1u);
    for (int kind = 0; kind < 3; ++kind)
    {
        mesh.beginBin();
        for (int i = 0; i < 28; ++i)
        {
            float a = rng.nextFloat() * PI;
            float r = 34.0f + std::fabs(rng.nextFloat()) * 45.0f;
            float x = std::cos(a) * r, z = std::sin(a) * r;
            // Keep off the road.
            if (roadOpacity(x, z) > 0.0f)
                x += 12.0f;
            float size = 1.2f + std::fabs(rng.nextFloat()) * 1.6f;
            addCrossedQuads(mesh, V3(x, groundHeight(x, z) - 0.1f, z), size, rng.nextFloat() * PI);
        }
        mesh.endBin();
    }
    mesh.beginBin();
    {
        const Pyramid& great = pyramids()[0];
        float stepHeight = great.height * 0.85f / float(great.steps);
        float shrink = great.halfBase * 0.7f / float(great.steps);
        // Vines go on every course except the top one, on both the +x and -x faces. h adds 0.05 so
        // each quad stands just outside the course.
        for (int k = 0; k < great.steps - 1; ++k)
        {
            float h = great.halfBase - shrink * float(k) + 0.05f;
            float y1 = float(k + 1) * stepHeight;
            for (int side = -1; side <= 1; side += 2)
            {
                float x = float(side) * h;
                // k % 3 moves each vine between three z positions 3 units apart, so the vines do
                // not line up course after course.
                float z = great.centre.z - h * 0.4f + float(k % 3) * 3.0f;
                V3 p[4] = {V3(x, y1 - 2.4f, z - 1.2f), V3(x, y1 - 2.4f, z + 1.2f), V3(x, y1, z + 1.2f),
                           V3(x, y1, z - 1.2f)};
                const float uv[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
                addQuadUV(mesh, p, uv, V3(float(side), 0.0f, 0.0f));
            }
        }
    }
    mesh.endBin();
    // The dirt decal at the feet of the pyramids on the plaza.
    mesh.beginBin();
    // Only the first three pyramids, the ones on the plaza, get a decal. It is shifted towards +z,
    // the stair side, by 0.8 of the half base.
    for (int i = 0; i < 3; ++i)
    {
        const Pyramid& p = pyramids()[i];
        addGroundQuad(mesh, p.centre + V3(0.0f, 0.0f, p.halfBase * 0.8f), p.halfBase * 1.4f, p.halfBase * 0.9f, 0.03f);
    }
    mesh.endBin();
    return mesh;
}

MeshBuilder buildIntroText()
{
    MeshBuilder mesh;
    const float cell = STONE_CELL;
    // Half of STONE_DEPTH, so each letter is centred on z = 0.
    const float depth = STONE_DEPTH * 0.5f;
    auto addLetter = [&](char letter) {
        const char* const* rows = stoneGlyph(letter);
        // Cells outside the 5 x 7 grid count as empty, so the cells on a glyph's edge get their
        // outer faces.
        auto filled = [&](int column, int row) {
            return column >= 0 && column < 5 && row >= 0 && row < 7 && rows[row][column] == '#';
        };
        mesh.beginBin();
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column)
            {
                if (!filled(column, row))
                    continue;
                // Columns are centred on x = 0: with a cell of 0.6, column 0 spans -1.5 to -0.9.
                // Rows are flipped so that the bottom row sits at y = 0 and the top row at 3.6.
                float x0 = (float(column) - 2.5f) * cell, x1 = x0 + cell;
                float y0 = float(6 - row) * cell, y1 = y0 + cell;
                V3 lo(x0, y0, -depth), hi(x1, y1, depth);
                V3 c[8];
                for (int i = 0; i < 8; ++i)
                    c[i] = V3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
                mesh.addQuad(c[4], c[5], c[7], c[6], 2.0f); // front
                mesh.addQuad(c[0], c[2], c[3], c[1], 2.0f); // back
                // Front and back are always built. A side face is added only where the
                // neighbouring cell is empty, so touching cubes share no inner faces. Row - 1 is
                // the cell above, which decides the +y face.
                if (!filled(column + 1, row))
                    mesh.addQuad(c[1], c[3], c[7], c[5], 2.0f);
                if (!filled(column - 1, row))
                    mesh.addQuad(c[0], c[4], c[6], c[2], 2.0f);
                if (!filled(column, row - 1))
                    mesh.addQuad(c[2], c[6], c[7], c[3], 2.0f);
                if (!filled(column, row + 1))
                    mesh.addQuad(c[0], c[1], c[5], c[4], 2.0f);
            }
        mesh.endBin();
    };
    const char* word = STONE_WORD;
    addLetter(word[0]);
    // Bin 1: a small stepped crown carried by the first letter.
    mesh.beginBin();
    for (int k = 0; k < 3; ++k)
    {
        float h = 0.9f - 0.25f * float(k);
        float y0 = 7.0f * cell + 0.35f * float(k);
        // Three boxes, each 0.25 narrower and stacked 0.35 apart, starting at the top of the glyph
        // (7 cells, 4.2 units). Only the lowest box gets a bottom face.
        mesh.addBox(V3(-h, y0, -h * 0.6f), V3(h, y0 + 0.35f, h * 0.6f), 2.0f, k == 0);
    }
    mesh.endBin();
    for (int i = 1; word[i] != 0; ++i)
        addLetter(word[i]);
    return mesh;
}

MeshBuilder buildAeroplane()
{
    MeshBuilder mesh;
    // Bin 0: fuselage, wings and tail, nose towards -z.
    mesh.beginBin();
    mesh.addBox(V3(-1.1f, -1.1f, -7.0f), V3(1.1f, 1.1f, 6.0f), 3.0f, true);
    mesh.addBox(V3(-0.7f, -0.7f, -8.4f), V3(0.7f, 0.7f, -7.0f), 3.0f, true);
    mesh.addBox(V3(-0.5f, -0.5f, 6.0f), V3(0.5f, 0.6f, 9.0f), 3.0f, true);
    mesh.addBox(V3(-9.0f, -0.2f, -2.5f), V3(9.0f, 0.25f, 1.2f), 3.0f, true);
    mesh.addBox(V3(-3.6f, -0.12f, 7.0f), V3(3.6f, 0.12f, 9.0f), 3.0f, true);
    mesh.addBox(V3(-0.15f, 0.5f, 6.5f), V3(0.15f, 3.2f, 9.0f), 3.0f, true);
    mesh.addBox(V3(-0.6f, 1.1f, -4.0f), V3(0.6f, 1.7f, -1.0f), 3.0f); // canopy
    mesh.endBin();
    // Bin 1: the propeller, turning about z at the nose.
    mesh.beginBin();
    // The blades are centred at the origin rather than at the nose, so a rotation about z spins
    // them in place.
    mesh.addBox(V3(-2.6f, -0.18f, -0.15f), V3(2.6f, 0.18f, 0.15f), 1.0f, true);
    mesh.addBox(V3(-0.18f, -2.6f, -0.15f), V3(0.18f, 2.6f, 0.15f), 1.0f, true);
    mesh.endBin();
    return mesh;
}

MeshBuilder buildClouds()
{
    MeshBuilder mesh;
    // Enabled before the first vertex, so the tangent stream stays the same length as the others.
    mesh.enableCubeAttribute();
    RandomGenerator rng(0xC10D5u);
    for (int layer = 0; layer < 4; ++layer)
    {
        mesh.beginBin();
        for (int i = 0; i < 48; ++i)
        {
            // Denser in the middle of a flat ellipsoid.
            V3 p(rng.nextFloat() * 16.0f, rng.nextFloat() * 3.5f, rng.nextFloat() * 10.0f);
            // falloff runs from 1 at the origin down to 0.1 at distance 16.2 or more, so the size
            // factor (0.5 + falloff) runs from 1.5 to 0.6.
            float falloff = 1.0f - std::min(0.9f, p.length() / 18.0f);
            float half = (0.6f + std::fabs(rng.nextFloat()) * 1.2f) * (0.5f + falloff);
            // Every vertex of this box carries the box's centre and a random phase, |nextFloat|
            // times 2π.
            mesh.setCubeAttribute(p, std::fabs(rng.nextFloat()) * 6.2831853f);
            // A texel size equal to the box's side maps each face onto exactly one texture repeat.
            mesh.addBox(p - V3(half, half, half), p + V3(half, half, half), half * 2.0f, true);
        }
        mesh.endBin();
    }
    return mesh;
}

MeshBuilder buildTextOutlines()
{
    MeshBuilder mesh;
    // Nine bins, one for each letter of OUTLINE_WORD_1 and OUTLINE_WORD_2 together (4 + 5). Each
    // bin holds the same octahedron at the origin.
    for (int i = 0; i < 9; ++i)
    {
        mesh.beginBin();
        addOctahedron(mesh, V3(0.0f, 0.0f, 0.0f), 0.45f);
        mesh.endBin();
    }
    return mesh;
}

MeshBuilder buildWalker()
{
    MeshBuilder mesh;
    mesh.beginBin(); // body
    mesh.addBox(V3(-1.4f, -0.8f, -2.5f), V3(1.4f, 0.8f, 2.5f), 2.0f, true);
    mesh.addBox(V3(-1.0f, 0.8f, -1.6f), V3(1.0f, 1.4f, 1.6f), 2.0f); // saddle block
    mesh.endBin();
    mesh.beginBin(); // head, on its neck
    mesh.addBox(V3(-0.35f, -0.4f, -0.3f), V3(0.35f, 0.9f, 0.5f), 2.0f);
    mesh.addBox(V3(-0.6f, 0.6f, -1.6f), V3(0.6f, 1.4f, 0.2f), 2.0f, true);
    mesh.endBin();
    // The leg runs from y = 0 down to -2.6, so a rotation about the origin swings it from the hip.
    // There is one leg bin, making three bins in all.
    mesh.beginBin(); // leg, hanging from the hip
    mesh.addBox(V3(-0.35f, -2.6f, -0.35f), V3(0.35f, 0.0f, 0.35f), 2.0f, true);
    mesh.addBox(V3(-0.45f, -2.6f, -0.55f), V3(0.45f, -2.3f, 0.45f), 2.0f);
    mesh.endBin();
    return mesh;
}

MeshBuilder buildCracks()
{
    MeshBuilder mesh;
    mesh.beginBin();
    // One crack decal under each of the seven stone letters, lifted 0.04.
    for (int i = 0; i < 7; ++i)
        addGroundQuad(mesh, stoneLetterBase(i), 3.2f, 2.6f, 0.04f);
    mesh.endBin();
    return mesh;
}

bool writeIntroMeshes(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/models";
    if (!materialpainting::makeDirectory(dir))
        return false;
    struct Entry
    {
        const char* name;
        MeshBuilder (*build)();
    };
    // Every mesh is built only when its turn comes and is written as "<name>.rmsh". Unlike
    // buildIntroContent, the first failure here stops the meshes that follow.
    const Entry entries[] = {{"ground", buildGround},          {"pyramid-1", buildPyramids},
                             {"intro-text", buildIntroText},   {"aeroplane", buildAeroplane},
                             {"clouds", buildClouds},          {"intro-text-outlines", buildTextOutlines},
                             {"intro-walker", buildWalker},    {"cracks", buildCracks}};
    for (const Entry& entry : entries)
    {
        MeshBuilder mesh = entry.build();
        if (!writeMeshFile(dir, entry.name, mesh))
            return false;
    }
    return true;
}
}
