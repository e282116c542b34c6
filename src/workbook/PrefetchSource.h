#pragma once
// Inflates a zip entry on a second thread while the caller scans what is already inflated, so that the
// two overlap. At most a few chunks wait in memory; their buffers are reused.
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "workbook/ByteSource.h"

namespace kalma {

class PrefetchSource final : public ByteSource {
  public:
    explicit PrefetchSource(std::unique_ptr<ByteSource> inner);
    ~PrefetchSource() override;
    std::size_t read(char* buffer, std::size_t size) override;

  private:
    void produce();

    std::unique_ptr<ByteSource> inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    std::deque<std::string> spare_;
    std::string current_;
    std::size_t currentPos_ = 0;
    bool finished_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread worker_;
};

}  // namespace kalma
