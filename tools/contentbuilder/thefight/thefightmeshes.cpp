#include "thefightmeshes.h"

#include "thefightlayout.h"

#include "rmshwriter.h"
#include "materialpainting.h"

#include <cmath>

namespace thefightmeshes
{
using namespace thefightlayout;

namespace
{
const float PI = 3.14159265f;

V3 normalized(V3 v)
{
    float len = v.length();
    return len > 1.0e-8f ? v * (1.0f / len) : V3(0.0f, 1.0f, 0.0f);
}

// A quad a b c d (counter-clockwise seen from the side it faces) with its own
// texture coordinates at the corners.
void addQuadUV(MeshBuilder& mesh, const V3& a, const V3& b, const V3& c, const V3& d, const float uv[8])
{
    V3 n = normalized(cross(b - a, c - a));
    V3 p[4] = {a, b, c, d};
    int i[4];
    for (int k = 0; k < 4; ++k)
        i[k] = mesh.addVertex(p[k], n, uv[k * 2], uv[k * 2 + 1]);
    mesh.addTriangle(i[0], i[1], i[2]);
    mesh.addTriangle(i[0], i[2], i[3]);
}

// A flat quad on the floor plane at height y, facing up, texture tiled every tile units.
void addFloorQuad(MeshBuilder& mesh, float x0, float z0, float x1, float z1, float y, float tile)
{
    float uv[8] = {x0 / tile, z1 / tile, x1 / tile, z1 / tile, x1 / tile, z0 / tile, x0 / tile, z0 / tile};
    addQuadUV(mesh, V3(x0, y, z1), V3(x1, y, z1), V3(x1, y, z0), V3(x0, y, z0), uv);
}

// An upright cylinder (no caps), normals outwards.
void addShaft(MeshBuilder& mesh, const V3& base, float radius, float height, int sides)
{
    for (int i = 0; i < sides; ++i)
    {
        float a0 = float(i) / float(sides) * 2.0f * PI, a1 = float(i + 1) / float(sides) * 2.0f * PI;
        V3 n0(std::cos(a0), 0.0f, std::sin(a0)), n1(std::cos(a1), 0.0f, std::sin(a1));
        V3 b0 = base + n0 * radius, b1 = base + n1 * radius;
        V3 up(0.0f, height, 0.0f);
        float u0 = float(i) / float(sides) * 2.0f, u1 = float(i + 1) / float(sides) * 2.0f;
        float v1 = height / 2.5f;
        int i0 = mesh.addVertex(b0, n0, u0, 0.0f), i1 = mesh.addVertex(b1, n1, u1, 0.0f);
        int i2 = mesh.addVertex(b1 + up, n1, u1, v1), i3 = mesh.addVertex(b0 + up, n0, u0, v1);
        mesh.addTriangle(i0, i3, i2);
        mesh.addTriangle(i0, i2, i1);
    }
}

// Height of the central vault over z, between the column rows.
float vaultHeight(float z)
{
    float t = std::fabs(z) / COLUMN_Z;
    if (t >= 1.0f)
        return WALL_HEIGHT + 0.6f;
    return WALL_HEIGHT + 0.6f + VAULT_RISE * std::sqrt(1.0f - t * t);
}

const int VAULT_STEPS = 24;

// The vault as a half ellipse over the nave, seen from below.
void addVault(MeshBuilder& mesh)
{
    const float tile = 3.0f;
    for (int i = 0; i < VAULT_STEPS; ++i)
    {
        float a0 = float(i) / VAULT_STEPS * PI, a1 = float(i + 1) / VAULT_STEPS * PI;
        V3 p0(0.0f, WALL_HEIGHT + 0.6f + VAULT_RISE * std::sin(a0), COLUMN_Z * std::cos(a0));
        V3 p1(0.0f, WALL_HEIGHT + 0.6f + VAULT_RISE * std::sin(a1), COLUMN_Z * std::cos(a1));
        // Inward normals of the ellipse.
        V3 n0 = normalized(V3(0.0f, -std::sin(a0) / VAULT_RISE, -std::cos(a0) / COLUMN_Z));
        V3 n1 = normalized(V3(0.0f, -std::sin(a1) / VAULT_RISE, -std::cos(a1) / COLUMN_Z));
        float v0 = float(i) * 0.9f / tile * 2.0f, v1 = float(i + 1) * 0.9f / tile * 2.0f;
        V3 x0(-HALL_HALF_LENGTH, 0.0f, 0.0f), x1(HALL_HALF_LENGTH, 0.0f, 0.0f);
        float u0 = -HALL_HALF_LENGTH / tile, u1 = HALL_HALF_LENGTH / tile;
        int i0 = mesh.addVertex(p0 + x0, n0, u0, v0), i1 = mesh.addVertex(p0 + x1, n0, u1, v0);
        int i2 = mesh.addVertex(p1 + x1, n1, u1, v1), i3 = mesh.addVertex(p1 + x0, n1, u0, v1);
        mesh.addTriangle(i0, i2, i1);
        mesh.addTriangle(i0, i3, i2);
    }
    // The flat aisle ceilings, seen from below.
    const float y = WALL_HEIGHT + 0.6f;
    float uv[8] = {0, 0, 12, 0, 12, 1, 0, 1};
    addQuadUV(mesh, V3(-HALL_HALF_LENGTH, y, COLUMN_Z), V3(HALL_HALF_LENGTH, y, COLUMN_Z),
              V3(HALL_HALF_LENGTH, y, HALL_HALF_WIDTH), V3(-HALL_HALF_LENGTH, y, HALL_HALF_WIDTH), uv);
    addQuadUV(mesh, V3(-HALL_HALF_LENGTH, y, -HALL_HALF_WIDTH), V3(HALL_HALF_LENGTH, y, -HALL_HALF_WIDTH),
              V3(HALL_HALF_LENGTH, y, -COLUMN_Z), V3(-HALL_HALF_LENGTH, y, -COLUMN_Z), uv);
}

// A rib: a band hanging below the vault at x, as deep as it is wide.
void addRib(MeshBuilder& mesh, float x)
{
    const float halfWidth = 0.28f, depth = 0.3f;
    for (int i = 0; i < VAULT_STEPS; ++i)
    {
        float a0 = float(i) / VAULT_STEPS * PI, a1 = float(i + 1) / VAULT_STEPS * PI;
        V3 p0(x, WALL_HEIGHT + 0.6f + VAULT_RISE * std::sin(a0), COLUMN_Z * std::cos(a0));
        V3 p1(x, WALL_HEIGHT + 0.6f + VAULT_RISE * std::sin(a1), COLUMN_Z * std::cos(a1));
        V3 n0 = normalized(V3(0.0f, -std::sin(a0) / VAULT_RISE, -std::cos(a0) / COLUMN_Z));
        V3 n1 = normalized(V3(0.0f, -std::sin(a1) / VAULT_RISE, -std::cos(a1) / COLUMN_Z));
        V3 q0 = p0 + n0 * depth, q1 = p1 + n1 * depth;
        V3 dx(halfWidth, 0.0f, 0.0f);
        float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        // Underside, then both flanks.
        addQuadUV(mesh, q0 + dx, q0 - dx, q1 - dx, q1 + dx, uv);
        addQuadUV(mesh, p0 + dx, q0 + dx, q1 + dx, p1 + dx, uv);
        addQuadUV(mesh, q0 - dx, p0 - dx, p1 - dx, q1 - dx, uv);
    }
}

// An end wall at x (facing towards the middle), closing the aisles and the vault.
void addEndWall(MeshBuilder& mesh, float x)
{
    const float tile = 4.0f;
    float facing = x < 0.0f ? 1.0f : -1.0f;
    V3 n(facing, 0.0f, 0.0f);
    auto vertex = [&](float z, float y) { return mesh.addVertex(V3(x, y, z), n, z / tile, y / tile); };
    // Below the springing line, in horizontal strips (for the lights' sake).
    const float top = WALL_HEIGHT + 0.6f;
    const int columns = 10;
    for (int i = 0; i < columns; ++i)
    {
        float z0 = -HALL_HALF_WIDTH + 2.0f * HALL_HALF_WIDTH * float(i) / columns;
        float z1 = -HALL_HALF_WIDTH + 2.0f * HALL_HALF_WIDTH * float(i + 1) / columns;
        int a = vertex(z0, 0.0f), b = vertex(z1, 0.0f), c = vertex(z1, top), d = vertex(z0, top);
        if (facing > 0.0f)
        {
            mesh.addTriangle(a, d, c);
            mesh.addTriangle(a, c, b);
        }
        else
        {
            mesh.addTriangle(a, b, c);
            mesh.addTriangle(a, c, d);
        }
    }
    // The lunette under the vault.
    for (int i = 0; i < VAULT_STEPS; ++i)
    {
        float a0 = float(i) / VAULT_STEPS * PI, a1 = float(i + 1) / VAULT_STEPS * PI;
        float z0 = COLUMN_Z * std::cos(a0), z1 = COLUMN_Z * std::cos(a1);
        int a = vertex(z0, top), b = vertex(z1, top);
        int c = vertex(z1, vaultHeight(z1)), d = vertex(z0, vaultHeight(z0));
        if (facing > 0.0f)
        {
            mesh.addTriangle(a, c, d);
            mesh.addTriangle(a, b, c);
        }
        else
        {
            mesh.addTriangle(a, d, c);
            mesh.addTriangle(a, c, b);
        }
    }
}

// A side wall at z (facing the middle), in strips along x.
void addSideWall(MeshBuilder& mesh, float z)
{
    const float tile = 4.0f, top = WALL_HEIGHT + 0.6f;
    const int strips = 16;
    for (int i = 0; i < strips; ++i)
    {
        float x0 = -HALL_HALF_LENGTH + 2.0f * HALL_HALF_LENGTH * float(i) / strips;
        float x1 = -HALL_HALF_LENGTH + 2.0f * HALL_HALF_LENGTH * float(i + 1) / strips;
        float uv[8] = {x0 / tile, 0.0f, x1 / tile, 0.0f, x1 / tile, top / tile, x0 / tile, top / tile};
        if (z < 0.0f)
            addQuadUV(mesh, V3(x0, 0.0f, z), V3(x1, 0.0f, z), V3(x1, top, z), V3(x0, top, z), uv);
        else
        {
            float flipped[8] = {uv[2], uv[3], uv[0], uv[1], uv[6], uv[7], uv[4], uv[5]};
            addQuadUV(mesh, V3(x1, 0.0f, z), V3(x0, 0.0f, z), V3(x0, top, z), V3(x1, top, z), flipped);
        }
    }
}

// The square lettered panel standing just in front of an end wall.
void addPanel(MeshBuilder& mesh, float x)
{
    float facing = x < 0.0f ? 1.0f : -1.0f;
    float px = x + facing * 0.06f;
    float z0 = -PANEL_HALF_SIZE, z1 = PANEL_HALF_SIZE;
    float y0 = PANEL_CENTRE_Y - PANEL_HALF_SIZE, y1 = PANEL_CENTRE_Y + PANEL_HALF_SIZE;
    // The picture reads left to right for a viewer facing the wall.
    if (facing > 0.0f)
    {
        float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        addQuadUV(mesh, V3(px, y0, z1), V3(px, y0, z0), V3(px, y1, z0), V3(px, y1, z1), uv);
    }
    else
    {
        float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        addQuadUV(mesh, V3(px, y0, z0), V3(px, y0, z1), V3(px, y1, z1), V3(px, y1, z0), uv);
    }
}

// A flat annulus on the floor at height y, facing up.
void addRing(MeshBuilder& mesh, float inner, float outer, float y, int rings, int sectors)
{
    for (int r = 0; r < rings; ++r)
    {
        float r0 = inner + (outer - inner) * float(r) / rings, r1 = inner + (outer - inner) * float(r + 1) / rings;
        for (int s = 0; s < sectors; ++s)
        {
            float a0 = float(s) / sectors * 2.0f * PI, a1 = float(s + 1) / sectors * 2.0f * PI;
            V3 p[4] = {V3(r0 * std::cos(a0), y, r0 * std::sin(a0)), V3(r0 * std::cos(a1), y, r0 * std::sin(a1)),
                       V3(r1 * std::cos(a1), y, r1 * std::sin(a1)), V3(r1 * std::cos(a0), y, r1 * std::sin(a0))};
            V3 up(0.0f, 1.0f, 0.0f);
            int i[4];
            for (int k = 0; k < 4; ++k)
                i[k] = mesh.addVertex(p[k], up, p[k].x * 0.25f, p[k].z * 0.25f);
            // Counter-clockwise seen from above.
            mesh.addTriangle(i[0], i[1], i[2]);
            mesh.addTriangle(i[0], i[2], i[3]);
        }
    }
}
}

MeshBuilder buildSibenik()
{
    MeshBuilder mesh;
    // 0: the walls.
    mesh.beginBin();
    addSideWall(mesh, -HALL_HALF_WIDTH);
    addSideWall(mesh, HALL_HALF_WIDTH);
    addEndWall(mesh, -HALL_HALF_LENGTH);
    addEndWall(mesh, HALL_HALF_LENGTH);
    mesh.endBin();

    // 1: the vault and aisle ceilings.
    mesh.beginBin();
    addVault(mesh);
    mesh.endBin();

    // 2: the marble floor in tiles of 4 x 4 (for the lights' sake), the shafts.
    mesh.beginBin();
    for (float x = -HALL_HALF_LENGTH; x < HALL_HALF_LENGTH - 0.01f; x += 4.0f)
        for (float z = -HALL_HALF_WIDTH; z < HALL_HALF_WIDTH - 0.01f; z += 4.0f)
            addFloorQuad(mesh, x, z, x + 4.0f, z + 4.0f, 0.0f, 4.0f);
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < COLUMN_COUNT; ++i)
        {
            float x = (float(i) - float(COLUMN_COUNT - 1) * 0.5f) * COLUMN_SPACING;
            addShaft(mesh, V3(x, 0.6f, float(side) * COLUMN_Z), COLUMN_RADIUS, WALL_HEIGHT - 1.2f, 16);
        }
    mesh.endBin();

    // 3: the runner, interrupted by the ring.
    mesh.beginBin();
    addFloorQuad(mesh, -HALL_HALF_LENGTH + 1.5f, -1.3f, -EMITTER_OUTER_RADIUS - 0.6f, 1.3f, 0.012f, 2.6f);
    addFloorQuad(mesh, EMITTER_OUTER_RADIUS + 0.6f, -1.3f, HALL_HALF_LENGTH - 1.5f, 1.3f, 0.012f, 2.6f);
    mesh.endBin();

    // 4: bases, capitals, the architraves over the columns, the room's blocks.
    mesh.beginBin();
    for (int side = -1; side <= 1; side += 2)
    {
        float z = float(side) * COLUMN_Z;
        for (int i = 0; i < COLUMN_COUNT; ++i)
        {
            float x = (float(i) - float(COLUMN_COUNT - 1) * 0.5f) * COLUMN_SPACING;
            mesh.addBox(V3(x - 0.7f, 0.0f, z - 0.7f), V3(x + 0.7f, 0.6f, z + 0.7f), 1.0f);
            mesh.addBox(V3(x - 0.65f, WALL_HEIGHT - 0.6f, z - 0.65f), V3(x + 0.65f, WALL_HEIGHT, z + 0.65f), 1.0f, true);
        }
        mesh.addBox(V3(-HALL_HALF_LENGTH, WALL_HEIGHT, z - 0.5f), V3(HALL_HALF_LENGTH, WALL_HEIGHT + 0.6f, z + 0.5f),
                    1.0f, true);
    }
    for (const RoomBox& box : ROOM_BOXES)
        mesh.addBox(box.centre - box.halfExtents, box.centre + box.halfExtents, 1.0f);
    mesh.endBin();

    // 5: a rib over every column pair and at both ends.
    mesh.beginBin();
    for (int i = 0; i < COLUMN_COUNT; ++i)
        addRib(mesh, (float(i) - float(COLUMN_COUNT - 1) * 0.5f) * COLUMN_SPACING);
    mesh.endBin();

    // 6: two dark bands inlaid along the emitter ring's edges.
    mesh.beginBin();
    addRing(mesh, EMITTER_INNER_RADIUS - 0.18f, EMITTER_INNER_RADIUS, 0.008f, 1, 64);
    addRing(mesh, EMITTER_OUTER_RADIUS, EMITTER_OUTER_RADIUS + 0.18f, 0.008f, 1, 64);
    mesh.endBin();

    // 7: the emitter: one particle source per triangle.
    mesh.beginBin();
    addRing(mesh, EMITTER_INNER_RADIUS, EMITTER_OUTER_RADIUS, 0.0f, EMITTER_RINGS, EMITTER_SECTORS);
    mesh.endBin();

    // 8 and 9: the lettered panels.
    mesh.beginBin();
    addPanel(mesh, -HALL_HALF_LENGTH);
    mesh.endBin();
    mesh.beginBin();
    addPanel(mesh, HALL_HALF_LENGTH);
    mesh.endBin();

    // 10: dirt at the feet of the fighters, the ring and the walls.
    mesh.beginBin();
    const float patches[][3] = {{-4.5f, 0.0f, 2.6f},  {4.5f, 0.0f, 2.6f},  {0.0f, 0.0f, 4.2f},
                                {-12.0f, 5.0f, 2.0f}, {13.0f, -5.2f, 2.2f}, {-16.5f, -4.0f, 1.8f},
                                {8.0f, 4.6f, 1.6f},   {-8.0f, -4.4f, 1.7f}};
    for (const float* p : patches)
    {
        float h = p[2] * 0.5f;
        float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        addQuadUV(mesh, V3(p[0] - h, 0.02f, p[1] + h), V3(p[0] + h, 0.02f, p[1] + h), V3(p[0] + h, 0.02f, p[1] - h),
                  V3(p[0] - h, 0.02f, p[1] - h), uv);
    }
    mesh.endBin();
    return mesh;
}

MeshBuilder buildSphere()
{
    MeshBuilder mesh;
    mesh.beginBin();
    const int rings = 16, sectors = 32;
    const float radius = 1.3f;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s)
        {
            int idx[4];
            const int corner[4][2] = {{r, s}, {r, s + 1}, {r + 1, s + 1}, {r + 1, s}};
            for (int k = 0; k < 4; ++k)
            {
                float theta = float(corner[k][0]) / rings * PI;
                float phi = float(corner[k][1]) / sectors * 2.0f * PI;
                V3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
                idx[k] = mesh.addVertex(n * radius, n, float(corner[k][1]) / sectors * 4.0f,
                                        float(corner[k][0]) / rings * 2.0f);
            }
            // Counter-clockwise seen from outside.
            if (r > 0)
                mesh.addTriangle(idx[0], idx[1], idx[2]);
            if (r < rings - 1)
                mesh.addTriangle(idx[0], idx[2], idx[3]);
        }
    mesh.endBin();
    return mesh;
}

bool writeTheFightMeshes(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/models";
    if (!materialpainting::makeDirectory(dir))
        return false;
    MeshBuilder sibenik = buildSibenik();
    MeshBuilder sphere = buildSphere();
    return intromeshes::writeMeshFile(dir, "sibenik", sibenik) && intromeshes::writeMeshFile(dir, "sphere", sphere);
}
}
