// The "Memory & thermals" rows: the formatting rules, the edge cases of absent evidence, and the whole
// chain from crafted /proc and /sys trees with and without sensors.

#include "live/resource_evidence.hpp"

#include "common/date_text.hpp"
#include "crafted_tree.hpp"
#include "live_fixtures.hpp"
#include "sampling/hardware_evidence_reader.hpp"
#include "sampling/live_system_sampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace pv {
namespace {

// Checks how ResourceEvidence turns one live snapshot into titled sections of label and value
// rows. The first tests call its formatters or feed it hand-built samples. The CraftedMachine
// tests write small /proc and /sys trees, let the real sampler and hardware reader read them, and
// compare the resulting rows. Swap rates are differences between two readings of running counters,
// so that chain samples twice with a manual clock moved in between. Throughout, a missing reading
// must stay distinct from a reading of zero.
const Date t0 = Date::fromUnix(1'800'000'000);

// Fills the snapshot fields that these tests do not examine with fixed values, so a case varies
// just the sample, the hardware evidence and the pressure. Pressure comes from here and not from
// the sample, so it is known even when the sample has no memory evidence.
LiveSnapshot snapshotWith(SystemSample system, std::optional<HardwareEvidence> hardware = std::nullopt,
                          MemoryPressureLevel pressure = MemoryPressureLevel::normal) {
    return LiveSnapshot(t0, {}, std::move(system), pressure, std::nullopt, 0, LiveSnapshot::distantPast, 0.05,
                        std::move(hardware));
}

// label -> value over every section.
std::map<std::string, std::string> values(const ResourceEvidence& evidence) {
    // Labels are looked up without their section, which works as long as no two sections use the
    // same label: a later row would overwrite an earlier one.
    std::map<std::string, std::string> out;
    for (const auto& section : evidence.sections)
        for (const auto& row : section.rows)
            out[row.label] = row.value;
    return out;
}

std::string note(const ResourceEvidence& evidence, const std::string& title) {
    for (const auto& section : evidence.sections)
        if (section.title == title) return section.note;
    // A marker instead of an empty string, so that a missing section cannot be mistaken for a
    // section with an empty note.
    return "(no section)";
}

TEST(ResourceEvidence, FormattingRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The evidence flag tells whether the source can be read at all, which decides the wording
    // when there is no usable value.
    struct RateCase {
        std::optional<double> value;
        bool evidence;
        std::string text;
    };
    // 1536 bytes are 1.5 KiB and round to 2 KiB/s, and 52428800 is exactly 50 MiB. A negative, NaN
    // or infinite rate counts as not measured yet. The last case has a value but no evidence and
    // still shows it: the flag matters when the value is missing.
    const RateCase rates[] = {
        {1536, true, "2 KiB/s"},   {0, true, "0 KiB/s"},        {52428800, true, "50 MiB/s"},
        {std::nullopt, true, "Measuring"},    {-1, true, "Measuring"}, {nan, true, "Measuring"},
        {INFINITY, true, "Measuring"},        {std::nullopt, false, "Unavailable"}, {1024, false, "1 KiB/s"},
    };
    for (const RateCase& c : rates)
        EXPECT_EQ(ResourceEvidence::rate(c.value, c.evidence, "en_US"), c.text);
    // 1572864 bytes are 1.5 MiB. The locale changes the decimal separator, not the unit.
    EXPECT_EQ(ResourceEvidence::rate(1572864, true, "de_DE"), "1,5 MiB/s");

    EXPECT_EQ(ResourceEvidence::percent(100), "100%");
    EXPECT_EQ(ResourceEvidence::percent(0), "0%");
    EXPECT_EQ(ResourceEvidence::percent(std::nullopt), "Unavailable");
    EXPECT_EQ(ResourceEvidence::bytes(std::nullopt, "en_US"), "Unavailable");
    // 1536 MiB are 1.5 GiB, so the largest fitting unit is chosen.
    EXPECT_EQ(ResourceEvidence::bytes(1536ULL << 20, "en_US"), "1.5 GiB");
    // Above the largest signed count the formatter is given that count.
    EXPECT_EQ(ResourceEvidence::bytes(std::numeric_limits<std::uint64_t>::max(), "en_US"),
              ResourceEvidence::bytes(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), "en_US"));

    const std::pair<ThermalCondition, const char*> thermals[] = {
        {ThermalCondition::nominal, "Nominal"}, {ThermalCondition::fair, "Fair"},
        {ThermalCondition::serious, "Serious"}, {ThermalCondition::critical, "Critical"},
        {ThermalCondition::unavailable, "Unavailable"}};
    for (const auto& [condition, text] : thermals)
        EXPECT_EQ(ResourceEvidence::thermalText(condition), text);
}

TEST(ResourceEvidence, EdgeCases) {
    const std::string twoSamples = std::string(ResourceEvidence::ratesNeedTwoSamples);
    // All byte counts are present and the rates are left empty, as after a first sample with
    // nothing to compare against. The compressed count is zero and must not produce a zswap or
    // zram row.
    MemoryEvidence measuring{.freeBytes = 1 << 20, .inactiveBytes = 2 << 20, .wiredBytes = 3 << 20,
                             .fileBackedBytes = 4 << 20, .compressedBytes = 0};
    MemoryEvidence rates = measuring;
    rates.swapInBytesPerSecond = 1536;
    // A measured zero, which must read "0 KiB/s" and not "Measuring".
    rates.swapOutBytesPerSecond = 0;
    rates.rateIntervalSeconds = 2.04;

    SystemSample bare;
    // Swap use and thermal state belong to the sample itself, not to its memory evidence, so they
    // still show in the first case, where the memory rows are unavailable.
    bare.swapUsedBytes = 512ULL << 20;
    bare.thermal = ThermalCondition::serious;
    SystemSample withMeasuring = bare;
    withMeasuring.memory = measuring;
    SystemSample withRates = bare;
    withRates.memory = rates;
    // The scheduler limit is left empty while the speed limit is given, so one allowance can be
    // unavailable beside the other.
    withRates.power = PowerEvidence{.lowPowerMode = true, .cpuSpeedLimitPercent = 100, .schedulerLimitPercent = {}};

    // The expected map may be partial: rows it does not list are not compared.
    struct Case {
        const char* name;
        SystemSample system;
        bool paused;
        std::map<std::string, std::string> expected;
        std::string swapNoteStart;
    };
    const Case cases[] = {
        {"no memory evidence", bare, false,
         {{"Pressure", "Warning"}, {"Unevictable · locked in memory", "Unavailable"}, {"File-backed pages", "Unavailable"},
          {"Free pages", "Unavailable"}, {"Inactive pages", "Unavailable"}, {"Allocated on disk", "512 MiB"},
          {"Swap in", "Unavailable"}, {"Swap out", "Unavailable"}, {"Thermal state", "Serious"},
          {"Low Power Mode", "Unavailable"}, {"CPU speed allowance", "Unavailable"},
          {"CPU scheduling allowance", "Unavailable"}},
         twoSamples},
        {"evidence without rates", withMeasuring, false,
         {{"Unevictable · locked in memory", "3 MiB"}, {"Swap in", "Measuring"}, {"Swap out", "Measuring"}},
         twoSamples},
        {"rates over 2.04 s", withRates, true,
         {{"Swap in", "2 KiB/s"}, {"Swap out", "0 KiB/s"}, {"Low Power Mode", "On"},
          {"CPU speed allowance", "100%"}, {"CPU scheduling allowance", "Unavailable"}},
         "Average over 2.0 seconds. Rates represent VM pages moved through swap"},
    };
    for (const Case& c : cases) {
        const LiveSnapshot s = snapshotWith(c.system, std::nullopt, MemoryPressureLevel::warning);
        const ResourceEvidence evidence = ResourceEvidence::of(&s, c.paused, "en_US", "en_US");
        const auto shown = values(evidence);
        // A label that is missing altogether makes at() throw, which fails the test instead of
        // passing silently.
        for (const auto& [label, value] : c.expected)
            EXPECT_EQ(shown.at(label), value) << c.name << ": " << label;
        // Without zswap or zram there is nothing compressed to report, not a zero.
        EXPECT_FALSE(shown.contains("Zswap · compressed in memory") || shown.contains("Zram · compressed in memory"))
            << c.name;
        EXPECT_TRUE(note(evidence, "Swap activity").starts_with(c.swapNoteStart)) << c.name;
        // Required before the status is dereferenced on the next line. The paused flag changes its
        // prefix; the rates case is the paused one.
        ASSERT_TRUE(evidence.status) << c.name;
        EXPECT_TRUE(evidence.status->starts_with(c.paused ? "Paused snapshot · " : "Sampled · ")) << c.name;
    }

    // Without a snapshot there is neither a status nor a section, unlike a snapshot with an empty
    // sample, which still gives all four sections in the next test.
    const ResourceEvidence none = ResourceEvidence::of(nullptr, false, "en_US", "en_US");
    EXPECT_FALSE(none.status);
    EXPECT_TRUE(none.sections.empty());
}

TEST(ResourceEvidence, SectionsInOrderWithTheirNotes) {
    const LiveSnapshot s = snapshotWith(SystemSample{});
    const ResourceEvidence evidence = ResourceEvidence::of(&s, false, "en_US", "en_US");
    std::vector<std::string> titles;
    for (const auto& section : evidence.sections)
        titles.push_back(section.title);
    // The order counts as well as the titles, because other tests here take the memory section by
    // index 0.
    EXPECT_EQ(titles, (std::vector<std::string>{"Memory", "Swap activity", "Thermals & power",
                                                "Fan & temperature coverage"}));
    EXPECT_EQ(evidence.sections[0].note, "These kernel categories overlap: do not add them together. File-backed "
                                         "and inactive memory are not automatically junk.");
    // The status line carries the time of day only.
    EXPECT_EQ(*evidence.status, "Sampled · " + date_text::format(t0, date_text::Style::none,
                                                                 date_text::Style::medium, "en_US"));
}

// A whole sample of crafted trees: /proc with memory and swap counters, /sys with or without hwmon sensors,
// processor thermal zones and cpufreq policies.
class CraftedMachine : public ::testing::Test {
protected:
    // Gives the machine a baseline without sensors. Swap use is total less free: 1,000,000 kB,
    // which is 976.6 MiB. The swap counters start at 100 and 200 pages, and sampled() raises the
    // first one.
    void SetUp() override {
        proc.write("stat", "cpu  0 0 0 0 0 0 0 0 0 0\ncpu0 100 0 0 900 0 0 0 0 0 0\nbtime 1700000000\n");
        proc.write("meminfo",
                   "MemTotal:       8000000 kB\nMemFree:        1000000 kB\nMemAvailable:   4000000 kB\n"
                   "Active:          1000 kB\nInactive:       2000000 kB\nActive(file):   500000 kB\n"
                   "Inactive(file): 1500000 kB\nUnevictable:       0 kB\nSwapTotal:      4000000 kB\n"
                   "SwapFree:       3000000 kB\nSUnreclaim:      10000 kB\nKernelStack:      10000 kB\n"
                   "PageTables:       20000 kB\n");
        proc.write("vmstat", "pswpin 100\npswpout 200\n");
    }

    // Call before sampled(), which reads these files. Temperatures are in thousandths of a degree,
    // so 61500 is 61.5 °C. The zone at 90 °C lies above its passive trip of 85 and below the
    // critical one of 105, which gives "Fair". A scaling maximum of 2,000,000 against a hardware
    // maximum of 4,000,000 gives the 50% speed allowance.
    void sensors() const {
        sys.write("class/hwmon/hwmon0/name", "coretemp\n");
        sys.write("class/hwmon/hwmon0/temp1_input", "61500\n");
        sys.write("class/hwmon/hwmon0/temp1_label", "Package id 0\n");
        sys.write("class/hwmon/hwmon1/name", "thinkpad\n");
        sys.write("class/hwmon/hwmon1/fan1_input", "2400\n");
        sys.write("class/hwmon/hwmon1/fan2_input", "1850\n");
        const std::string zone = "class/thermal/thermal_zone0/";
        sys.write(zone + "type", "x86_pkg_temp\n");
        sys.write(zone + "temp", "90000\n");
        sys.write(zone + "trip_point_0_type", "passive\n");
        sys.write(zone + "trip_point_0_temp", "85000\n");
        sys.write(zone + "trip_point_1_type", "critical\n");
        sys.write(zone + "trip_point_1_temp", "105000\n");
        sys.write("devices/system/cpu/cpufreq/policy0/scaling_max_freq", "2000000\n");
        sys.write("devices/system/cpu/cpufreq/policy0/cpuinfo_max_freq", "4000000\n");
        sys.write("firmware/acpi/platform_profile", "balanced\n");
    }

    ResourceEvidence sampled() {
        LiveSystemSampler::Sources sources;
        sources.procRoot = proc.root();
        sources.sysRoot = sys.root();
        sources.live = false;
        sources.homeFolder = "/";
        sources.clock = clock;
        // Returns nothing, so that the free disk space of the machine running the tests stays out
        // of the sample.
        sources.freeSpace = [](const std::string&) { return std::optional<int64_t>(); };
        // One sampler must serve both samples, since the second is compared with what it kept from
        // the first. The first result is discarded because it has no earlier reading and hence no
        // rates.
        LiveSystemSampler sampler(sources);
        (void)sampler.sample(false);
        // The clock moves and the counter rises before the second sample. One more page over two
        // seconds is 4096 / 2 = 2048 bytes per second with 4 KiB pages, shown as 2 KiB/s. Without
        // the advance there would be no interval to divide by.
        clock->advance(2);
        proc.write("vmstat", "pswpin 101\npswpout 200\n");
        const SystemSample system = sampler.sample(false);
        // Fans and temperatures come from a reader of their own over the same crafted /sys, and
        // join the system sample in the snapshot.
        HardwareEvidenceReader hardware(sys.root());
        const LiveSnapshot s = snapshotWith(system, hardware.read());
        return ResourceEvidence::of(&s, false, "en_US", "en_US");
    }

    test::CraftedTree proc;
    test::CraftedTree sys;
    // Shared with the sampler's sources, so advancing it here moves the time the sampler sees. It
    // starts at t0, the time the snapshot carries.
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(t0, t0.secondsSinceReference, t0.secondsSinceReference);
};

TEST_F(CraftedMachine, WithSensorsTheKernelsReadingsShow) {
    sensors();
    const ResourceEvidence evidence = sampled();
    const auto shown = values(evidence);
    // Two fans of one hwmon device appear in their numbered order, joined in a single row.
    EXPECT_EQ(shown.at("Fan RPM"), "2400 · 1850");
    EXPECT_EQ(shown.at("Temperature in °C"), "61.5");
    EXPECT_EQ(shown.at("Thermal state"), "Fair"); // above the passive trip
    EXPECT_EQ(shown.at("Low Power Mode"), "Off");
    EXPECT_EQ(shown.at("CPU speed allowance"), "50%");
    EXPECT_EQ(shown.at("CPU scheduling allowance"), "Unavailable"); // Linux imposes no such limit
    EXPECT_EQ(shown.at("Allocated on disk"), "976.6 MiB");
    // One page swapped in over two seconds.
    EXPECT_EQ(shown.at("Swap in"), "2 KiB/s");
    EXPECT_EQ(shown.at("Swap out"), "0 KiB/s");
    EXPECT_TRUE(note(evidence, "Swap activity").starts_with("Average over 2.0 seconds."));
    EXPECT_NE(note(evidence, "Thermals & power").find("thermal zones"), std::string::npos);
    EXPECT_NE(note(evidence, "Fan & temperature coverage").find("hwmon"), std::string::npos);
}

// The memory rows over meminfo as Linux writes it: the unevictable pages under their own name, and a
// compressed store's row only where the kernel has that store in use.
TEST_F(CraftedMachine, TheMemoryRowsNameLinuxCategories) {
    // Replaces the fixture's meminfo. Active(file) and Inactive(file) add up to 2,000,000 kB, or
    // 1.91 GiB, for the file-backed row; the Inactive line happens to give the same figure.
    // Unevictable is 4096 kB, hence 4 MiB.
    const std::string meminfo =
        "MemTotal:       8000000 kB\nMemFree:        1000000 kB\nMemAvailable:   4000000 kB\n"
        "Active:          1000 kB\nInactive:       2000000 kB\nActive(file):   500000 kB\n"
        "Inactive(file): 1500000 kB\nUnevictable:     4096 kB\nMlocked:         4096 kB\n"
        "SwapTotal:      4000000 kB\nSwapFree:       3000000 kB\n";
    struct Case {
        const char* what;
        std::string zswapLines;
        const char* zswapSwitch; // absent: the module is not there
        bool zram;
        // The complete memory section in display order, so a row too many fails the case just as a
        // missing one does.
        std::vector<std::pair<std::string, std::string>> rows;
    };
    const std::pair<std::string, std::string> pressure{"Pressure", "Normal"}, unevictable{"Unevictable · locked in memory", "4 MiB"},
        files{"File-backed pages", "1.91 GiB"}, free{"Free pages", "976.6 MiB"}, inactive{"Inactive pages", "1.91 GiB"};
    // The zswap row shows if zswap is on or its pool still holds something, so "0 KiB" appears
    // while it is on, and 1 MiB remains visible after it is switched off. The figure is the Zswap
    // line, the compressed size: 2048 kB gives 2 MiB, although 8192 kB of pages are stored in it.
    const Case cases[] = {
        {"zswap not built in", "", nullptr, false, {pressure, unevictable, files, free, inactive}},
        {"zswap built in, switched off, empty", "Zswap:  0 kB\nZswapped:  0 kB\n", "N\n", false,
         {pressure, unevictable, files, free, inactive}},
        {"zswap on", "Zswap:  2048 kB\nZswapped:  8192 kB\n", "Y\n", false,
         {pressure, unevictable, {"Zswap · compressed in memory", "2 MiB"}, files, free, inactive}},
        {"zswap on, nothing stored yet", "Zswap:  0 kB\nZswapped:  0 kB\n", "Y\n", false,
         {pressure, unevictable, {"Zswap · compressed in memory", "0 KiB"}, files, free, inactive}},
        {"zswap switched off with pages still in the pool", "Zswap:  1024 kB\nZswapped:  3000 kB\n", "N\n", false,
         {pressure, unevictable, {"Zswap · compressed in memory", "1 MiB"}, files, free, inactive}},
        {"zram swap", "Zswap:  0 kB\n", "N\n", true,
         {pressure, unevictable, {"Zram · compressed in memory", "3 MiB"}, files, free, inactive}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proc.write("meminfo", meminfo + c.zswapLines);
        // Clears what an earlier case wrote, since all cases share the fixture's trees. A leftover
        // switch or zram device would add a row to the next case.
        sys.remove("module");
        sys.remove("block");
        if (c.zswapSwitch) sys.write("module/zswap/parameters/enabled", c.zswapSwitch);
        if (c.zram) {
            sys.write("block/zram0/disksize", "4294967296\n");
            // The row takes the total memory used, the third figure: 3145728 bytes are exactly 3
            // MiB. The second figure, 2500000, is the compressed data alone and would read lower.
            sys.write("block/zram0/mm_stat", "9000000 2500000 3145728 0 3145728 0 0 0 0\n");
            // A device the module made but nobody set up holds nothing.
            sys.write("block/zram1/disksize", "0\n");
            sys.write("block/zram1/mm_stat", "0 0 0 0 0 0 0 0 0\n");
        }
        const ResourceEvidence evidence = sampled();
        // Guards the access to section 0 below.
        ASSERT_FALSE(evidence.sections.empty());
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& row : evidence.sections[0].rows) rows.emplace_back(row.label, row.value);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(CraftedMachine, WithoutSensorsOnlyTheSensorRowsAreUnavailable) {
    // The fixture's sensors() is not called, so /sys is empty while /proc still has its memory and
    // swap figures.
    const ResourceEvidence evidence = sampled();
    const auto shown = values(evidence);
    EXPECT_EQ(shown.at("Fan RPM"), "Unavailable");
    EXPECT_EQ(shown.at("Temperature in °C"), "Unavailable");
    EXPECT_EQ(shown.at("Thermal state"), "Unavailable"); // no processor zone is not a cool machine
    EXPECT_EQ(shown.at("CPU speed allowance"), "Unavailable");
    // Unlike the sensor rows, this one reads "Off" even though no platform profile was written.
    EXPECT_EQ(shown.at("Low Power Mode"), "Off");
    EXPECT_EQ(shown.at("Free pages"), "976.6 MiB");
    // Memory and swap come from /proc, so missing sensors must not take them away.
    EXPECT_NE(shown.at("Swap in"), "Unavailable");
}

TEST(ResourceEvidence, FanRowsSkipFansWithoutASpeed) {
    HardwareEvidence hardware;
    EXPECT_EQ(ResourceEvidence::fanText(hardware), "Unavailable"); // fan count unreadable
    hardware.fans = std::vector<FanEvidence>{};
    EXPECT_EQ(ResourceEvidence::fanText(hardware), "Unavailable"); // no fans reported
    // Fan 1 has a name and a maximum but no current speed, so it is skipped and its maximum is not
    // shown in its place. Fan 2 alone makes the text, which is "0" and not "Unavailable".
    hardware.fans = std::vector<FanEvidence>{{.name = "Fan 1", .rpm = std::nullopt, .maximumRPM = 5000.0},
                                             {.name = "Fan 2", .rpm = 0.0, .maximumRPM = std::nullopt}};
    EXPECT_EQ(ResourceEvidence::fanText(hardware), "0"); // a stopped fan is a reading
    EXPECT_EQ(ResourceEvidence::temperatureText(hardware), "Unavailable");
    EXPECT_EQ(ResourceEvidence::fanText(std::nullopt), "Unavailable");
}

} // namespace
} // namespace pv
