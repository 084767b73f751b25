#pragma once

// The sheet that shows an imported sampled profile: its format and weight unit, its own timestamp as
// written, what such a file cannot tell, a notice when no main thread was recognised, and for each thread
// its name, the cautious reading and its three heaviest stacks. It only lays out the profile it is given;
// "Done" closes it. The threads are one selectable text document, not a label per line: a profile may hold
// 128 threads, and a document lays them out in a fraction of the time that many wrapping labels take.

#ifndef Q_MOC_RUN
#include "exchange/imported_profile.hpp"
#endif

#include <QDialog>
#include <QList>
#include <QStringList>

#include <utility>

class QTextEdit;

namespace pv {

class TextLine;
class VorixButton;

class ImportedProfileView : public QDialog {
public:
    static constexpr int spacing = 18;
    static constexpr int padding = 28;
    static constexpr int threadSpacing = 20;
    static constexpr int minimumWidth = 650;
    static constexpr int idealWidth = 780;
    static constexpr int minimumHeight = 480;
    static constexpr int idealHeight = 650;

    ImportedProfileView(const ImportedProfile& profile, QWidget* parent = nullptr);

    const std::string& profileId() const { return profileId_; }
    VorixButton* doneButton() const { return done_; }
    TextLine* formatLine() const { return format_; }
    TextLine* timestampLine() const { return timestamp_; }
    // Null when a main thread was recognised.
    TextLine* missingMainNotice() const { return missingMain_; }
    // The threads' evidence: one scrolling, selectable text, a block per line.
    QTextEdit* threadList() const { return threads_; }
    // Per thread, in the profile's order: its name, its reading, then its stack lines.
    QList<QStringList> threadLines() const;

private:
    std::string profileId_;
    VorixButton* done_ = nullptr;
    TextLine* format_ = nullptr;
    TextLine* timestamp_ = nullptr;
    TextLine* missingMain_ = nullptr;
    QTextEdit* threads_ = nullptr;
    // Where each thread's lines start among the list's blocks, and how many it has.
    QList<std::pair<int, int>> threadBlocks_;
};

} // namespace pv
