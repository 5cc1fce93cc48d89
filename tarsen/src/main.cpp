#include "tarsen.h"

int main(int, char**)
{
    Tarsen* tarsen = new Tarsen();
    tarsen->run();
    delete tarsen;
    return 0;
}
