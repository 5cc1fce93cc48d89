/*
 * Builds the fighter's mesh from one box per layer, each layer numbered from 1 to
 * FIGHTER_LAYER_COUNT, and writes it to models/fighter.rmsh. buildFighterMesh opens a Builder bin
 * for each layer and calls that layer's add function. The add function makes one or more chamfered
 * octagonal prisms sized from partBox and appends them to the bin, and endBin closes it. Every
 * face gets its own vertices with a flat normal and a per-face tangent. partBox clamps
 * out-of-range layers onto the table, and partJoint gives each layer a fixed pivot point, or the
 * origin for an unknown layer.
 */
#include "fightermesh.h"

#include "rend/primitivetype.h"
#include "materialpainting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fightermesh
{
namespace
{
// Texture repeat length on the armour, in mesh units.
const float TEXEL = 0.8f;

// One entry per layer, a centre followed by half extents, read as BOXES[layer - 1], so the row
// order must follow the layer numbering.
const PartBox BOXES[FIGHTER_LAYER_COUNT] = {
    {V3(-1.1194f, 2.68417f, 0.0547284f), V3(0.40499f, 0.0735965f, 0.13966f)},
    {V3(-0.489208f, 2.69256f, -0.010233f), V3(0.309951f, 0.0894294f, 0.0887389f)},
    {V3(1.12832f, 2.68215f, 0.0660476f), V3(0.40499f, 0.0717983f, 0.139049f)},
    {V3(0.498123f, 2.69014f, -0.000291452f), V3(0.309951f, 0.0888982f, 0.0883993f)},
    {V3(-0.00488918f, 2.4715f, 0.482502f), V3(0.290832f, 0.45062f, 1.10358f)},
    {V3(3.27826e-06f, 2.05674f, -0.056722f), V3(0.349127f, 0.390148f, 0.222398f)},
    {V3(-0.303377f, 1.46692f, -0.0801269f), V3(0.120151f, 0.381445f, 0.216034f)},
    {V3(-0.269789f, 0.575733f, -0.14684f), V3(0.067049f, 0.578083f, 0.200912f)},
    {V3(0.303384f, 1.46692f, -0.0801269f), V3(0.120151f, 0.381444f, 0.216034f)},
    {V3(0.269796f, 0.575733f, -0.14684f), V3(0.067049f, 0.578083f, 0.200912f)},
    {V3(-0.00289443f, 3.0758f, 0.423769f), V3(0.0379775f, 0.470741f, 0.686994f)},
    {V3(-0.0231327f, 2.65072f, -0.646613f), V3(0.126508f, 0.13318f, 0.116264f)},
};

// Axis 0 is x and 1 is y; any other value is treated as z.
float component(const V3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

void setComponent(V3& v, int axis, float value)
{
    if (axis == 0)
        v.x = value;
    else if (axis == 1)
        v.y = value;
    else
        v.z = value;
}

V3 unitAxis(int axis)
{
    V3 v(0.0f, 0.0f, 0.0f);
    setComponent(v, axis, 1.0f);
    return v;
}

// A zero-length vector falls back to +y, so a degenerate face still gets a unit normal instead of
// dividing by zero.
V3 normalized(V3 v)
{
    float len = v.length();
    return len > 1.0e-8f ? v * (1.0f / len) : V3(0.0f, 1.0f, 0.0f);
}

// Triangles with flat normals and per-face tangents, one bin per part.
class Builder
{
public:
    // The bin covers the indices added between this call and endBin, so every beginBin must be
    // paired with an endBin before the next part starts.
    void beginBin() { m_binStart = int(m_source.indices.size()); }
    void endBin()
    {
        int count = int(m_source.indices.size()) - m_binStart;
        m_source.bins.push_back(rmshwriter::makeIndexBin(m_source.indices, m_binStart, count, PT_TRIANGLES));
    }
    // Each vertex appends to all four arrays at once, which keeps them in step, so the new index
    // is the position count divided by 3. The tangent carries w as a fourth component.
    int addVertex(const V3& p, const V3& n, const V3& t, float w, float u, float v)
    {
        int index = int(m_source.positions.size() / 3);
        m_source.positions.insert(m_source.positions.end(), {p.x, p.y, p.z});
        m_source.normals.insert(m_source.normals.end(), {n.x, n.y, n.z});
        m_source.tangents.insert(m_source.tangents.end(), {t.x, t.y, t.z, w});
        m_source.texcoords.insert(m_source.texcoords.end(), {u, v});
        return index;
    }
    void addTriangle(int a, int b, int c) { m_source.indices.insert(m_source.indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)}); }
    rmshwriter::MeshSource& source() { return m_source; }

private:
    // Accumulates all parts' vertices and indices; each bin addresses a range of the shared index
    // list.
    rmshwriter::MeshSource m_source;
    // Index count at the last beginBin.
    int m_binStart = 0;
};

// The shape of one armour piece: an octagonal prism along an axis, with its
// corners cut by chamfer (a fraction of the smaller half width), each end
// scaled and shifted across the axis.
struct Prism
{
    // The two cross axes are d1 = (axis + 1) % 3 and d2 = (axis + 2) % 3. For example, axis 2
    // gives d1 = x and d2 = y.
    int axis = 2;
    V3 centre = V3(0.0f, 0.0f, 0.0f);
    V3 half = V3(0.1f, 0.1f, 0.1f);
    // For example, half widths 0.1 and 0.2 with chamfer 0.35 cut 0.035 off each corner.
    float chamfer = 0.35f;
    // Element 0 scales the outline along d1 and element 1 along d2. lo is the end at centre minus
    // half along the axis, and hi is the other end.
    float loScale[2] = {1.0f, 1.0f};
    float hiScale[2] = {1.0f, 1.0f};
    // Offsets added after scaling, in mesh units, along d1 and d2.
    float loShift[2] = {0.0f, 0.0f};
    float hiShift[2] = {0.0f, 0.0f};
};

void addPrism(Builder& mesh, const Prism& prism)
{
    // d1 and d2 follow the axis cyclically, so (d1, d2, axis) is always right-handed. For example,
    // axis 1 gives d1 = z and d2 = x.
    const int a = prism.axis, d1 = (a + 1) % 3, d2 = (a + 2) % 3;
    const float h1 = component(prism.half, d1), h2 = component(prism.half, d2), ha = component(prism.half, a);
    const float cut = prism.chamfer * std::min(h1, h2);
    // The eight corners go counter-clockwise in the (d1, d2) plane, starting on the +d1 side. Each
    // pair of neighbouring corners forms one side face.
    const float outline[8][2] = {{h1, -(h2 - cut)}, {h1, h2 - cut},   {h1 - cut, h2},   {-(h1 - cut), h2},
                                 {-h1, h2 - cut},   {-h1, -(h2 - cut)}, {-(h1 - cut), -h2}, {h1 - cut, -h2}};
    V3 lo[8], hi[8];
    for (int i = 0; i < 8; ++i)
    {
        lo[i] = prism.centre;
        hi[i] = prism.centre;
        // Scale is applied about the prism's centre line before the shift, so a scale of 1 with no
        // shift reproduces the box cross-section at that end.
        setComponent(lo[i], d1, component(prism.centre, d1) + outline[i][0] * prism.loScale[0] + prism.loShift[0]);
        setComponent(lo[i], d2, component(prism.centre, d2) + outline[i][1] * prism.loScale[1] + prism.loShift[1]);
        setComponent(lo[i], a, component(prism.centre, a) - ha);
        setComponent(hi[i], d1, component(prism.centre, d1) + outline[i][0] * prism.hiScale[0] + prism.hiShift[0]);
        setComponent(hi[i], d2, component(prism.centre, d2) + outline[i][1] * prism.hiScale[1] + prism.hiShift[1]);
        setComponent(hi[i], a, component(prism.centre, a) + ha);
    }
    // Sides: u runs round the outline, v along the axis.
    float perimeter = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        int j = (i + 1) % 8;
        V3 edge = lo[j] - lo[i];
        float length = edge.length();
        // The cross product of the quad's two diagonals is perpendicular to both. It stays
        // sensible when the two ends are scaled differently and the side quad is not planar.
        V3 n = normalized(cross(hi[j] - lo[i], hi[i] - lo[j]));
        V3 t = normalized(edge);
        // u continues the running perimeter in TEXEL units, so the texture wraps round the prism
        // without a jump. For example, perimeter 0.4 and edge 0.2 give u from 0.5 to 0.75. v uses
        // the absolute axis coordinate, so pieces along the same axis line up.
        float u0 = perimeter / TEXEL, u1 = (perimeter + length) / TEXEL;
        float v0 = (component(prism.centre, a) - ha) / TEXEL, v1 = (component(prism.centre, a) + ha) / TEXEL;
        // Four unshared vertices per side keep the normal flat across the face.
        int i0 = mesh.addVertex(lo[i], n, t, 1.0f, u0, v0);
        int i1 = mesh.addVertex(lo[j], n, t, 1.0f, u1, v0);
        int i2 = mesh.addVertex(hi[j], n, t, 1.0f, u1, v1);
        int i3 = mesh.addVertex(hi[i], n, t, 1.0f, u0, v1);
        mesh.addTriangle(i0, i1, i2);
        mesh.addTriangle(i0, i2, i3);
        perimeter += length;
    }
    // Caps: planar coordinates across the axis.
    for (int end = 0; end < 2; ++end)
    {
        const V3* ring = end == 0 ? lo : hi;
        // The lo cap faces down the axis and the hi cap up it.
        V3 n = unitAxis(a) * (end == 0 ? -1.0f : 1.0f);
        V3 t = unitAxis(d1);
        // Both caps share the d1 tangent. The lo cap faces the other way, so w is negated to keep
        // the bitangent consistent with the mirrored frame.
        float w = end == 0 ? -1.0f : 1.0f;
        V3 centre(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 8; ++i)
            centre += ring[i];
        // The average of the eight ring points becomes the fan's hub.
        centre *= 0.125f;
        // Cap coordinates are the d1 and d2 positions divided by TEXEL, matching the scale of the
        // sides.
        int c = mesh.addVertex(centre, n, t, w, component(centre, d1) / TEXEL, component(centre, d2) / TEXEL);
        int first = -1;
        int previous = -1;
        // k runs to 8 so the last step reuses the first ring vertex rather than adding a ninth,
        // closing the fan with eight triangles.
        for (int k = 0; k <= 8; ++k)
        {
            int i = k % 8;
            int index = k < 8 ? mesh.addVertex(ring[i], n, t, w, component(ring[i], d1) / TEXEL,
                                               component(ring[i], d2) / TEXEL)
                              : first;
            if (k == 0)
                first = index;
            if (previous >= 0)
            {
                // The winding is reversed between the two ends because their normals point
                // opposite ways.
                if (end == 1)
                    mesh.addTriangle(c, previous, index);
                else
                    mesh.addTriangle(c, index, previous);
            }
            previous = index;
        }
    }
}

// Sizes the prism exactly to the layer's box, with unit scales and no shifts at both ends.
Prism boxPrism(int layer, int axis, float chamfer)
{
    Prism prism;
    prism.axis = axis;
    prism.centre = partBox(layer).centre;
    prism.half = partBox(layer).halfExtents;
    prism.chamfer = chamfer;
    return prism;
}

// side -1 for the left arm (towards -x), +1 for the right.
void addForearm(Builder& mesh, int layer, float side)
{
    // The forearm lies along x, so the outer end is the lo end for the left arm (towards -x) and
    // the hi end for the right.
    Prism body = boxPrism(layer, 0, 0.45f);
    // The outer end narrows into the gun's muzzle.
    float* outer = side < 0.0f ? body.loScale : body.hiScale;
    outer[0] = 0.7f;
    outer[1] = 0.55f;
    addPrism(mesh, body);
    // A cooling fin along the top.
    Prism fin = boxPrism(layer, 0, 0.2f);
    // The fin is narrower and thinner than the body it sits on.
    fin.half = V3(fin.half.x * 0.55f, fin.half.y * 0.35f, fin.half.z * 0.25f);
    // The fin is raised by 0.9 of the box's half height so it rides on the top surface. It is
    // nudged outwards by side times 0.05 and back by 0.02.
    fin.centre = fin.centre + V3(side * 0.05f, partBox(layer).halfExtents.y * 0.9f, -0.02f);
    addPrism(mesh, fin);
}

void addUpperArm(Builder& mesh, int layer, float side)
{
    Prism arm = boxPrism(layer, 0, 0.5f);
    // Along x, the inner end of the left arm is hi, towards the body's centre. The outer end
    // tapers to 0.8 on both cross axes.
    float* inner = side < 0.0f ? arm.hiScale : arm.loScale;
    inner[0] = 1.0f;
    inner[1] = 1.0f;
    float* outer = side < 0.0f ? arm.loScale : arm.hiScale;
    outer[0] = 0.8f;
    outer[1] = 0.8f;
    addPrism(mesh, arm);
}

void addThigh(Builder& mesh, int layer)
{
    // The thigh lies along y and is made 0.85 as deep. The lo end, at the knee, narrows to 0.8
    // across x and 0.65 across z.
    Prism thigh = boxPrism(layer, 1, 0.4f);
    thigh.half = V3(thigh.half.x, thigh.half.y, thigh.half.z * 0.85f);
    thigh.loScale[0] = 0.8f; // the knee end: lo end on the y axis
    thigh.loScale[1] = 0.65f;
    addPrism(mesh, thigh);
    // Armour plate over the front of the thigh.
    Prism plate = boxPrism(layer, 1, 0.3f);
    plate.half = V3(plate.half.x * 0.85f, plate.half.y * 0.8f, plate.half.z * 0.15f);
    // The plate's half depth is 0.15 of the box's, so pushing it forward by 0.82 places it from
    // 0.67 to 0.97 of the half depth. That overlaps the thigh's front face at 0.85.
    plate.centre = plate.centre + V3(0.0f, 0.02f, partBox(layer).halfExtents.z * 0.82f);
    addPrism(mesh, plate);
}

void addShin(Builder& mesh, int layer)
{
    const PartBox& box = partBox(layer);
    // The shin's outer bounds come straight from its box; the leg and foot are fitted inside them.
    float bottom = box.centre.y - box.halfExtents.y, top = box.centre.y + box.halfExtents.y;
    float back = box.centre.z - box.halfExtents.z, front = box.centre.z + box.halfExtents.z;
    const float footHeight = 0.14f;
    // The leg: from the ankle to the knee, narrower towards the ankle.
    Prism leg;
    leg.axis = 1;
    leg.chamfer = 0.45f;
    // The centre and half height make the leg span from bottom plus footHeight up to top, so it
    // sits on the foot. In depth it spans back + 0.08 to back + 0.28.
    leg.centre = V3(box.centre.x, (top + bottom + footHeight) * 0.5f, back + 0.1f + 0.08f);
    leg.half = V3(box.halfExtents.x, (top - bottom - footHeight) * 0.5f, 0.1f);
    leg.loScale[0] = 0.8f;
    leg.loScale[1] = 0.7f;
    addPrism(mesh, leg);
    // The foot: a wedge whose toe points forwards.
    Prism foot;
    foot.axis = 2;
    foot.chamfer = 0.3f;
    // The foot fills the box's full depth and the bottom footHeight of its height.
    foot.centre = V3(box.centre.x, bottom + footHeight * 0.5f, (back + front) * 0.5f);
    foot.half = V3(box.halfExtents.x, footHeight * 0.5f, (front - back) * 0.5f);
    // The toe is the hi (+z) end. With footHeight 0.14, its half height shrinks to 0.035 and moves
    // down 0.035. The toe then spans from bottom to bottom + 0.07, so its underside stays on the
    // ground while the top slopes down.
    foot.hiScale[0] = 0.85f;
    foot.hiScale[1] = 0.5f;
    foot.hiShift[1] = -footHeight * 0.25f;
    addPrism(mesh, foot);
}

void addTorso(Builder& mesh)
{
    // Along z, the hi end is the front. It is narrowed and flattened, then lowered by 0.08.
    Prism body = boxPrism(FL_TORSO, 2, 0.35f);
    body.hiScale[0] = 0.45f; // the nose
    body.hiScale[1] = 0.4f;
    body.hiShift[1] = -0.08f;
    body.loScale[0] = 0.9f;
    body.loScale[1] = 0.85f;
    addPrism(mesh, body);
    // The cockpit: a low canopy on the top of the forward half.
    const PartBox& box = partBox(FL_TORSO);
    Prism canopy;
    canopy.axis = 2;
    canopy.chamfer = 0.6f;
    // The canopy is raised to 0.62 of the torso's half height and moved 0.35 forward, so it sits
    // on the upper front of the body.
    canopy.centre = V3(box.centre.x, box.centre.y + box.halfExtents.y * 0.62f, box.centre.z + 0.35f);
    canopy.half = V3(box.halfExtents.x * 0.5f, box.halfExtents.y * 0.3f, box.halfExtents.z * 0.35f);
    canopy.hiScale[0] = 0.6f;
    canopy.hiScale[1] = 0.4f;
    canopy.hiShift[1] = -0.05f;
    addPrism(mesh, canopy);
}

void addHip(Builder& mesh)
{
    // The hip lies along y, with the lower end tapered to 0.8.
    Prism hip = boxPrism(FL_HIP, 1, 0.35f);
    hip.loScale[0] = 0.8f;
    hip.loScale[1] = 0.8f;
    addPrism(mesh, hip);
}

void addCrest(Builder& mesh)
{
    Prism crest = boxPrism(FL_CREST, 2, 0.25f);
    // Tall at the back, sloping down to the cockpit at the front.
    crest.hiScale[1] = 0.3f;
    crest.hiShift[1] = -0.27f;
    crest.loScale[1] = 0.9f;
    addPrism(mesh, crest);
}

void addBackUnit(Builder& mesh)
{
    // The rear (lo) end tapers to 0.7 on both cross axes.
    Prism pod = boxPrism(FL_BACK_UNIT, 2, 0.65f);
    pod.loScale[0] = 0.7f; // the nozzle end
    pod.loScale[1] = 0.7f;
    addPrism(mesh, pod);
}

}

const PartBox& partBox(int layer)
{
    // Layers below 1 clamp to the first box and layers above the count clamp to the last. For
    // example, with 12 layers, layer 0 gives index 0 and layer 13 gives index 11.
    int index = std::min(std::max(layer, 1), FIGHTER_LAYER_COUNT) - 1;
    return BOXES[index];
}

// A fixed pivot per layer, separate from the box centres; any layer not listed gets the origin.
V3 partJoint(int layer)
{
    switch (layer)
    {
    case FL_LEFT_FOREARM:
        return V3(-0.74f, 2.684f, 0.0f);
    case FL_LEFT_UPPER_ARM:
        return V3(-0.19f, 2.69f, -0.01f);
    case FL_RIGHT_FOREARM:
        return V3(0.74f, 2.684f, 0.0f);
    case FL_RIGHT_UPPER_ARM:
        return V3(0.19f, 2.69f, -0.01f);
    case FL_TORSO:
        return V3(0.0f, 2.2f, -0.05f);
    case FL_HIP:
        return V3(0.0f, 2.0f, -0.06f);
    case FL_LEFT_THIGH:
        return V3(-0.303f, HIP_JOINT_HEIGHT, -0.08f);
    case FL_LEFT_SHIN:
        return V3(-0.27f, KNEE_HEIGHT, -0.12f);
    case FL_RIGHT_THIGH:
        return V3(0.303f, HIP_JOINT_HEIGHT, -0.08f);
    case FL_RIGHT_SHIN:
        return V3(0.27f, KNEE_HEIGHT, -0.12f);
    case FL_CREST:
        return V3(0.0f, 2.9f, 0.2f);
    case FL_BACK_UNIT:
        return V3(0.0f, 2.65f, -0.53f);
    default:
        return V3(0.0f, 0.0f, 0.0f);
    }
}

rmshwriter::MeshSource buildFighterMesh()
{
    Builder mesh;
    // Every layer from 1 to the count opens and closes a bin, so the bin index is layer - 1. A
    // layer with no matching case would get an empty bin.
    for (int layer = 1; layer <= FIGHTER_LAYER_COUNT; ++layer)
    {
        mesh.beginBin();
        switch (layer)
        {
        case FL_LEFT_FOREARM:
            addForearm(mesh, layer, -1.0f);
            break;
        case FL_RIGHT_FOREARM:
            addForearm(mesh, layer, 1.0f);
            break;
        case FL_LEFT_UPPER_ARM:
            addUpperArm(mesh, layer, -1.0f);
            break;
        case FL_RIGHT_UPPER_ARM:
            addUpperArm(mesh, layer, 1.0f);
            break;
        case FL_TORSO:
            addTorso(mesh);
            break;
        case FL_HIP:
            addHip(mesh);
            break;
        case FL_LEFT_THIGH:
        case FL_RIGHT_THIGH:
            addThigh(mesh, layer);
            break;
        case FL_LEFT_SHIN:
        case FL_RIGHT_SHIN:
            addShin(mesh, layer);
            break;
        case FL_CREST:
            addCrest(mesh);
            break;
        case FL_BACK_UNIT:
            addBackUnit(mesh);
            break;
        }
        mesh.endBin();
    }
    return mesh.source();
}

bool writeFighterMesh(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/models";
    // The models folder must exist before the file is written; failure returns false without
    // building the mesh.
    if (!materialpainting::makeDirectory(dir))
        return false;
    rmsh::MeshData data;
    std::string error;
    // When the source cannot be converted, the reason is printed and nothing is written.
    if (!rmshwriter::buildMeshData(buildFighterMesh(), data, &error))
    {
        std::fprintf(stderr, "mesh fighter: %s\n", error.c_str());
        return false;
    }
    // The result is that of the write itself.
    return rmshwriter::writeFile(dir + "/fighter.rmsh", data);
}
}
