/*
 * Exercises a store that keeps review notes in memory and in one JSON file. Recording or removing
 * a note rewrites the file and returns the new list, while load gives the list held in memory.
 * Tests therefore open a second store on the same path whenever they want to know what reached the
 * disk. Refused notes and failed writes must leave both the list and the file as they were. Every
 * test works in its own temporary folder.
 */
#include "audits/app_access_review_store.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
using Status = AppAccessReviewStatus;
using Note = AppAccessReviewNote;
using StoreError = AppAccessReviewStore::StoreError;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The struct starts zeroed, so a failed stat is reported by the expectation and the mode comes
// back as 0.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky, so a stray
    // special bit would also fail a comparison.
    return status.st_mode & 07777;
}

struct NotesFolder : test::TempFolder {
    // The base class is constructed before this member, so path() can already be used here.
    fs::path file = path() / "data/PulseVorix/app-access-review-v1.json";
    // Repeats the relative path of the member above; the two must stay the same or the store would
    // not see these bytes.
    void put(const std::string& bytes) const { write("data/PulseVorix/app-access-review-v1.json", bytes); }
    // Joins the text as given: an empty string makes an empty list, and several notes need their
    // own commas.
    static std::string envelope(const std::string& notes, int version = 1) {
        return R"({"notes":[)" + notes + R"(],"version":)" + std::to_string(version) + "}";
    }
    // Nothing is escaped, so arguments must be plain JSON-safe text. The date is written with six
    // decimals, 10 as 10.000000.
    static std::string note(const std::string& path, const std::string& area, const std::string& status = "shownOff",
                            double at = 10) {
        return R"({"appPath":")" + path + R"(","area":")" + area + R"(","checkedAt":)" + std::to_string(at) +
               R"(,"status":")" + status + R"("})";
    }
};

TEST(AppAccessReviewStore, WritesTheFirstNoteIntoAPrivateFolderInTheStoredForm) {
    const NotesFolder f;
    AppAccessReviewStore store(f.file);
    // A missing file is an ordinary empty list.
    EXPECT_TRUE(store.load().empty());
    const auto notes = store.record("/Applications/A.app", std::nullopt, "Camera", Status::shownAllowed,
                                    Date::fromReference(1.5));
    ASSERT_EQ(notes.size(), 1u);
    // Sorted keys, no identifier key when there is none, "/" escaped, dates in seconds since 2001.
    EXPECT_EQ(contents(f.file), R"({"notes":[{"appPath":"\/Applications\/A.app","area":"Camera","checkedAt":1.5,)"
                                R"("status":"shownAllowed"}],"version":1})");
    // Owner only: any bit for group or others fails here.
    EXPECT_EQ(modeOf(f.file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(f.file), 0600u);

    store.record("/Applications/B.app", "com.example.b", "Login Items", Status::notListed, Date::fromReference(2));
    EXPECT_NE(contents(f.file).find(R"("bundleID":"com.example.b")"), std::string::npos);
    // The right side comes from memory and the left is read afresh, so this checks the whole round
    // trip.
    EXPECT_EQ(AppAccessReviewStore(f.file).load(), store.load());
}

TEST(AppAccessReviewStore, AFileThatDoesNotReadGivesNoNotes) {
    // A valid file with one note. JSON allows trailing spaces, so padding it changes the size and
    // nothing else.
    const std::string big = NotesFolder::envelope(NotesFolder::note("/A.app", "Camera"));
    // Each of these loses the whole file, not just one entry: in "unknown status" the first note
    // is good and still must not appear.
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"one byte over the cap", big + std::string(524'289 - big.size(), ' ')},
        {"version 2", NotesFolder::envelope(NotesFolder::note("/A.app", "Camera"), 2)},
        {"unknown status", NotesFolder::envelope(NotesFolder::note("/A.app", "Camera") + "," +
                                                 NotesFolder::note("/B.app", "Camera", "granted"))},
        {"no notes key", R"({"version":1})"},
        {"a date as text", R"({"notes":[{"appPath":"/A.app","area":"Camera","checkedAt":"today","status":"shownOff"}],"version":1})"},
        {"not JSON", "{\"notes\":["},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const NotesFolder f;
        f.put(bytes);
        EXPECT_TRUE(AppAccessReviewStore(f.file).load().empty());
    }
    // Exactly at the cap still reads.
    const NotesFolder f;
    // 524,288 bytes is 512 KiB, one less than the refused size above.
    f.put(big + std::string(524'288 - big.size(), ' '));
    EXPECT_EQ(AppAccessReviewStore(f.file).load().size(), 1u);
}

TEST(AppAccessReviewStore, KeepsOnlyValidNotesAndTheLastOfEachAppAndArea) {
    const NotesFolder f;
    // Unlike an unknown status, a bad area or path costs only its own note. Of the eight, four are
    // invalid and one is replaced, which leaves three.
    f.put(NotesFolder::envelope(
        NotesFolder::note("/A.app", "Camera", "shownOff", 1) + "," +        // replaced by the later one
        NotesFolder::note("/B.app", "Login Items", "notListed", 2) + "," +  // valid
        NotesFolder::note("/C.app", "Printers", "shownOff", 3) + "," +      // area outside the set
        NotesFolder::note("/D.app/", "Camera", "shownOff", 4) + "," +       // not ending in .app
        NotesFolder::note("E.app", "Camera", "shownOff", 5) + "," +         // not absolute
        NotesFolder::note("/x/../F.app", "Camera", "shownOff", 6) + "," +   // climbs out
        NotesFolder::note("/A.app", "Camera", "shownAllowed", 7) + "," +
        NotesFolder::note("/A.app", "Microphone", "shownOff", 8)));
    AppAccessReviewStore store(f.file);
    const auto notes = store.load();
    ASSERT_EQ(notes.size(), 3u);
    // B comes first because A's Camera note takes the place of its later entry, not of the earlier
    // one.
    EXPECT_EQ(notes[0], (Note{"/B.app", std::nullopt, "Login Items", Status::notListed, Date::fromReference(2)}));
    EXPECT_EQ(notes[1], (Note{"/A.app", std::nullopt, "Camera", Status::shownAllowed, Date::fromReference(7)}));
    EXPECT_EQ(notes[2].area, "Microphone");

    // Read once: a later change of the file is not seen by this store.
    f.put(NotesFolder::envelope(""));
    EXPECT_EQ(store.load().size(), 3u);
}

TEST(AppAccessReviewStore, RecordsReplaceRemovesRewriteAndInvalidNotesChangeNothing) {
    const NotesFolder f;
    AppAccessReviewStore store(f.file);
    // One failure each: an area outside the set, a relative path and a path that climbs.
    EXPECT_THROW(store.record("/A.app", std::nullopt, "Printers", Status::shownOff, Date{}), StoreError);
    EXPECT_THROW(store.record("A.app", std::nullopt, "Camera", Status::shownOff, Date{}), StoreError);
    EXPECT_THROW(store.record("/a/../A.app", std::nullopt, "Camera", Status::shownOff, Date{}), StoreError);
    try {
        // JSON has no number for infinity, so such a date could not be stored.
        store.record("/A.app", std::nullopt, "Camera", Status::shownOff,
                     Date{std::numeric_limits<double>::infinity()});
        // Reached only if nothing was thrown.
        ADD_FAILURE();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), StoreError::Code::invalidNote);
    }
    // Refusal comes before any write: in this fresh folder the file does not even exist.
    EXPECT_FALSE(fs::exists(f.file));

    store.record("/A.app", "a.one", "Camera", Status::shownOff, Date::fromReference(1));
    store.record("/B.app", std::nullopt, "Camera", Status::shownOff, Date::fromReference(2));
    // The identifier plays no part in the match; the newer note moves to the end.
    const auto notes = store.record("/A.app", "a.two", "Camera", Status::shownAllowed, Date::fromReference(3));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].appPath, "/B.app");
    EXPECT_EQ(notes[1], (Note{"/A.app", "a.two", "Camera", Status::shownAllowed, Date::fromReference(3)}));

    // Removing a pair without a note still writes the file.
    fs::remove(f.file);
    // The file was deleted just before, so only the write made by this call can bring it back for
    // the next line to read.
    EXPECT_EQ(store.remove("/C.app", "Camera"), notes);
    EXPECT_EQ(AppAccessReviewStore(f.file).load(), notes);
    EXPECT_EQ(store.remove("/A.app", "Camera").size(), 1u);
}

TEST(AppAccessReviewStore, AnUnreadableFileIsKeptAsideBeforeTheNextSave) {
    const NotesFolder f;
    // The text begins as a valid file, but the trailing word makes all of it unreadable.
    const std::string damaged = NotesFolder::envelope(NotesFolder::note("/A.app", "Camera")) + "garbage";
    f.put(damaged);
    AppAccessReviewStore store(f.file);
    EXPECT_TRUE(store.load().empty());
    store.record("/B.app", std::nullopt, "Camera", Status::shownOff, Date::fromReference(1));
    // The suffix is added to the full file name, and the old bytes must survive unchanged.
    EXPECT_EQ(contents(f.file.string() + ".unreadable"), damaged);
    // Only B's note is there; nothing is salvaged from the damaged text.
    EXPECT_EQ(AppAccessReviewStore(f.file).load().size(), 1u);
}

TEST(AppAccessReviewStore, RefusesThe2049thNoteAndKeepsTheFileAndList) {
    const NotesFolder f;
    std::string notes;
    // Distinct paths keep the notes from replacing each other. At 83 bytes or fewer each, they
    // take about 170,000 bytes, well below the size cap, so it is the count that is tested.
    for (int i = 0; i < 2048; ++i)
        notes += (i ? "," : "") + NotesFolder::note("/A" + std::to_string(i) + ".app", "Camera");
    f.put(NotesFolder::envelope(notes));
    AppAccessReviewStore store(f.file);
    ASSERT_EQ(store.load().size(), 2048u);
    // Taken before the refused save, to show that the file is not touched.
    const std::string before = contents(f.file);
    try {
        store.record("/New.app", std::nullopt, "Camera", Status::shownOff, Date{});
        ADD_FAILURE();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), StoreError::Code::tooLarge);
    }
    EXPECT_EQ(store.load().size(), 2048u);
    EXPECT_EQ(contents(f.file), before);
    // Replacing a note of the 2048 still fits.
    EXPECT_EQ(store.record("/A0.app", std::nullopt, "Camera", Status::shownAllowed, Date{}).size(), 2048u);
}

TEST(AppAccessReviewStore, AFailedWriteKeepsTheListAndTheFile) {
    const NotesFolder f;
    AppAccessReviewStore store(f.file);
    const auto saved = store.record("/A.app", std::nullopt, "Camera", Status::shownOff, Date::fromReference(1));
    const fs::path folder = f.file.parent_path();
    // With a plain file in the folder's place, the store can neither write there nor create the
    // folder. Unlike a change of permissions, this also stops a process running as root.
    fs::rename(folder, f.path() / "moved");
    f.write("data/PulseVorix", "a file where the folder was");
    EXPECT_THROW(store.record("/B.app", std::nullopt, "Camera", Status::shownOff, Date{}), std::system_error);
    // B must not show up in memory either, so the list may change only once the write has
    // succeeded.
    EXPECT_EQ(store.load(), saved);
    EXPECT_EQ(AppAccessReviewStore(f.path() / "moved" / f.file.filename()).load(), saved);
}

TEST(AppAccessReviewStore, RecordsFromTwoThreadsAreAllKept) {
    const NotesFolder f;
    AppAccessReviewStore store(f.file);
    // The prefixes keep the paths apart, so 2 times 25 records must give 50 notes. If two calls
    // could interleave between changing the list and saving it, one would lose the other's note.
    const auto recordMany = [&](const std::string& prefix) {
        for (int i = 0; i < 25; ++i)
            store.record("/" + prefix + std::to_string(i) + ".app", std::nullopt, "Camera", Status::shownOff, Date{});
    };
    std::thread first(recordMany, "first");
    std::thread second(recordMany, "second");
    // Both threads must be finished before the counts mean anything, and destroying a thread that
    // was not joined ends the program.
    first.join();
    second.join();
    EXPECT_EQ(store.load().size(), 50u);
    EXPECT_EQ(AppAccessReviewStore(f.file).load().size(), 50u);
}

} // namespace
} // namespace pv
