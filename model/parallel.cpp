/*
 * Takes a thread count from the environment or the hardware, and spreads a loop over threads that
 * claim indices from one shared atomic counter. The caller works beside the pool, joins it, and
 * only then looks at the stored exception.
 */
#include "model/parallel.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

unsigned WorkerCount()
{
    if (const char* text = std::getenv("TINTARA_THREADS")) {
        unsigned value = 0;
        const char* end = text + std::strlen(text);
        // Digits must fill the whole text: "8x" stops at the x, so at != end and the hardware
        // count is used.
        const auto [at, error] = std::from_chars(text, end, value);
        if (error == std::errc() && at == end && value >= 1 && value <= 256)
            return value;
    }
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body)
{
    const std::size_t workers = std::min<std::size_t>(std::max(threads, 1u), count);
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        // next++ is atomic, so no index runs twice and a slow body does not hold up the others.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                body(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}
