/*
 * Builds a row of buttons, menus and hidden warnings once, then redraws parts of it whenever the
 * controller announces a change. One method sets which buttons are shown and enabled, one rebuilds
 * the recent runs menu, and one updates the warnings; the open report and the recent list affect
 * both buttons and menu, so their signals run two of them. Menu choices go back to the controller,
 * except the deletions, which go to the callbacks supplied by the owner.
 */
#include "diagnosis/diagnosis_toolbar.hpp"

#include "common/date_text.hpp"
#include "diagnosis/diagnosis_page_texts.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/report_look.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_symbols.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/dark_menu.hpp"
#include "widgets/text_line.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace pv {

namespace {

// Made without a parent and hidden; adding it to the toolbar's row gives it its owner.
QLabel* warning() {
    constexpr int side = DiagnosisToolbar::warningSide;
    auto* label = new QLabel;
    label->setPixmap(
        report_look::symbolPixmap("exclamationmark.triangle.fill", side, PulseTheme::amber.toQColor()));
    label->setFixedSize(side, side);
    label->hide();
    return label;
}

// Shows `error` on the warning, or hides it.
void showWarning(QLabel* label, const std::optional<std::string>& error, std::string_view fallback) {
    // Presence decides, not wording: an error holding an empty string still shows the warning,
    // with the fallback as its text.
    label->setVisible(error.has_value());
    if (!error) return;
    const QString text = DiagnosisToolbar::warningText(*error, fallback);
    label->setAccessibleName(text);
    label->setToolTip(text);
}

} // namespace

QString DiagnosisToolbar::warningText(const std::string& error, std::string_view fallback) {
    return qText(error.empty() ? fallback : std::string_view(error));
}

// Widgets and menus must all exist before the first refresh at the end, because refreshButtons
// also closes the menus when a recording is running.
DiagnosisToolbar::DiagnosisToolbar(DiagnosisViewModel& diagnosis, Confirmations confirmations,
                                   QWidget* parent)
    : QWidget(parent), diagnosis_(diagnosis), confirmations_(std::move(confirmations)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, topInset, horizontalInset, 0);
    auto* title = new tw::TWDisplay(qText(DiagnosisPageTexts::title), std::nullopt, 17);
    title->setAccessibleName(qText(DiagnosisPageTexts::title));
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);

    import_ = new VorixButton(qText(DiagnosisPageTexts::importStacks), false);
    connect(import_, &VorixButton::clicked, &diagnosis_, &DiagnosisViewModel::importProfile);
    export_ = new VorixButton(qText(DiagnosisPageTexts::exportTrace), false);
    connect(export_, &VorixButton::clicked, &diagnosis_, &DiagnosisViewModel::exportTrace);
    // Starts without text: its title contains the number of runs, which refreshButtons fills in.
    recent_ = new VorixButton({}, false);
    recent_->setToolTip(qText(DiagnosisPageTexts::recentRunsHelp));
    baseline_ = new VorixButton(qText(DiagnosisPageTexts::knownGoodBaseline), false);
    historyWarning_ = warning();
    baselineWarning_ = warning();
    for (QWidget* item : std::initializer_list<QWidget*>{import_, export_, recent_, baseline_,
                                                         historyWarning_, baselineWarning_})
        row->addWidget(item, 0, Qt::AlignVCenter);

    recentMenu_ = new DarkMenu(this);
    baselineMenu_ = new DarkMenu(this);
    QAction* review = baselineMenu_->addAction(qText(DiagnosisPageTexts::reviewSavedBaseline));
    connect(review, &QAction::triggered, this, [this] {
        // Looked up when chosen, not when the menu is built, since the baseline may have been
        // replaced or removed. `saved` is a copy, so it stays whole while the controller changes
        // its state during the review.
        if (const auto saved = diagnosis_.savedBaselineReport()) diagnosis_.review(*saved);
    });
    baselineMenu_->addSeparator();
    QAction* remove = baselineMenu_->addAction(qText(DiagnosisPageTexts::deleteSavedBaseline));
    connect(remove, &QAction::triggered, this, [this] {
        // An owner may leave a callback empty; the entry then does nothing.
        if (confirmations_.deleteBaseline) confirmations_.deleteBaseline();
    });
    connect(recent_, &VorixButton::clicked, this, [this] { popUp(recentMenu_, recent_); });
    connect(baseline_, &VorixButton::clicked, this, [this] { popUp(baselineMenu_, baseline_); });

    connect(&diagnosis_, &DiagnosisViewModel::importingProfileChanged, this,
            &DiagnosisToolbar::refreshButtons);
    connect(&diagnosis_, &DiagnosisViewModel::recordingChanged, this, &DiagnosisToolbar::refreshButtons);
    connect(&diagnosis_, &DiagnosisViewModel::savedBaselineReportChanged, this,
            &DiagnosisToolbar::refreshButtons);
    // The open report decides both whether export is offered and which recent entry has the
    // checkmark.
    connect(&diagnosis_, &DiagnosisViewModel::reportChanged, this, [this] {
        refreshButtons();
        refreshRecentRuns();
    });
    connect(&diagnosis_, &DiagnosisViewModel::recentReportsChanged, this, [this] {
        refreshButtons();
        refreshRecentRuns();
    });
    connect(&diagnosis_, &DiagnosisViewModel::historyStorageErrorChanged, this,
            &DiagnosisToolbar::refreshWarnings);
    connect(&diagnosis_, &DiagnosisViewModel::baselineStorageErrorChanged, this,
            &DiagnosisToolbar::refreshWarnings);
    // Draws the state the controller already had before these connections were made.
    refreshButtons();
    refreshRecentRuns();
    refreshWarnings();
}

// What does not exist is hidden, and what exists but must wait is disabled: without a report there
// is no export button, while a saved baseline stays visible but greyed during a recording.
void DiagnosisToolbar::refreshButtons() {
    import_->setEnabled(!diagnosis_.importingProfile());
    export_->setVisible(diagnosis_.report().has_value());
    const std::size_t runs = diagnosis_.recentReports().size();
    const QString recentTitle = qText(DiagnosisPageTexts::recentRunsTitle(runs));
    // The controller announces assignments even when nothing changed, so the layout is asked for a
    // new width only when the title differs.
    if (recent_->text() != recentTitle) {
        recent_->setText(recentTitle);
        recent_->updateGeometry();
    }
    // With 3 runs and a recording under way the button is disabled; with 0 runs it is disabled
    // even when idle.
    recent_->setEnabled(runs > 0 && !diagnosis_.isRecording());
    baseline_->setVisible(diagnosis_.savedBaselineReport().has_value());
    baseline_->setEnabled(!diagnosis_.isRecording());
    // A menu left open when recording starts closes with its button.
    if (diagnosis_.isRecording()) {
        recentMenu_->close();
        baselineMenu_->close();
    }
}

void DiagnosisToolbar::refreshRecentRuns() {
    // Clearing deletes the old actions together with their connections, so a rebuild leaves no
    // handler with an outdated position.
    recentMenu_->clear();
    const auto& runs = diagnosis_.recentReports();
    // Null when no report is open; it points into the controller's state and is used only within
    // this call.
    const DiagnosticReport* open = diagnosis_.report() ? &*diagnosis_.report() : nullptr;
    const std::string locale = date_text::currentTimeLocale();
    const QColor ink = PulseTheme::ink.toQColor();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool current = DiagnosisPageTexts::isOpenRun(runs[i], open);
        QAction* entry = recentMenu_->addAction(tw::TWSymbols::icon(current ? "checkmark" : "clock", ink),
                                                qText(DiagnosisPageTexts::recentRunEntry(runs[i], locale)));
        // The symbol's name is kept beside the icon, because a QIcon cannot tell which symbol it
        // was made from.
        entry->setData(current ? QStringLiteral("checkmark") : QStringLiteral("clock"));
        // The entry stands for its position: the list may change before the menu is used.
        connect(entry, &QAction::triggered, this, [this, i] {
            // If the menu was built with 3 runs and the list has since shrunk to 2, the entry at
            // index 2 does nothing rather than read past the end.
            if (i < diagnosis_.recentReports().size()) diagnosis_.review(diagnosis_.recentReports()[i]);
        });
    }
    // An empty list leaves an empty menu, without a separator or a delete entry.
    if (runs.empty()) return;
    recentMenu_->addSeparator();
    QAction* remove = recentMenu_->addAction(qText(DiagnosisPageTexts::deleteAllRecentRuns));
    connect(remove, &QAction::triggered, this, [this] {
        if (confirmations_.deleteRecentRuns) confirmations_.deleteRecentRuns();
    });
}

void DiagnosisToolbar::refreshWarnings() {
    showWarning(historyWarning_, diagnosis_.historyStorageError(), DiagnosisPageTexts::historyUnavailable);
    showWarning(baselineWarning_, diagnosis_.baselineStorageError(), DiagnosisPageTexts::baselineUnavailable);
}

void DiagnosisToolbar::popUp(QMenu* menu, VorixButton* under) {
    if (!under->isEnabled()) return;
    // Opens 2 pixels below the button, aligned with its left edge. popup() returns at once, so
    // controller changes still reach the toolbar while the menu is up.
    menu->popup(under->mapToGlobal(QPoint(0, under->height() + 2)));
}

} // namespace pv
