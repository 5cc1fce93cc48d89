#include "tarsen.h"

int main(int, char**)
{
    Tarsen* tarsen = new Tarsen();
    // Success when the demo ran, to its end or until the user quit it, and
    // when the user cancelled in the settings dialog; a start-up that failed
    // (the log says why) is a failure.
    bool ran = tarsen->run();
    bool cancelled = tarsen->wasCancelled();
    delete tarsen;
    return ran || cancelled ? 0 : 1;
}
