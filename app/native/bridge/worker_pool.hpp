#pragma once

// A small fixed pool of threads for the worker commands. Threads start on first use, so a
// session that never opens a panel never starts one. The destructor finishes the queued
// tasks and joins; tasks waiting on the main thread must be released first
// (Shell::closeMainCalls).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veradin {

class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads = 4) : size_(threads == 0 ? 1 : threads) {}
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    void submit(std::function<void()> task);

  private:
    void work();

    std::size_t size_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace veradin
