#include "stores/diagnostic_history_store.hpp"
#include "stores/known_good_baseline_store.hpp"

#include "store_folder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>
#include <system_error>

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::StoreFolder;

const Date start = Date::fromReference(780'000'000);

DiagnosticCapture capture(double seconds, std::size_t samples = 1, bool fixture = false) {
    DiagnosticCapture c;
    c.startedAt = start;
    c.endedAt = start.adding(seconds);
    c.isFixture = fixture;
    for (std::size_t i = 0; i < samples; ++i)
        c.samples.push_back(SystemSample{.timestamp = start.adding(static_cast<double>(i) * 0.5)});
    return c;
}

// A capture told apart by its length.
DiagnosticCapture numbered(int n) {
    return capture(n);
}

std::string envelope(const std::string& key, const Json& content, const Json& version = 1) {
    Json document = Json::object();
    document[key] = content;
    if (!version.is_null()) document["version"] = version;
    return json::write(document);
}

TEST(KnownGoodBaselineStoreTest, ValidCaptures) {
    struct Case {
        const char* what;
        DiagnosticCapture capture;
        bool valid;
    };
    DiagnosticCapture endFirst = capture(10);
    std::swap(endFirst.startedAt, endFirst.endedAt);
    DiagnosticCapture notFinite = capture(10);
    notFinite.startedAt = Date{std::numeric_limits<double>::quiet_NaN()};
    DiagnosticCapture endless = capture(10);
    endless.endedAt = Date{std::numeric_limits<double>::infinity()};
    const Case cases[] = {
        {"an hour with 2000 samples", capture(3600, 2000), true},
        {"start equals end", capture(0), true},
        {"3600.5 s", capture(3600.5), false},
        {"2001 samples", capture(60, 2001), false},
        {"a built-in example", capture(60, 1, true), false},
        {"end before start", endFirst, false},
        {"start not a number", notFinite, false},
        {"end infinite", endless, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KnownGoodBaselineStore::valid(c.capture), c.valid) << c.what;
}

TEST(DiagnosticHistoryStoreTest, MissingFileReadsEmptyAndLoadingCreatesNothing) {
    StoreFolder data;
    EXPECT_TRUE(DiagnosticHistoryStore(data.file("diagnostic-history-v1.json")).load().empty());
    EXPECT_FALSE(KnownGoodBaselineStore(data.file("known-good-baseline-v1.json")).load());
    EXPECT_FALSE(fs::exists(data.folder()));
}

TEST(DiagnosticHistoryStoreTest, SavesTheFirstTenValidCapturesAndReadsThemBack) {
    StoreFolder data;
    const DiagnosticHistoryStore store(data.file("diagnostic-history-v1.json"));
    std::vector<DiagnosticCapture> list{capture(5, 1, true)};
    for (int i = 1; i <= 12; ++i)
        list.push_back(numbered(i));
    store.save(list);

    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 10u);
    EXPECT_EQ(loaded.front(), numbered(1));
    EXPECT_EQ(loaded.back(), numbered(10));

    const std::string text = StoreFolder::contents(store.fileURL());
    EXPECT_TRUE(text.starts_with("{\"captures\":[{")) << text.substr(0, 40);
    EXPECT_TRUE(text.ends_with("],\"version\":1}"));
    struct stat info {};
    ASSERT_EQ(::stat(store.fileURL().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(data.folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Only examples: an empty list is written, without an error.
    store.save({capture(5, 1, true)});
    EXPECT_EQ(StoreFolder::contents(store.fileURL()), "{\"captures\":[],\"version\":1}");
}

TEST(DiagnosticHistoryStoreTest, LoadFiltersWhatTheFileHolds) {
    StoreFolder data;
    const DiagnosticHistoryStore store(data.file("diagnostic-history-v1.json"));
    Json list = Json::array();
    list.push_back(capture(5, 1, true).toJson());
    for (int i = 1; i <= 12; ++i)
        list.push_back(numbered(i).toJson());
    StoreFolder::put(store.fileURL(), envelope("captures", list));
    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 10u);
    EXPECT_EQ(loaded.front(), numbered(1));
}

TEST(DiagnosticHistoryStoreTest, AnythingWrongReadsAsEmptyAndStaysUntilTheNextSave) {
    StoreFolder data;
    const DiagnosticHistoryStore store(data.file("diagnostic-history-v1.json"));
    const Json one = Json::array({numbered(1).toJson()});
    Json broken = numbered(1).toJson();
    broken.erase("startedAt");
    const std::string cases[] = {
        "",
        "not json at all",
        "[1,2,3]",
        envelope("captures", one, 2),
        envelope("captures", one, Json()),
        envelope("captures", one, "1"),
        envelope("other", one),
        envelope("captures", Json::array({numbered(1).toJson(), broken})),
        envelope("captures", Json()),
    };
    for (const auto& bytes : cases) {
        StoreFolder::put(store.fileURL(), bytes);
        EXPECT_TRUE(store.load().empty()) << bytes.substr(0, 80);
        EXPECT_EQ(StoreFolder::contents(store.fileURL()), bytes);
    }
    store.save({numbered(2)});
    EXPECT_EQ(store.load(), std::vector<DiagnosticCapture>{numbered(2)});
}

// One flipped byte makes the whole history read as empty; the save that follows must not destroy it.
TEST(DiagnosticHistoryStoreTest, ASaveKeepsTheLatestUnreadableFileAside) {
    StoreFolder data;
    const DiagnosticHistoryStore store(data.file("diagnostic-history-v1.json"));
    const fs::path aside = data.file("diagnostic-history-v1.json.unreadable");
    store.save({numbered(1), numbered(2)});
    std::string damaged = StoreFolder::contents(store.fileURL());
    damaged[damaged.find(':')] = ';';
    StoreFolder::put(store.fileURL(), damaged);
    ASSERT_TRUE(store.load().empty());

    store.save({numbered(3)});
    EXPECT_EQ(store.load(), std::vector<DiagnosticCapture>{numbered(3)});
    EXPECT_EQ(StoreFolder::contents(aside), damaged);
    struct stat info {};
    ASSERT_EQ(::stat(aside.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A file that reads is replaced as before; the copy stays as it was.
    store.save({numbered(4)});
    EXPECT_EQ(StoreFolder::contents(aside), damaged);

    // A later unreadable file is kept beside the earlier one; an oversized one counts as unreadable too.
    const std::string oversized(DiagnosticHistoryStore::maximumBytes + 1, ' ');
    StoreFolder::put(store.fileURL(), oversized);
    store.save({numbered(5)});
    EXPECT_EQ(StoreFolder::contents(aside), damaged);
    EXPECT_EQ(StoreFolder::contents(data.file("diagnostic-history-v1.json.unreadable-2")), oversized);

    // Nothing to keep: an empty file, or none at all.
    fs::remove(aside);
    fs::remove(data.file("diagnostic-history-v1.json.unreadable-2"));
    StoreFolder::put(store.fileURL(), "");
    store.save({numbered(6)});
    store.deleteAll();
    store.save({numbered(7)});
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_EQ(store.load(), std::vector<DiagnosticCapture>{numbered(7)});
}

TEST(KnownGoodBaselineStoreTest, ASaveKeepsAnUnreadableBaselineAside) {
    StoreFolder data;
    const KnownGoodBaselineStore store(data.file("baseline.json"));
    StoreFolder::put(store.fileURL(), "{\"capture\":{\"startedAt\":1");
    store.save(capture(5));
    EXPECT_EQ(StoreFolder::contents(data.file("baseline.json.unreadable")), "{\"capture\":{\"startedAt\":1");
    EXPECT_EQ(store.load(), capture(5));
}

TEST(DiagnosticHistoryStoreTest, SizeLimitOnReading) {
    StoreFolder data;
    const DiagnosticHistoryStore store(data.file("diagnostic-history-v1.json"));
    const std::string body = envelope("captures", Json::array({numbered(1).toJson()}));
    // Trailing white space keeps the document valid while reaching the limit exactly.
    StoreFolder::put(store.fileURL(),
                     body + std::string(DiagnosticHistoryStore::maximumBytes - body.size(), ' '));
    EXPECT_EQ(store.load().size(), 1u);
    StoreFolder::put(store.fileURL(),
                     body + std::string(DiagnosticHistoryStore::maximumBytes - body.size() + 1, ' '));
    EXPECT_TRUE(store.load().empty());
}

TEST(DiagnosticHistoryStoreTest, FailedSavesKeepThePreviousFile) {
    StoreFolder data;
    const DiagnosticHistoryStore store(data.file("diagnostic-history-v1.json"));
    store.save({numbered(1)});
    const std::string before = StoreFolder::contents(store.fileURL());

    DiagnosticCapture unwritable = numbered(2);
    unwritable.samples.front().usedCPUCores = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(store.save({unwritable}), JsonEncodeError);
    EXPECT_EQ(StoreFolder::contents(store.fileURL()), before);

    // Ten captures of 2000 samples with long texts exceed 16 MiB.
    DiagnosticCapture heavy = capture(3600, 2000);
    for (auto& sample : heavy.samples)
        sample.processes.assign(2, ProcessObservation{.id = 1, .name = std::string(500, 'n')});
    EXPECT_THROW(
        {
            try {
                store.save(std::vector<DiagnosticCapture>(10, heavy));
            } catch (const HistoryStoreError& e) {
                EXPECT_EQ(e.code(), HistoryStoreError::Code::tooLarge);
                throw;
            }
        },
        HistoryStoreError);
    EXPECT_EQ(StoreFolder::contents(store.fileURL()), before);
}

TEST(DiagnosticHistoryStoreTest, DeleteAll) {
    StoreFolder data;
    const DiagnosticHistoryStore store(data.file("diagnostic-history-v1.json"));
    EXPECT_NO_THROW(store.deleteAll());
    store.save({numbered(1)});
    store.deleteAll();
    EXPECT_FALSE(fs::exists(store.fileURL()));
    EXPECT_TRUE(store.load().empty());
}

TEST(KnownGoodBaselineStoreTest, SaveLoadReplaceAndDelete) {
    StoreFolder data;
    const KnownGoodBaselineStore store(data.file("known-good-baseline-v1.json"));
    const DiagnosticCapture good = capture(3600, 2000);
    store.save(good);
    EXPECT_EQ(store.load(), good);
    const std::string text = StoreFolder::contents(store.fileURL());
    EXPECT_TRUE(text.starts_with("{\"capture\":{")) << text.substr(0, 40);
    EXPECT_TRUE(text.ends_with("},\"version\":1}"));

    for (const auto& refused : {capture(3600.5), capture(60, 2001), capture(60, 1, true)}) {
        try {
            store.save(refused);
            ADD_FAILURE() << "an invalid baseline was saved";
        } catch (const HistoryStoreError& e) {
            EXPECT_EQ(e.code(), HistoryStoreError::Code::invalidCapture);
        }
        EXPECT_EQ(StoreFolder::contents(store.fileURL()), text);
    }

    // A stored capture that is not valid reads as no baseline.
    StoreFolder::put(store.fileURL(), envelope("capture", capture(60, 1, true).toJson()));
    EXPECT_FALSE(store.load());

    store.save(capture(30));
    EXPECT_EQ(store.load(), capture(30));
    store.deleteBaseline();
    EXPECT_FALSE(store.load());
    EXPECT_NO_THROW(store.deleteBaseline());
}

} // namespace
} // namespace pv
