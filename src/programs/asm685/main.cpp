// SPDX-License-Identifier: MIT
// asm685: the shared assembler bound to the 6805 back-end.
#include "driver/run.h"
#include "platform/posix_platform.h"
#include "platform/write_behind.h"
#include "targets/m6805/m6805.h"

int main(int argc, char** argv)
{
    xasm::PosixPlatform platform(argc, argv);
    // The outputs are written on a thread of their own while the run goes on,
    // when a second processor can take it.
    xasm::WriteBehindPlatform writesBehind(platform, xasm::writingBehindPays());
    int status = xasm::runDriver(writesBehind, xasm::m6805Target());
    platform.flushConsole();
    return status;
}
