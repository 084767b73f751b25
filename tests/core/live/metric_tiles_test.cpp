// The metric tiles and the top-contributor texts: what each tile reads from a snapshot, the pressure colour
// on the text alone, the socket count that needs a scan, and each metric's list texts.

#include "live/metric_tiles.hpp"

#include "common/display_format.hpp"
#include "live/process_texts.hpp"
#include "live/top_contributors.hpp"

#include "live_fixtures.hpp"
#include "scoped_locale.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pv {
namespace {

// 16 shifted left by 30 bits is 17,179,869,184 bytes, the machine total the RAM tile is worked out
// against.
constexpr std::uint64_t sixteenGiB = 16ULL << 30;
const Date t0 = Date::fromUnix(1'800'000'000);
const std::string dash = "\u2014";

// Inputs of one snapshot, with defaults for a machine under normal pressure that has no swap
// figure and no socket scan. A test names just the fields it changes. Designated initialisers must
// follow the declaration order, so moving a field here can break the calls that name it.
struct Reading {
    MemoryPressureLevel pressure = MemoryPressureLevel::normal;
    // With the 16 GiB total this default gives the 4 GiB in use that the tests expect: (1 - 0.75)
    // * 16.
    std::optional<double> headroom = 0.75;
    std::optional<std::uint64_t> swap{};
    std::optional<std::uint64_t> compressed{};
    std::optional<MemoryEvidence> memory{};
    bool scanned = false;
    std::vector<test::Proc> processes{};
};

LiveSnapshot snapshot(const Reading& r) {
    SystemSample system;
    system.memoryHeadroomRatio = r.headroom;
    system.swapUsedBytes = r.swap;
    system.memory = r.memory;
    // distantPast as the scan time means no socket scan has happened yet; the tile then shows a
    // dash instead of a count.
    return LiveSnapshot(t0, test::build(r.processes), system, r.pressure, r.compressed, 0,
                        r.scanned ? t0 : LiveSnapshot::distantPast, 0.05, std::nullopt);
}

// Keeps the tile order, so the expected lists below read RAM, pressure, swap, sockets.
std::vector<std::string> values(const std::array<MetricTile, 4>& tiles) {
    std::vector<std::string> out;
    for (const MetricTile& tile : tiles) out.push_back(tile.value);
    return out;
}

class MetricTilesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so this object exists before the test body
    // starts and until it ends, and the texts compared there are formatted within its lifetime.
    test::ScopedLocale locale;
};

TEST_F(MetricTilesTest, WithoutASnapshotEveryValueIsADashAndTheRamDetailStays) {
    const auto tiles = MetricTiles::tiles(std::nullopt, sixteenGiB);
    EXPECT_EQ(values(tiles), (std::vector<std::string>{dash, dash, dash, dash}));
    EXPECT_EQ(tiles[0].metric, ToolbarMetric::ram);
    EXPECT_EQ(tiles[0].title, "RAM in use \u00b7 estimate");
    EXPECT_EQ(tiles[0].detail, "of 16 GiB");
    // With no snapshot there is no level to read, and the pressure tile takes the amber tint
    // rather than the one for normal.
    EXPECT_EQ(tiles[1].tint, MetricTint::amber);
    EXPECT_EQ(tiles[1].detail, "Linux signal");
    EXPECT_EQ(tiles[2].title, "Swap");
    EXPECT_EQ(tiles[2].detail, "allocated on disk");
    EXPECT_EQ(tiles[2].tint, MetricTint::blue);
    EXPECT_EQ(tiles[3].title, "Open sockets");
    EXPECT_EQ(tiles[3].detail, "TCP listeners \u00b7 bound UDP");
    EXPECT_EQ(tiles[3].tint, MetricTint::cyan);
    // An unreadable MemTotal leaves 0: the total is not known, the machine is not empty.
    EXPECT_EQ(MetricTiles::tiles(std::nullopt, 0)[0].detail, "of " + dash);
}

// The line over the memory chart speaks of compressed memory only where zswap or zram is in use; elsewhere
// it is left out rather than reading zero.
TEST_F(MetricTilesTest, TheCompressedLineNeedsACompressedStore) {
    // Sums the two stores with a missing one counted as 0, yet passes the optionals on unchanged.
    // That keeps an absent store apart from an empty one, although both add 0 bytes.
    const auto memory = [](std::optional<std::uint64_t> zswap, std::optional<std::uint64_t> zram) {
        return MemoryEvidence{.compressedBytes = zswap.value_or(0) + zram.value_or(0), .zswapBytes = zswap,
                              .zramBytes = zram};
    };
    struct Case {
        const char* what;
        std::optional<LiveSnapshot> snapshot;
        std::optional<std::string> text;
    };
    // The sum alone cannot decide whether the line appears: no store at all and an empty zswap
    // pool both carry 0 compressed bytes, but only the second gives a text. In the last row 256
    // MiB and 256 MiB add up to 512 MiB.
    const Case cases[] = {
        {"no snapshot", std::nullopt, std::nullopt},
        {"no memory reading", snapshot({}), std::nullopt},
        {"neither zswap nor zram", snapshot({.memory = memory(std::nullopt, std::nullopt)}), std::nullopt},
        {"zswap on, pool empty", snapshot({.memory = memory(0, std::nullopt)}), "Compressed: 0 KiB"},
        {"zswap", snapshot({.memory = memory(512ULL << 20, std::nullopt)}), "Compressed: 512 MiB"},
        {"zswap and zram", snapshot({.memory = memory(256ULL << 20, 256ULL << 20)}), "Compressed: 512 MiB"},
    };
    for (const Case& c : cases) EXPECT_EQ(MetricTiles::compressedText(c.snapshot), c.text) << c.what;
}

TEST_F(MetricTilesTest, PressureColourChangesOnTheLevelAlone) {
    using L = MemoryPressureLevel;
    struct Case {
        L level;
        std::string text;
        MetricTint tint;
    };
    // Unknown and unavailable get amber like a warning, so mint ink is kept for a level that was
    // read as normal. The RAM tile is checked in each round to show that pressure does not
    // recolour it.
    for (const Case& c :
         {Case{L::normal, "Normal", MetricTint::mintInk}, Case{L::warning, "Warning", MetricTint::amber},
          Case{L::critical, "Critical", MetricTint::amber}, Case{L::unknown, "Unknown", MetricTint::amber},
          Case{L::unavailable, "Unavailable", MetricTint::amber}}) {
        const auto tiles = MetricTiles::tiles(snapshot({.pressure = c.level}), sixteenGiB);
        EXPECT_EQ(tiles[1].value, c.text);
        EXPECT_EQ(tiles[1].tint, c.tint) << c.text;
        EXPECT_EQ(tiles[0].tint, MetricTint::mintInk);
    }
}

TEST_F(MetricTilesTest, ValuesOfASnapshot) {
    using Values = std::vector<std::string>;
    // No swap reading and no socket scan: those two read "—" while the others show values, even though
    // the unscanned count would be 0.
    EXPECT_EQ(values(MetricTiles::tiles(snapshot({}), sixteenGiB)), (Values{"4 GiB", "Normal", dash, dash}));
    // A real scan that found nothing reads 0.
    EXPECT_EQ(values(MetricTiles::tiles(snapshot({.swap = 0, .scanned = true}), sixteenGiB)),
              (Values{"4 GiB", "Normal", "0 KiB", "0"}));
    // The missing headroom turns the RAM value into a dash even though the total is known. Swap is
    // 3 * 2^29 bytes, which is 1.5 GiB, and sockets are added up over the processes, 2 + 1 = 3.
    // The compressed figure appears in none of the four values.
    const auto busy = snapshot({.pressure = MemoryPressureLevel::warning,
                                .headroom = std::nullopt,
                                .swap = 3ULL << 29,
                                .compressed = 512ULL << 20,
                                .scanned = true,
                                .processes = {{.pid = 1, .ports = {test::tcp(80), test::tcp(443)}},
                                              {.pid = 2, .ports = {test::tcp(8080)}}}});
    EXPECT_EQ(values(MetricTiles::tiles(busy, sixteenGiB)), (Values{dash, "Warning", "1.5 GiB", "3"}));
    // A swap figure beyond the signed range is capped before formatting.
    const auto huge = snapshot({.swap = std::numeric_limits<std::uint64_t>::max()});
    // The largest unsigned value is about twice the largest signed one, so it has no signed
    // equivalent; the tile must read the same as the signed maximum.
    EXPECT_EQ(MetricTiles::tiles(huge, sixteenGiB)[2].value,
              display::byteCount(std::numeric_limits<std::int64_t>::max()));
}

TEST_F(MetricTilesTest, HelpLowerCasesTheWholeTitle) {
    // The acronym is lowered with the rest, so RAM reads as ram inside the sentence.
    EXPECT_EQ(MetricTiles::help(MetricTiles::ramTitle),
              "Show the largest observed processes behind ram in use \u00b7 estimate");
    EXPECT_EQ(MetricTiles::help(MetricTiles::pressureTitle),
              "Show the largest observed processes behind memory pressure");
}

TEST_F(MetricTilesTest, TopContributorTextsPerMetric) {
    // The note is compared by its beginning alone, so its later wording can change without
    // touching this table.
    struct Case {
        ToolbarMetric metric;
        std::string_view heading;
        std::string_view empty;
        std::string_view notePrefix;
        std::string value;
    };
    // Pid 40 has an agent's executable, two ports and 3 GiB; pid 41 has no agent label and no
    // ports, and serves as the plain process at the end.
    const auto snap = snapshot(
        {.processes = {{.pid = 40, .name = "node", .executable = "/usr/local/bin/claude", .memory = 3ULL << 30,
                        .ports = {test::tcp(3000), test::tcp(3001)}},
                       {.pid = 41, .name = "postgres", .memory = 1ULL << 30}}});
    const LiveProcess& agent = snap.processes()[0];
    // Pressure and swap have no figure per process here, so they show resident memory just as RAM
    // does, 3 GiB. Sockets counts ports instead: 3000 and 3001 give 2.
    for (const Case& c : {
             Case{ToolbarMetric::ram, "Largest resident processes", "Waiting for the first local sample\u2026",
                  "Resident RAM includes shared memory", "3 GiB"},
             Case{ToolbarMetric::pressure, "Largest resident processes", "Waiting for the first local sample\u2026",
                  "Memory pressure is a whole-system signal.", "3 GiB"},
             Case{ToolbarMetric::swap, "Largest resident processes", "Waiting for the first local sample\u2026",
                  "Linux reports swap per process", "3 GiB"},
             Case{ToolbarMetric::sockets, "Most open sockets",
                  "No TCP listeners or bound UDP ports observed in the latest scan.",
                  "TCP listeners and bound UDP ports observed", "2"},
         }) {
        EXPECT_EQ(TopContributors::heading(c.metric), c.heading);
        EXPECT_EQ(TopContributors::emptyText(c.metric), c.empty);
        EXPECT_TRUE(TopContributors::note(c.metric).starts_with(c.notePrefix)) << TopContributors::note(c.metric);
        EXPECT_EQ(TopContributors::value(c.metric, agent), c.value);
    }
    // The agent label names the row; a plain process keeps its own name.
    EXPECT_EQ(TopContributors::name(agent), "Claude");
    // The hint uses the same label as the row, not the process name node.
    EXPECT_EQ(TopContributors::selectHint(agent), "Select Claude in the list");
    EXPECT_EQ(TopContributors::name(snap.processes()[1]), "postgres");
}

} // namespace
} // namespace pv
