// The libFuzzer entry of one target; QV_FUZZ_TARGET names its entry.
#include "fuzzentries.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const FuzzEntry* s_entry = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_entry = findFuzzEntry(QV_FUZZ_TARGET);
    if (s_entry == nullptr)
    {
        std::fprintf(stderr, "no fuzz entry named %s\n", QV_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    s_entry->run(data, size);
    return 0;
}
