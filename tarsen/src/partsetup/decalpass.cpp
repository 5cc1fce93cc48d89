/*
 * Enables the given decal nodes for a single scene draw with node mask 1, then disables them again
 * so they stay out of every other pass.
 */
#include "partsetup/decalpass.h"

#include "scenegraph/node.h"
#include "scenegraph/scene.h"

void drawDecalPass(const Reference<Scene>& scene, const Matrix4<float>& viewMatrix,
                   const Reference<StateSet>& stateSet, std::initializer_list<Reference<Node>> decalNodes)
{
    // Checked first so that a list holding only null nodes returns before any node is touched or
    // the scene is drawn.
    bool any = false;
    for (const Reference<Node>& node : decalNodes)
        any = any || node != nullptr;
    if (scene == nullptr || !any)
        return;
    for (const Reference<Node>& node : decalNodes)
        if (node != nullptr)
            node->setEnabled(true);
    scene->draw(viewMatrix, stateSet, 1);
    for (const Reference<Node>& node : decalNodes)
        if (node != nullptr)
            node->setEnabled(false);
}
