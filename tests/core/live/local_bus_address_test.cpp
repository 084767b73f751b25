// Which bus addresses a peer may hand the accessibility reader: one local socket, nothing that runs a
// program, dials a host or enters a container.

#include "live/local_bus_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pv {
namespace {

// Parsing gives either a socket kind with its decoded path or an error with a reason. The table
// compares the exact reason, so rewording one in the parser means changing it here too.
TEST(LocalBusAddress, OnlyOneLocalSocketIsTaken) {
    using Kind = LocalBusAddress::Kind;
    struct Case {
        const char* text;
        // Empty: refused with `reason`.
        std::optional<LocalBusAddress> taken;
        const char* reason;
    };
    // The accepted rows show that `guid` is dropped wherever it stands and that escapes are
    // decoded: `%20` and `%2c` turn `/tmp/a%20b%2cc` into `/tmp/a b,c`. In the refused rows the
    // reason shows which rule applied: `%00` is a well-formed escape for an unusable byte, while
    // `%2` is a cut-off escape and malformed. Text without a colon is reported as if all of it
    // were the transport name.
    const std::vector<Case> cases{
        {"unix:path=/run/user/1000/at-spi/bus_0,guid=0123abcd", LocalBusAddress{Kind::path, "/run/user/1000/at-spi/bus_0"}, ""},
        {"unix:abstract=/tmp/dbus-XYZ,guid=00", LocalBusAddress{Kind::abstract, "/tmp/dbus-XYZ"}, ""},
        {"unix:guid=1,path=/tmp/a%20b%2cc", LocalBusAddress{Kind::path, "/tmp/a b,c"}, ""},
        {"unixexec:path=/bin/sh,argv1=-c,argv2=touch%20/tmp/x", std::nullopt, "is not a local socket (unixexec:)"},
        {"tcp:host=127.0.0.1,port=9", std::nullopt, "is not a local socket (tcp:)"},
        {"x-machine-unix:machine=.host", std::nullopt, "is not a local socket (x-machine-unix:)"},
        {"nonce-tcp:host=h,port=1,noncefile=/n", std::nullopt, "is not a local socket (nonce-tcp:)"},
        {"kernel:path=/sys/fs/kdbus/0-user/bus", std::nullopt, "is not a local socket (kernel:)"},
        {"unix:path=/tmp/a;unixexec:path=/bin/sh", std::nullopt, "names more than one bus"},
        {"unix:tmpdir=/tmp", std::nullopt, "is not a plain local socket (tmpdir=)"},
        {"unix:path=/a,abstract=b", std::nullopt, "names more than one socket"},
        {"unix:path=relative/bus", std::nullopt, "names a relative socket path"},
        {"unix:path=/a%00b", std::nullopt, "names no usable socket"},
        {"unix:path=/a%2", std::nullopt, "is malformed"},
        {"unix:path", std::nullopt, "is malformed"},
        {"unix:", std::nullopt, "names no socket"},
        {"", std::nullopt, "is empty"},
        {"/tmp/bus", std::nullopt, "is not a local socket (/tmp/bus:)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = LocalBusAddress::parse(c.text);
        // This has to stop the test on a mismatch, because the lines below read the value or the
        // error according to what the table expects.
        ASSERT_EQ(static_cast<bool>(parsed), c.taken.has_value());
        if (c.taken) {
            EXPECT_EQ(*parsed, *c.taken);
            // What is dialled is exactly the socket checked, escaped, without the peer's other keys.
            const auto again = LocalBusAddress::parse(parsed->address());
            // Parsing the rebuilt address must give the same socket back, which proves that
            // escaping and decoding agree.
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, *c.taken);
            // The path `/tmp/a b,c` holds a comma itself. Its absence here shows both that the
            // comma was escaped and that no second key follows the path.
            EXPECT_EQ(parsed->address().find(','), std::string::npos);
        } else {
            EXPECT_EQ(parsed.error(), c.reason);
        }
    }
    // The slash and 106 letters make 107 bytes, the longest path that fits a Linux socket address
    // of 108 bytes with its ending zero. One more letter must be refused and not cut short, since
    // a shortened path would name another socket.
    const std::string longest = "/" + std::string(106, 'a');
    EXPECT_TRUE(LocalBusAddress::parse("unix:path=" + longest));
    EXPECT_FALSE(LocalBusAddress::parse("unix:path=" + longest + "a"));
}

} // namespace
} // namespace pv
