// SPDX-License-Identifier: MIT
// asm68: the shared assembler bound to the 6800 back-end.
#include "driver/run.h"
#include "platform/posix_platform.h"
#include "targets/m6800/m6800.h"

int main(int argc, char** argv)
{
    xasm::PosixPlatform platform(argc, argv);
    int status = xasm::runDriver(platform, xasm::m6800Target());
    platform.flushConsole();
    return status;
}
