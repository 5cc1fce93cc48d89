#include "thegunmeshes.h"

#include "materialpainting.h"

#include <algorithm>
#include <cstdio>

namespace thegunmeshes
{
using intromeshes::MeshBuilder;
using intromeshes::V3;

namespace
{
// Texture tiles per unit on the statues: the stone's grain a little finer than the tunnel's.
const float TEXEL = 0.9f;

void box(MeshBuilder& mesh, float x0, float y0, float z0, float x1, float y1, float z1)
{
    mesh.addBox(V3(x0, y0, z0), V3(x1, y1, z1), TEXEL);
}

// A box centred on x = 0.
void centredBox(MeshBuilder& mesh, float halfWidth, float y0, float y1, float z0, float z1)
{
    box(mesh, -halfWidth, y0, z0, halfWidth, y1, z1);
}

// A truncated pyramid from a bottom rectangle to a smaller top one, faces out.
void frustum(MeshBuilder& mesh, float y0, float y1, float bx, float bz, float tx, float tz, float zc)
{
    V3 b[4] = {V3(-bx, y0, zc + bz), V3(bx, y0, zc + bz), V3(bx, y0, zc - bz), V3(-bx, y0, zc - bz)};
    V3 t[4] = {V3(-tx, y1, zc + tz), V3(tx, y1, zc + tz), V3(tx, y1, zc - tz), V3(-tx, y1, zc - tz)};
    for (int k = 0; k < 4; ++k)
    {
        int n = (k + 1) % 4;
        mesh.addQuad(b[k], b[n], t[n], t[k], TEXEL);
    }
    mesh.addQuad(t[0], t[1], t[2], t[3], TEXEL);
}

// What every figure has: plinth, robe, torso, shoulders, neck and a head
// with a heavy brow, a blade of a nose and a hard mouth.
void addFigure(MeshBuilder& mesh, float robeHalf, float shoulderHalf, float headHalf)
{
    centredBox(mesh, 0.95f, -0.3f, 0.45f, -0.9f, 0.9f);          // plinth, sunk a little into the floor
    centredBox(mesh, 1.05f, 0.3f, 0.45f, -1.0f, 1.0f);           // plinth's lip
    centredBox(mesh, robeHalf, 0.45f, 1.95f, -0.48f, 0.5f);      // robe
    centredBox(mesh, robeHalf - 0.08f, 1.95f, 2.95f, -0.42f, 0.44f); // torso
    centredBox(mesh, shoulderHalf, 2.8f, 3.22f, -0.48f, 0.48f);  // shoulders
    centredBox(mesh, 0.2f, 3.22f, 3.42f, -0.18f, 0.16f);         // neck
    centredBox(mesh, headHalf, 3.42f, 4.32f, -0.36f, 0.36f);     // head
    centredBox(mesh, headHalf + 0.03f, 3.95f, 4.08f, 0.3f, 0.47f); // brow
    centredBox(mesh, 0.07f, 3.63f, 3.97f, 0.3f, 0.5f);           // nose
    centredBox(mesh, 0.2f, 3.5f, 3.56f, 0.3f, 0.42f);            // mouth
    box(mesh, -headHalf - 0.08f, 3.62f, -0.1f, -headHalf, 3.98f, 0.12f); // ears
    box(mesh, headHalf, 3.62f, -0.1f, headHalf + 0.08f, 3.98f, 0.12f);
}

// Arms hanging at the sides, fists at the hips.
void addArmsDown(MeshBuilder& mesh, float shoulderHalf)
{
    for (float side : {-1.0f, 1.0f})
    {
        float x0 = side * (shoulderHalf - 0.34f), x1 = side * shoulderHalf;
        box(mesh, std::min(x0, x1), 1.7f, -0.26f, std::max(x0, x1), 3.0f, 0.26f);
        box(mesh, std::min(x0, x1) - 0.02f, 1.5f, -0.3f, std::max(x0, x1) + 0.02f, 1.75f, 0.3f);
    }
}

// Forearms crossed over the chest.
void addArmsCrossed(MeshBuilder& mesh, float shoulderHalf)
{
    addArmsDown(mesh, shoulderHalf);
    centredBox(mesh, shoulderHalf - 0.1f, 2.25f, 2.55f, 0.42f, 0.72f);
    centredBox(mesh, shoulderHalf - 0.25f, 2.5f, 2.78f, 0.46f, 0.8f);
}

intromeshes::MeshBuilder buildAll()
{
    MeshBuilder mesh;
    // 1: the warden, arms crossed under a tall square crown.
    mesh.beginBin();
    addFigure(mesh, 0.72f, 1.0f, 0.4f);
    addArmsCrossed(mesh, 1.0f);
    centredBox(mesh, 0.44f, 4.32f, 4.45f, -0.4f, 0.4f);
    centredBox(mesh, 0.36f, 4.45f, 5.2f, -0.3f, 0.34f);
    mesh.endBin();
    // 2: the jaguar, a flat wide headdress with two ears, a heavy collar.
    mesh.beginBin();
    addFigure(mesh, 0.78f, 1.05f, 0.42f);
    addArmsDown(mesh, 1.05f);
    centredBox(mesh, 0.8f, 4.3f, 4.5f, -0.45f, 0.5f);
    box(mesh, -0.8f, 4.5f, -0.2f, -0.5f, 4.95f, 0.2f);
    box(mesh, 0.5f, 4.5f, -0.2f, 0.8f, 4.95f, 0.2f);
    centredBox(mesh, 0.95f, 2.95f, 3.1f, 0.42f, 0.62f);
    mesh.endBin();
    // 3: the priest, a stepped headdress and a staff in the right hand.
    mesh.beginBin();
    addFigure(mesh, 0.68f, 0.95f, 0.38f);
    addArmsDown(mesh, 0.95f);
    frustum(mesh, 4.32f, 4.62f, 0.46f, 0.42f, 0.36f, 0.34f, 0.0f);
    frustum(mesh, 4.62f, 4.92f, 0.34f, 0.32f, 0.24f, 0.24f, 0.0f);
    frustum(mesh, 4.92f, 5.25f, 0.22f, 0.22f, 0.08f, 0.08f, 0.0f);
    box(mesh, 0.98f, 0.45f, 0.28f, 1.12f, 4.6f, 0.42f);
    box(mesh, 0.9f, 4.4f, 0.2f, 1.2f, 4.7f, 0.5f);
    mesh.endBin();
    // 4: the guard, a crested helmet and a square shield on the chest.
    mesh.beginBin();
    addFigure(mesh, 0.74f, 1.02f, 0.41f);
    addArmsDown(mesh, 1.02f);
    centredBox(mesh, 0.45f, 4.2f, 4.45f, -0.42f, 0.42f);
    centredBox(mesh, 0.07f, 4.45f, 5.15f, -0.5f, 0.42f);
    centredBox(mesh, 0.55f, 1.85f, 2.75f, 0.44f, 0.6f);
    centredBox(mesh, 0.18f, 2.1f, 2.5f, 0.6f, 0.7f);
    mesh.endBin();
    // 5: the elder, a plate collar, hands clasped in front, a low cap.
    mesh.beginBin();
    addFigure(mesh, 0.8f, 0.98f, 0.43f);
    addArmsDown(mesh, 0.98f);
    centredBox(mesh, 1.0f, 3.05f, 3.22f, -0.55f, 0.62f);
    centredBox(mesh, 0.3f, 1.55f, 1.95f, 0.46f, 0.74f);
    centredBox(mesh, 0.46f, 4.32f, 4.6f, -0.4f, 0.4f);
    mesh.endBin();
    // 6: the serpent priest, a tall tapering headdress and a band round the brow.
    mesh.beginBin();
    addFigure(mesh, 0.7f, 0.96f, 0.39f);
    addArmsCrossed(mesh, 0.96f);
    centredBox(mesh, 0.45f, 4.18f, 4.3f, -0.42f, 0.42f);
    frustum(mesh, 4.32f, 5.3f, 0.38f, 0.34f, 0.12f, 0.1f, -0.04f);
    mesh.endBin();
    return mesh;
}
}

intromeshes::MeshBuilder buildStatues()
{
    return buildAll();
}

bool writeTheGunMeshes(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/models";
    if (!materialpainting::makeDirectory(dir))
        return false;
    MeshBuilder statues = buildStatues();
    rmsh::MeshData data;
    std::string error;
    if (!rmshwriter::buildMeshData(statues.source(), data, &error))
    {
        std::fprintf(stderr, "mesh statues: %s\n", error.c_str());
        return false;
    }
    return rmshwriter::writeFile(dir + "/statues.rmsh", data);
}
}
