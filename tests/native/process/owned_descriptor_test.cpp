// The descriptor holder behind the process readers: every descriptor it is given is closed exactly once.

#include "owned_descriptor.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace pv::native {
namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(OwnedDescriptor, ClosesWhatItHoldsOnceAndNothingItHandedOn) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int readEnd = ends[0];
    const int writeEnd = ends[1];
    {
        OwnedDescriptor first(readEnd);
        OwnedDescriptor second(std::move(first));
        EXPECT_EQ(first.get(), -1);
        EXPECT_EQ(second.get(), readEnd);
        { OwnedDescriptor emptied(std::move(second)); } // closes readEnd; second is empty by now
        EXPECT_FALSE(isOpen(readEnd));
        EXPECT_EQ(second.get(), -1);

        // Taking another holder's descriptor closes the one held before.
        int more[2];
        ASSERT_EQ(pipe(more), 0);
        OwnedDescriptor target(more[0]);
        OwnedDescriptor source(more[1]);
        target = std::move(source);
        EXPECT_FALSE(isOpen(more[0]));
        EXPECT_EQ(source.get(), -1);
        EXPECT_EQ(target.get(), more[1]);
        EXPECT_TRUE(isOpen(more[1]));

        // A released descriptor belongs to the caller again.
        OwnedDescriptor handedOn(writeEnd);
        EXPECT_EQ(handedOn.release(), writeEnd);
        EXPECT_EQ(handedOn.get(), -1);
    }
    EXPECT_TRUE(isOpen(writeEnd));
    EXPECT_EQ(close(writeEnd), 0);
}

} // namespace
} // namespace pv::native
