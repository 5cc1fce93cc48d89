// The libFuzzer entry of one target; QV_FUZZ_TARGET names its entry.
#include "fuzzentries.h"

#include "core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const FuzzEntry* s_entry = nullptr;

// An assertion that file bytes can reach is a check the reader lacks: it
// counts as a crash, so the input is kept.
void failOnAssertion(const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "assertion failed at %s:%d: %s\n", file, line, expression);
    std::abort();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_entry = findFuzzEntry(QV_FUZZ_TARGET);
    if (s_entry == nullptr)
    {
        std::fprintf(stderr, "no fuzz entry named %s\n", QV_FUZZ_TARGET);
        std::abort();
    }
    setAssertionObserver(failOnAssertion);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    s_entry->run(data, size);
    return 0;
}
