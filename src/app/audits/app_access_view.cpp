/*
 * Draws the App access page from the controller's state and sends the user's clicks back to it.
 * build() creates the fixed parts once; update() then refills the list, the detail column, the
 * summary and the review sheet from what the controller holds. A click changes the controller,
 * whose changed() signal goes to scheduleUpdate(), and that gathers several changes into one
 * update() on the next turn of the event loop. The detail column is thrown away and rebuilt each
 * time, so what has to outlast a redraw lives in the controller or in members such as
 * selectionMoved_ and listSignature_. Click handlers copy the items they need, because the audit
 * can be replaced before the click comes.
 */
#include "audits/app_access_view.hpp"

#include "audits/access_review_sheet.hpp"
#include "audits/app_access_texts.hpp"
#include "audits/audits_look.hpp"
#include "audits/audits_texts.hpp"
#include "common/date_text.hpp"
#include "desktop/desktop_workspace.hpp"
#include "kit/tw_symbols.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/elided_line.hpp"
#include "widgets/search_field.hpp"
#include "theme/process_icon.hpp"
#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/live_page_look.hpp"
#include "widgets/text_line.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pv {

namespace texts = audits_texts;
namespace look = audits_look;
using Section = AppAccessController::Section;
using Status = AppAccessReviewStatus;

namespace {

// Leaves the date part out and gives the time in the current time locale; used for the scan's time
// and the code check's time.
QString timeOnly(Date date) {
    return QString::fromStdString(
        date_text::format(date, date_text::Style::none, date_text::Style::medium, date_text::currentTimeLocale()));
}

QWidget* symbolIcon(const QString& symbol, const tw::TWColor& color, int side, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setFixedSize(side, side);
    icon->setAlignment(Qt::AlignCenter);
    // The picture is 6 pixels smaller than its square, so a side of 28 gives a 22 pixel icon with
    // 3 pixels free on each side.
    icon->setPixmap(tw::TWSymbols::icon(symbol, color.toQColor()).pixmap(side - 6, side - 6));
    return icon;
}

// A list row's name or caption: one line that ends in "…" where the list is narrower than the text, so the
// row never asks for more width than the list has.
ElidedLine* oneLine(const QString& text, const QFont& font, const tw::TWColor& color, QWidget* parent) {
    auto* line = new ElidedLine(font, color, parent);
    line->display(text);
    return line;
}

// "Observed" at a row's trailing edge, always whole.
QLabel* observedTag(QWidget* parent) {
    QLabel* tag = look::label(texts::observed, TextStyles::caption(), PulseTheme::mintInk, parent);
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return tag;
}

// Changes one role in a copy of the button's palette, so its other colours stay as they were.
void tintButton(QToolButton* button, const tw::TWColor& color) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color.toQColor());
    button->setPalette(palette);
}

} // namespace

// The everyday constructor: the system's services and the shared desktop. The one below takes both
// from its caller.
AppAccessView::AppAccessView(LiveViewModel& live, std::string home, QWidget* parent)
    : AppAccessView(live, AppAccessController::Services::system(std::move(home)), DesktopWorkspace::shared(), parent) {}

// The controller is a child of the view and goes with it.
AppAccessView::AppAccessView(LiveViewModel& live, AppAccessController::Services services, DesktopWorkspace& desktop,
                             QWidget* parent)
    : QWidget(parent), controller_(new AppAccessController(live, std::move(services), this)), desktop_(desktop) {
    // Must come before update(), which writes to the widgets made here.
    build();
    // Redrawn once the event loop turns: a change may come from a button inside the column it rebuilds.
    connect(controller_, &AppAccessController::changed, this, &AppAccessView::scheduleUpdate);
    // Set at once and not queued, so the flag is up before the queued redraw reads it in
    // fillDetail().
    connect(controller_, &AppAccessController::selectionChanged, this, [this] { selectionMoved_ = true; });
    // The first fill is done directly, so the page has its content before the event loop turns.
    update();
}

// Creates the widgets that live as long as the page and connects them. Texts and visibility that
// depend on state are left to update(), so nothing here needs to run twice.
void AppAccessView::build() {
    fillWithFog(this);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    auto* title = look::label(texts::appAccessTitle, TextStyles::system(TextStyles::largeTitlePixels, QFont::DemiBold),
                              PulseTheme::ink, this);
    title->setAccessibleName(texts::appAccessTitle);
    titles->addWidget(title);
    titles->addWidget(look::label(texts::appAccessSubtitle, TextStyles::body(), PulseTheme::secondaryInk, this));
    header->addLayout(titles);
    header->addStretch(1);
    startup_ = new VorixButton(texts::reviewStartup, false, this);
    connect(startup_, &VorixButton::clicked, this, [this] { desktop_.openStartupApplications(); });
    header->addWidget(startup_, 0, Qt::AlignTop);
    refresh_ = new VorixButton(texts::refreshAudit, false, this);
    connect(refresh_, &VorixButton::clicked, controller_, &AppAccessController::refresh);
    header->addWidget(refresh_, 0, Qt::AlignTop);
    page->addLayout(header);

    // Banner.
    auto* banner = new QWidget(this);
    auto* bannerColumn = look::ruledBand(banner, 10, 5);
    bannerColumn->addWidget(look::label(texts::bannerTitle, TextStyles::headline(), PulseTheme::amber, banner));
    bannerColumn->addWidget(look::label(texts::bannerBody, TextStyles::callout(), PulseTheme::secondaryInk, banner, true));
    page->addWidget(banner);

    // Empty for now; update() fills and shows it only while the controller has an outcome message.
    message_ = look::label({}, TextStyles::callout(), PulseTheme::amber, this, true);
    page->addWidget(message_);

    // Search bar with the section picker at its start.
    search_ = new SearchField(texts::appSearchPlaceholder, texts::appSearchLabel, {}, TextStyles::body(), this);
    // Made as a child of the search field and later inserted into that field's own layout, so both
    // look like one bar.
    auto* picker = new QWidget(search_);
    picker->setFixedWidth(250);
    picker->setAccessibleName(texts::sectionLabel);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    sections_ = new QButtonGroup(picker);
    sections_->setExclusive(true);
    for (const auto& [section, name] : {std::pair{Section::apps, texts::sectionApps}, std::pair{Section::startup, texts::sectionStartup}}) {
        auto* segment = new QToolButton(picker);
        segment->setText(name);
        segment->setCheckable(true);
        // Matches the controller's starting section; later changes are followed in update().
        segment->setChecked(section == Section::apps);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setFont(TextStyles::callout(QFont::Medium));
        // The focused padding is one pixel less on each side, 2 and 7 instead of 3 and 8, which
        // gives room to the focus border.
        segment->setStyleSheet(QStringLiteral(
            "QToolButton { border: 1px solid rgba(107, 201, 158, 90); padding: 3px 8px; color: #c7e5db; background: black; }"
            "QToolButton:checked { background: rgba(107, 201, 158, 60); color: white; }"
            "QToolButton:focus { %1 padding: 2px 7px; }").arg(focus_ring::border()));
        // The enum value is the button's id, so the click handler can cast the id straight back to
        // a section.
        sections_->addButton(segment, static_cast<int>(section));
        pickerRow->addWidget(segment);
    }
    // idClicked comes from user clicks and not from setChecked(), so update() can set the checked
    // segment without calling back into the controller.
    connect(sections_, &QButtonGroup::idClicked, controller_,
            [this](int id) { controller_->setSection(static_cast<Section>(id)); });
    // The cast is unchecked and relies on the search field laying itself out in a QHBoxLayout.
    // Index 0 puts the picker before the field's own contents.
    static_cast<QHBoxLayout*>(search_->layout())->insertWidget(0, picker);
    // The picker stands before the search text: Tab reaches it first, right after the header's buttons.
    QWidget::setTabOrder(refresh_, sections_->button(static_cast<int>(Section::apps)));
    QWidget::setTabOrder(sections_->button(static_cast<int>(Section::apps)), sections_->button(static_cast<int>(Section::startup)));
    static_cast<QHBoxLayout*>(search_->layout())->setSpacing(12);
    // Each edit filters the lists anew; edits that arrive before the event loop turns share one
    // redraw.
    connect(search_->edit(), &QLineEdit::textChanged, controller_, &AppAccessController::setSearch);
    page->addWidget(search_);

    // Lists and detail.
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* listBox = new QWidget(body);
    auto* stack = new QGridLayout(listBox);
    stack->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(listBox);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows elide to the list's width, laid out again whenever it changes; nothing scrolls sideways.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: black; outline: none; } "
                                        "QListWidget::item { background: black; } "
                                        "QListWidget::item:selected { background: rgba(107, 201, 158, 26); }"));
    // Turns a row number into an id through shownIds_, which fillList() keeps in the same order as
    // the rows. Row -1, meaning no current row, clears the selection.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int index) {
        // While fillList() works, row changes are its own doing and not the user's choice. Passing
        // them on would overwrite the selection it is about to restore.
        if (filling_) return;
        controller_->setSelectedPath(index >= 0 && index < static_cast<int>(shownIds_.size())
                                         ? std::optional<std::string>(shownIds_[static_cast<std::size_t>(index)])
                                         : std::nullopt);
    });
    stack->addWidget(list_, 0, 0);
    overlay_ = new look::EmptyState(listBox);
    // Same grid cell as the list, so the empty-state message lies over it instead of taking space
    // beside it.
    stack->addWidget(overlay_, 0, 0);
    listBox->setMinimumSize(280, 100);
    row->addWidget(listBox, 1);
    row->addWidget(look::divider(body, true));
    scroll_ = new QScrollArea(body);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The detail column follows the area's width. Together with the hidden horizontal bar this
    // keeps its text within the pane.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setMinimumWidth(280);
    // Tab goes through the controls inside, which the area scrolls to; the area itself is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(scroll_, 1);
    body->setMinimumHeight(100);
    page->addWidget(body, 1);

    // Summary.
    summaryBox_ = new QWidget(this);
    auto* summaryColumn = new QVBoxLayout(summaryBox_);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(3);
    summary_ = look::label({}, TextStyles::caption(), PulseTheme::secondaryInk, summaryBox_);
    startupSummary_ = look::label({}, TextStyles::caption(), PulseTheme::secondaryInk, summaryBox_);
    summaryColumn->addWidget(summary_);
    summaryColumn->addWidget(startupSummary_);
    page->addWidget(summaryBox_);
}

// Builds one row's widget; fillList() gives it its size, its accessible name and its place. The
// names take the spare width, so on a narrow list they shorten and the "Observed" tag stays whole.
QWidget* AppAccessView::appRow(const AppAccessAuditItem& app) {
    auto* row = new QWidget(list_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 5, 4, 5);
    line->setSpacing(8);
    line->addWidget(new AppBundleIcon(QString::fromStdString(app.path), 28, row, QString::fromStdString(app.name)));
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    names->addWidget(oneLine(QString::fromStdString(app.name), TextStyles::body(QFont::Medium), PulseTheme::ink, row));
    names->addWidget(oneLine(qText(controller_->listCue(app)), TextStyles::caption(), PulseTheme::secondaryInk, row));
    line->addLayout(names, 1);
    if (app.observedProcesses > 0) line->addWidget(observedTag(row));
    return row;
}

// Same layout as an application's row, with the icon chosen by whether the launch file names an
// application.
QWidget* AppAccessView::startupRow(const StartupAuditItem& item) {
    auto* row = new QWidget(list_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 5, 4, 5);
    line->setSpacing(8);
    if (item.appPath) {
        // Without an icon, the monogram of the app it starts, as the app's own row shows it.
        QString name = QString::fromStdString(item.label);
        // The item knows only the application's path, so the name is looked up in the audit. If no
        // application there has that path, the item's own label serves.
        if (const auto& audit = controller_->audit())
            for (const auto& app : audit->apps)
                if (app.path == *item.appPath) name = QString::fromStdString(app.name);
        line->addWidget(new AppBundleIcon(QString::fromStdString(*item.appPath), 28, row, name));
    }
    else
        line->addWidget(symbolIcon(QStringLiteral("gearshape.2"), PulseTheme::amber, 28, row));
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    names->addWidget(oneLine(QString::fromStdString(item.label), TextStyles::body(QFont::Medium), PulseTheme::ink, row));
    names->addWidget(oneLine(QString::fromStdString(item.context + " · " + item.launch), TextStyles::caption(),
                             PulseTheme::secondaryInk, row));
    line->addLayout(names, 1);
    if (item.observedRunning) line->addWidget(observedTag(row));
    return row;
}

// Gathers changes: switching the section with something selected emits changed() twice, yet the
// page is rebuilt once. The queued call is tied to the view, so Qt drops it if the view is
// destroyed first.
void AppAccessView::scheduleUpdate() {
    if (updatePending_) return;
    updatePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before update() and not after it, so a change signalled during the redraw
            // queues another pass instead of being lost.
            updatePending_ = false;
            update();
        },
        Qt::QueuedConnection);
}

void AppAccessView::fillList() {
    // The rows as they would be drawn; the list is rebuilt only when they change.
    std::vector<std::string> signature{controller_->section() == Section::apps ? "apps" : "startup"};
    // One string for each row, made of the id and the texts drawn in it: an application at /a
    // named B with cue C and 2 processes gives "/a|B|C|2". Whatever else a row comes to show has
    // to join its string, or the list would keep the old drawing.
    if (controller_->section() == Section::apps)
        for (const AppAccessAuditItem* app : controller_->apps())
            signature.push_back(app->path + "|" + app->name + "|" + std::string(controller_->listCue(*app)) + "|" +
                                std::to_string(app->observedProcesses));
    else
        for (const StartupAuditItem* item : controller_->startupItems())
            signature.push_back(item->id + "|" + item->label + "|" + item->context + "|" + item->launch + "|" +
                                (item->observedRunning ? "1" : "0"));
    // Raised before the list is touched: clear() and setCurrentRow() both emit currentRowChanged,
    // and the handler would take a cleared list for a cleared selection.
    filling_ = true;
    if (signature != listSignature_) {
    listSignature_ = std::move(signature);
    // Also deletes the row widgets that setItemWidget() gave to the list. shownIds_ is emptied
    // with it, so rows and ids never go out of step.
    list_->clear();
    shownIds_.clear();
    // Appends the row widget and its id together, which keeps index i of shownIds_ equal to row i
    // of the list.
    const auto add = [this](const std::string& id, QWidget* row) {
        auto* item = new QListWidgetItem(list_);
        // The row is a plain widget without a text of its own, so a screen reader is given the
        // non-empty texts of its labels, joined by spaces.
        row->setAccessibleName(QStringList([&] {
                                   QStringList parts;
                                   for (QLabel* l : row->findChildren<QLabel*>())
                                       if (!l->text().isEmpty()) parts << l->text();
                                   return parts;
                               }())
                                   .join(QLatin1Char(' ')));
        // The list does not measure an item's widget itself; without this hint the row would not
        // get the height its contents need.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
        shownIds_.push_back(id);
    };
    if (controller_->section() == Section::apps)
        for (const AppAccessAuditItem* app : controller_->apps())
            add(app->path, appRow(*app));
    else
        for (const StartupAuditItem* item : controller_->startupItems())
            add(item->id, startupRow(*item));
    }
    // Finds the controller's selection among the rows, even when the list was not rebuilt. If the
    // search hides the selected item, this stays -1 and no row is marked, while the controller
    // keeps the path for when the item shows again.
    int current = -1;
    if (const auto& selected = controller_->selectedPath())
        for (std::size_t i = 0; i < shownIds_.size(); ++i)
            if (shownIds_[i] == *selected) current = static_cast<int>(i);
    list_->setCurrentRow(current);
    // Having no current row and having no selected row are separate states in Qt, so the highlight
    // is removed as well.
    if (current < 0) list_->clearSelection();
    // Lowered only after the current row is set, so from here on row changes are the user's.
    filling_ = false;
}

// Gives the non-empty label texts of one row. A row number outside the list has no item and yields
// an empty list.
QStringList AppAccessView::rowTexts(int row) const {
    QStringList out;
    QListWidgetItem* item = list_->item(row);
    if (item == nullptr) return out;
    for (QLabel* label : list_->itemWidget(item)->findChildren<QLabel*>())
        if (!label->text().isEmpty()) out << label->text();
    return out;
}

// Shown when nothing is selected in the current section, or when the search hides what is
// selected.
void AppAccessView::placeholder(QVBoxLayout* column) {
    column->addWidget(look::label(texts::placeholderTitle, TextStyles::title2(QFont::Bold), PulseTheme::ink, detail_, true));
    column->addWidget(look::label(texts::placeholderBody, TextStyles::body(), PulseTheme::secondaryInk, detail_, true));
    column->addWidget(look::label(texts::placeholderCaption, TextStyles::callout(), PulseTheme::secondaryInk, detail_, true));
}

// Builds one area's row: its name, an optional action button, the menu that records what the user
// saw, and lines for the note and the stored decision. The note is the user's own record and the
// decision comes from the desktop's store, so either can be there without the other.
void AppAccessView::reviewRow(QVBoxLayout* column, const AppAccessAuditItem& app, std::string_view area) {
    // The login items area goes to the startup applications instead of the settings, and has its
    // own wording for the statuses.
    const bool loginItems = area == AppAccessReviewStore::loginItemsArea;
    const AppAccessReviewNote* note = controller_->note(app, area);
    auto* rowBox = new QWidget(detail_);
    auto* rowColumn = new QVBoxLayout(rowBox);
    rowColumn->setContentsMargins(0, 4, 0, 0);
    rowColumn->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->addWidget(look::label(texts::areaName(area), TextStyles::body(), PulseTheme::ink, rowBox));
    first->addStretch(1);
    // The click handlers outlive this call, so they capture an owned string and not the view
    // passed in.
    const std::string areaText(area);
    // Reset forgets a decision the desktop's store holds; a note alone only points to the settings.
    const auto candidate = controller_->resetCandidate(app, area);
    // "Change in Settings" only where there is a settings program to open; the startup row opens its folder.
    const bool changeable = note != nullptr && note->status == Status::shownAllowed && (loginItems || desktop_.knowsSettings());
    if (candidate || changeable) {
        // A reset goes before the pointer to the settings: where the store holds a decision and
        // the note says "shown allowed", the row offers Reset only.
        auto* action = new VorixButton(candidate ? texts::resetEllipsis : texts::changeInSettings, false, rowBox);
        if (candidate) {
            action->setAccessibleName(QStringLiteral("Reset ") + texts::areaName(area) + QStringLiteral(" decision for ") +
                                      QString::fromStdString(app.name));
            // Only puts the candidate up for review; the reset itself waits for confirmation in
            // the sheet.
            connect(action, &VorixButton::clicked, controller_, [this, c = *candidate] { controller_->reviewPermission(c); });
        } else if (loginItems) {
            connect(action, &VorixButton::clicked, this, [this] { desktop_.openStartupApplications(); });
        } else {
            connect(action, &VorixButton::clicked, this, [this] { desktop_.openSettings(); });
        }
        first->addWidget(action);
    }
    // The note may be null here; the label then has to speak for an area without a note.
    const QString status = qText(AppAccessLists::statusLabel(note, loginItems));
    auto* menuButton = new QToolButton(rowBox);
    menuButton->setText(status);
    menuButton->setFont(TextStyles::callout());
    // The button has no action of its own, so a click opens the menu at once.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setAutoRaise(true);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { background: transparent; } "
                                             "QToolButton::menu-indicator { image: none; }") +
                              live_look::ringedToolButton(2, 4));
    // Amber marks only the "shown allowed" status; the other statuses and a missing note stay in
    // the quieter colour.
    tintButton(menuButton, note != nullptr && note->status == Status::shownAllowed ? PulseTheme::amber
                                                                                   : PulseTheme::secondaryInk);
    menuButton->setAccessibleName(texts::areaName(area) + QStringLiteral(": ") + status);
    // A child of its button, so it is deleted with the row when the detail column is rebuilt.
    auto* menu = new QMenu(menuButton);
    for (const Status choice : {Status::shownAllowed, Status::shownOff, Status::notListed}) {
        QAction* item = menu->addAction(qText(AppAccessLists::statusItem(choice, loginItems)));
        // The application is copied into the handler, since a scan may replace the audit, and with
        // it this reference, while the menu exists.
        connect(item, &QAction::triggered, controller_,
                [this, choice, app, areaText] { controller_->record(choice, app, areaText); });
    }
    // Clearing is offered only when there is a note to clear.
    if (note != nullptr) {
        menu->addSeparator();
        QAction* clear = menu->addAction(texts::clearNote);
        connect(clear, &QAction::triggered, controller_, [this, app, areaText] { controller_->removeNote(app, areaText); });
    }
    menuButton->setMenu(menu);
    first->addWidget(menuButton);
    rowColumn->addLayout(first);
    if (note != nullptr)
        rowColumn->addWidget(look::label(qText(app_access_texts::noteCheckedPrefix) +
                                             QString::fromStdString(date_text::mediumDateShortTime(note->checkedAt)) +
                                             qText(app_access_texts::noteCheckedSuffix),
                                         TextStyles::caption(), PulseTheme::secondaryInk, rowBox));
    // Shown with or without a note. It appears only when the last reading of the store succeeded
    // and has an entry for this application and area.
    if (const auto* stored = controller_->storedDecision(app, area))
        rowColumn->addWidget(look::label(QString::fromStdString(AppAccessLists::storedDecisionLine(area, *stored)),
                                         TextStyles::caption(), PulseTheme::mintInk, rowBox, true));
    rowColumn->addSpacing(4);
    rowColumn->addWidget(look::divider(rowBox));
    column->addWidget(rowBox);
}

// The evidence block for one launch file, used both for each file listed under an application and
// for a launch file selected on its own.
void AppAccessView::startupSummary(QVBoxLayout* column, const StartupAuditItem& item) {
    auto* box = new QWidget(detail_);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 8);
    lines->setSpacing(4);
    lines->addWidget(look::divider(box));
    lines->addSpacing(4);
    lines->addWidget(look::label(QString::fromStdString(item.context), TextStyles::body(QFont::Medium), PulseTheme::ink, box));
    // Left out when the launch file leads to no known application; a missing executable, in
    // contrast, gets a line that says so.
    if (item.appPath)
        lines->addWidget(look::label(texts::appPrefix + QString::fromStdString(*item.appPath), TextStyles::caption(),
                                     PulseTheme::ink, box, true, true));
    lines->addWidget(look::label(QString::fromStdString(item.launch), TextStyles::body(), PulseTheme::ink, box, true));
    lines->addWidget(look::label(QString::fromStdString(item.keepAlive), TextStyles::body(), PulseTheme::ink, box, true));
    lines->addWidget(look::label(qText(AppAccessLists::launchRunningLine(controller_->audit().get(), item)),
                                 TextStyles::body(), PulseTheme::ink, box, true));
    lines->addWidget(look::label(item.executable ? QString::fromStdString(*item.executable)
                                                 : qText(app_access_texts::executableUnavailable),
                                 TextStyles::caption(), PulseTheme::ink, box, true, true));
    lines->addWidget(look::label(QString::fromStdString(item.source), TextStyles::caption(), PulseTheme::secondaryInk,
                                 box, true, true));
    auto* buttons = new QHBoxLayout;
    auto* reveal = new VorixButton(texts::revealInFileManager, false, box);
    // The path is copied into the handler, so revealing the file does not depend on the audit
    // still holding this item.
    connect(reveal, &VorixButton::clicked, this,
            [this, source = QString::fromStdString(item.source)] { desktop_.revealFile(source); });
    buttons->addWidget(reveal);
    // Only launch files of the user's own scope offer the move; others can be looked at and
    // revealed.
    if (item.scope == StartupAuditItem::Scope::user) {
        auto* trash = new look::CoralButton(texts::moveToTrashEllipsis, box);
        // The first step only: it forms the candidate, and the sheet opens when the controller
        // accepts it. A refusal appears as the message at the top of the page.
        connect(trash, &VorixButton::clicked, controller_, [this, item] { controller_->prepareTrash(item); });
        buttons->addWidget(trash);
    }
    buttons->addStretch(1);
    lines->addLayout(buttons);
    column->addWidget(box);
}

// Fills the column in two parts: first what the user can review and record in the settings, then
// the evidence read from the system. The reference is used while building; the handlers keep
// copies.
void AppAccessView::appDetail(QVBoxLayout* column, const AppAccessAuditItem& app) {
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new AppBundleIcon(QString::fromStdString(app.path), 44, detail_, QString::fromStdString(app.name)));
    auto* name = look::label(QString::fromStdString(app.name), TextStyles::title2(QFont::Bold), PulseTheme::ink, detail_, true);
    head->addWidget(name, 1);
    column->addLayout(head);
    column->addWidget(look::label(QString::fromStdString(app.path), TextStyles::caption(), PulseTheme::secondaryInk,
                                  detail_, true, true));
    // An application without a bundle ID gets no line here, and its rows offer no reset either,
    // since stored decisions are found by that ID.
    if (app.bundleID)
        column->addWidget(look::label(texts::bundleIDPrefix + QString::fromStdString(*app.bundleID), TextStyles::caption(),
                                      PulseTheme::ink, detail_, true, true));
    column->addWidget(look::label(texts::reviewInSettings, TextStyles::headline(), PulseTheme::ink, detail_));
    column->addWidget(look::label(texts::reviewInSettingsBody, TextStyles::callout(), PulseTheme::secondaryInk, detail_, true));
    // A running reading hides the error of the one before it. The error line needs a reading that
    // has ended and failed; before the first reading neither line is shown.
    if (controller_->readingDecisions())
        column->addWidget(look::label(qText(app_access_texts::storeReading), TextStyles::callout(),
                                      PulseTheme::secondaryInk, detail_, true));
    else if (const auto& decisions = controller_->storedDecisions(); decisions && !*decisions)
        column->addWidget(look::label(qText(app_access_texts::storeUnavailable) + QString::fromStdString(decisions->error()),
                                      TextStyles::callout(), PulseTheme::secondaryInk, detail_, true));
    auto* startup = new VorixButton(texts::reviewStartup, false, detail_);
    connect(startup, &VorixButton::clicked, this, [this] { desktop_.openStartupApplications(); });
    column->addWidget(startup, 0, Qt::AlignLeft);
    // Placed by hand above the settings button, because this area is changed in the startup
    // applications and not in the settings.
    reviewRow(column, app, AppAccessReviewStore::loginItemsArea);
    // Without a settings program the button stays in view but disabled, and its text says why.
    const bool settingsKnown = desktop_.knowsSettings();
    auto* settings = new VorixButton(settingsKnown ? texts::openSettings : texts::noSettingsApp, false, detail_);
    settings->setEnabled(settingsKnown);
    connect(settings, &VorixButton::clicked, this, [this] { desktop_.openSettings(); });
    column->addWidget(settings, 0, Qt::AlignLeft);
    for (const auto area : controller_->reviewAreas(app, true))
        reviewRow(column, app, area);

    // Created without a parent and handed to the disclosure group. The rows below start as
    // children of detail_, but adding them to this widget's layout moves them here.
    auto* others = new QWidget;
    auto* othersColumn = new QVBoxLayout(others);
    othersColumn->setContentsMargins(0, 0, 0, 0);
    othersColumn->setSpacing(12);
    auto* group = new DisclosureGroup(texts::otherPrivacyCategories, others, detail_);
    for (const auto area : controller_->reviewAreas(app, false))
        reviewRow(othersColumn, app, area);
    // The group is new on each redraw, so its open state is restored from the controller. Without
    // this, recording a note inside it would close it.
    group->setExpanded(controller_->showOtherAreas());
    // Follows the user's clicks and not setExpanded(), so restoring the state above is not
    // reported back as a change.
    connect(group->toggle(), &QToolButton::clicked, controller_,
            [this, group] { controller_->setShowOtherAreas(group->isExpanded()); });
    column->addWidget(group);

    if (controller_->reviewPriority(app) == 4)
        column->addWidget(look::label(texts::reviewCue, TextStyles::body(), PulseTheme::amber, detail_, true));
    // The flag belongs to the last save and not to one area, so it is shown once for the
    // application; choosing another item lowers it.
    if (controller_->reviewSaveFailed())
        column->addWidget(look::label(texts::saveFailed, TextStyles::body(), PulseTheme::coral, detail_, true));

    column->addWidget(look::label(texts::readOnlyEvidence, TextStyles::headline(), PulseTheme::ink, detail_));
    column->addWidget(look::label(QString::fromStdString(AppAccessLists::runningLine(controller_->audit().get(), app)),
                                  TextStyles::body(), PulseTheme::ink, detail_, true));
    column->addWidget(look::label(texts::launchFiles, TextStyles::subheadline(QFont::Bold), PulseTheme::ink, detail_));
    // Says so in words; an empty list would otherwise leave a heading with nothing under it.
    if (app.startupItems.empty())
        column->addWidget(look::label(texts::noLaunchFile, TextStyles::body(), PulseTheme::ink, detail_, true));
    for (const auto& item : app.startupItems)
        startupSummary(column, item);
    column->addWidget(look::label(texts::appDeclarations, TextStyles::subheadline(QFont::Bold), PulseTheme::ink, detail_));
    column->addWidget(look::label(QString::fromStdString(AppAccessLists::declarationsLine(app)), TextStyles::body(),
                                  PulseTheme::secondaryInk, detail_, true));
    column->addWidget(look::label(texts::codeDeclarations, TextStyles::headline(), PulseTheme::ink, detail_));
    // Belongs to the application shown: the controller clears it when the selection changes and
    // drops a reading that comes back for another path.
    if (const auto& evidence = controller_->codeEvidence()) {
        for (const auto& line : AppAccessLists::codeLines(*evidence))
            column->addWidget(look::label(QString::fromStdString(line.text), TextStyles::body(),
                                          line.secondary ? PulseTheme::secondaryInk : PulseTheme::ink, detail_, true,
                                          line.selectable));
        column->addWidget(look::label(qText(app_access_texts::codeCheckedPrefix) + timeOnly(evidence->checkedAt),
                                      TextStyles::caption(), PulseTheme::secondaryInk, detail_));
    }
    auto* inspect = new VorixButton(controller_->checkingCode() ? texts::checkingCode : texts::inspectCode, false, detail_);
    // Disabled during a reading, which also covers one started for an application selected
    // earlier.
    inspect->setEnabled(!controller_->checkingCode());
    connect(inspect, &VorixButton::clicked, controller_, [this, app] { controller_->inspectCode(app); });
    column->addWidget(inspect, 0, Qt::AlignLeft);
}

// Shows the same block as under an application, with the label as title, followed by a caveat and
// the way to the startup applications.
void AppAccessView::startupDetail(QVBoxLayout* column, const StartupAuditItem& item) {
    column->addWidget(look::label(QString::fromStdString(item.label), TextStyles::title2(QFont::Bold), PulseTheme::ink,
                                  detail_, true));
    startupSummary(column, item);
    column->addWidget(look::label(texts::launchFileCaveat, TextStyles::caption(), PulseTheme::secondaryInk, detail_, true));
    auto* startup = new VorixButton(texts::reviewStartup, false, detail_);
    connect(startup, &VorixButton::clicked, this, [this] { desktop_.openStartupApplications(); });
    column->addWidget(startup, 0, Qt::AlignLeft);
}

void AppAccessView::fillDetail() {
    // Read before the old column is taken out. With the bar at 340, recording a note rebuilds the
    // column and returns to 340, while choosing another application starts at 0.
    const int keptScroll = selectionMoved_ ? 0 : scroll_->verticalScrollBar()->value();
    selectionMoved_ = false;
    // Set before any of the builders run, since they use detail_ as the parent of what they
    // create.
    detail_ = new QWidget;
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(12);
    // Only the pointer of the current section can be set, as selectedPath_ means a path in one
    // section and an item id in the other.
    const AppAccessAuditItem* app = controller_->section() == Section::apps ? controller_->selectedApp() : nullptr;
    const StartupAuditItem* item = controller_->section() == Section::startup ? controller_->selectedStartup() : nullptr;
    if (app != nullptr)
        appDetail(column, *app);
    else if (item != nullptr)
        startupDetail(column, *item);
    else
        placeholder(column);
    column->addStretch(1);
    // takeWidget() hands the old column back to us. Its deletion waits for the event loop, so a
    // control in it that is still delivering a signal is not destroyed underneath.
    if (QWidget* previous = scroll_->takeWidget()) previous->deleteLater();
    scroll_->setWidget(detail_);
    // The scroll bar keeps the value within its range, so a position beyond the end of a shorter
    // column is cut to what it allows.
    scroll_->verticalScrollBar()->setValue(keptScroll);
}

// Lets the sheet follow the controller's candidates: it opens when one appears and closes when
// both are gone, whether by cancelling or because the action ended. Clicks therefore change only
// the controller, and no handler opens or closes a sheet itself.
void AppAccessView::followSheets() {
    const bool wantTrash = controller_->fileReview().has_value();
    const bool wantReset = controller_->permissionReview().has_value();
    if (sheet_ && !wantTrash && !wantReset) {
        sheet_->hide();
        // The change that closes the sheet may have come from one of its own buttons, so it is
        // hidden now and deleted later.
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    // At most one sheet stands at a time; a sheet already up is left as it is on later redraws.
    // Should both candidates be set, the file move comes first.
    if (!sheet_ && (wantTrash || wantReset)) {
        sheet_ = wantTrash ? new AccessReviewSheet(*controller_, *controller_->fileReview(), this)
                           : new AccessReviewSheet(*controller_, *controller_->permissionReview(), this);
        sheet_->open();
    }
}

// Rebuilds the page from the controller and may run any number of times. It hides
// QWidget::update(), so a plain update() in this class refills the page rather than asking for a
// repaint.
void AppAccessView::update() {
    const bool scanning = controller_->scanning();
    refresh_->setText(scanning ? texts::checking : texts::refreshAudit);
    refresh_->setEnabled(!scanning);
    // The two texts differ in length, so the layout is told to measure the button again.
    refresh_->updateGeometry();

    message_->setVisible(controller_->actionMessage().has_value());
    message_->setText(controller_->actionMessage().value_or(QString()));

    // Brings the picker in line with the controller without a click signal, so it does not set the
    // section again.
    if (QAbstractButton* button = sections_->button(static_cast<int>(controller_->section()))) button->setChecked(true);

    // Comes before the overlay, which reads shownIds_ to learn whether any row is left.
    fillList();
    const auto& audit = controller_->audit();
    // Tested before the empty list: without an audit the list is empty too, and "no matches" would
    // be the wrong message while the first scan is still to come.
    if (!audit)
        overlay_->show({}, texts::checkingMetadata);
    else if (shownIds_.empty())
        overlay_->show(controller_->section() == Section::apps ? QStringLiteral("app.dashed") : QStringLiteral("gearshape.2"),
                       controller_->section() == Section::apps ? texts::noMatchingApps : texts::noMatchingLaunchFiles);
    else
        overlay_->hide();

    fillDetail();

    summaryBox_->setVisible(audit != nullptr);
    // The pointer is null until the first scan ends, and both lines are written from the audit.
    if (audit) {
        summary_->setText(QString::fromStdString(AppAccessLists::summaryLine(*audit, timeOnly(audit->date).toStdString())));
        startupSummary_->setText(QString::fromStdString(AppAccessLists::startupSummaryLine(*audit)));
    }
    // Last, so a sheet opens over a page that already shows the same state.
    followSheets();
}

void AppAccessView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs each time the page is shown: the notes are read again, and a scan starts only if no
    // audit is there yet.
    controller_->appeared();
}

void AppAccessView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Asks the scan that the page's appearance started to stop; one started with the refresh
    // button goes on.
    controller_->disappeared();
}

} // namespace pv
