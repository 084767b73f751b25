// The sections of the live tables under the four grouping choices.

#include "live/process_grouping.hpp"
#include "live_fixtures.hpp"
#include "process/process_catalog.hpp"
#include "process/process_understanding.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::Proc;

// Title and pids of each group, in order.
using Shape = std::vector<std::pair<std::string, std::vector<std::int32_t>>>;

// Reduces the groups to titles and pids, so that a failed comparison covers both the order of the
// sections and the order of rows within them.
Shape shapeOf(const std::vector<ProcessGroup>& groups) {
    Shape out;
    for (const ProcessGroup& g : groups) {
        std::vector<std::int32_t> pids;
        for (const LiveProcess& p : g.rows)
            pids.push_back(p.id().pid);
        out.emplace_back(g.title, pids);
    }
    return out;
}

// The order matters twice: rows within a group are expected in this order, and the next test picks
// entries by position, so add new ones at the end. The Terminal bundles at pids 10 and 12 have the
// same name but different paths, and pid 11 belongs to an app only through its parent.
const std::vector<Proc> rows = {
    {.pid = 50, .name = "tool", .executable = "/usr/local/bin/tool"},                               // Other
    {.pid = 40, .name = "helper", .executable = "/usr/sbin/helperd"},                             // user, /usr/sbin
    {.pid = 30, .uid = test::someoneElse(), .name = "daemon", .executable = "/opt/daemon/bin/d"}, // root
    {.pid = 20, .name = "codex", .executable = "/usr/local/bin/codex"},                           // agent
    {.pid = 10, .name = "Terminal", .executable = "/Applications/Terminal.app/Contents/MacOS/Terminal"},
    {.pid = 11, .parent = 10, .name = "child", .executable = "/opt/child"},
    {.pid = 12, .name = "Terminal", .executable = "/Users/me/Apps/Terminal.app/Contents/MacOS/Terminal"},
    {.pid = 60, .name = "systemd", .executable = "/usr/lib/systemd/systemd"},                     // user's own, catalogued
};

TEST(ProcessGrouping, EveryChoice) {
    const auto processes = test::build(rows);
    const WorkloadIndex index(processes);
    const std::vector<std::int32_t> all = {50, 40, 30, 20, 10, 11, 12, 60};
    EXPECT_EQ(shapeOf(ProcessGroups::group(processes, ProcessGrouping::none, index)), (Shape{{"", all}}));
    // System services gathers three different reasons: 40 by its path, 30 by its owner and 60 by
    // its catalogue entry. The rows keep their input order within each section.
    EXPECT_EQ(shapeOf(ProcessGroups::group(processes, ProcessGrouping::kind, index)),
              (Shape{{"Agents", {20}}, {"Apps", {10, 11, 12}}, {"System services", {40, 30, 60}}, {"Other", {50}}}));
    // Pids 10 and 12 share one section although their bundles lie in different folders, because
    // the title is the same. Pid 11 joins them through its parent.
    EXPECT_EQ(shapeOf(ProcessGroups::group(processes, ProcessGrouping::app, index)),
              (Shape{{"No app context", {50, 40, 30, 20, 60}}, {"Terminal", {10, 11, 12}}}));
    // Sections follow the first row of each category, so Other processes leads here because pid 50
    // does.
    EXPECT_EQ(shapeOf(ProcessGroups::group(processes, ProcessGrouping::category, index)),
              (Shape{{"Other processes", {50, 40, 30}},
                     {"Agent tools", {20}},
                     {"Applications", {10, 11, 12}},
                     {"Service manager", {60}}}));

    for (const auto grouping : {ProcessGrouping::kind, ProcessGrouping::app, ProcessGrouping::category})
        EXPECT_TRUE(ProcessGroups::group({}, grouping, index).empty());
    // Without grouping there is still one untitled group, even for no rows, whereas the other
    // choices return no groups at all.
    EXPECT_EQ(shapeOf(ProcessGroups::group({}, ProcessGrouping::none, index)), (Shape{{"", {}}}));
}

TEST(ProcessGrouping, KindsKeepTheirOrderWhateverTheRowOrder) {
    const auto processes = test::build({rows[0], rows[4], rows[3]}); // Other, Apps, Agents
    const WorkloadIndex index(processes);
    // Input order is 50, 10, 20, yet Agents comes first. A kind that no row belongs to, here
    // System services, gets no section.
    EXPECT_EQ(shapeOf(ProcessGroups::group(processes, ProcessGrouping::kind, index)),
              (Shape{{"Agents", {20}}, {"Apps", {10}}, {"Other", {50}}}));
    const auto apps = test::build({rows[4], rows[6]});
    EXPECT_EQ(shapeOf(ProcessGroups::group(apps, ProcessGrouping::kind, WorkloadIndex(apps))),
              (Shape{{"Apps", {10, 12}}}));
}

TEST(ProcessGrouping, CatalogueEntriesNameTheCategory) {
    // A catalogued daemon of the current user: its category, and "System services" by kind.
    const std::string name(ProcessCatalog::entries().front().name);
    // The name is taken from the first catalogue entry instead of being written out, so the test
    // holds whichever entry that is, as long as the catalogue is not empty.
    const LiveProcess cataloged = Proc{.pid = 7, .name = name, .executable = "/usr/libexec/" + name}.build();
    // An ASSERT, because the category is read through this pointer-like result below.
    ASSERT_TRUE(cataloged.catalog());
    const WorkloadIndex index(std::vector<LiveProcess>{cataloged});
    EXPECT_EQ(ProcessGroups::title(cataloged, ProcessGrouping::category, index), cataloged.catalog()->category);
    EXPECT_EQ(ProcessGroups::title(cataloged, ProcessGrouping::kind, index), "System services");
}

TEST(ProcessGrouping, AppDisplayName) {
    for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
             {"/Applications/Terminal.app", "Terminal"},
             {"/Applications/Terminal.app/", "Terminal"},
             {"/A/My.Tool.app", "My.Tool"},
             {"/A/.hidden", ".hidden"},
             {"Plain", "Plain"}})
        EXPECT_EQ(ProcessUnderstanding::appDisplayName(path), name) << path;
}

} // namespace
} // namespace pv
