// The windowed roads of the entry point, run as a user's shell would run the built executable.

#include "command_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pv {
namespace {

using test::runCommand;

const std::string executable = PV_PULSEVORIX_EXECUTABLE;

TEST(EntryPoint, WindowedRoadsGoThroughTheApplicationLibrary) {
    auto none = runCommand(executable, {});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "PulseVorix: the windowed application is not part of this build.\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check-ui-resources"}, {"--check-ui-resources", "--agent-hook"}}) {
        auto r = runCommand(executable, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "PulseVorix UI resources missing or invalid\n");
    }
}

} // namespace
} // namespace pv
