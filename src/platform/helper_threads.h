// SPDX-License-Identifier: MIT
// What the threads that write behind and read ahead share: how one is
// started, and the short busy wait for the other side's change, which
// usually comes within microseconds, much sooner than a sleep and a wake
// would let it be seen.
#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xasm {

// Spins while `unchanged` holds, for `limit` at most.
template <class Unchanged> void spinWhile(Unchanged unchanged, std::chrono::microseconds limit)
{
    auto start = std::chrono::steady_clock::now();
    for (unsigned round = 1; unchanged(); ++round) {
#if defined(__SSE2__)
        _mm_pause();
#endif
        if (round % 16 != 0) continue;
        // Where the two sides share a processor, the other one runs now.
        std::this_thread::yield();
        if (std::chrono::steady_clock::now() - start > limit) return;
    }
}

// Starts `body` on a thread that takes no signal: the cleanup handlers run
// on the main thread, where the held signals of a pending output's creation
// stay held. Nothing when no thread can be started.
template <class Body> std::optional<std::thread> startHelperThread(Body body)
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::optional<std::thread> started;
    try {
        started.emplace(std::move(body));
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

}  // namespace xasm
