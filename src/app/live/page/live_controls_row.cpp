/*
 * Builds the controls once in the constructor and then keeps them in step with the live model.
 * User input goes straight to the model's setters, and the model's change signals come back
 * through showSearch and showControls, which write the held values into the widgets. Because that
 * return path also changes widgets, the handlers must not treat it as new input. The stop menu is
 * the exception: it is filled afresh each time it is about to open, from the selection and rows of
 * that moment.
 */
#include "live/page/live_controls_row.hpp"

#include "kit/tw_symbols.hpp"
#include "live/live_page_texts.hpp"
#include "live/page/face_menu.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/fitting_row.hpp"
#include "widgets/live_page_look.hpp"
#include "widgets/search_field.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace pv {

using live_look::tint;

namespace {

constexpr int rowSpacing = 12;
constexpr int columnSpacing = 8;
constexpr int searchMinimumWidth = 180;

} // namespace

LiveControlsRow::LiveControlsRow(LiveViewModel& live, LivePage page, QWidget* parent)
    : QWidget(parent), live_(live), page_(page) {
    setFont(TextStyles::theme());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The search field: magnifier, borderless text field, and the clear button while there is text.
    field_ = new SearchField(live_texts::searchPlaceholder, live_texts::searchLabel, live_texts::clearSearchLabel,
                             TextStyles::theme(), this);
    search_ = field_->edit();
    search_->setToolTip(live_texts::searchHelp);
    clear_ = field_->clearButton();
    field_->setMinimumWidth(searchMinimumWidth);

    actions_ = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(rowSpacing);
    includeSystem_ = new QCheckBox(live_texts::includeSystem, actions_);
    includeSystem_->setAccessibleName(live_texts::includeSystemLabel);
    includeSystem_->setToolTip(live_texts::includeSystemHelp);
    tint(includeSystem_, PulseTheme::secondaryInk);
    actionRow->addWidget(includeSystem_);
    // A page gets one of the two controls; the pointer of the other stays null, so code that uses
    // either must test it first, as showControls does for group_.
    if (page == LivePage::ports || page == LivePage::agents) {
        oldestFirst_ = new VorixButton(live_texts::oldestFirst, false, actions_);
        oldestFirst_->setToolTip(live_texts::oldestFirstHelp);
        oldestFirst_->setAccessibleName(live_texts::oldestFirst);
        connect(oldestFirst_, &VorixButton::clicked, this,
                [this] { live_.setSortOrder({{ProcessSortKey::started, true}}); });
        actionRow->addWidget(oldestFirst_);
    } else {
        group_ = new QToolButton(actions_);
        group_->setPopupMode(QToolButton::InstantPopup);
        group_->setAccessibleName(live_texts::groupLabel);
        group_->setToolTip(live_texts::groupHelp);
        group_->setStyleSheet(live_look::outlinedButton());
        tint(group_, PulseTheme::mintInk);
        auto* menu = new FaceMenu(group_);
        for (const auto& [grouping, raw] : JsonEnumTable<ProcessGrouping>::entries) {
            // Each item reads as its raw value and shows it in lower case.
            const QString name = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
            QAction* item = menu->addItem(name, name.toLower());
            // The enum value travels as an int in the item's data, where showControls finds it
            // again to mark the current grouping.
            item->setData(static_cast<int>(grouping));
            // The init capture copies the grouping into the lambda, so the handler does not depend
            // on the loop's binding.
            connect(item, &QAction::triggered, this, [this, g = grouping] { live_.setGrouping(g); });
        }
        group_->setMenu(menu);
        actionRow->addWidget(group_);
    }
    stop_ = new QToolButton(actions_);
    stop_->setText(live_texts::stopMenu);
    stop_->setAccessibleName(live_texts::stopMenuLabel);
    stop_->setToolTip(live_texts::stopMenuHelp);
    stop_->setPopupMode(QToolButton::InstantPopup);
    stop_->setStyleSheet(live_look::outlinedButton());
    tint(stop_, PulseTheme::mintInk);
    auto* stopMenu = new FaceMenu(stop_);
    connect(stopMenu, &QMenu::aboutToShow, this, &LiveControlsRow::fillStopMenu);
    stop_->setMenu(stopMenu);
    actionRow->addWidget(stop_);
    arrangement_ = new FittingRow(field_, 1, actions_, rowSpacing, columnSpacing, Qt::AlignVCenter, this);
    outer->addWidget(arrangement_);

    // Ctrl+F moves the keyboard focus into the search field wherever it is in the window.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });

    // textEdited reports typing but not setText, so the text that showSearch writes does not come
    // back to the model as a new search.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { live_.setSearch(text.toStdString()); });
    // Emptying the field from code emits no textEdited, so the clear button needs its own path to
    // the model.
    connect(clear_, &QToolButton::clicked, this, [this] { live_.setSearch({}); });
    connect(includeSystem_, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires when showControls calls setChecked. The model already holds that
        // value then, and the comparison stops the echo.
        if (on != live_.state().includeSystem) live_.setIncludeSystem(on);
    });
    connect(&live_, &LiveViewModel::searchChanged, this, &LiveControlsRow::showSearch);
    // The first two signals change the switch and the grouping menu; the last two decide whether
    // the stop button is enabled.
    for (auto changed : {&LiveViewModel::includeSystemChanged, &LiveViewModel::groupingChanged,
                         &LiveViewModel::snapshotChanged, &LiveViewModel::performingActionChanged})
        connect(&live_, changed, this, &LiveControlsRow::showControls);

    // The signals report later changes only, so both functions run once here to show what the
    // model holds already.
    showSearch();
    showControls();
}

bool LiveControlsRow::sideBySide() const {
    return arrangement_->sideBySide();
}

void LiveControlsRow::showSearch() {
    const QString text = QString::fromStdString(live_.search());
    // QLineEdit::setText moves the cursor to the end and drops the undo history. While the user
    // types, the model's text equals the field's, and skipping the call leaves the cursor in the
    // middle of a word where it was.
    if (search_->text() != text) search_->setText(text);
}

void LiveControlsRow::showControls() {
    includeSystem_->setChecked(live_.state().includeSystem);
    if (group_) {
        const auto raw = enumText(live_.state().grouping);
        const QString name = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        group_->setText(live_texts::groupPrefix + name.toLower());
        // The button shows the lower-case name, while the description gives assistive technology
        // the name as the enum spells it.
        group_->setAccessibleDescription(name);
        // The current grouping carries the kit's checkmark, the others none.
        const QIcon checkmark = tw::TWSymbols::icon(QStringLiteral("checkmark"), PulseTheme::mintInk.toQColor());
        for (QAction* item : group_->menu()->actions())
            item->setIcon(item->data().toInt() == static_cast<int>(live_.state().grouping) ? checkmark : QIcon());
    }
    // Stopping needs a snapshot to choose from and no other action under way; both can change
    // while the page is open, which is why their signals lead here.
    stop_->setEnabled(live_.state().snapshot.has_value() && !live_.state().performingAction);
}

void LiveControlsRow::fillStopMenu() {
    // The cast holds because the constructor gives this button a FaceMenu; another menu type there
    // would break it.
    auto* menu = static_cast<FaceMenu*>(stop_->menu());
    // clear() deletes the actions the menu owns, and their connections go with them, so repeated
    // openings do not pile up items or handlers.
    menu->clear();
    const auto selected = static_cast<qsizetype>(live_.state().selection.size());
    QAction* picked = menu->addAction(live_texts::stopSelected(selected));
    picked->setEnabled(selected > 0);
    connect(picked, &QAction::triggered, this, [this] { live_.prepareSelected(); });
    const ProcessRows& rows = live_.rows(page_);
    qsizetype stoppable = 0;
    // Each row without a restriction adds 1: five rows, two of them restricted, give 3. The count
    // goes into the label; the handler below passes on every row.
    for (const LiveProcess& p : rows) stoppable += !p.stopRestriction().has_value();
    QAction* all = menu->addAction(live_texts::stopAllMatching(page_ == LivePage::ports, stoppable));
    // The rows are read again when the item is triggered, not captured when the menu opens, since
    // a refresh can replace them while the menu is showing.
    connect(all, &QAction::triggered, this, [this] { live_.prepare(live_.rows(page_).values()); });
    if (page_ == LivePage::agents) {
        menu->addSeparator();
        QAction* families = menu->addItem(live_texts::stopFamiliesLabel, live_texts::stopFamilies);
        families->setEnabled(!rows.empty());
        connect(families, &QAction::triggered, this, [this] { live_.prepareFamilies(live_.rows(page_).values()); });
    }
}

} // namespace pv
