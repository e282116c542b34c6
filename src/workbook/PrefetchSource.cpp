/*
 * Runs the inner source on a worker thread that fills chunks of up to 1 MiB and queues them,
 * waiting while four are queued. read() hands out the current chunk and takes the next one when it
 * is used up. Both sides share the queues and flags under one mutex and signal through one
 * condition variable. A worker exception is rethrown by read() once the queued chunks are
 * consumed.
 */
#include "workbook/PrefetchSource.h"

#include <algorithm>
#include <cstring>

namespace kalma {
namespace {
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kMaxWaiting = 4;
}  // namespace

PrefetchSource::PrefetchSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {
    worker_ = std::thread([this] { produce(); });
}

PrefetchSource::~PrefetchSource() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // join also waits for an inner read already under way.
    worker_.join();
}

void PrefetchSource::produce() {
    try {
        for (;;) {
            std::string chunk;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return ready_.size() < kMaxWaiting || stopping_; });
                if (stopping_) return;
                if (!spare_.empty()) {
                    chunk = std::move(spare_.front());
                    spare_.pop_front();
                }
            }
            chunk.resize(kChunk);
            // The inner read runs outside the lock so that read() can take chunks meanwhile; zero
            // bytes mark the end.
            const std::size_t n = inner_->read(chunk.data(), chunk.size());
            chunk.resize(n);
            {
                std::lock_guard lock(mutex_);
                if (n == 0) {
                    finished_ = true;
                } else {
                    ready_.push_back(std::move(chunk));
                }
            }
            changed_.notify_all();
            if (n == 0) return;
        }
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            finished_ = true;
        }
        changed_.notify_all();
    }
}

std::size_t PrefetchSource::read(char* buffer, std::size_t size) {
    if (currentPos_ == current_.size()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
        if (ready_.empty()) {
            if (error_) std::rethrow_exception(error_);
            return 0;
        }
        // The first call's empty string is not kept; buffers that held chunks go back for reuse.
        if (current_.capacity() >= kChunk) spare_.push_back(std::move(current_));
        current_ = std::move(ready_.front());
        ready_.pop_front();
        currentPos_ = 0;
        lock.unlock();
        changed_.notify_all();
    }
    const std::size_t n = std::min(size, current_.size() - currentPos_);
    std::memcpy(buffer, current_.data() + currentPos_, n);
    currentPos_ += n;
    return n;
}

}  // namespace kalma
