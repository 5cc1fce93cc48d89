#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"

#include <benchmark/benchmark.h>

namespace
{
const int LEAVES = 20;

// A root with `groups` children of LEAVES leaves each; every node has a
// transform to build, and the groups are animated when asked.
Reference<Scene> makeScene(int groups, bool animated)
{
    Reference<Scene> scene = new Scene();
    Reference<Node> root = new Group();
    root->getTransform().m_flags = TF_TRANSLATION | TF_ROTATION;
    for (int g = 0; g < groups; ++g)
    {
        Reference<Node> group = new Group();
        group->getTransform().m_flags = TF_TRANSLATION | TF_ROTATION | TF_SCALE | (animated ? uint32_t(TF_ANIMATED) : 0u);
        group->getTransform().m_rotation.set(0.1f * float(g), 0.2f, 0.3f);
        NodeConnector::insertChildSibling(root, group, true);
        for (int l = 0; l < LEAVES; ++l)
        {
            Reference<Node> leaf = new Group();
            leaf->getTransform().m_flags = TF_TRANSLATION | TF_PIVOT;
            leaf->getTransform().m_translation.set(float(l), 0.f, 0.f);
            NodeConnector::insertChildSibling(group, leaf, true);
        }
    }
    scene->setRoot(root);
    return scene;
}

// Runs the update walk once per iteration, a frame apart, and reports nodes per second.
void runUpdates(benchmark::State& state, Scene& scene)
{
    float time = 0.f;
    for (auto _ : state)
    {
        scene.update(time);
        time += 0.016f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (1 + state.range(0) * (LEAVES + 1)));
}
}

// The per-frame update walk over a tree of up to a thousand moving nodes.
static void BM_SceneUpdate(benchmark::State& state)
{
    Reference<Scene> scene = makeScene(int(state.range(0)), true);
    runUpdates(state, *scene);
}
BENCHMARK(BM_SceneUpdate)->Arg(10)->Arg(50);

// The same tree after transform caching: static nodes cost no matrix work.
static void BM_SceneUpdateCached(benchmark::State& state)
{
    Reference<Scene> scene = makeScene(int(state.range(0)), false);
    scene->cacheTransforms();
    runUpdates(state, *scene);
}
BENCHMARK(BM_SceneUpdateCached)->Arg(10)->Arg(50);
