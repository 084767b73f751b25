// Fans, temperatures and graphics activity from hwmon and DRM. Read only; see pv_hardware.h.

#include "pv_hardware.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <new>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Plausibility of the raw readings. The evidence layer above applies its own, partly narrower, ranges.
constexpr double kMaxFanRPM = 30000;
constexpr double kMaxCelsius = 150;
constexpr double kMillidegreesPerDegree = 1000;

// Sysfs attributes we read are short numbers or names; anything longer is not what we expect.
constexpr std::size_t kAttributeCap = 64;
constexpr std::size_t kRootCap = 1024;
// Bounds on how much of a directory we look at, so a strange tree cannot make a read expensive.
constexpr std::size_t kDirectoryEntryCap = 4096;
constexpr std::size_t kChipCap = 64;
constexpr std::size_t kIndexDigitsCap = 9;

struct Sensor {
    std::string path; // the tempN_input file
    int32_t kind = 0;
};

} // namespace

struct PVHardware {
    std::string root;
    pthread_mutex_t lock;
    std::array<Sensor, PV_HARDWARE_MAX_SENSORS> sensors;
    int32_t keyCount = 0;
    // Wall-clock seconds of the last table scan; 0 means never.
    int64_t lastScan = 0;
};

namespace {

class LockGuard {
public:
    explicit LockGuard(pthread_mutex_t* m) : m_(m) { pthread_mutex_lock(m_); }
    ~LockGuard() { pthread_mutex_unlock(m_); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    pthread_mutex_t* m_;
};

void markUnavailable(PVHardwareReading* reading) {
    reading->fanCount = -1;
    for (int i = 0; i < PV_HARDWARE_MAX_FANS; ++i) {
        reading->fanRPM[i] = kNaN;
        reading->fanMaxRPM[i] = kNaN;
    }
    reading->cpuMaxC = kNaN;
    reading->gpuMaxC = kNaN;
    reading->gpuUtilPercent = kNaN;
    reading->cpuSensorCount = 0;
    reading->gpuSensorCount = 0;
}

// Reads a small attribute in one go. Returns the number of bytes, or -1 when the file cannot be opened
// or read, or holds more than the cap. O_NONBLOCK keeps a FIFO in a crafted tree from hanging the read.
ssize_t readAttribute(const std::string& path, char (&buffer)[kAttributeCap]) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return -1;
    return n;
}

double readNumber(const std::string& path, double divisor) {
    char buffer[kAttributeCap];
    const ssize_t n = readAttribute(path, buffer);
    if (n < 0) return kNaN;
    return pv_sysfs_decode(buffer, static_cast<std::size_t>(n), divisor);
}

// A short text attribute ("name", "tempN_label") without its trailing line break; empty when unreadable.
std::string readText(const std::string& path) {
    char buffer[kAttributeCap];
    const ssize_t n = readAttribute(path, buffer);
    if (n <= 0) return {};
    std::string_view text(buffer, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// The decimal index in `name` between `prefix` and `suffix` ("fan" 3 "_input"), or -1.
int64_t indexIn(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return -1;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > kIndexDigitsCap) return -1;
    int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct Numbered {
    int64_t index;
    std::string name;
    friend bool operator<(const Numbered& a, const Numbered& b) { return a.index < b.index; }
};

// Entries of `dir` named prefix + digits, in numeric order (hwmon10 after hwmon9).
std::vector<Numbered> numberedEntries(const std::string& dir, std::string_view prefix) {
    std::vector<Numbered> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    std::size_t seen = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++seen > kDirectoryEntryCap) break;
        const int64_t index = indexIn(e->d_name, prefix, "");
        if (index >= 0) out.push_back({index, e->d_name});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// What one hwmon chip offers, from a single pass over its attribute folder.
struct ChipListing {
    std::string dir; // where the attributes are: hwmonN, or hwmonN/device for older drivers
    std::vector<int64_t> fans;
    std::vector<int64_t> temps;
};

bool listAttributes(const std::string& dir, ChipListing& listing) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool hasName = false;
    std::size_t seen = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++seen > kDirectoryEntryCap) break;
        const std::string_view name = e->d_name;
        if (name == "name") {
            hasName = true;
        } else if (const int64_t fan = indexIn(name, "fan", "_input"); fan >= 0) {
            listing.fans.push_back(fan);
        } else if (const int64_t temp = indexIn(name, "temp", "_input"); temp >= 0) {
            listing.temps.push_back(temp);
        }
    }
    ::closedir(d);
    std::sort(listing.fans.begin(), listing.fans.end());
    std::sort(listing.temps.begin(), listing.temps.end());
    listing.dir = dir;
    return hasName;
}

std::vector<ChipListing> listChips(const std::string& root) {
    std::vector<ChipListing> chips;
    const std::string classDir = root + "/class/hwmon";
    for (const Numbered& entry : numberedEntries(classDir, "hwmon")) {
        if (chips.size() == kChipCap) break;
        const std::string chipDir = classDir + "/" + entry.name;
        ChipListing listing;
        if (!listAttributes(chipDir, listing)) {
            // Older drivers keep their attributes beside the device rather than in the hwmon node.
            ChipListing legacy;
            if (listAttributes(chipDir + "/device", legacy)) listing = std::move(legacy);
        }
        chips.push_back(std::move(listing));
    }
    return chips;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// Which kind of temperature a sensor measures. Chips that belong to the processor or to a graphics card
// count with every sensor they have. On other chips (motherboard monitors, laptop embedded controllers)
// only a label that names the processor or the graphics processor counts; battery, ambient, chipset and
// unlabelled sensors are left out, as nothing says what they measure.
int32_t sensorKind(std::string_view chip, std::string_view label) {
    static constexpr std::array<std::string_view, 4> processorChips = {"coretemp", "k10temp", "zenpower",
                                                                       "cpu_thermal"};
    static constexpr std::array<std::string_view, 3> graphicsChips = {"amdgpu", "radeon", "nouveau"};
    if (std::find(processorChips.begin(), processorChips.end(), chip) != processorChips.end())
        return PV_HARDWARE_KIND_PROCESSOR;
    if (std::find(graphicsChips.begin(), graphicsChips.end(), chip) != graphicsChips.end())
        return PV_HARDWARE_KIND_GRAPHICS;
    if (startsWithIgnoringCase(label, "CPU") || startsWithIgnoringCase(label, "Package id") ||
        startsWithIgnoringCase(label, "PECI"))
        return PV_HARDWARE_KIND_PROCESSOR;
    if (startsWithIgnoringCase(label, "GPU")) return PV_HARDWARE_KIND_GRAPHICS;
    return 0;
}

void scanSensors(PVHardware* h, const std::vector<ChipListing>& chips) {
    h->keyCount = 0;
    for (const ChipListing& chip : chips) {
        if (chip.temps.empty()) continue;
        const std::string chipName = readText(chip.dir + "/name");
        for (const int64_t index : chip.temps) {
            if (h->keyCount >= PV_HARDWARE_MAX_SENSORS) return;
            const std::string stem = chip.dir + "/temp" + std::to_string(index);
            const int32_t kind = sensorKind(chipName, readText(stem + "_label"));
            if (kind == 0) continue;
            Sensor& sensor = h->sensors[static_cast<std::size_t>(h->keyCount++)];
            sensor.path = stem + "_input";
            sensor.kind = kind;
        }
    }
}

void readFans(const std::vector<ChipListing>& chips, PVHardwareReading* reading) {
    std::size_t total = 0;
    for (const ChipListing& chip : chips)
        total += chip.fans.size();
    // No fan attribute does not mean the machine has no fans, only that no driver shows them; and a
    // count beyond the table is not one we can report. Both leave the count unavailable.
    if (total == 0 || total > PV_HARDWARE_MAX_FANS) return;
    reading->fanCount = static_cast<int32_t>(total);
    std::size_t i = 0;
    for (const ChipListing& chip : chips) {
        for (const int64_t index : chip.fans) {
            const std::string stem = chip.dir + "/fan" + std::to_string(index);
            const double speed = readNumber(stem + "_input", 1);
            if (std::isfinite(speed) && speed >= 0 && speed <= kMaxFanRPM) reading->fanRPM[i] = speed;
            const double maximum = readNumber(stem + "_max", 1);
            if (std::isfinite(maximum) && maximum > 0 && maximum <= kMaxFanRPM)
                reading->fanMaxRPM[i] = maximum;
            ++i;
        }
    }
}

void readTemperatures(const PVHardware* h, PVHardwareReading* reading) {
    for (int32_t i = 0; i < h->keyCount; ++i) {
        const Sensor& sensor = h->sensors[static_cast<std::size_t>(i)];
        const double celsius = readNumber(sensor.path, kMillidegreesPerDegree);
        if (!std::isfinite(celsius) || celsius <= 0 || celsius > kMaxCelsius) continue;
        double& maximum = sensor.kind == PV_HARDWARE_KIND_PROCESSOR ? reading->cpuMaxC : reading->gpuMaxC;
        int32_t& count =
            sensor.kind == PV_HARDWARE_KIND_PROCESSOR ? reading->cpuSensorCount : reading->gpuSensorCount;
        if (std::isnan(maximum) || maximum < celsius) maximum = celsius;
        ++count;
    }
}

void readGraphicsUtilisation(const std::string& root, PVHardwareReading* reading) {
    const std::string classDir = root + "/class/drm";
    std::size_t examined = 0;
    // Connector entries ("card0-HDMI-A-1") do not match "card" + digits and are passed over.
    for (const Numbered& card : numberedEntries(classDir, "card")) {
        if (examined++ == PV_HARDWARE_MAX_ACCELERATORS) break;
        const double busy = readNumber(classDir + "/" + card.name + "/device/gpu_busy_percent", 1);
        if (!std::isfinite(busy) || busy < 0 || busy > 100) continue;
        if (std::isnan(reading->gpuUtilPercent) || reading->gpuUtilPercent < busy)
            reading->gpuUtilPercent = busy;
    }
}

} // namespace

extern "C" {

PVHardware* pv_hardware_create(void) {
    return pv_hardware_create_at("/sys");
}

PVHardware* pv_hardware_create_at(const char* sys_root) {
    if (!sys_root) return nullptr;
    const std::size_t length = ::strnlen(sys_root, kRootCap + 1);
    if (length > kRootCap) return nullptr;
    PVHardware* h = nullptr;
    try {
        h = new PVHardware{};
        h->root.assign(sys_root, length);
    } catch (...) {
        delete h;
        return nullptr;
    }
    if (pthread_mutex_init(&h->lock, nullptr) != 0) {
        delete h;
        return nullptr;
    }
    return h;
}

void pv_hardware_destroy(PVHardware* handle) {
    if (!handle) return;
    pthread_mutex_destroy(&handle->lock);
    delete handle;
}

void pv_hardware_read(PVHardware* handle, PVHardwareReading* reading) {
    pv_hardware_read_at(handle, reading, static_cast<int64_t>(std::time(nullptr)));
}

void pv_hardware_read_at(PVHardware* handle, PVHardwareReading* reading, int64_t now) {
    if (!reading) return;
    markUnavailable(reading);
    if (!handle) return;
    LockGuard guard(&handle->lock);
    try {
        // Fans and graphics devices are looked up afresh on every read, so a driver loaded later shows
        // up at once; the temperature table, which needs a label read per sensor, is kept for a while.
        const std::vector<ChipListing> chips = listChips(handle->root);
        readFans(chips, reading);
        if (handle->lastScan == 0 || now < handle->lastScan ||
            now - handle->lastScan >= PV_HARDWARE_RESCAN_SECONDS) {
            scanSensors(handle, chips);
            handle->lastScan = now;
        }
        readTemperatures(handle, reading);
        readGraphicsUtilisation(handle->root, reading);
    } catch (...) {
        // Only allocation can fail here; a partial read would mix readings, so report none.
        markUnavailable(reading);
    }
}

double pv_sysfs_decode(const char* bytes, size_t size, double divisor) {
    if (!bytes || size == 0 || !std::isfinite(divisor) || divisor <= 0) return kNaN;
    std::size_t i = 0;
    const bool negative = bytes[0] == '-';
    if (negative) ++i;
    const std::size_t firstDigit = i;
    int64_t value = 0;
    while (i < size && bytes[i] >= '0' && bytes[i] <= '9') {
        if (i - firstDigit == 18) return kNaN;
        value = value * 10 + (bytes[i] - '0');
        ++i;
    }
    if (i == firstDigit) return kNaN;
    for (; i < size; ++i)
        if (bytes[i] != '\n' && bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\r') return kNaN;
    const double result = static_cast<double>(negative ? -value : value) / divisor;
    return std::isfinite(result) ? result : kNaN;
}

} // extern "C"
