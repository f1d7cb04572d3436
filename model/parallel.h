// Work spread over threads: how many to use, and a loop that runs its bodies on them.
#pragma once

#include <cstddef>
#include <functional>

// The number of threads that parallel work may use: TINTARA_THREADS when it holds a
// whole number from 1 to 256, else std::thread::hardware_concurrency() (at least 1).
unsigned WorkerCount();

// Runs body(i) for every i in [0, count), on up to `threads` threads (the caller's
// among them), and returns when all are done. The first exception thrown by a body is
// rethrown here after every thread has finished; the other bodies still run.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body);
