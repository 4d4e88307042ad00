// A second program holding the same card: opens card 0 of the driver named by
// TIDEWELL_DRIVER, writes one gain, says "opened", waits for its standard
// input to close, writes again and closes. Exit status 0 when both writes went.
#include "mixer/core/CHardware.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CROSSPOINT GAIN\n", argv[0]);
        return 2;
    }
    const int index = std::atoi(argv[1]);
    const int gain = std::atoi(argv[2]);
    if (index < 0 || index >= kCrossPoints)
        return 2;

    auto hardware = std::make_unique<CHardware>();
    if (hardware->OpenDriver(0) < 1 || hardware->failed)
        return 1;
    int written = hardware->WriteVolume2k(index, gain, 1);
    std::printf("opened\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    written &= hardware->WriteVolume2k(index, gain + 1, 1);
    hardware->DriverClose();
    return written ? 0 : 1;
}
