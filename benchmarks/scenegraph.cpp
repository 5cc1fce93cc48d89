#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"

#include <benchmark/benchmark.h>

namespace
{
// A root with `groups` children of `leaves` leaves each; every node moves.
Reference<Scene> makeScene(int groups, int leaves, bool animated)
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
        for (int l = 0; l < leaves; ++l)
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
}

// The per-frame update walk over a tree of a thousand moving nodes.
static void BM_SceneUpdate(benchmark::State& state)
{
    Reference<Scene> scene = makeScene(int(state.range(0)), 20, true);
    float time = 0.f;
    for (auto _ : state)
    {
        scene->update(time);
        time += 0.016f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (1 + state.range(0) * 21));
}
BENCHMARK(BM_SceneUpdate)->Arg(10)->Arg(50);

// The same tree after transform caching: static nodes cost no matrix work.
static void BM_SceneUpdateCached(benchmark::State& state)
{
    Reference<Scene> scene = makeScene(int(state.range(0)), 20, false);
    scene->cacheTransforms();
    float time = 0.f;
    for (auto _ : state)
    {
        scene->update(time);
        time += 0.016f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (1 + state.range(0) * 21));
}
BENCHMARK(BM_SceneUpdateCached)->Arg(10)->Arg(50);
