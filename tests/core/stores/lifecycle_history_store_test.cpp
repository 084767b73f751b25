#include "stores/lifecycle_history_store.hpp"

#include "store_folder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace pv {
namespace {

using test::StoreFolder;
using Event = ProcessLifecycleJournal::Event;

const Date now = Date::fromUnix(1'700'000'000);

Event event(std::string text, Date date = now.adding(-10), std::string executable = "/usr/bin/tool") {
    return Event{Event::newID(), date, std::move(executable), 501, std::move(text)};
}

std::size_t encodedSize(const std::vector<Event>& events) {
    Json document = Json::object();
    document["events"] = json::encode(events);
    document["version"] = 1;
    return json::write(document).size();
}

TEST(LifecycleHistoryStoreTest, RoundTripThroughThePersistedEventRule) {
    StoreFolder data;
    const LifecycleHistoryStore store(data.file("process-lifecycle-v1.json"));
    EXPECT_TRUE(store.load(now).empty());

    const std::vector<Event> events{event("first"), event("too old", now.adding(-90'000)), event("second"),
                                    event("multi\nline")};
    store.save(events, now);
    const auto loaded = store.load(now);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], events[0]);
    EXPECT_EQ(loaded[1], events[2]);
    EXPECT_TRUE(StoreFolder::contents(store.fileURL()).starts_with("{\"events\":[{\"date\":"));
    EXPECT_TRUE(StoreFolder::contents(store.fileURL()).ends_with("}],\"version\":1}"));

    // A day later the same file reads as empty, and stays on disk until the next save.
    EXPECT_TRUE(store.load(now.adding(86'400)).empty());
    EXPECT_EQ(store.load(now).size(), 2u);
}

TEST(LifecycleHistoryStoreTest, ExactlyTheMaximumIsWrittenOneByteMoreIsRefused) {
    StoreFolder data;
    const LifecycleHistoryStore store(data.file("process-lifecycle-v1.json"));
    store.save({event("previous")}, now);
    const std::string previous = StoreFolder::contents(store.fileURL());

    const std::string executable = "/" + std::string(4000, 'a');
    const Event filler = event(std::string(1000, 'x'), now.adding(-10), executable);
    const std::size_t perEvent = encodedSize({filler, filler}) - encodedSize({filler});
    std::vector<Event> events((LifecycleHistoryStore::maximumBytes - 8000) / perEvent, filler);
    // Lengthen texts (each up to 2048 bytes) until the file is exactly the maximum size.
    std::size_t missing = LifecycleHistoryStore::maximumBytes - encodedSize(events);
    for (auto& e : events) {
        const std::size_t grow = std::min<std::size_t>(missing, 1000);
        e.text.append(grow, 'x');
        missing -= grow;
        if (missing == 0) break;
    }
    ASSERT_EQ(encodedSize(events), LifecycleHistoryStore::maximumBytes);
    ASSERT_LE(events.size(), ProcessLifecycleJournal::maximumEvents);

    events.back().text.push_back('x');
    EXPECT_THROW(store.save(events, now), HistoryStoreError);
    EXPECT_EQ(StoreFolder::contents(store.fileURL()), previous);

    events.back().text.pop_back();
    store.save(events, now);
    EXPECT_EQ(store.load(now).size(), events.size());
}

TEST(LifecycleHistoryStoreTest, ConcurrentSavesNeverOverlapAndReadersSeeWholeFiles) {
    StoreFolder data;
    const LifecycleHistoryStore store(data.file("process-lifecycle-v1.json"));
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 25; ++i) {
                // A save of n events all tagged with the same n: a reader can tell a whole file.
                const int n = w * 25 + i + 1;
                std::vector<Event> events(static_cast<std::size_t>(n), event(std::to_string(n)));
                try {
                    store.save(events, now);
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    std::thread reader([&] {
        while (!done) {
            const auto loaded = store.load(now);
            for (const auto& e : loaded)
                if (e.text != std::to_string(loaded.size())) ++failures;
        }
    });
    for (auto& t : writers)
        t.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    const auto finalEvents = store.load(now);
    ASSERT_FALSE(finalEvents.empty());
    EXPECT_EQ(finalEvents.front().text, std::to_string(finalEvents.size()));
}

} // namespace
} // namespace pv
