#include <cstdio>

// Generates the binary assets of data/ into the directory given as the argument.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: contentbuilder DATA_DIR\n");
        return 1;
    }
    (void)argv;
    return 0;
}
