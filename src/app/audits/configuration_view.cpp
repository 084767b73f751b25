/*
 * Builds the page once, then redraws it from the controller whenever changed() arrives. User input
 * goes the other way: clicks, typing and row choices call the controller, which alters its state
 * and signals, and update() brings buttons, rows, overlay, detail and footer in line. shownPaths_
 * ties the two directions together, since row i of the list stands for path i. filling_ keeps the
 * list's own signals from being taken for a user's choice while the rows are refilled.
 */
#include "audits/configuration_view.hpp"

#include "audits/audits_look.hpp"
#include "audits/audits_texts.hpp"
#include "common/date_text.hpp"
#include "desktop/desktop_workspace.hpp"
#include "kit/tw_section_header.hpp"
#include "kit/tw_status_pill.hpp"
#include "kit/tw_symbols.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_artwork.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/search_field.hpp"
#include "widgets/tinted_display.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pv {

namespace texts = audits_texts;
namespace look = audits_look;
using Key = ConfigurationRows::SortKey;

namespace {

// Headers and rows share these measures, which is what lines the columns up. In a table 800 wide
// the insets take 8, two gaps 24 and the fixed columns 290, leaving 478 for the file column.
constexpr int toolWidth = 110;
constexpr int statusWidth = 180;
constexpr int rowInset = 4;
constexpr int columnGap = 12;

struct Column {
    Key key;
    const QString* title;
    int width; // 0: the remaining width
};
// The order here is the order from left to right. The key, not the position, picks the slot in
// sortButtons_, so the enum's values must stay within its three slots.
const Column columns[] = {{Key::path, &texts::columnFile, 0},
                          {Key::owner, &texts::columnTool, toolWidth},
                          {Key::status, &texts::columnStatus, statusWidth}};

} // namespace

// The new controller has no parent at this point; the constructor it delegates to adopts it.
ConfigurationView::ConfigurationView(std::string home, QWidget* parent)
    : ConfigurationView(new ConfigurationController(std::move(home)),
                        [](const QString& path) { DesktopWorkspace::shared().revealFile(path); }, parent) {}

// Takes ownership of the controller, which must therefore be on the heap and not be deleted by the
// caller. build() comes before the connection and the first update(), because update() uses the
// widgets without checking them for null.
ConfigurationView::ConfigurationView(ConfigurationController* controller, Reveal reveal, QWidget* parent)
    : QWidget(parent), controller_(controller), revealFile_(std::move(reveal)) {
    controller_->setParent(this);
    build();
    connect(controller_, &ConfigurationController::changed, this, &ConfigurationView::update);
    update();
}

// Gives null until build() has filled the slot for this key.
look::SortHeader* ConfigurationView::sortButton(Key key) const {
    return sortButtons_[static_cast<int>(key)];
}

void ConfigurationView::build() {
    fillWithFog(this);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(18);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto* title = new tw::TWSectionHeader(std::nullopt, texts::configurationTitle, std::nullopt, std::nullopt,
                                          Qt::AlignLeading, 30, this);
    title->setAccessibleName(texts::configurationTitle);
    titles->addWidget(title);
    titles->addWidget(look::label(texts::configurationSubtitle, TextStyles::body(), PulseTheme::secondaryInk, this));
    header->addLayout(titles);
    auto* artwork = new VorixArtwork(false, 5, this);
    artwork->setFixedSize(72, 72);
    header->addWidget(artwork, 0, Qt::AlignTop);
    header->addStretch(1);
    refresh_ = new VorixButton(texts::refresh, false, this);
    connect(refresh_, &VorixButton::clicked, controller_, &ConfigurationController::refresh);
    header->addWidget(refresh_, 0, Qt::AlignTop);
    page->addLayout(header);

    // Notes band.
    auto* band = new QWidget(this);
    auto* notes = look::ruledBand(band, 12, 6);
    auto* display = new TintedDisplay(texts::metadataOnly, 17, PulseTheme::mintInk, band);
    display->setAccessibleName(texts::metadataOnly);
    notes->addWidget(display);
    notes->addWidget(look::label(texts::configurationNotes, TextStyles::callout(), PulseTheme::secondaryInk, band, true));
    page->addWidget(band);

    // Search.
    search_ = new SearchField(texts::configurationSearchPlaceholder, texts::configurationSearchLabel,
                              texts::clearConfigurationSearch, TextStyles::body(), this);
    // Each edit of the text goes straight to the controller, so the rows are filtered while the
    // user types.
    connect(search_->edit(), &QLineEdit::textChanged, controller_, &ConfigurationController::setSearch);
    page->addWidget(search_);

    // Table: sortable headers, a rule, the rows with the overlay over them.
    auto* table = new QWidget(this);
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    headers_ = new QHBoxLayout;
    headers_->setContentsMargins(rowInset, 0, rowInset, 8);
    headers_->setSpacing(columnGap);
    for (const auto& column : columns) {
        auto* button = new look::SortHeader(*column.title, table);
        button->setAccessibleName(texts::sortBy + column.title->toLower());
        // The key is copied into the handler. The controller decides whether the click reverses
        // the direction or starts an ascending sort, and the header shows the outcome only through
        // update().
        connect(button, &QAbstractButton::clicked, controller_, [this, key = column.key] { controller_->sortBy(key); });
        // Fixed columns get their exact width; the one with width 0 gets the stretch and takes
        // what remains.
        if (column.width > 0) {
            button->setFixedWidth(column.width);
            headers_->addWidget(button);
        } else {
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            headers_->addWidget(button, 1);
        }
        sortButtons_[static_cast<int>(column.key)] = button;
    }
    tableColumn->addLayout(headers_);
    tableColumn->addWidget(look::divider(table));
    // The list and the overlay share one grid cell. The overlay is created after the list and so
    // lies above it, covering the rows' area with its message when shown.
    auto* stack = new QGridLayout;
    list_ = new QListWidget(table);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: black; outline: none; } "
                                        "QListWidget::item { background: black; } "
                                        "QListWidget::item:selected { background: rgba(107, 201, 158, 26); }"));
    // Row -1 means that no row is current and becomes an empty selection. The upper bound keeps
    // the index within shownPaths_, and the filling_ test ignores the changes fillRows() makes
    // itself.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_) return;
        controller_->setSelection(row >= 0 && row < static_cast<int>(shownPaths_.size())
                                      ? std::optional<std::string>(shownPaths_[static_cast<std::size_t>(row)])
                                      : std::nullopt);
    });
    // The headers end where the rows end: a scroll bar takes its width from the rows, so it is kept from the
    // headers too while it shows.
    list_->verticalScrollBar()->installEventFilter(this);
    stack->addWidget(list_, 0, 0);
    overlay_ = new look::EmptyState(table);
    stack->addWidget(overlay_, 0, 0);
    tableColumn->addLayout(stack, 1);
    table->setMinimumHeight(100);
    page->addWidget(table, 1);

    // Detail of the selected file.
    detail_ = new QWidget(this);
    auto* detailColumn = new QVBoxLayout(detail_);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(6);
    detailPath_ = look::label({}, TextStyles::caption(), PulseTheme::ink, detail_, true, true);
    detailColumn->addWidget(detailPath_);
    detailLine_ = look::label({}, TextStyles::caption(), PulseTheme::secondaryInk, detail_);
    detailColumn->addWidget(detailLine_);
    auto* revealRow = new QHBoxLayout;
    revealRow->addWidget(look::label(texts::knownLocation, TextStyles::caption(), PulseTheme::secondaryInk, detail_));
    revealRow->addStretch(1);
    reveal_ = new VorixButton(texts::revealInFileManagerLower, false, detail_);
    reveal_->setAccessibleName(texts::revealInFileManager);
    // Asks for the selected file at the moment of the click and keeps no pointer from an earlier
    // update, as a new scan may have replaced the files since.
    connect(reveal_, &VorixButton::clicked, this, [this] {
        if (const ConfigurationFile* file = controller_->selected()) revealFile_(QString::fromStdString(file->path));
    });
    revealRow->addWidget(reveal_);
    detailColumn->addLayout(revealRow);
    page->addWidget(detail_);

    // Footer.
    footer_ = new QWidget(this);
    auto* footerColumn = new QVBoxLayout(footer_);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(3);
    footerCount_ = look::label({}, TextStyles::caption(), PulseTheme::secondaryInk, footer_);
    footerTime_ = look::label({}, TextStyles::caption(), PulseTheme::secondaryInk, footer_);
    footerColumn->addWidget(footerCount_);
    footerColumn->addWidget(footerTime_);
    page->addWidget(footer_);
}

// Brings the list in line with the controller's rows, then marks the selected one. The whole body
// runs with filling_ set, because clearing the list and setting the current row both emit
// currentRowChanged, which would otherwise overwrite the selection being restored.
void ConfigurationView::fillRows() {
    const auto rows = controller_->rows();
    std::vector<std::string> paths;
    for (const ConfigurationFile* file : rows)
        paths.push_back(file->path);
    filling_ = true;
    // A click on a row changes only the selection, so the paths are equal and the row widgets and
    // scroll position stay. A search or sort that alters the paths or their order rebuilds the
    // list.
    if (paths != shownPaths_) {
        shownPaths_ = paths;
        list_->clear();
        for (const ConfigurationFile* file : rows) {
            // Giving the list as parent appends the item to it, so items follow the order of
            // shownPaths_ and a row number can serve as an index into it.
            auto* item = new QListWidgetItem(list_);
            auto* row = new QWidget(list_);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(rowInset, 6, rowInset, 6);
            line->setSpacing(columnGap);
            auto* names = new QVBoxLayout;
            names->setSpacing(3);
            names->addWidget(look::label(QString::fromStdString(file->name()), TextStyles::body(QFont::Medium),
                                         PulseTheme::ink, row));
            names->addWidget(look::label(
                QString::fromStdString(ConfigurationRows::shortenedPath(file->path, controller_->home())),
                TextStyles::caption(), PulseTheme::secondaryInk, row));
            line->addLayout(names, 1);
            auto* owner = look::label(QString::fromStdString(file->owner), TextStyles::body(), PulseTheme::ink, row);
            owner->setFixedWidth(toolWidth);
            line->addWidget(owner);
            // The box has the column's full width while the pill inside keeps its own, pushed to
            // the left by the stretch after it.
            auto* pillBox = new QWidget(row);
            pillBox->setFixedWidth(statusWidth);
            auto* pillRow = new QHBoxLayout(pillBox);
            pillRow->setContentsMargins(0, 0, 0, 0);
            pillRow->addWidget(new tw::TWStatusPill(QString::fromStdString(file->status),
                                                    file->status == ConfigurationFile::statusPresent
                                                        ? tw::TWStatusPill::Tone::success
                                                        : tw::TWStatusPill::Tone::neutral,
                                                    pillBox));
            pillRow->addStretch(1);
            line->addWidget(pillBox);
            row->setToolTip(QString::fromStdString(file->path));
            row->setAccessibleName(QString::fromStdString(file->name() + " " + file->owner + " " + file->status));
            // An item does not take its height from the widget placed on it, so the row's size is
            // handed over; without it the two text lines would be cut off.
            item->setSizeHint(row->sizeHint());
            list_->setItemWidget(item, row);
        }
    }
    // Finds the selection's place in the present order. With paths a, b, c and c selected this
    // gives 2; a search that leaves only a gives -1, and clearing the search gives 2 again, as the
    // controller still holds c.
    int current = -1;
    if (const auto& selection = controller_->selection())
        for (std::size_t i = 0; i < shownPaths_.size(); ++i)
            if (shownPaths_[i] == *selection) current = static_cast<int>(i);
    // No row matches, so the highlight is removed as well as the current row.
    if (current < 0)
        list_->clearSelection();
    list_->setCurrentRow(current);
    filling_ = false;
}

// Collects the labels first and the pill afterwards, which puts the status last. A row number
// outside the list has no item and gives an empty list.
QStringList ConfigurationView::rowTexts(int row) const {
    QStringList out;
    QListWidgetItem* item = list_->item(row);
    if (item == nullptr) return out;
    for (QLabel* label : list_->itemWidget(item)->findChildren<QLabel*>())
        out << label->text();
    // The kit's pill carries no meta-object of its own, so it is told apart by its type.
    for (QWidget* child : list_->itemWidget(item)->findChildren<QWidget*>())
        if (const auto* pill = dynamic_cast<const tw::TWStatusPill*>(child)) out << pill->text();
    return out;
}

// Hides QWidget::update(): within this class the name means reading the controller's state again,
// not asking for a repaint. It runs after every changed(), so it must work in any state, including
// before the first scan.
void ConfigurationView::update() {
    const bool scanning = controller_->scanning();
    refresh_->setText(scanning ? texts::scanning : texts::refresh);
    refresh_->setEnabled(!scanning);
    // The two texts differ in width, so the layout is asked to measure the button again.
    refresh_->updateGeometry();

    for (const auto& column : columns) {
        look::SortHeader* button = sortButton(column.key);
        const bool sorted = controller_->sortKey() == column.key;
        button->setSortState(sorted, controller_->ascending());
        button->setAccessibleDescription(sorted ? (controller_->ascending() ? texts::ascending : texts::descending)
                                                : texts::notSorted);
    }

    // Must come before the overlay and the footer, which both read the shownPaths_ it sets.
    fillRows();
    const auto& scan = controller_->scan();
    // Tests for a result, not for a running scan: during a later refresh the previous scan is
    // still there and its rows stay in view.
    if (!scan) {
        overlay_->show({}, texts::checkingPaths);
    } else if (shownPaths_.empty()) {
        if (controller_->search().isEmpty())
            overlay_->show(QStringLiteral("doc.text.magnifyingglass"), texts::noFilesFound, texts::noFilesFoundBody);
        else
            overlay_->show(QStringLiteral("doc.text.magnifyingglass"), texts::noMatchingFiles, texts::noMatchingFilesBody);
    } else {
        overlay_->hide();
    }

    // Null when nothing is selected and also when the search hides the selected file; the detail
    // disappears in both cases. The pointer is used only within this call.
    const ConfigurationFile* selected = controller_->selected();
    detail_->setVisible(selected != nullptr);
    if (selected != nullptr) {
        detailPath_->setText(QString::fromStdString(selected->path));
        detailLine_->setText(QString::fromStdString(ConfigurationRows::detailLine(*selected)));
        reveal_->setEnabled(ConfigurationRows::canReveal(*selected));
    }

    footer_->setVisible(scan.has_value());
    if (scan) {
        // The first number counts the rows left after the search, the second the paths the scan
        // checked. Five files found and a search matching two pass 2, not 5.
        footerCount_->setText(QString::fromStdString(ConfigurationRows::footerLine(shownPaths_.size(), scan->checkedPaths)));
        footerTime_->setText(texts::metadataPrefix +
                             QString::fromStdString(date_text::format(scan->sampledAt, date_text::Style::none,
                                                                      date_text::Style::medium,
                                                                      date_text::currentTimeLocale())));
    }
}

// Widens the headers' right margin by the scroll bar's width while the bar shows. With a bar 14
// wide the margin goes from 4 to 18, and back to 4 when it hides. The event is then passed to the
// base class, so the bar still handles it.
bool ConfigurationView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const int bar = event->type() == QEvent::Show ? list_->verticalScrollBar()->width() : 0;
        headers_->setContentsMargins(rowInset, 0, rowInset + bar, 8);
    }
    return QWidget::eventFilter(watched, event);
}

// Runs at each showing, but appeared() starts a scan only while there is no result, and refresh()
// ignores the call if one is already running. Returning to the page therefore keeps the earlier
// rows until the user refreshes.
void ConfigurationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    controller_->appeared();
}

} // namespace pv
