/*
 * Shared helpers for CPU-only scene graph tests: a fixture that points the logger singleton at a
 * fresh log file for each test and records the live object count at SetUp. It also provides gtest
 * assertion helpers that compare vectors and matrices within a tolerance, and builders for
 * translation and identity matrices. A test reads what the code under test logged through logLines
 * or logContains. It checks for leaks by comparing liveObjectsMade with the objects it still
 * holds.
 */
#pragma once

#include "core/logger.h"
#include "core/object.h"
#include "math/matrix4.h"
#include "math/vector3.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace scenetest
{
// Fixture for CPU-only scene graph tests: a private log file and the live
// object count at the start, so each test can check it frees what it made.
class SceneGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logPath = testsupport::makeTempDir("scenegraph") + "/log.txt";
        // The old logger instance is destroyed first, so the instance opened next writes to this
        // test's file and not to one left open by an earlier test.
        Logger::destroyInstance();
        Logger::getInstance()->open(m_logPath);
        // Taken last in SetUp, so nothing created above counts toward liveObjectsMade.
        m_objectsAtStart = Object::getNumObjects();
    }
    void TearDown() override { Logger::destroyInstance(); }

    std::vector<std::string> logLines() const
    {
        return testsupport::splitLines(testsupport::readFile(m_logPath));
    }
    bool logContains(const std::string& text) const
    {
        // Rereads the whole file on each call and matches any substring, so a fragment of an
        // assertion text or a function name is enough.
        return testsupport::readFile(m_logPath).find(text) != std::string::npos;
    }
    // Positive when the test leaves objects alive, zero when everything it made was freed.
    int liveObjectsMade() const { return Object::getNumObjects() - m_objectsAtStart; }

    std::string m_logPath;
    int m_objectsAtStart = 0;
};

inline ::testing::AssertionResult nearVector(const Vector3<float>& expected, const Vector3<float>& actual,
                                             float tolerance = 1e-5f)
{
    // Each axis is checked on its own against the tolerance, not the distance between the points;
    // a tolerance of 0 demands exact equality.
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

inline ::testing::AssertionResult nearMatrix(const Matrix4<float>& expected, const Matrix4<float>& actual,
                                             float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
    {
        // Only the first differing element is reported, as (i / 4, i % 4) over the flat array; for
        // example m[6] prints as element (1, 2).
        if (std::fabs(expected.m[i] - actual.m[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "element (" << i / 4 << ", " << i % 4 << ") expected " << expected.m[i] << " got "
                   << actual.m[i];
    }
    return ::testing::AssertionSuccess();
}

inline Matrix4<float> translation(float x, float y, float z)
{
    Matrix4<float> m;
    setTranslation(m, Vector3<float>(x, y, z));
    return m;
}

inline Matrix4<float> identity()
{
    Matrix4<float> m;
    setIdentity(m);
    return m;
}
}
