/*
 * Runs jobs on a fixed set of threads, each owning one backend for its whole life. Start launches
 * them and waits on started_ for their reports, Submit queues a job and wakes one through wake_,
 * and Stop ends them. One mutex guards the queue, the counters, the start error and the stopping
 * flag.
 */
#include "hosts/cli/serve_pool.h"

#include <exception>
#include <new>

namespace tintara::cli {

ServePool::ServePool(int workers, std::size_t queueLimit, BackendFactory factory)
    : workers_(workers),
      queueLimit_(queueLimit),
      factory_(std::move(factory))
{}

ServePool::~ServePool()
{
    Stop();
}

bool ServePool::Start(std::string& error)
{
    for (int i = 0; i < workers_; ++i)
        threads_.emplace_back([this] { Run(); });
    std::unique_lock lock(mutex_);
    // The first failure ends the wait, even while other workers are still making their backends.
    // Stop then joins those too.
    started_.wait(lock, [this] { return ready_ == workers_ || !startError_.empty(); });
    if (startError_.empty())
        return true;
    error = startError_;
    // Stop takes the same mutex and joins threads that need it, so holding it here would deadlock.
    lock.unlock();
    Stop();
    return false;
}

bool ServePool::Submit(Job job)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= queueLimit_)
            return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

std::size_t ServePool::Busy()
{
    std::lock_guard lock(mutex_);
    return queue_.size() + running_;
}

void ServePool::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    // Lets Stop run twice, as when the destructor follows a failed Start.
    threads_.clear();
}

void ServePool::Run()
{
    std::string error;
    std::unique_ptr<ServeBackend> backend;
    try {
        backend = factory_(error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    {
        std::lock_guard lock(mutex_);
        if (!backend) {
            if (startError_.empty())
                startError_ = error.empty() ? "a worker could not start" : error;
        } else {
            ++ready_;
        }
    }
    started_.notify_all();
    if (!backend)
        return;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;  // stopping
            job = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
        }
        // A job that fails leaves its request unanswered; the server's time limit
        // answers it.
        try {
            // Runs without the lock, so other workers and Submit go on meanwhile.
            job(*backend);
        } catch (const std::exception&) {
        }
        std::lock_guard lock(mutex_);
        // Also reached after a caught exception, which keeps Busy correct.
        --running_;
    }
}

}  // namespace tintara::cli
