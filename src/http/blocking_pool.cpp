#include "http/blocking_pool.hpp"

#include <algorithm>
#include <exception>

#include "log.hpp"

namespace tessaro::http {

BlockingPool::BlockingPool(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    workers_.reserve(threads);
    idle_.reserve(threads);
    try {
        for (std::size_t i = 0; i < threads; ++i) {
            auto& worker = *workers_.emplace_back(std::make_unique<Worker>());
            worker.thread = std::thread([this, &worker] { run(worker); });
        }
    } catch (...) {
        join();
        throw;
    }
}

BlockingPool::~BlockingPool() { join(); }

void BlockingPool::submit(std::move_only_function<void()> job) {
    std::unique_lock lock(mutex_);
    if (!idle_.empty()) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->job = std::move(job);
        worker->woken = true;
        lock.unlock();
        worker->wake.notify_one();
        return;
    }
    queue_.push_back(std::move(job));
}

void BlockingPool::run(Worker& self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::move_only_function<void()> job;
        if (!queue_.empty()) {
            job = std::move(queue_.front());
            queue_.pop_front();
        } else if (stopping_) {
            return;
        } else {
            idle_.push_back(&self);
            self.wake.wait(lock, [&self] { return self.woken; });
            self.woken = false;
            job = std::move(self.job);
            self.job = nullptr;
            if (!job) continue;  // woken by join()
        }
        lock.unlock();
        // A job answers for its own failures (the router's turn into 500 answers); what escapes
        // all the same ends that job, not the thread.
        try {
            job();
        } catch (const std::exception& e) {
            log::get("tessaro")->error("Blocking job failed: {}", e.what());
        } catch (...) {
            log::get("tessaro")->error("Blocking job failed");
        }
        job = nullptr;  // what it holds goes before the next wait
        lock.lock();
    }
}

void BlockingPool::join() {
    std::vector<Worker*> idle;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        idle.swap(idle_);
        for (Worker* worker : idle) worker->woken = true;
    }
    for (Worker* worker : idle) worker->wake.notify_one();
    for (auto& worker : workers_)
        if (worker->thread.joinable() && worker->thread.get_id() != std::this_thread::get_id()) worker->thread.join();
}

std::size_t BlockingPool::idle_threads() {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

}  // namespace tessaro::http
