// A file's text nature as soon as it can be told: at once when its head
// decides it or the file is small enough to check whole at once, else from
// a check of the whole file for UTF-8 on a thread of its own, the file being
// taken as UTF-8 meanwhile (drawn as it is, as most text is).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "text_encoding.h"

namespace kvfd::sources {

class EncodingCheck {
public:
    // Reads the open file `fd` (duplicated); null with errno on a read error.
    static std::unique_ptr<EncodingCheck> Start(int fd, uint64_t atOnceBytes);
    ~EncodingCheck();  // a check still running is cancelled
    EncodingCheck(const EncodingCheck&) = delete;
    EncodingCheck& operator=(const EncodingCheck&) = delete;

    // The nature decided, or until Done() the one to show meanwhile.
    TextNature Nature() const;
    bool Done() const;
    // The check ended without a verdict: the file could not be read (errno's text).
    std::string Failure() const;
    void Wait() const;
    int Fd() const { return fd_; }

private:
    EncodingCheck(int fd, uint64_t size, std::string head);
    void Run();
    void Decide(const TextNature& nature, std::string failure);

    int fd_;
    uint64_t size_;
    std::string head_;
    mutable std::mutex lock_;
    mutable std::condition_variable ended_;
    TextNature nature_;
    bool done_ = false;
    std::string failure_;
    std::atomic<bool> cancel_{false};
    mutable std::atomic<bool> awaited_{false};  // Wait() was called: the check does not wait for a load
    std::thread thread_;
};

}  // namespace kvfd::sources
