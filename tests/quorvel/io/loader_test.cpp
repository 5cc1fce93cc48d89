/*
 * Runs Loader::canLoad over a table of colon-separated extension lists and file names, one
 * parameterised test per entry, and checks each expected answer.
 */
#include "io/loader.h"

#include "core/reference.h"

#include <gtest/gtest.h>

namespace
{
struct CanLoadCase
{
    const char* extensions;
    const char* fileName;
    bool expected;
};

// Google Test calls this to print a parameter, so a failing case names its list and file instead
// of showing raw bytes.
void PrintTo(const CanLoadCase& c, std::ostream* os)
{
    *os << c.extensions << " / " << c.fileName;
}

class LoaderCanLoad : public ::testing::TestWithParam<CanLoadCase>
{
};
}

TEST_P(LoaderCanLoad, MatchesTheTextAfterTheLastDot)
{
    const CanLoadCase& c = GetParam();
    Reference<Loader> loader(new Loader(c.extensions));
    EXPECT_EQ(c.expected, loader->canLoad(c.fileName)) << c.extensions << " / " << c.fileName;
}

// Entries match exactly and by case: "A.PNG" passes only because "PNG" is listed. Only the text
// after the last dot counts, so "a.png.bak" tests "bak" and "dir.d/file" tests "d/file".
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderCanLoad,
    ::testing::Values(CanLoadCase{"png:PNG", "data/textures/a.png", true}, CanLoadCase{"png:PNG", "A.PNG", true},
                      CanLoadCase{"png:PNG", "a.Png", false}, CanLoadCase{"png:PNG", "a.png.bak", false},
                      CanLoadCase{"png:PNG", "noextension", false}, CanLoadCase{"png:PNG", "dir.d/file", false},
                      CanLoadCase{"png:PNG", "a.pn", false}, CanLoadCase{"png:PNG", "a.pngx", false},
                      CanLoadCase{"jpg:jpeg:jif:jfif", "photo.jfif", true},
                      CanLoadCase{"jpg:jpeg:jif:jfif", "photo.jpeg", true},
                      CanLoadCase{"jpg:jpeg:jif:jfif", "photo.jp", false},
                      CanLoadCase{"vert:frag:geom:", "s.geom", true},
                      // The empty piece after a final ':' is no entry.
                      CanLoadCase{"vert:frag:geom:", "s.", false}, CanLoadCase{"vert:frag:geom:", "s.vert", true}));
