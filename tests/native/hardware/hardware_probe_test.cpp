// The hardware probe over crafted sysfs trees and over this machine's own /sys.

#include "pv_hardware.h"

#include "crafted_tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A crafted sysfs root with the shapes the probe reads.
class SysTree : public pv::test::CraftedTree {
public:
    void chip(int number, const std::string& name) const {
        write("class/hwmon/hwmon" + std::to_string(number) + "/name", name + "\n");
    }
    // The reading is text and not a number so that a test can plant a malformed one such as
    // "warm". An empty label leaves the label file out altogether, which is how an unlabelled
    // sensor is made.
    void temp(int chipNumber, int index, const std::string& millidegrees,
              const std::string& label = {}) const {
        const std::string stem =
            "class/hwmon/hwmon" + std::to_string(chipNumber) + "/temp" + std::to_string(index);
        write(stem + "_input", millidegrees + "\n");
        if (!label.empty()) write(stem + "_label", label + "\n");
    }
    void fan(int chipNumber, int index, const std::string& rpm, const std::string& maximum = {}) const {
        const std::string stem =
            "class/hwmon/hwmon" + std::to_string(chipNumber) + "/fan" + std::to_string(index);
        write(stem + "_input", rpm + "\n");
        if (!maximum.empty()) write(stem + "_max", maximum + "\n");
    }
    // The name is used as it comes, so a connector entry such as card0-HDMI-A-1 can be planted
    // beside the cards.
    void card(const std::string& name, const std::string& busy) const {
        write("class/drm/" + name + "/device/gpu_busy_percent", busy + "\n");
    }
};

// Owns the probe handle for one scope and releases it at the end, also when a failed ASSERT leaves
// the test early.
struct Handle {
    explicit Handle(const std::string& root) : h(pv_hardware_create_at(root.c_str())) {}
    ~Handle() { pv_hardware_destroy(h); }
    // Passes an explicit clock in seconds, so a test decides when the sensor table is old enough
    // to be rebuilt. With the default, repeated reads happen at the same instant and no rebuild
    // falls due between them.
    PVHardwareReading read(int64_t now = 1'700'000'000) const {
        PVHardwareReading r;
        pv_hardware_read_at(h, &r, now);
        return r;
    }
    PVHardware* h;
};

// Missing measurements are NaN and missing sensors count as 0, but the fan count uses -1, which
// means that no number can be given.
void expectUnavailable(const PVHardwareReading& r) {
    EXPECT_EQ(r.fanCount, -1);
    for (int i = 0; i < PV_HARDWARE_MAX_FANS; ++i) {
        EXPECT_TRUE(std::isnan(r.fanRPM[i]));
        EXPECT_TRUE(std::isnan(r.fanMaxRPM[i]));
    }
    EXPECT_TRUE(std::isnan(r.cpuMaxC));
    EXPECT_TRUE(std::isnan(r.gpuMaxC));
    EXPECT_TRUE(std::isnan(r.gpuUtilPercent));
    EXPECT_EQ(r.cpuSensorCount, 0);
    EXPECT_EQ(r.gpuSensorCount, 0);
}

bool sameReading(const PVHardwareReading& a, const PVHardwareReading& b) {
    // NaN is unequal to itself, so a plain == would call two readings with the same missing value
    // different. Other values must match exactly, which works because both sides decode the same
    // text.
    const auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
    if (a.fanCount != b.fanCount || a.cpuSensorCount != b.cpuSensorCount ||
        a.gpuSensorCount != b.gpuSensorCount)
        return false;
    for (int i = 0; i < PV_HARDWARE_MAX_FANS; ++i)
        if (!same(a.fanRPM[i], b.fanRPM[i]) || !same(a.fanMaxRPM[i], b.fanMaxRPM[i])) return false;
    return same(a.cpuMaxC, b.cpuMaxC) && same(a.gpuMaxC, b.gpuMaxC) &&
           same(a.gpuUtilPercent, b.gpuUtilPercent);
}

} // namespace

TEST(SysfsDecode, ConvertsIntegersAndRejectsEverythingElse) {
    struct Case {
        const char* text;
        double divisor;
        double expected; // NaN: rejected
    };
    const double nan = std::nan("");
    // Accepted text is an optional minus, up to 18 digits and optional trailing blanks; a leading
    // blank or a plus sign is enough to reject it. Any 18-digit value fits in a signed 64-bit
    // integer, while one of 19 digits may not. The divisor must be above 0: "45500" with 1000
    // gives 45.5, but 0, -1 and NaN give NaN.
    const Case cases[] = {
        {"45000\n", 1000, 45.0},
        {"45500", 1000, 45.5},
        {"-5000\n", 1000, -5.0},
        {"0\n", 1000, 0.0},
        {"1200 \n", 1, 1200.0},
        {"999999999999999999\n", 1, 999999999999999999.0}, // 18 digits
        {"1000000000000000000\n", 1, nan},                 // 19 digits
        {"", 1, nan},
        {"\n", 1, nan},
        {"-", 1, nan},
        {"abc\n", 1, nan},
        {"12abc\n", 1, nan},
        {" 12\n", 1, nan},
        {"+12\n", 1, nan},
        {"12.5\n", 1, nan},
        {"12\n", 0, nan},
        {"12\n", -1, nan},
        {"12\n", nan, nan},
    };
    for (const Case& c : cases) {
        const double got = pv_sysfs_decode(c.text, std::char_traits<char>::length(c.text), c.divisor);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << '"' << c.text << "\" / " << c.divisor << " gave " << got;
        else
            EXPECT_DOUBLE_EQ(got, c.expected) << '"' << c.text << '"';
    }
    EXPECT_TRUE(std::isnan(pv_sysfs_decode(nullptr, 3, 1)));
    // The size bounds the text: a value followed by a NUL inside the size is malformed.
    EXPECT_TRUE(std::isnan(pv_sysfs_decode("12\0", 3, 1)));
    // A size of 2 cuts the text to "12"; the digits behind it are not looked at.
    EXPECT_DOUBLE_EQ(pv_sysfs_decode("1234", 2, 1), 12.0);
}

TEST(HardwareProbe, NullHandleAndEmptyTreeLeaveEverythingUnavailable) {
    PVHardwareReading r;
    // Planted values show that a read through a null handle overwrites the struct and does not
    // leave it as it was.
    r.fanCount = 7;
    r.cpuSensorCount = 3;
    pv_hardware_read(nullptr, &r);
    expectUnavailable(r);
    pv_hardware_read(nullptr, nullptr); // must not crash
    pv_hardware_destroy(nullptr);

    SysTree empty;
    Handle h(empty.root());
    ASSERT_NE(h.h, nullptr);
    expectUnavailable(h.read());

    // hwmon present, but no chip exposes a fan: the machine may still have fans, so no count is claimed.
    empty.chip(0, "acpitz");
    // The clock is the same as in the read above, so the sensor table kept from then still
    // applies. Fans are looked up on each read, which makes the fan count the point of this step.
    empty.temp(0, 1, "40000");
    expectUnavailable(h.read());
}

TEST(HardwareProbe, RejectsBadRoots) {
    EXPECT_EQ(pv_hardware_create_at(nullptr), nullptr);
    // A root this long is refused with null and not cut short, since a shortened path would name
    // another folder.
    const std::string tooLong(1025, 'a');
    EXPECT_EQ(pv_hardware_create_at(tooLong.c_str()), nullptr);
    // Creation has to succeed whatever hardware the machine has; missing sensors show up only in
    // the readings.
    PVHardware* h = pv_hardware_create();
    EXPECT_NE(h, nullptr);
    pv_hardware_destroy(h);
}

TEST(HardwareProbe, ReadsFansTemperaturesAndGraphicsFromAMixedMachine) {
    SysTree t;
    // Processor chip: every sensor counts, labelled or not; implausible and malformed readings do not.
    t.chip(0, "coretemp");
    t.temp(0, 1, "55000", "Package id 0");
    t.temp(0, 2, "50000", "Core 0");
    // Plausible means above 0 and at most 150 °C, so 0, 151 and -5 add neither to the count nor to
    // the maximum.
    t.temp(0, 3, "0", "Core 1");
    t.temp(0, 4, "151000", "Core 2");
    t.temp(0, 5, "-5000", "Core 3");
    t.temp(0, 6, "warm", "Core 4");
    t.temp(0, 7, "48000"); // no label
    t.unreadable("class/hwmon/hwmon0/temp8_input");
    // Graphics chip: 150 °C exactly is still plausible.
    t.chip(1, "amdgpu");
    t.temp(1, 1, "60000", "edge");
    t.temp(1, 2, "150000", "junction");
    t.fan(1, 1, "1200", "3000");
    // Motherboard monitor: only labels naming the processor or graphics processor count.
    t.chip(2, "nct6775");
    // The label decides sensor by sensor, so one chip can feed both groups: 57 goes to the
    // processor and 70 to the graphics side. The 99 must go to neither; counted as a processor
    // reading it would push the maximum past the expected 61.
    t.temp(2, 1, "57000", "CPUTIN");
    t.temp(2, 2, "30000", "SYSTIN");
    t.temp(2, 3, "99000"); // unlabelled: unknown place
    t.temp(2, 4, "70000", "GPU");
    t.temp(2, 5, "31000", "Ambient");
    t.temp(2, 6, "32000", std::string(80, 'C')); // label too long to be one: ignored
    // A fan with implausible values still counts, because its file exists: it keeps its slot, with
    // NaN for both speed and maximum.
    t.fan(2, 1, "31000", "0");                   // both implausible
    t.fan(2, 3, "800", "0.5");                   // a gap in numbering; malformed maximum
    // An unreadable speed does not remove the fan either. Its maximum is read separately and comes
    // through as 2500.
    t.unreadable("class/hwmon/hwmon2/fan4_input");
    t.write("class/hwmon/hwmon2/fan4_max", "2500\n");
    // Battery and a numerically later chip (hwmon10 sorts after hwmon9, not after hwmon1).
    t.chip(3, "BAT0");
    t.temp(3, 1, "35000");
    // Created before hwmon9, so the expected fan order has to come from sorting by number and not
    // from the order of creation.
    t.chip(10, "dell_smm");
    t.temp(10, 1, "61000", "CPU");
    t.fan(10, 1, "2000", "4900");
    t.chip(9, "thinkpad");
    t.fan(9, 1, "0"); // a stopped fan is a reading of 0, without a stated maximum
    // Graphics utilisation: the highest plausible value over the cards; connectors are not cards.
    t.card("card0", "35");
    // 101 and -1 lie outside 0 to 100 and drop out, and the connector's 99 is not considered. That
    // leaves 35 and 80, hence 80.
    t.card("card1", "101");
    t.card("card2", "80");
    t.card("card0-HDMI-A-1", "99");
    t.card("card3", "-1");

    Handle h(t.root());
    const PVHardwareReading r = h.read();

    ASSERT_EQ(r.fanCount, 6);
    const double nan = std::nan("");
    // Slots follow the chip number, then the fan index: hwmon1 fan1; hwmon2 fan1, fan3 and fan4;
    // hwmon9 fan1; hwmon10 fan1. The missing fan2 takes no slot.
    const double rpm[] = {1200, nan, 800, nan, 0, 2000};
    const double maximum[] = {3000, nan, nan, 2500, nan, 4900};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // NaN needs its own branch because EXPECT_EQ fails on two NaNs.
        if (std::isnan(rpm[i]))
            EXPECT_TRUE(std::isnan(r.fanRPM[i]));
        else
            EXPECT_EQ(r.fanRPM[i], rpm[i]);
        if (std::isnan(maximum[i]))
            EXPECT_TRUE(std::isnan(r.fanMaxRPM[i]));
        else
            EXPECT_EQ(r.fanMaxRPM[i], maximum[i]);
    }
    for (int i = 6; i < PV_HARDWARE_MAX_FANS; ++i)
        EXPECT_TRUE(std::isnan(r.fanRPM[i]) && std::isnan(r.fanMaxRPM[i]));

    EXPECT_EQ(r.cpuSensorCount, 5); // 55, 50, 48 (coretemp), 57 (CPUTIN), 61 (dell CPU)
    EXPECT_DOUBLE_EQ(r.cpuMaxC, 61.0);
    EXPECT_EQ(r.gpuSensorCount, 3); // 60, 150 (amdgpu), 70 (nct GPU)
    EXPECT_DOUBLE_EQ(r.gpuMaxC, 150.0);
    EXPECT_DOUBLE_EQ(r.gpuUtilPercent, 80.0);
}

TEST(HardwareProbe, FanCountOutsideTheTableIsUnavailable) {
    SysTree t;
    t.chip(0, "it87");
    // Fan i turns at 1000 + i, so 1010 in slot 9 shows numeric order. Sorted as text, fan10 would
    // follow fan1 and land in slot 1.
    for (int i = 1; i <= 10; ++i)
        t.fan(0, i, std::to_string(1000 + i));
    Handle h(t.root());
    PVHardwareReading r = h.read();
    ASSERT_EQ(r.fanCount, 10);
    EXPECT_EQ(r.fanRPM[9], 1010);

    // An eleventh fan (on another chip) makes the count one the reading cannot hold.
    t.chip(1, "thinkpad");
    t.fan(1, 1, "900");
    r = h.read();
    // The fans are withdrawn as a whole and not cut to the first ten, so a caller never takes a
    // partial list for the full one.
    EXPECT_EQ(r.fanCount, -1);
    for (int i = 0; i < PV_HARDWARE_MAX_FANS; ++i)
        EXPECT_TRUE(std::isnan(r.fanRPM[i]));
}

TEST(HardwareProbe, ReadsTheOlderDeviceLayout) {
    SysTree t;
    // The same attribute names and units, one level down in the device folder: 65250 still reads
    // as 65.25 °C.
    t.write("class/hwmon/hwmon0/device/name", "k10temp\n");
    t.write("class/hwmon/hwmon0/device/temp1_input", "65250\n");
    t.write("class/hwmon/hwmon0/device/temp1_label", "Tctl\n");
    t.write("class/hwmon/hwmon0/device/fan1_input", "1500\n");
    Handle h(t.root());
    const PVHardwareReading r = h.read();
    EXPECT_EQ(r.cpuSensorCount, 1);
    EXPECT_DOUBLE_EQ(r.cpuMaxC, 65.25);
    EXPECT_EQ(r.fanCount, 1);
    EXPECT_EQ(r.fanRPM[0], 1500);
}

TEST(HardwareProbe, KeepsTheSensorTableForFiveMinutesWhileValuesAndFansStayFresh) {
    SysTree t;
    t.chip(0, "coretemp");
    t.temp(0, 1, "40000", "Core 0");
    Handle h(t.root());
    const int64_t start = 1'700'000'000;
    // The first read builds the sensor table, and its clock is where the table's age starts.
    EXPECT_EQ(h.read(start).cpuSensorCount, 1);

    t.temp(0, 2, "90000", "Core 1"); // a sensor appears
    t.temp(0, 1, "45000", "Core 0"); // a known sensor changes
    t.fan(0, 1, "1100");             // a fan appears
    // One second short of the limit the old table still holds, so the new 90 °C sensor goes
    // unseen. The known sensor's value is read afresh, giving 45, and so is the list of fans.
    PVHardwareReading r = h.read(start + PV_HARDWARE_RESCAN_SECONDS - 1);
    EXPECT_EQ(r.cpuSensorCount, 1);
    EXPECT_DOUBLE_EQ(r.cpuMaxC, 45.0);
    EXPECT_EQ(r.fanCount, 1);

    // The limit itself already counts as expired, so this read rebuilds the table and finds both
    // sensors.
    r = h.read(start + PV_HARDWARE_RESCAN_SECONDS);
    EXPECT_EQ(r.cpuSensorCount, 2);
    EXPECT_DOUBLE_EQ(r.cpuMaxC, 90.0);

    // A sensor that vanishes stops counting at once, before any rescan.
    t.remove("class/hwmon/hwmon0/temp2_input");
    r = h.read(start + PV_HARDWARE_RESCAN_SECONDS + 1);
    EXPECT_EQ(r.cpuSensorCount, 1);

    // The clock moving backwards forces a rescan.
    t.temp(0, 3, "50000", "Core 2");
    // The table is 2 seconds old here, so temp3 is not in it yet, and temp2 is gone: one sensor.
    // The next read's clock lies before the last scan, which forces a rebuild that finds temp1 and
    // temp3.
    EXPECT_EQ(h.read(start + PV_HARDWARE_RESCAN_SECONDS + 2).cpuSensorCount, 1);
    EXPECT_EQ(h.read(start).cpuSensorCount, 2);
}

TEST(HardwareProbe, UnreadableHwmonFolderLeavesTheTableEmptyUntilTheNextScan) {
    SysTree t;
    // A plain file in place of the folder makes the listing fail. The failed scan still starts the
    // waiting time, so the sensor created afterwards is missed at 10 seconds and found once the
    // limit is reached.
    t.write("class/hwmon", "not a folder\n");
    Handle h(t.root());
    const int64_t start = 1'700'000'000;
    expectUnavailable(h.read(start));
    t.remove("class/hwmon");
    t.chip(0, "k10temp");
    t.temp(0, 1, "50000", "Tdie");
    EXPECT_EQ(h.read(start + 10).cpuSensorCount, 0);
    EXPECT_EQ(h.read(start + PV_HARDWARE_RESCAN_SECONDS).cpuSensorCount, 1);
}

TEST(HardwareProbe, CapsTheSensorTableAndTheGraphicsDevices) {
    SysTree t;
    t.chip(0, "coretemp");
    // Sensor i reads 30 + i * 0.1 °C, each hotter than the one before, so the maximum tells how
    // far the table went: 42.8 for 128 entries, 43.0 if all 130 had counted.
    for (int i = 1; i <= 130; ++i)
        t.temp(0, i, std::to_string(30000 + i * 100), "Core " + std::to_string(i));
    // The cards past the limit are the busy ones, so a result of 90 would show that they had been
    // examined.
    for (int i = 0; i < 20; ++i)
        t.card("card" + std::to_string(i), i < 16 ? "10" : "90");
    Handle h(t.root());
    const PVHardwareReading r = h.read();
    EXPECT_EQ(r.cpuSensorCount, PV_HARDWARE_MAX_SENSORS);
    EXPECT_DOUBLE_EQ(r.cpuMaxC, 30.0 + 128 * 0.1); // sensors 129 and 130 are beyond the table
    EXPECT_DOUBLE_EQ(r.gpuUtilPercent, 10.0);      // cards 16 to 19 are never examined
}

TEST(HardwareProbe, AFifoInPlaceOfAnAttributeDoesNotHangTheRead) {
    SysTree t;
    t.chip(0, "coretemp");
    t.temp(0, 1, "41000", "Core 0");
    // A blocking open of a FIFO for reading waits for a writer, and none ever comes here, so the
    // probe must not open attributes that way.
    ASSERT_EQ(::mkfifo((t.root() + "/class/hwmon/hwmon0/temp2_input").c_str(), 0600), 0);
    t.write("class/hwmon/hwmon0/temp2_label", "Core 1\n");
    ASSERT_EQ(::mkfifo((t.root() + "/class/hwmon/hwmon0/fan1_input").c_str(), 0600), 0);
    Handle h(t.root());
    const PVHardwareReading r = h.read();
    EXPECT_EQ(r.cpuSensorCount, 1);
    // The fan keeps its slot with an unknown speed, whereas the FIFO temperature is left out of
    // the sensor count.
    EXPECT_EQ(r.fanCount, 1);
    EXPECT_TRUE(std::isnan(r.fanRPM[0]));
}

TEST(HardwareProbe, ConcurrentReadsOnOneHandleAgree) {
    SysTree t;
    t.chip(0, "coretemp");
    for (int i = 1; i <= 8; ++i)
        t.temp(0, i, std::to_string(40000 + i * 1000), "Core " + std::to_string(i));
    t.chip(1, "amdgpu");
    t.temp(1, 1, "66000", "edge");
    t.fan(1, 1, "1400", "3200");
    t.card("card0", "42");
    Handle shared(t.root());
    const PVHardwareReading expected = shared.read();
    ASSERT_EQ(expected.cpuSensorCount, 8);

    constexpr int threads = 8;
    // Each thread writes only its own element, so the counters need no lock; they are read after
    // the join.
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k) {
        pool.emplace_back([&, k] {
            // A private handle on the same tree runs alongside as a control. Its clock moves by at
            // most 199 seconds, less than five minutes, so its table need not be rebuilt.
            Handle own(t.root());
            for (int i = 0; i < 200; ++i) {
                // Alternate clocks so several threads rebuild the shared table while others read it.
                PVHardwareReading r;
                // Odd rounds use the base time and even ones a multiple of 301 seconds, one more
                // than the five minutes a table lasts: thread 1 at i = 2 passes base + 903. The
                // clock thus jumps both forwards and backwards, and either kind of jump can force
                // a rebuild.
                pv_hardware_read_at(shared.h, &r, (i % 2) ? 1'700'000'000 : 1'700'000'000 + 301 * (i + k));
                if (!sameReading(r, expected)) ++mismatches[k];
                if (!sameReading(own.read(1'700'000'000 + i), expected)) ++mismatches[k];
            }
        });
    }
    for (auto& th : pool)
        th.join();
    for (int k = 0; k < threads; ++k)
        EXPECT_EQ(mismatches[k], 0) << "thread " << k;
}

TEST(HardwareProbe, ThisMachineGivesHonestReadings) {
    PVHardware* h = pv_hardware_create();
    ASSERT_NE(h, nullptr);
    std::vector<std::thread> pool;
    std::vector<PVHardwareReading> readings(4);
    for (std::size_t k = 0; k < readings.size(); ++k)
        pool.emplace_back([&, k] { pv_hardware_read(h, &readings[k]); });
    for (auto& th : pool)
        th.join();
    // Destroyed only after the join, since the threads read through the handle. The readings live
    // in the vector and stay valid.
    pv_hardware_destroy(h);
    for (const PVHardwareReading& r : readings) {
        // A count of 0 is not allowed: either at least one fan was found or the count is -1.
        EXPECT_TRUE(r.fanCount == -1 || (r.fanCount >= 1 && r.fanCount <= PV_HARDWARE_MAX_FANS));
        // An unavailable count of -1 is lifted to 0 so that the loop starts at the first slot and
        // checks them all.
        for (int i = std::max(r.fanCount, 0); i < PV_HARDWARE_MAX_FANS; ++i)
            EXPECT_TRUE(std::isnan(r.fanRPM[i]) && std::isnan(r.fanMaxRPM[i]));
        // A maximum exists exactly when some plausible reading was counted.
        EXPECT_EQ(r.cpuSensorCount > 0, !std::isnan(r.cpuMaxC));
        EXPECT_EQ(r.gpuSensorCount > 0, !std::isnan(r.gpuMaxC));
        EXPECT_TRUE(r.cpuSensorCount == 0 || (r.cpuMaxC > 0 && r.cpuMaxC <= 150));
        EXPECT_TRUE(std::isnan(r.gpuUtilPercent) || (r.gpuUtilPercent >= 0 && r.gpuUtilPercent <= 100));
    }
    // Without hwmon (a virtual machine) nothing at all may be claimed.
    if (!fs::exists("/sys/class/hwmon")) {
        EXPECT_EQ(readings[0].fanCount, -1);
        EXPECT_EQ(readings[0].cpuSensorCount, 0);
        EXPECT_EQ(readings[0].gpuSensorCount, 0);
    }
}
