// The snapshot export through its panel, and the journal saves.

#include "exchange/snapshot_export.hpp"
#include "live/model/live_view_model.hpp"

#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QThread>
#include <QWidget>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pv {
namespace {

// Checks what a live model writes to disk and what it tells the user about it. Export tests put a
// snapshot into the model, save it through the panel or with writeSnapshotExport(), then compare
// the file and the notice; refused targets must stay as they were. The journal test records
// events, asks for a save after each one and loads the file again. Files to be written go under
// the scripted services' folder, except for root's read-only case. The subclass makes
// editableLifecycle reachable so that tests can record events directly.
class Model : public test::TestLiveModel {
public:
    using TestLiveModel::TestLiveModel;
    using LiveViewModel::editableLifecycle;
};

class SurfaceAndExport : public test::OffscreenApplicationTest {
protected:
    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.hasExpired(milliseconds)) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }
    // A file that is missing or cannot be opened reads as an empty string, so comparing with
    // non-empty expected text also proves that the file exists.
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test::ScriptedServices scripted;
    // Built from scripted, so it has to be declared after it.
    Model model{scripted.services()};
};

TEST_F(SurfaceAndExport, WithoutASnapshotNoPanelOpens) {
    model.exportSnapshot();
    EXPECT_EQ(model.exportPanel(), nullptr);
}

TEST_F(SurfaceAndExport, ThePanelWritesTheSnapshotItWasOpenedForReadableByTheUserAlone) {
    model.editableState().snapshot = test::liveSnapshot({test::liveProcess(10, 1.0)}, 0.5);
    // A copy, because the model's snapshot is replaced while the panel is open and the file must
    // match the one shown at opening.
    const LiveSnapshot shown = *model.state().snapshot;
    model.exportSnapshot();
    QFileDialog* panel = model.exportPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The panel must not block the window behind it, since live passes go on while it is open.
    EXPECT_FALSE(panel->isModal());
    bool messageShown = false;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        messageShown |= label->text().startsWith("Save all sampled processes, not just the filtered rows.");
    EXPECT_TRUE(messageShown);

    // A pass ends while the panel is open.
    model.editableState().snapshot = test::liveSnapshot({test::liveProcess(11), test::liveProcess(12)}, 0.25);
    std::filesystem::create_directories(scripted.folder);
    const std::filesystem::path target = scripted.folder / "shared.json";
    panel->selectFile(QString::fromStdString(target.string()));
    // QFileDialog makes accept() protected while QDialog has it public. The cast only gets past
    // the access check; the call is virtual and still runs the file dialog's version.
    static_cast<QDialog*>(panel)->accept(); // the confirming button
    // Compared with the copy holding process 10. Had the export read the model at confirmation,
    // the file would list 11 and 12.
    EXPECT_EQ(read(target), SnapshotExport::data(shown, scripted.services().physicalMemory));
    EXPECT_EQ(model.exportNotice(), std::optional<std::string>("Redacted snapshot saved."));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: 0600 is read and write for the
    // owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    // Saving over an existing file (the panel asked the user first) replaces it.
    model.setExportNotice(std::nullopt);
    // Skips the panel and saves the newer snapshot. The notice was cleared first because the same
    // text is expected again and an old one would hide a failure.
    model.writeSnapshotExport(*model.state().snapshot, QString::fromStdString(target.string()));
    EXPECT_EQ(read(target), SnapshotExport::data(*model.state().snapshot, scripted.services().physicalMemory));
    EXPECT_EQ(model.exportNotice(), std::optional<std::string>("Redacted snapshot saved."));
}

TEST_F(SurfaceAndExport, AReadOnlyFolderGivesTheFailureNoticeAndNoFile) {
    // A folder without write permission, or (for root, who writes anywhere) a read-only file system.
    std::filesystem::path folder = "/proc";
    // Permission bits do not stop root, so only other users get the folder made here.
    if (::geteuid() != 0) {
        folder = scripted.folder / "read-only";
        std::filesystem::create_directories(folder);
        // Read and execute without write: names can still be looked up, as the exists() check
        // below needs, but no file can be created.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    const std::filesystem::path target = folder / "pv-snapshot.json";
    model.writeSnapshotExport(test::liveSnapshot({}), QString::fromStdString(target.string()));
    ASSERT_TRUE(model.exportNotice());
    const std::string& notice = *model.exportNotice();
    // The reason the system gave stands between the two sentences.
    EXPECT_TRUE(notice.starts_with("Could not save the snapshot: could not write \"" + target.string() + "\": "))
        << notice;
    EXPECT_TRUE(notice.ends_with(". Choose another writable location and try again.")) << notice;
    EXPECT_FALSE(std::filesystem::exists(target));
    if (folder != "/proc") {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        // Stricter than checking the target alone: a temporary file left behind by the failed save
        // would show up too.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

// What is at the chosen name is left alone when it is no file to save into (a fifo, a device) or a link
// somebody else planted there; the notice says which.
TEST_F(SurfaceAndExport, WhatCannotBeReplacedIsRefusedAndTheNoticeSaysWhy) {
    std::filesystem::create_directories(scripted.folder);
    const std::filesystem::path fifo = scripted.folder / "fifo.json";
    // Opening a fifo for writing normally blocks until a reader comes, so an export that simply
    // opened the target could hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path device = scripted.folder / "device.json";
    // This link belongs to the user running the test, so it is followed, and the refusal comes
    // from the device at its end.
    std::filesystem::create_symlink("/dev/null", device);
    const std::filesystem::path victim = scripted.folder / "victim";
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // export runs.
    std::ofstream(victim) << "precious";
    const std::filesystem::path planted = scripted.folder / "planted.json";
    std::filesystem::create_symlink(victim, planted);
    // Giving the link to another user needs root; otherwise it is the user's own, which is followed.
    const bool plantedByOther = ::geteuid() == 0 && ::lchown(planted.c_str(), 65534, 65534) == 0;
    const struct {
        std::filesystem::path target;
        std::string reason;
    } cases[] = {
        {fifo, "it is not a regular file"},
        {device, "it is not a regular file"},
        {planted, "it is a link that belongs to another user"},
    };
    for (const auto& c : cases) {
        // Without root the link could not be given away, so its refusal cannot be provoked; the
        // other two cases still run.
        if (c.target == planted && !plantedByOther) continue;
        // Cleared for each case, since a notice left by the previous one could be mistaken for
        // this one's.
        model.setExportNotice(std::nullopt);
        model.writeSnapshotExport(test::liveSnapshot({}), QString::fromStdString(c.target.string()));
        EXPECT_EQ(model.exportNotice(),
                  std::optional<std::string>("Could not save the snapshot: could not replace \"" + c.target.string() +
                                             "\": " + c.reason + ". Choose another writable location and try again."));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // is_symlink() looks at the link itself, so this fails if the export replaced the link with a
    // regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(device));
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(read(victim), "precious");
}

TEST_F(SurfaceAndExport, CancellingThePanelChangesNothing) {
    // An earlier notice is set on purpose: neither opening nor cancelling the panel may clear or
    // change it.
    model.setExportNotice(std::string("Redacted snapshot saved."));
    model.editableState().snapshot = test::liveSnapshot({});
    model.exportSnapshot();
    ASSERT_NE(model.exportPanel(), nullptr);
    model.exportPanel()->reject();
    EXPECT_EQ(model.exportNotice(), std::optional<std::string>("Redacted snapshot saved."));
}

TEST_F(SurfaceAndExport, JournalSavesAreWrittenInTheOrderAsked) {
    auto& journal = model.editableLifecycle();
    const Date now = Date::now();
    scripted.now = now;
    for (std::int32_t pid : {601, 602, 603}) {
        journal.record(test::liveProcess(pid), now, false, true, {});
        // Asks for a save without waiting, so several may be pending at once. Each later save
        // holds one more event; if an earlier one were written last, the file would lack 602 or
        // 603.
        model.persistLifecycle();
    }
    ASSERT_TRUE(model.waitForLifecycleSaves(std::chrono::seconds(5)));
    // A separate store reads the file, so the comparison is with what reached the disk and not
    // with the model's memory.
    const auto stored = LifecycleHistoryStore(scripted.folder / "data/process-lifecycle-v1.json").load(now);
    EXPECT_EQ(stored, model.lifecycle().events());
    // Equality alone would also hold for two empty lists; the count rules that out.
    EXPECT_EQ(stored.size(), 3U);
}

} // namespace
} // namespace pv

#include "desktop/local_input_monitor.hpp"

namespace pv {
namespace {

TEST(LocalInputMonitor, EventAgesSurviveTheStampsWrap) {
    // The 32-bit millisecond stamp wrapped 100 ms ago; the event was made 396 ms ago.
    const std::uint64_t now = (1ULL << 32) + 100;
    // The wrap is at 4294967296, so the stamp lies 296 ms before it and now lies 100 ms after it:
    // an age of 396 ms. Comparing the stamp with the full 64-bit time directly would give the same
    // age here, but the low 32 bits of now are just 100.
    EXPECT_DOUBLE_EQ(LocalInputMonitor::eventUptime(4294967000UL, now), static_cast<double>(now - 396) / 1000);
    // The plain case without a wrap: made at 5000 ms and seen at 7500 ms, the event is placed at
    // 5.0 s.
    EXPECT_DOUBLE_EQ(LocalInputMonitor::eventUptime(5000, 7500), 5.0);
    // The offscreen platform of the tests stamps nothing usable: no events are recorded there.
    EXPECT_FALSE(LocalInputMonitor::platformStampsUptime());
}

} // namespace
} // namespace pv
