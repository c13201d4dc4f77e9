// SPDX-License-Identifier: MIT
// asm685: the shared assembler bound to the 6805 back-end.
#include "driver/run.h"
#include "platform/posix_platform.h"
#include "targets/m6805/m6805.h"

int main(int argc, char** argv)
{
    xasm::PosixPlatform platform(argc, argv);
    int status = xasm::runDriver(platform, xasm::m6805Target());
    platform.flushConsole();
    return status;
}
