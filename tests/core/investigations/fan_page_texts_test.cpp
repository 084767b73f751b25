// The Fans & heat page's texts: the hardware panel's lines, the live workload rows and the result's numbers,
// with the locale and the time zone pinned where they show.

#include "investigations/fan_live_rows.hpp"
#include "investigations/fan_page_texts.hpp"

#include "investigation_samples.hpp"
#include "live_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace pv {
namespace {

using test::Proc;

// Stands for an unreadable number below. Comparisons with it are false, so a filter written as
// "drop if below the floor" would let it through.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Takes optionals so that a missing reading stays distinct from a zero one; the panel words both
// cases, and the table below relies on that.
FanEvidence fan(std::string name, std::optional<double> rpm, std::optional<double> maximum) {
    return FanEvidence{.name = std::move(name), .rpm = rpm, .maximumRPM = maximum};
}

// Runs the test body in a time zone of its own and puts the old one back.
class ZoneUTC {
public:
    // The zone is process-wide state, so an object of this class must be alive before the text
    // under test is formatted. tzset makes the C library reread TZ after the change.
    ZoneUTC() {
        // The value is copied into a string because the pointer from getenv may no longer hold the
        // old text once setenv has run.
        if (const char* zone = std::getenv("TZ")) kept_ = zone;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~ZoneUTC() {
        // A TZ that was not set is removed again rather than set to an empty string, since the C
        // library treats the two differently.
        if (kept_) ::setenv("TZ", kept_->c_str(), 1); else ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at construction, which is what sends the destructor to unsetenv.
    std::optional<std::string> kept_;
};

TEST(FanPageTexts, HardwarePanelStatesEachReadingOrSaysItIsUnavailable) {
    HardwareEvidence none;
    // The other two samples are copied from this one, so the same source text is expected in all
    // three cases.
    none.source = "driver note";
    HardwareEvidence empty = none;
    // A present but empty list means the driver answered and has no fans, while the absent list in
    // the first sample means the counters could not be read. The panel words the two differently.
    empty.fans = std::vector<FanEvidence>{};
    HardwareEvidence fans = none;
    // The percentage is speed over maximum: 2150 / 5800 gives 37, and 6500 / 5800 gives 112, which
    // is not cut to 100. A maximum of 0 is treated like a missing one, so nothing is divided by
    // zero. Two fans sharing a name keep a line each.
    fans.fans = std::vector<FanEvidence>{fan("Fan 1", 2150, 5800), fan("Fan 1", 1800, std::nullopt),
                                         fan("Fan 2", std::nullopt, std::nullopt), fan("Fan 3", 1200, 0),
                                         fan("Fan 4", 6500, 5800)};
    // Temperatures are shown with one decimal, so 72.44 becomes 72.4 and 51 becomes 51.0, while
    // device activity is rounded to a whole percent.
    fans.cpuSensorMaximumCelsius = 72.44;
    fans.cpuSensorCount = 14;
    fans.gpuSensorMaximumCelsius = 51;
    fans.gpuUtilizationPercent = 12.4;

    const struct {
        // A reference, so the evidence objects must outlive the table; they are locals declared
        // above it.
        const HardwareEvidence& hardware;
        std::vector<std::string> fans;
        bool readings;
        std::string cpu;
        std::string gpu;
    } cases[] = {
        {none, {"Fan counters unavailable on this configuration."}, false,
         "CPU sensor maximum: unavailable \u00b7 0 readable sensors",
         "GPU sensor maximum: unavailable \u00b7 device activity unavailable"},
        {empty, {"Driver reports no fans."}, false, "CPU sensor maximum: unavailable \u00b7 0 readable sensors",
         "GPU sensor maximum: unavailable \u00b7 device activity unavailable"},
        {fans,
         {"Fan 1: 2150 RPM \u00b7 37% of reported maximum", "Fan 1: 1800 RPM \u00b7 maximum unavailable",
          "Fan 2: unavailable \u00b7 maximum unavailable", "Fan 3: 1200 RPM \u00b7 maximum unavailable",
          "Fan 4: 6500 RPM \u00b7 112% of reported maximum"},
         true, "CPU sensor maximum: 72.4\u00b0C \u00b7 14 readable sensors",
         "GPU sensor maximum: 51.0\u00b0C \u00b7 device activity 12%"},
    };
    for (const auto& c : cases) {
        const auto lines = FanPageTexts::hardwareLines(c.hardware);
        EXPECT_EQ(lines.fans, c.fans);
        // This flag is true only in the case with actual fan lines; the two cases with a single
        // explanatory line expect false.
        EXPECT_EQ(lines.fanReadings, c.readings);
        EXPECT_EQ(lines.cpu, c.cpu);
        EXPECT_EQ(lines.gpu, c.gpu);
        EXPECT_EQ(lines.source, "driver note");
    }
}

// Keeps the row order, so comparing the result checks which rows were chosen and how they were
// sorted at once.
std::vector<std::string> names(const std::vector<FanLiveRow>& rows) {
    std::vector<std::string> out;
    for (const FanLiveRow& row : rows)
        out.push_back(row.name);
    return out;
}

TEST(FanLiveRows, KeepFiveBusiestWorkloadsAboveTheFloorInAStableOrder) {
    // cpu is percent of one core.
    const auto snapshot = test::snapshotAt(Date{8e8}, {
                                                          {.pid = 1, .name = "A", .cpu = 5},
                                                          {.pid = 2, .name = "kernel_task", .cpu = 300},
                                                          {.pid = 3, .name = "B", .cpu = 10},
                                                          {.pid = 4, .name = "C", .cpu = 200},
                                                          {.pid = 5, .name = "D", .cpu = 200},
                                                          {.pid = 6, .name = "E", .cpu = 100},
                                                          {.pid = 7, .name = "F", .cpu = 70},
                                                          {.pid = 8, .name = "G", .cpu = 40},
                                                          {.pid = 9, .name = "H", .cpu = nan},
                                                      });
    const auto rows = FanLiveRows::rows(snapshot);
    // C and D tie at 200 and stay in that order. B is at 10, which meets the floor, but it comes
    // sixth and is cut. kernel_task would lead with 300 if it were not left out.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"C", "D", "E", "F", "G"}));
    EXPECT_EQ(rows[0].contributor.owner().id().pid, 4);
    // Percent of one core is divided by 100 for display, so 200 reads as 2.0 cores.
    EXPECT_EQ(rows[0].load, "2.0 cores");

    // B reaches the floor once there is room for it; A, kernel_task and the unreadable H never show.
    const auto fewer = FanLiveRows::rows(test::snapshotAt(Date{8e8}, {{.pid = 1, .name = "A", .cpu = 9.99},
                                                                      {.pid = 2, .name = "kernel_task", .cpu = 300},
                                                                      {.pid = 3, .name = "B", .cpu = 10},
                                                                      {.pid = 9, .name = "H", .cpu = nan}}));
    // The floor is inclusive: 9.99 is dropped and 10 is kept.
    EXPECT_EQ(names(fewer), std::vector<std::string>{"B"});
    EXPECT_TRUE(FanLiveRows::rows(test::snapshotAt(Date{8e8}, {{.pid = 1, .name = "A", .cpu = 5}})).empty());
}

TEST(FanLiveRows, RowTextsFollowTheKindOfWorkload) {
    // The helper's path extends this one inside the same app bundle and its parent is pid 10, so
    // both processes end up in one row.
    const std::string editor = "/opt/Editor.app/Contents/MacOS/Editor";
    const auto rows = FanLiveRows::rows(test::snapshotAt(
        Date{8e8}, {
                       {.pid = 10, .name = "Editor", .executable = editor, .directory = "/home/me/demo", .cpu = 204},
                       {.pid = 11, .parent = 10, .name = "Editor Helper", .executable = editor + " Helper", .cpu = 0},
                       {.pid = 4242, .name = "claude", .directory = "/home/me/demo/", .cpu = 96},
                       {.pid = 4243, .name = "codex", .directory = "/", .cpu = 50},
                       {.pid = 4244, .name = "gemini", .directory = "", .cpu = 40},
                       {.pid = 30, .name = "make", .directory = "/home/me/demo", .cpu = 30},
                   }));
    // Six processes give five rows because the helper joins its editor. This must be a fatal
    // check: the loop below indexes the expected table by the row count and would read past its
    // end if there were more.
    ASSERT_EQ(rows.size(), 5u);
    const struct {
        std::string name, detail, load;
    } expected[] = {
        {"Editor and helpers", "PID 10", "2.0 cores"},
        {"Claude session", "PID 4242 \u00b7 demo", "1.0 cores"},
        {"Codex session", "PID 4243", "0.5 cores"},
        {"Gemini CLI session", "PID 4244", "0.4 cores"},
        // A plain process never shows its folder.
        {"make", "PID 30", "0.3 cores"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].name);
        EXPECT_EQ(rows[i].detail, expected[i].detail);
        EXPECT_EQ(rows[i].load, expected[i].load);
    }
}

TEST(FanPageTexts, StatusLineShowsTheStoredThermalAndPressureTexts) {
    const ZoneUTC zone;
    SystemSample system;
    system.thermal = ThermalCondition::serious;
    // 2026-09-18 17:20:05 UTC.
    const LiveSnapshot snapshot(Date::fromUnix(1789752005), {}, system, MemoryPressureLevel::warning, std::nullopt,
                                0, LiveSnapshot::distantPast, 0.05, std::nullopt);
    // The labels stay English under a German locale, and the thermal state is in lower case here
    // although thermalState returns it capitalised.
    EXPECT_EQ(FanPageTexts::statusLine(snapshot, "de_DE"),
              "17:20:05 \u00b7 Thermal state: serious \u00b7 Memory pressure: Warning");
}

TEST(FanPageTexts, ResultNumbersAndLengths) {
    EXPECT_EQ(FanPageTexts::cores(1.5, "en_US"), "1.50 cores");
    // The locale swaps the separators, so 1234.5 becomes 1.234,50 with two decimals, but the unit
    // word is not translated.
    EXPECT_EQ(FanPageTexts::cores(1234.5, "de_DE"), "1.234,50 cores");
    EXPECT_EQ(FanPageTexts::cores(std::nullopt, "en_US"), "Unavailable");
    EXPECT_EQ(FanPageTexts::thermalState(ThermalCondition::nominal), "Nominal");
    EXPECT_EQ(FanPageTexts::thermalState(ThermalCondition::unavailable), "Unavailable");
    EXPECT_EQ(FanPageTexts::confidencePill(FindingConfidence::medium), "Medium confidence \u00b7 Fan cause unproven");
    EXPECT_EQ(FanPageTexts::progressLine(0, "en_US"),
              "0% \u00b7 Recording CPU, process activity, thermal state and available power constraints.");
    // Progress is a fraction from 0 to 1, so 0.42 reads as 42%.
    EXPECT_TRUE(FanPageTexts::progressLine(0.42, "en_US").starts_with("42% \u00b7 "));
    // German formatting puts a no-break space before the percent sign; an ordinary space here
    // would not match.
    EXPECT_TRUE(FanPageTexts::progressLine(1, "de_DE").starts_with("100\u00a0% \u00b7 "));
    EXPECT_EQ(FanPageTexts::recordTitle("15 sec"), "record 15 sec fan check");
    EXPECT_EQ(FanPageTexts::recordLabel("15 sec"), "Record 15 sec fan check");
    EXPECT_EQ(FanPageTexts::recordAnotherLabel("2 min"), "Record another 2 min check");

    FanInvestigation::Contributor contributor{
        .id = "w", .name = "W", .association = "Individual process; app ownership unavailable",
        .recordedAverageCores = 1, .samplesPresent = 18};
    // The contributor knows only the 18 samples it appeared in; the total of 20 is supplied by the
    // caller.
    EXPECT_EQ(FanPageTexts::contributorDetail(contributor, 20),
              "Individual process; app ownership unavailable \u00b7 18/20 CPU samples");
    FanInvestigation investigation;
    // With no power limit samples counted there is nothing to divide by, so the text says so
    // instead of showing 0/0.
    EXPECT_EQ(FanPageTexts::allowance(investigation), "Unavailable");
    investigation.powerLimitSampleCount = 40;
    investigation.constrainedPowerSampleCount = 3;
    EXPECT_EQ(FanPageTexts::allowance(investigation), "3/40 readable samples");
    EXPECT_EQ(FanPageTexts::sampleShare(18, 20), "18/20 samples");

    // Lengths are cut to whole seconds (59.9 gives 59) and capped at 3600. A reversed span gives
    // 0, and so does an infinite or NaN end: infinity is not taken as the cap, and converting such
    // a value to an integer would be undefined.
    const struct {
        double start, end;
        std::int64_t seconds;
    } lengths[] = {{0, 59.9, 59}, {0, 7200, 3600}, {10, 5, 0}, {0, std::numeric_limits<double>::infinity(), 0},
                   {0, nan, 0}};
    for (const auto& l : lengths)
        EXPECT_EQ(FanPageTexts::recordedSeconds(test::capture(l.start, l.end, {})), l.seconds) << l.end;
}

TEST(FanPageTexts, RecordedAndComparedLinesInTheUsersZone) {
    const ZoneUTC zone;
    // 2026-09-18 17:20:00 UTC to two hours later.
    const Date start = Date::fromUnix(1789752000);
    const auto capture = test::capture(start, start.adding(7200), {});
    // The span is two hours, so the line shows the true end time of 19:20:00 beside a length
    // capped at 3600 seconds. The date is given once, for the start.
    EXPECT_EQ(FanPageTexts::recordedLine(capture, "de_DE"),
              "Recorded 18.09.2026, 17:20:00 \u2013 19:20:00 \u00b7 3600 seconds \u00b7 saved recording");
    // Only the start time is used here, without a date.
    EXPECT_EQ(FanPageTexts::comparedWith(capture, "de_DE"), "Compared with 17:20:00");
}

} // namespace
} // namespace pv
