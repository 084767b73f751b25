#pragma once

#include <string_view>
#include <unistd.h>
#include <utility>

namespace pv {

// Writes every byte to the descriptor, resuming after interruptions and short writes. False (errno set)
// when a write fails; bytes written before the failure stay written.
bool writeAll(int fd, std::string_view bytes);

// Owns a descriptor and closes it on every path out of a scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    // Gives up ownership without closing.
    int release() { return std::exchange(fd_, -1); }
    // Closes the held descriptor and holds `fd` instead.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

} // namespace pv
