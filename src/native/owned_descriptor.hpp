#pragma once

// Internal to the probe layer: one descriptor owned by a scope. The core has its own owning type in common,
// which sits above this layer, so the probes keep this small one.

#include <unistd.h>
#include <utility>

namespace pv::native {

// Closes the held descriptor, if any, exactly once: when it goes out of scope or is given another one.
// release() hands the descriptor on without closing it; a moved-from holder holds nothing.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1) noexcept : fd_(fd) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.release()) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor() { reset(); }

    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

} // namespace pv::native
