/*
 * Shows one process in a column of sections and offers to copy its endpoints, open its folder or
 * prepare a stop. inspect() stores a copy of the process, and refresh() turns that copy and the
 * model's state into a ProcessInspectorContent, from which the show...() methods fill widgets that
 * were built once in the constructor. An equal content is not drawn again, apart from the
 * understanding panel, which is brought up to date on each pass. Buttons act through the model,
 * the clipboard or the desktop and do not change the shown content themselves.
 */
#include "live/inspector/process_inspector_view.hpp"

#include "kit/tw_symbols.hpp"
#include "live/inspector/vorix_detail_section.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/elided_line.hpp"
#include "widgets/help_overlay.hpp"
#include "widgets/live_page_look.hpp"
#include "widgets/text_line.hpp"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace pv {

namespace {

using Texts = ProcessInspector;

// Installs the layout on `widget`, so it may be called once per widget: Qt refuses a second layout
// on a widget that already has one.
QVBoxLayout* column(QWidget* widget, int spacing, int padding) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    return layout;
}

// The label is created without a parent; adding it to the layout gives it to the widget that the
// layout is installed on, which then owns it.
TextLine* line(QVBoxLayout* layout, std::optional<QFont> font, const tw::TWColor& color, bool selectable = false) {
    auto* text = new TextLine(std::move(font), color, selectable);
    layout->addWidget(text);
    return text;
}

// For texts that are set once here. Where the caller keeps the pointer, later passes change only
// the visibility.
TextLine* fixedLine(QVBoxLayout* layout, std::optional<QFont> font, const tw::TWColor& color, std::string_view text) {
    TextLine* shown = line(layout, std::move(font), color);
    shown->display(text);
    return shown;
}

QToolButton* symbolButton(const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(tw::TWSymbols::icon(symbol, PulseTheme::secondaryInk.toQColor()));
    button->setIconSize(QSize(14, 14));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(live_look::ringedToolButton(2, 2));
    return button;
}

// Rows and buttons are filled again on later passes, so the help is installed only when it differs
// from the tooltip the widget already has.
void setHelp(QWidget* widget, const QString& help) {
    if (widget->toolTip() != help) visibleHelp(widget, help);
}

} // namespace

// One socket: the endpoint with its copy button, and its bind scope below.
struct ProcessInspectorView::PortRow : QWidget {
    PortRow() {
        QVBoxLayout* rows = column(this, 3, 0);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        endpoint = new TextLine(TextStyles::monospaced(TextStyles::calloutPixels), PulseTheme::ink, true);
        copy = symbolButton(QStringLiteral("doc.on.doc"), this);
        top->addWidget(endpoint, 1, Qt::AlignTop);
        top->addWidget(copy, 0, Qt::AlignTop);
        rows->addLayout(top);
        scope = line(rows, TextStyles::caption(), PulseTheme::secondaryInk);
        // The handler reads `copied` at the moment of the click. A row that has been reused for
        // another port therefore copies the port it shows now.
        connect(copy, &QToolButton::clicked, this, [this] {
            // Replaces whatever the clipboard held with the endpoint alone, as plain text.
            QGuiApplication::clipboard()->setText(copied);
        });
    }
    // Two forms of the endpoint are used: endpointLine is what the row shows, while the bare
    // endpoint goes to the clipboard.
    void display(const ProcessInspectorContent::Port& port) {
        endpoint->display(port.endpointLine);
        scope->display(port.scope);
        copied = qText(port.endpoint);
        copy->setAccessibleName(qText(port.copyLabel));
        setHelp(copy, qText(port.copyHelp));
    }
    TextLine* endpoint = nullptr;
    TextLine* scope = nullptr;
    QToolButton* copy = nullptr;
    QString copied;
};

// One member of the process family: its name and, at the trailing edge, its pid.
struct ProcessInspectorView::MemberRow : QWidget {
    MemberRow() {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        name = new ElidedLine(std::nullopt, PulseTheme::ink);
        pid = new TextLine(std::nullopt, PulseTheme::secondaryInk);
        pid->setWordWrap(false);
        pid->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The name takes all the spare width and is the part that gives way when space is short,
        // so the pid stays readable.
        row->addWidget(name, 1);
        row->addWidget(pid, 0);
    }
    ElidedLine* name = nullptr;
    TextLine* pid = nullptr;
};

// Builds every section once and connects the buttons. No process is set yet, so the texts that
// depend on one stay empty until inspect() is called. `live` is held by reference and must outlive
// the view.
ProcessInspectorView::ProcessInspectorView(LiveViewModel& live, LivePage page, QWidget* parent)
    : QWidget(parent), live_(live), page_(page) {
    // The pane that holds the inspector fills it with its own background; the page's colours hold here
    // whatever palette the pane resolves to.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, PulseTheme::fog.toQColor());
    colours.setColor(QPalette::WindowText, PulseTheme::ink.toQColor());
    setPalette(colours);
    QVBoxLayout* main = column(this, 20, 0);
    // Replaces the even padding that column() has just set; the right margin is 0.
    main->setContentsMargins(16, 10, 0, 10);

    // 1. Header row.
    auto* headerRow = new QHBoxLayout;
    title_ = new TextLine(TextStyles::title2(QFont::Bold), PulseTheme::ink, true);
    close_ = symbolButton(QStringLiteral("xmark"), this);
    close_->setAccessibleName(qText(Texts::closeLabel));
    visibleHelp(close_, qText(Texts::closeLabel));
    headerRow->addWidget(title_, 1, Qt::AlignVCenter);
    headerRow->addWidget(close_, 0, Qt::AlignVCenter);
    main->addLayout(headerRow);
    // 2-3. Identity and start.
    identity_ = line(main, std::nullopt, PulseTheme::secondaryInk);
    start_ = line(main, TextStyles::callout(), PulseTheme::secondaryInk, true);
    // 4-5. The review of a stop and the agent notes, on the pages that have them.
    staleness_ = fixedLine(main, TextStyles::caption(), PulseTheme::secondaryInk, Texts::stalenessNote);
    review_ = new VorixButton({}, false, this);
    main->addWidget(review_, 0, Qt::AlignLeft);
    agentRows_ = fixedLine(main, TextStyles::caption(), PulseTheme::secondaryInk, Texts::agentRowsNote);
    recognizes_ = line(main, TextStyles::caption(), PulseTheme::secondaryInk);

    // 6. What is this?
    auto* understanding = new QWidget;
    // Stays empty here. showUnderstanding() puts the panel into it and replaces that panel when
    // another process is inspected.
    understandingHolder_ = column(understanding, 0, 0);
    main->addWidget(new VorixDetailSection(qText(Texts::whatIsThis), understanding));

    // 7. Context.
    auto* context = new QWidget;
    QVBoxLayout* contextColumn = column(context, 10, 8);
    parent_ = line(contextColumn, std::nullopt, PulseTheme::ink);
    running_ = line(contextColumn, std::nullopt, PulseTheme::ink);
    memory_ = line(contextColumn, std::nullopt, PulseTheme::ink);
    directory_ = line(contextColumn, TextStyles::caption(), PulseTheme::ink, true);
    openFolder_ = new VorixButton(qText(Texts::openProjectFolder), false, context);
    openFolder_->setAccessibleName(qText(Texts::openProjectFolderLabel));
    contextColumn->addWidget(openFolder_, 0, Qt::AlignLeft);
    executable_ = line(contextColumn, TextStyles::caption(), PulseTheme::secondaryInk, true);
    main->addWidget(new VorixDetailSection(qText(Texts::context), context));

    // 8. Resource history.
    auto* history = new QWidget;
    QVBoxLayout* historyColumn = column(history, 10, 8);
    rootOnly_ = fixedLine(historyColumn, TextStyles::caption(), PulseTheme::secondaryInk, Texts::rootOnlyNote);
    noLongerObserved_ = fixedLine(historyColumn, std::nullopt, PulseTheme::secondaryInk, Texts::noLongerObserved);
    warmingUp_ = fixedLine(historyColumn, TextStyles::caption(), PulseTheme::secondaryInk, Texts::warmingUp);
    trend_ = line(historyColumn, std::nullopt, PulseTheme::ink);
    peak_ = line(historyColumn, TextStyles::caption(), PulseTheme::secondaryInk);
    growth_ = fixedLine(historyColumn, TextStyles::caption(), PulseTheme::amber, Texts::growthHint);
    // The number of counter lines is fixed here, and showHistory() fills them by position.
    for (int i = 0; i < 3; ++i) counters_.push_back(line(historyColumn, std::nullopt, PulseTheme::ink));
    countersNote_ = fixedLine(historyColumn, TextStyles::caption(), PulseTheme::secondaryInk, Texts::countersNote);
    fixedLine(historyColumn, TextStyles::caption(), PulseTheme::secondaryInk, Texts::continuityNote);
    main->addWidget(new VorixDetailSection(qText(Texts::resourceHistory), history));

    // 9. Ports.
    auto* ports = new QWidget;
    QVBoxLayout* portsColumn = column(ports, 10, 8);
    // The rows get a widget of their own, so that rows added later still stand above the empty
    // text and the note that follow in the outer column.
    auto* portList = new QWidget;
    portList_ = column(portList, 10, 0);
    portsColumn->addWidget(portList);
    portsEmpty_ = line(portsColumn, std::nullopt, PulseTheme::secondaryInk);
    nonLoopback_ = fixedLine(portsColumn, TextStyles::caption(), PulseTheme::secondaryInk, Texts::nonLoopbackNote);
    portsSection_ = new VorixDetailSection({}, ports);
    main->addWidget(portsSection_);

    // 10. Process family.
    auto* family = new QWidget;
    QVBoxLayout* familyColumn = column(family, 8, 8);
    auto* memberList = new QWidget;
    memberList_ = column(memberList, 8, 0);
    familyColumn->addWidget(memberList);
    familyMore_ = line(familyColumn, TextStyles::caption(), PulseTheme::ink);
    familySection_ = new VorixDetailSection({}, family);
    main->addWidget(familySection_);

    // 11. Stop area.
    restriction_ = line(main, TextStyles::caption(), PulseTheme::secondaryInk);
    stopButtons_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(stopButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    stopProcess_ = new VorixButton(qText(Texts::stopProcess), false, stopButtons_);
    stopProcess_->setAccessibleName(qText(Texts::stopProcessLabel));
    stopFamily_ = new VorixButton(qText(Texts::stopFamily), false, stopButtons_);
    stopFamily_->setAccessibleName(qText(Texts::stopFamilyLabel));
    buttons->addWidget(stopProcess_);
    buttons->addWidget(stopFamily_);
    buttons->addStretch(1);
    main->addWidget(stopButtons_);

    // 12. The closing note.
    fixedLine(main, TextStyles::caption(), PulseTheme::secondaryInk, Texts::closingNote);
    // Takes up spare height, so the sections stay together at the top of a tall pane.
    main->addStretch(1);

    // Closing only empties the selection in the model; this handler neither hides the view nor
    // forgets the process.
    connect(close_, &QToolButton::clicked, this, [this] { live_.setSelection({}); });
    connect(review_, &QAbstractButton::clicked, this, [this] {
        // The handlers test process_ because it is empty before the first inspect() and after
        // clear().
        if (process_) live_.prepareRowStop(*process_, page_);
    });
    connect(openFolder_, &QAbstractButton::clicked, this, [this] {
        // The folder button is hidden for an empty directory, and the test here keeps an empty
        // path from being opened in any case. fromLocalFile() also escapes characters with a
        // meaning in URLs, so a folder named "a#b" is not cut at the "#".
        if (process_ && !process_->directory().empty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(process_->directory())));
    });
    connect(stopProcess_, &QAbstractButton::clicked, this, [this] {
        if (process_) live_.prepare({*process_});
    });
    connect(stopFamily_, &QAbstractButton::clicked, this, [this] {
        if (!process_) return;
        // The family as the newest pass knows it, not as it was drawn.
        std::vector<LiveProcess> family;
        // family() yields pointers, and the processes behind them are copied into values before
        // the list is handed to the model.
        for (const LiveProcess* member : ProcessInspector::family(*process_, live_.state().index))
            family.push_back(*member);
        live_.prepare(family);
    });
    // A new snapshot changes the figures, and a running action changes what the content offers, so
    // both lead to a new pass over the same process_.
    for (auto changed : {&LiveViewModel::snapshotChanged, &LiveViewModel::performingActionChanged})
        connect(&live_, changed, this, &ProcessInspectorView::refresh);
}

// Keeps its own copy, so the inspected process remains available after the snapshot it came from
// has been replaced.
void ProcessInspectorView::inspect(const LiveProcess& process) {
    process_ = process;
    refresh();
}

// Forgets the process and removes its panel, while content_ and shown_ stay as they are, since the
// other widgets still hold those texts. Inspecting a process with equal content afterwards
// rebuilds only the panel.
void ProcessInspectorView::clear() {
    process_.reset();
    delete understanding_;
    // showUnderstanding() tests this pointer before it asks for the key, so it must not be left
    // pointing at the deleted panel.
    understanding_ = nullptr;
}

void ProcessInspectorView::refresh() {
    if (!process_) return;
    const auto& state = live_.state();
    const LiveSnapshot* snapshot = state.snapshot ? &*state.snapshot : nullptr;
    // `now` is the snapshot's date where there is one, so times are reckoned to the moment of the
    // measurement and do not move on while no new snapshot arrives. The model's clock serves only
    // when there is no snapshot.
    ProcessInspectorContent next = ProcessInspector::content(
        *process_, {.page = page_,
                    .snapshot = snapshot,
                    .index = &state.index,
                    .history = &live_.processHistory(),
                    .performingAction = state.performingAction,
                    .now = snapshot ? snapshot->date() : live_.now()});
    // Stands before the comparison because the panel is not part of content_: it may need its
    // update, or a replacement, even when the rest is unchanged.
    showUnderstanding();
    // shown_ makes the first pass draw even if the content happens to equal the
    // default-constructed content_.
    if (shown_ && next == content_) return;
    // Has to be stored before the calls below, as they read content_ and take no argument.
    content_ = std::move(next);
    shown_ = true;
    showHeader();
    showContext();
    showHistory();
    showPorts();
    showFamily();
    showStopArea();
}

void ProcessInspectorView::showUnderstanding() {
    const LiveProcess* ancestor = live_.ancestorApp(*process_);
    // A different process instance or executable starts a fresh panel; passes over the same one keep it.
    if (understanding_ && understanding_->key() == ProcessEvidenceKey(*process_)) {
        // The ancestor is looked up on every pass and passed along, because it can change while
        // the process itself stays the same.
        understanding_->update(*process_, ancestor);
        return;
    }
    // Covers the first panel too, since deleting a null pointer does nothing. Deleting the old
    // panel also takes it out of the holder's layout, so there is one panel at a time.
    delete understanding_;
    understanding_ = new ProcessUnderstandingView(*process_, ancestor, checks_());
    understandingHolder_->addWidget(understanding_);
}

void ProcessInspectorView::showHeader() {
    const auto& c = content_;
    title_->display(c.title);
    identity_->display(c.identityLine);
    start_->display(c.startLine);
    staleness_->setVisible(c.stopReview);
    review_->setVisible(c.stopReview);
    // The button's text, state and help are set only while it is shown; a hidden button keeps its
    // old ones, which are replaced before it appears again.
    if (c.stopReview) {
        review_->setText(qText(c.stopReviewTitle));
        review_->setEnabled(c.stopReviewEnabled);
        setHelp(review_, qText(c.stopReviewHelp));
    }
    agentRows_->setVisible(c.agentNotes);
    recognizes_->display(c.recognizes, c.agentNotes);
}

void ProcessInspectorView::showContext() {
    const auto& c = content_;
    parent_->display(c.parentLine);
    running_->display(c.runningLine);
    memory_->display(c.memoryLine);
    directory_->display(c.directory, !c.directory.empty());
    // Follows the same condition as the directory line above, so the button appears exactly when
    // there is a folder to open.
    openFolder_->setVisible(!c.directory.empty());
    executable_->display(c.executable);
}

// One of three views is shown. A process that is not observed gets the "no longer observed" note,
// an observed one that is warming up gets that note, and any other gets its trend and peak. The
// growth hint needs the third view as well as its own flag, so it cannot appear beside either
// note.
void ProcessInspectorView::showHistory() {
    const auto& h = content_.history;
    rootOnly_->setVisible(h.rootOnlyNote);
    noLongerObserved_->setVisible(!h.observed);
    warmingUp_->setVisible(h.observed && h.warmingUp);
    const bool trend = h.observed && !h.warmingUp;
    trend_->display(h.trend, trend);
    peak_->display(h.peak, trend);
    growth_->setVisible(trend && h.growthHint);
    for (std::size_t i = 0; i < counters_.size(); ++i)
        counters_[i]->display(i < h.counters.size() ? h.counters[i] : std::string(), i < h.counters.size());
    countersNote_->setVisible(h.observed);
}

// Rows are kept and reused: the list grows to the largest number of ports seen and does not
// shrink. Going from three ports to one fills row 0 again and hides rows 1 and 2, which wait for a
// later process with more ports.
void ProcessInspectorView::showPorts() {
    const auto& c = content_;
    portsSection_->setTitle(qText(c.portsTitle));
    while (portRows_.size() < c.ports.size()) {
        portRows_.push_back(new PortRow);
        portList_->addWidget(portRows_.back());
    }
    for (std::size_t i = 0; i < portRows_.size(); ++i) {
        const bool used = i < c.ports.size();
        if (used) portRows_[i]->display(c.ports[i]);
        // The two are equal exactly when the row is in the wrong state, hidden though used or
        // shown though spare, so setHidden() is called only for a real change. isHidden() reports
        // the row's own flag, which makes the test valid even while the whole pane is out of
        // sight.
        if (portRows_[i]->isHidden() == used) portRows_[i]->setHidden(!used);
    }
    portsEmpty_->display(c.portsEmpty, !c.portsEmpty.empty());
    nonLoopback_->setVisible(c.nonLoopbackNote);
}

// Reuses its rows the same way as showPorts(): spare ones are hidden with their old texts and
// filled again before they reappear.
void ProcessInspectorView::showFamily() {
    const auto& c = content_;
    familySection_->setTitle(qText(c.familyTitle));
    while (memberRows_.size() < c.family.size()) {
        memberRows_.push_back(new MemberRow);
        memberList_->addWidget(memberRows_.back());
    }
    for (std::size_t i = 0; i < memberRows_.size(); ++i) {
        const bool used = i < c.family.size();
        if (used) {
            memberRows_[i]->name->display(qText(c.family[i].name));
            memberRows_[i]->pid->display(c.family[i].pid);
        }
        if (memberRows_[i]->isHidden() == used) memberRows_[i]->setHidden(!used);
    }
    familyMore_->display(c.familyMore, !c.familyMore.empty());
}

// Either the reason for a restriction or the buttons are shown, not both. The family button has
// its own condition on top, which counts only while the row holding the buttons is visible.
void ProcessInspectorView::showStopArea() {
    const auto& c = content_;
    const bool restricted = !c.stopRestriction.empty();
    restriction_->display(c.stopRestriction, restricted);
    stopButtons_->setVisible(!restricted);
    stopFamily_->setVisible(c.stopFamily);
}

// Gives the buttons in the order of the ports. Spare rows, which still exist but are hidden, are
// left out because the loop ends at the number of current ports.
std::vector<QToolButton*> ProcessInspectorView::copyButtons() const {
    std::vector<QToolButton*> out;
    for (std::size_t i = 0; i < content_.ports.size() && i < portRows_.size(); ++i) out.push_back(portRows_[i]->copy);
    return out;
}

// Collects the texts from the whole widget tree, including the nested panel. They come in the
// order of the tree, which need not be the order on screen.
QStringList ProcessInspectorView::shownTexts() const {
    QStringList out;
    for (const QWidget* widget : findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the widget would be visible if this view were shown, so the
        // result does not depend on the view being on screen. Hidden spare rows and notes drop out
        // here.
        if (!widget->isVisibleTo(this)) continue;
        if (const auto* text = qobject_cast<const QLabel*>(widget)) {
            if (!text->text().isEmpty()) out << text->text();
        } else if (const auto* button = dynamic_cast<const VorixButton*>(widget)) {
            out << button->text();
        } else if (const auto* section = dynamic_cast<const VorixDetailSection*>(widget)) {
            out << section->title();
        }
    }
    return out;
}

} // namespace pv
