#include <cstdio>

int main(int, char**)
{
    std::puts("Tarsen: the program is not there yet.");
    return 0;
}
