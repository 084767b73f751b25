/*
 * Builds a fixed-width column of labels, a share bar, session cards and buttons once, in the
 * constructor, and afterwards only refills it. Signals of the model, the diagnosis and the update
 * driver end in evaluateSoon, which marks a hidden panel stale or queues one zero-delay timer.
 * evaluate then reads the tiles, sets the texts, passes the same tiles to showSessions and ends
 * with showControls. Row widgets survive from pass to pass in rows_, keyed by process identity,
 * while each section remembers the order it last laid out. The build methods must have run before
 * an evaluation, because it uses their widgets without testing them for null.
 */
#include "agents/agent_status_menu.hpp"

#include "agents/agent_status_panel.hpp"
#include "agents/agents_texts.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "kit/tw_symbols.hpp"
#include "lifecycle/app_updates.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "lifecycle/vorix_completion_notices.hpp"
#include "lifecycle/vorix_launch_at_login.hpp"
#include "live/model/live_view_model.hpp"
#include "live/table/wrapped_lines.hpp"
#include "shell/shell_texts.hpp"
#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/dark_menu.hpp"
#include "widgets/scroll_stop.hpp"
#include "widgets/text_line.hpp"

#include <QActionEvent>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace pv {

namespace {

const tw::TWColor& groupColour(AgentStatusGroup group) {
    switch (group) {
    case AgentStatusGroup::working:
        return PulseTheme::mintInk;
    case AgentStatusGroup::failed:
        return PulseTheme::coral;
    case AgentStatusGroup::attention:
        // Attention leaves the switch for the amber below, which also gives a value outside the
        // listed cases a colour.
        break;
    }
    return PulseTheme::amber;
}

// The result indexes the arrays of three for counts, titles and sections without a bounds check,
// so the enumerators' values must stay within 0 to 2.
std::size_t slot(AgentStatusGroup group) {
    return static_cast<std::size_t>(group);
}

QFont monospaced(int pixels, QFont::Weight weight = QFont::Normal, double spacing = 0) {
    QFont font = TextStyles::monospaced(pixels, weight);
    // The default of 0 leaves the font's own spacing alone; a positive value adds that many pixels
    // between letters.
    if (spacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QLabel* label(const QFont& font, const tw::TWColor& colour, QWidget* parent, const QString& text = {}) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text instead of shown as written.
    shown->setTextFormat(Qt::PlainText);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, colour.toQColor());
    shown->setPalette(palette);
    return shown;
}

// Evaluations pass in every text whether or not it changed; comparing first leaves a label that
// already shows it untouched.
void setText(QLabel* shown, const QString& text) {
    if (shown->text() != text) shown->setText(text);
}

// A 1-high rule across the panel.
QWidget* rule(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget paints no background of its own; filling it with the Window colour set
    // below is what makes the line visible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, PulseTheme::divider.toQColor());
    line->setPalette(palette);
    return line;
}

// The "LOCAL" badge: a small outlined capsule with no action.
class Badge : public QLabel {
public:
    Badge(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setFont(monospaced(10, QFont::Medium));
        // The margins are the space between text and outline, and QLabel counts them in its size
        // hint, so the capsule grows with its text.
        setContentsMargins(8, 5, 8, 5);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, PulseTheme::secondaryInk.toQColor());
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PulseTheme::divider.toQColor(), 1));
        // A 1-pixel pen is centred on its path, so moving the path in by half a pixel puts the
        // stroke on whole pixels and keeps it inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // QLabel opens its own painter on this widget to draw the text, and two painters must not
        // be active on one widget at once.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The four row fonts come from functions so that measuring in heightForWidth and drawing in
// paintEvent use the same ones; a font changed in one place only would cut or misplace the lines.
QFont nameFont() {
    return TextStyles::system(15, QFont::DemiBold);
}
QFont activityFont() {
    return monospaced(9, QFont::Bold);
}
QFont workspaceFont() {
    return monospaced(11);
}
QFont detailFont() {
    return TextStyles::system(12);
}

} // namespace

// --- Distribution bar ---

AgentStatusDistribution::AgentStatusDistribution(QWidget* parent) : QWidget(parent) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AgentStatusDistribution::setSummary(const AgentMenuSummary& summary) {
    // An equal summary gives the same segments, so the repaint is skipped.
    if (summary == summary_) return;
    summary_ = summary;
    update();
}

QSize AgentStatusDistribution::sizeHint() const {
    return {static_cast<int>(AgentStatusPanel::contentWidth), barHeight};
}

void AgentStatusDistribution::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    // Segments are worked out at paint time from the current width, so a resize needs no stored
    // positions to be updated.
    for (const AgentStatusPanel::BarSegment& segment : AgentStatusPanel::distribution(summary_, width())) {
        // A segment without a group is the placeholder and takes the dim neutral colour.
        const QColor colour = segment.group ? groupColour(*segment.group).toQColor()
                                            : PulseTheme::secondaryInk.opacity(0.35).toQColor();
        painter.setBrush(colour);
        // The horizontal radius is held to half the segment's width so that narrow shares stay
        // rounded. At a height of 7 the radius is 3.5; a segment 4 wide uses 2 across and 3.5
        // down.
        painter.drawRoundedRect(QRectF(segment.x, 0, segment.width, height()), std::min(radius, segment.width / 2),
                                radius);
    }
}

// --- Row ---

AgentStatusRow::AgentStatusRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Works out what the tile would show, then compares it with what is shown, so a row that is reused
// with an unchanged tile costs no repaint.
void AgentStatusRow::setTile(const AgentWallTile& tile) {
    const AgentStatusGroup group = agentStatusGroup(tile.activity);
    const QString name = QString::fromStdString(AgentStatusPanel::rowName(tile));
    const QString activity = qText(displayText(tile.activity)).toUpper();
    const QString workspace = QString::fromStdString(AgentStatusPanel::rowWorkspace(tile));
    const QString detail = QString::fromStdString(AgentStatusPanel::rowDetail(tile));
    const bool dimmed = AgentStatusPanel::rowDetailDimmed(tile);
    const QString spoken = QString::fromStdString(AgentStatusPanel::rowAccessibilityLabel(tile));
    // The identity and the spoken label are not painted, so both are brought up to date before the
    // early return; the label can change while the drawn texts stay equal.
    id_ = tile.id();
    if (spoken != accessibleName()) setAccessibleName(spoken);
    if (group == group_ && name == name_ && activity == activity_ && workspace == workspace_ && detail == detail_ &&
        dimmed == dimmed_)
        return;
    // Must be taken before detail_ is overwritten. It is true for any different detail, even one
    // that wraps to as many lines as before, because the wrapping is not measured here.
    const bool taller = detail != detail_;
    group_ = group;
    name_ = name;
    activity_ = activity;
    workspace_ = workspace;
    detail_ = detail;
    dimmed_ = dimmed;
    // A detail that wraps differently changes the row's height.
    if (taller) updateGeometry();
    update();
}

QStringList AgentStatusRow::detailLines(int width) const {
    // What remains beside the stripe: a row 300 wide leaves 300 - 11 - 3 - 10 - 11 = 265, the same
    // span that paintEvent has between its left and right. The floor of 1 below covers rows of 35
    // or less.
    const int text = width - inset - stripeWidth - stripeSpacing - inset;
    return WrappedLines::wrap(detailFont(), detail_, std::max(text, 1), detailLineLimit);
}

int AgentStatusRow::heightForWidth(int width) const {
    const QFontMetrics name(nameFont());
    const QFontMetrics workspace(workspaceFont());
    const QFontMetrics detail(detailFont());
    // One line is reserved even when there is no detail to wrap, so such a card is as tall as one
    // with a single line.
    const auto lines = static_cast<int>(std::max<qsizetype>(detailLines(width).size(), 1));
    // Adds up the same steps that paintEvent walks down: 30 pixels of insets and gaps, the name,
    // the workspace and the detail lines. A change to the spacing in one method needs the same
    // change in the other.
    return inset + name.height() + lineSpacing + workspace.height() + lineSpacing + lines * detail.lineSpacing() +
           inset;
}

QSize AgentStatusRow::sizeHint() const {
    const int width = static_cast<int>(AgentStatusPanel::contentWidth);
    // The preferred height is the one for the panel's content width; a layout that gives another
    // width asks heightForWidth instead.
    return {width, heightForWidth(width)};
}

void AgentStatusRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(PulseTheme::divider.toQColor(), 1));
    painter.setBrush(PulseTheme::mint.opacity(0.33).toQColor());
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);

    const QColor colour = groupColour(group_).toQColor();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The stripe follows the card's height: a row 80 high gets one from y 11 that is 58 long.
    const QRectF stripe(inset, inset, stripeWidth, height() - 2 * inset);
    painter.drawRoundedRect(stripe, stripeWidth / 2.0, stripeWidth / 2.0);

    const int left = inset + stripeWidth + stripeSpacing;
    const int right = width() - inset;
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics activityMetrics(activityFont());
    const QFontMetrics workspaceMetrics(workspaceFont());
    const QFontMetrics detailMetrics(detailFont());

    // First line, on one baseline: the name, and the activity in capitals at the trailing edge.
    const int baseline = inset + nameMetrics.ascent();
    // The activity is measured first because it is drawn whole and the name gets what is left. In
    // a row 300 wide, left is 24 and right is 289; an activity 50 wide starts at 239, and after a
    // gap of 8 the name has 207 before it is elided. If nothing is left, the width is held at 0.
    const int activityWidth = activityMetrics.horizontalAdvance(activity_);
    painter.setFont(activityFont());
    painter.setPen(colour);
    painter.drawText(right - activityWidth, baseline, activity_);
    painter.setFont(nameFont());
    painter.setPen(PulseTheme::ink.toQColor());
    painter.drawText(left, baseline,
                     nameMetrics.elidedText(name_, Qt::ElideRight, std::max(right - activityWidth - 8 - left, 0)));

    // From here y is the top of a line; drawText wants a baseline, so the font's ascent is added
    // at each draw.
    int y = inset + nameMetrics.height() + lineSpacing;
    painter.setFont(workspaceFont());
    painter.setPen(PulseTheme::secondaryInk.toQColor());
    painter.drawText(left, y + workspaceMetrics.ascent(),
                     workspaceMetrics.elidedText(workspace_, Qt::ElideRight, right - left));

    y += workspaceMetrics.height() + lineSpacing;
    painter.setFont(detailFont());
    painter.setPen((dimmed_ ? PulseTheme::secondaryInk.opacity(0.7) : PulseTheme::ink).toQColor());
    // The lines come already wrapped and limited for this width, and y moves by the same line
    // spacing that heightForWidth multiplies by their number.
    for (const QString& line : detailLines(width())) {
        painter.drawText(left, y + detailMetrics.ascent(), line);
        y += detailMetrics.lineSpacing();
    }
}

// --- Panel ---

AgentStatusMenu::AgentStatusMenu(LiveViewModel& model, DiagnosisViewModel& diagnosis, AppUpdates& updates,
                                 VorixLaunchAtLogin& login, std::shared_ptr<UserDefaults> defaults, QWidget* parent)
    : QWidget(parent), model_(&model), diagnosis_(&diagnosis), updates_(&updates) {
    setFixedWidth(static_cast<int>(AgentStatusPanel::width));
    const int inset = static_cast<int>(AgentStatusPanel::inset);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    // The layout adds no spacing of its own, so the gaps are exactly the ones inserted below. The
    // sessions get none beside their two rules because the list brings its own padding.
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(17);
    bar_ = new AgentStatusDistribution(this);
    column->addWidget(bar_);
    column->addSpacing(10);
    column->addWidget(buildCountLine());
    column->addSpacing(17);
    column->addWidget(rule(this));
    column->addWidget(buildSessions());
    column->addWidget(rule(this));
    column->addSpacing(15);
    column->addWidget(buildActions(login, defaults));
    column->addSpacing(14);
    column->addWidget(buildFooter());

    // Everything the panel reads; each brings one evaluation per event-loop turn while the panel shows.
    for (auto change : {&LiveViewModel::snapshotChanged, &LiveViewModel::agentSignalsChanged,
                        &LiveViewModel::sharedCodexSignalsChanged, &LiveViewModel::codexSessionLinksChanged,
                        &LiveViewModel::absentAgentProcessesChanged, &LiveViewModel::agentActivitiesChanged})
        connect(&model, change, this, &AgentStatusMenu::evaluateSoon);
    connect(&model, &LiveViewModel::pausedChanged, this, &AgentStatusMenu::evaluateSoon);
    for (auto change : {&DiagnosisViewModel::progressChanged, &DiagnosisViewModel::errorMessageChanged,
                        &DiagnosisViewModel::reportChanged})
        connect(&diagnosis, change, this, &AgentStatusMenu::evaluateSoon);
    connect(&diagnosis, &DiagnosisViewModel::recordingChanged, this, &AgentStatusMenu::evaluateSoon);
    connect(&updates, &VorixAppUpdates::changed, this, &AgentStatusMenu::evaluateSoon);
}

QWidget* AgentStatusMenu::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(5);
    working_ = label(monospaced(10, QFont::Bold, 1.4), PulseTheme::mintInk, header);
    total_ = label(TextStyles::system(24, QFont::DemiBold), PulseTheme::ink, header);
    // One line each, as tall as their font: a digit that falls back to another font must not move the panel.
    for (QLabel* line : {working_, total_}) {
        line->setFixedHeight(QFontMetrics(line->font()).height());
        lines->addWidget(line);
    }
    row->addLayout(lines);
    row->addStretch(1);
    badge_ = new Badge(qText(AgentStatusPanel::localBadge), header);
    // Top alignment keeps the badge at its own height; without it the layout would stretch the
    // capsule over both text lines.
    row->addWidget(badge_, 0, Qt::AlignTop);
    return header;
}

QWidget* AgentStatusMenu::buildCountLine() {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const AgentStatusGroup group : AgentStatusPanel::groups) {
        auto* entry = new QHBoxLayout;
        entry->setSpacing(4);
        // The number stays empty until the first evaluation fills it, while the title beside it is
        // fixed here. Both are stored by slot, so evaluate and the accessors find the label of a
        // group directly.
        counts_[slot(group)] = label(monospaced(10, QFont::Bold), groupColour(group), line);
        countTitles_[slot(group)] =
            label(monospaced(10), PulseTheme::secondaryInk, line, qText(AgentStatusPanel::countTitle(group)));
        entry->addWidget(counts_[slot(group)]);
        entry->addWidget(countTitles_[slot(group)]);
        row->addLayout(entry);
    }
    row->addStretch(1);
    return line;
}

// Stacks the scrolling list and the empty message in one holder. The message is what shows at
// first, and showSessions later makes exactly one of the two visible.
QWidget* AgentStatusMenu::buildSessions() {
    auto* holder = new QWidget(this);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    list_ = new QScrollArea(holder);
    list_->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so the rows wrap or elide to fit it and the
    // horizontal bar can stay off.
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stopWhileScrolling(list_);
    QPalette fog = list_->palette();
    fog.setColor(QPalette::Window, PulseTheme::fog.toQColor());
    list_->setPalette(fog);
    list_->viewport()->setAutoFillBackground(false);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    listColumn_ = new QWidget;
    listColumn_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(listColumn_);
    // Room beside the sessions for the focus ring the list shows while it is a stop.
    constexpr int ringRoom = focus_ring::width + 2;
    column->setContentsMargins(ringRoom, listPadding, ringRoom, listPadding);
    column->setSpacing(sectionSpacing);
    for (const AgentStatusGroup group : AgentStatusPanel::groups) {
        Section& section = sections_[slot(group)];
        section.widget = new QWidget(listColumn_);
        auto* body = new QVBoxLayout(section.widget);
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(rowSpacing);
        auto* heading = new QHBoxLayout;
        const QFont font = monospaced(10, QFont::Bold, 1);
        section.title = label(font, groupColour(group), section.widget,
                              qText(AgentStatusPanel::sectionTitle(group)).toUpper());
        section.count = label(font, groupColour(group), section.widget);
        heading->addWidget(section.title);
        heading->addStretch(1);
        heading->addWidget(section.count);
        body->addLayout(heading);
        // The rows have a layout of their own below the heading, so showSessions can take rows out
        // and append them again without moving the heading.
        section.rows = new QVBoxLayout;
        section.rows->setSpacing(rowSpacing);
        body->addLayout(section.rows);
        // A hidden section takes no room in the column; showSessions reveals it once it has rows.
        section.widget->hide();
        column->addWidget(section.widget);
    }
    // Takes up spare height, so the sections stay together at the top instead of spreading out.
    column->addStretch(1);
    list_->setWidget(listColumn_);
    stack->addWidget(list_);

    empty_ = label(TextStyles::system(14), PulseTheme::secondaryInk, holder, qText(AgentStatusPanel::noSessions));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(static_cast<int>(AgentStatusPanel::emptyMinimumHeight));
    stack->addWidget(empty_);
    list_->hide();
    return holder;
}

QWidget* AgentStatusMenu::buildActions(VorixLaunchAtLogin& login, const std::shared_ptr<UserDefaults>& defaults) {
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    openWall_ = new VorixButton(agents_texts::openAgentSessions, true, actions);
    openApp_ = new VorixButton(agents_texts::openApp, false, actions);
    row->addWidget(openWall_);
    row->addWidget(openApp_);
    row->addStretch(1);
    // The buttons' clicks are passed on as the panel's own signals; opening a window is left to
    // whoever is connected.
    connect(openWall_, &VorixButton::clicked, this, &AgentStatusMenu::agentWallRequested);
    connect(openApp_, &VorixButton::clicked, this, &AgentStatusMenu::mainWindowRequested);

    controls_ = new QToolButton(actions);
    controls_->setAutoRaise(true);
    controls_->setFixedSize(24, 24);
    controls_->setIconSize(QSize(18, 18));
    controls_->setIcon(tw::TWSymbols::icon(QStringLiteral("ellipsis"), PulseTheme::secondaryInk.toQColor()));
    controls_->setAccessibleName(agents_texts::moreControls);
    controls_->setToolTip(agents_texts::moreControls);
    // The button has no action of its own, so a press opens the menu at once.
    controls_->setPopupMode(QToolButton::InstantPopup);
    controls_->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton:focus { %1 border-radius: 6px; }"
                                            "QToolButton::menu-indicator { image: none; }")
                                 .arg(focus_ring::border()));
    row->addWidget(controls_);

    // The controls menu: an update check that may not run, a toggle that cannot change here, read dimmed.
    menu_ = new DarkMenu(controls_);
    pause_ = menu_->addAction(agents_texts::pauseMonitoring);
    // The flag is read when the item is triggered, not taken from its text, so the item flips the
    // state as it is then. The item's text follows through pausedChanged and showControls.
    connect(pause_, &QAction::triggered, this, [this] {
        if (model_) model_->setPaused(!model_->paused());
    });
    updatesItem_ = menu_->addAction(lifecycle_texts::checkForUpdates);
    connect(updatesItem_, &QAction::triggered, this, [this] {
        // updates_ turns null when the driver is destroyed, so an item triggered after that does
        // nothing.
        if (updates_) updates_->checkForUpdates();
    });
    settings_ = menu_->addAction(agents_texts::performanceAlerts);
    connect(settings_, &QAction::triggered, this, &AgentStatusMenu::settingsRequested);
    menu_->addSeparator();
    addToggle(new VorixLaunchAtLoginToggle(login));
    if (defaults) addToggle(new VorixCompletionNoticeToggle(lifecycle_texts::notifyWhenDiagnosisFinishes, *defaults));
    menu_->addSeparator();
    quit_ = menu_->addAction(shell_texts::quitButtonPrefix + shell_texts::productName);
    connect(quit_, &QAction::triggered, this, &AgentStatusMenu::quitRequested);
    controls_->setMenu(menu_);
    // The keyboard's item: a toggle's switch takes the focus while its item is current, so its focus ring
    // shows where the highlight would and Space turns it; any other item gives the focus back to the menu.
    connect(menu_, &QMenu::hovered, this, [this](QAction* action) {
        auto* item = qobject_cast<QWidgetAction*>(action);
        // A plain action fails the cast and leaves box null. It then takes the second branch
        // below, as does a toggle whose switch is disabled, so the focus never goes to a switch
        // that cannot be turned.
        QCheckBox* box = item && item->defaultWidget() ? item->defaultWidget()->findChild<QCheckBox*>() : nullptr;
        if (box && box->isEnabled())
            box->setFocus(Qt::TabFocusReason);
        else if (menu_->focusWidget() && menu_->focusWidget() != menu_)
            menu_->setFocus(Qt::OtherFocusReason);
    });
    // The update item's state may have changed since the last evaluation (the idle test reads live state).
    connect(menu_, &QMenu::aboutToShow, this, &AgentStatusMenu::showControls);
    return actions;
}

void AgentStatusMenu::addToggle(QWidget* toggle) {
    auto* item = new QWidgetAction(menu_);
    // The layout counts these margins in its total height, so they must be set before fitToggle
    // measures. Of the width of 280 they leave 252 for the layout.
    toggle->setContentsMargins(14, 4, 14, 4);
    toggle->setFixedWidth(toggleWidth);
    // Its switch, title and note in the menu's colours, whatever palette was in force when it was made.
    QPalette colours = toggle->palette();
    // The disabled group is left out here and gets its dimmer ink below, so a switch that cannot
    // be used looks different from one that can.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::WindowText, PulseTheme::ink.toQColor());
        colours.setColor(group, QPalette::PlaceholderText, PulseTheme::secondaryInk.toQColor());
    }
    colours.setColor(QPalette::Disabled, QPalette::WindowText, PulseTheme::secondaryInk.opacity(0.45).toQColor());
    // Each part is set directly because a colour set on a child itself wins over one inherited
    // from the toggle.
    for (QWidget* part : toggle->findChildren<QWidget*>()) part->setPalette(colours);
    toggle->setPalette(colours);
    fitToggle(toggle);
    // The action takes ownership of the toggle, and the menu owns the action.
    item->setDefaultWidget(toggle);
    menu_->addAction(item);
    // Both objects are watched by the same eventFilter: the toggle for layout requests, its check
    // box for keys.
    toggle->installEventFilter(this);
    if (auto* box = toggle->findChild<QCheckBox*>()) box->installEventFilter(this);
}

bool AgentStatusMenu::fitToggle(QWidget* toggle) {
    // The note under a toggle wraps: the toggle is as tall as its content at the menu's width. While the note
    // is hidden nothing in the toggle wraps, and the layout has no height for a width to give: its size
    // hint says how tall the switch row is.
    const QLayout* layout = toggle->layout();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(toggleWidth)
                                                   : layout->totalSizeHint().height();
    // The minimum is compared too, because a toggle may have the right height by chance without
    // being fixed to it. Returning false for an unchanged height lets eventFilter leave the menu
    // alone.
    if (toggle->height() == height && toggle->minimumHeight() == height) return false;
    toggle->setFixedHeight(height);
    return true;
}

bool AgentStatusMenu::eventFilter(QObject* watched, QEvent* event) {
    // A focused toggle answers Space itself and Return or Enter as a press; every other key moves through
    // or closes the menu, as on any other item.
    if (event->type() == QEvent::KeyPress && qobject_cast<QCheckBox*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning false lets the event go on to the check box, which turns itself on Space.
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Repeats from a key held down are swallowed without a click; otherwise the switch
            // would flip back and forth until release.
            if (!key->isAutoRepeat()) static_cast<QCheckBox*>(watched)->click();
            return true;
        }
        // The menu gets the focus first and then this same event, handled before sendEvent
        // returns. Returning true keeps the check box from acting on the key as well.
        menu_->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(menu_, event);
        return true;
    }
    // A toggle's note came or went: the menu measures its items again, so the note is not cut off.
    if (event->type() == QEvent::LayoutRequest)
        for (QAction* action : menu_->actions())
            if (auto* item = qobject_cast<QWidgetAction*>(action); item && item->defaultWidget() == watched) {
                // fitToggle comes first in the test, so the new height is set even while the menu
                // is hidden; only a visible menu is then told.
                if (!fitToggle(item->defaultWidget()) || !menu_->isVisible()) break;
                // QMenu gets this event when one of its actions changes and measures its items
                // again in response. A widget that changes its height by itself sends none, so it
                // is sent here by hand.
                QActionEvent changed(QEvent::ActionChanged, item);
                QCoreApplication::sendEvent(menu_, &changed);
            }
    // The layout request has only been observed and still goes on to the toggle, whose layout has
    // to act on it.
    return QWidget::eventFilter(watched, event);
}

QWidget* AgentStatusMenu::buildFooter() {
    auto* footer = new QWidget(this);
    auto* lines = new QVBoxLayout(footer);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(3);
    // The loop runs over the addresses of the members, so each label is both made and stored here,
    // in the order the footer shows them. Their texts come from evaluate.
    for (QLabel** line : {&diagnosisLine_, &memoryLine_, &socketsLine_}) {
        *line = label(monospaced(10), PulseTheme::secondaryInk, footer);
        lines->addWidget(*line);
    }
    return footer;
}

QLabel* AgentStatusMenu::countLabel(AgentStatusGroup group) const {
    return counts_[slot(group)];
}

QLabel* AgentStatusMenu::countTitle(AgentStatusGroup group) const {
    return countTitles_[slot(group)];
}

QWidget* AgentStatusMenu::section(AgentStatusGroup group) const {
    return sections_[slot(group)].widget;
}

QLabel* AgentStatusMenu::sectionTitle(AgentStatusGroup group) const {
    return sections_[slot(group)].title;
}

QLabel* AgentStatusMenu::sectionCount(AgentStatusGroup group) const {
    return sections_[slot(group)].count;
}

std::vector<AgentStatusRow*> AgentStatusMenu::rows(AgentStatusGroup group) const {
    std::vector<AgentStatusRow*> shown;
    // at throws for an identity without a row, so a section's order and rows_ must be changed
    // together, as showSessions does.
    for (const ProcessIdentity& id : sections_[slot(group)].order) shown.push_back(rows_.at(id));
    return shown;
}

void AgentStatusMenu::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the panel starts the live model when nothing did yet; a started model returns at once.
    if (model_) model_->start();
    // stale_ starts out true, so the first show evaluates; a later one does so only if a change
    // came in while the panel was hidden. The model is started first so that this reading sees it
    // as start left it.
    if (stale_) evaluate();
}

void AgentStatusMenu::evaluateSoon() {
    if (!isVisible()) {
        // No timer is queued for a hidden panel; however many changes arrive, the next show makes
        // up for them with one evaluation.
        stale_ = true;
        return;
    }
    // Later signals join the timer already queued. If snapshotChanged and agentSignalsChanged
    // arrive in one turn, the first queues it, the second returns here, and evaluations_ rises by
    // one.
    if (pending_) return;
    pending_ = true;
    // A pass publishes its snapshot and then the agent members it kept: one evaluation reads both.
    QTimer::singleShot(0, this, [this] {
        // Cleared before evaluating, so a change signalled during the evaluation queues another
        // one instead of being lost.
        pending_ = false;
        evaluate();
    });
}

void AgentStatusMenu::evaluate() {
    // Either object may be destroyed before the panel. Returning here keeps stale_ as it was and
    // leaves the last texts standing.
    if (!model_ || !diagnosis_) return;
    stale_ = false;
    ++evaluations_;
    const std::vector<AgentWallTile> tiles = model_->agentWallTiles();
    // The header, the bar, the counts and the sessions come from this one reading of the tiles, so
    // they describe the same moment.
    const AgentMenuSummary summary = AgentMenuSummary::counting(tiles);
    setText(working_, QString::fromStdString(AgentStatusPanel::workingLine(summary)));
    setText(total_, QString::fromStdString(AgentStatusPanel::totalLine(summary)));
    bar_->setSummary(summary);
    for (const AgentStatusGroup group : AgentStatusPanel::groups)
        setText(counts_[slot(group)], QString::number(summary.count(group)));
    showSessions(tiles);

    const QString status = diagnosis_->menuStatus();
    setText(diagnosisLine_, status);
    const QString spoken = QString::fromStdString(AgentStatusPanel::diagnosisAccessibilityLabel(status.toStdString()));
    if (diagnosisLine_->accessibleName() != spoken) diagnosisLine_->setAccessibleName(spoken);
    const auto& snapshot = model_->state().snapshot;
    // Holds the text itself, because memoryLine is given only a view of it, which must stay valid
    // through the call. Without a snapshot, both optionals stay empty and the two line functions
    // get no value.
    std::optional<std::string> pressure;
    std::optional<Date> portsDate;
    if (snapshot) {
        pressure = std::string(enumText(snapshot->pressure()));
        portsDate = snapshot->portsDate();
    }
    setText(memoryLine_, QString::fromStdString(AgentStatusPanel::memoryLine(
                             model_->usedMemory().toStdString(),
                             pressure ? std::optional<std::string_view>(*pressure) : std::nullopt)));
    setText(socketsLine_, QString::fromStdString(
                              AgentStatusPanel::socketsLine(portsDate, model_->portCount(), model_->agentCount())));
    showControls();
}

void AgentStatusMenu::showSessions(const std::vector<AgentWallTile>& tiles) {
    const auto sections = AgentStatusPanel::sections(tiles);
    // Collects the rows that stay. Each one used is moved over from rows_, so what is left there
    // at the end belongs to sessions that are gone. With rows A and B and tiles B and C, B moves,
    // C is created and A is left to be deleted. The map spans the sections, so an identity
    // repeated in another section is dropped too.
    std::unordered_map<ProcessIdentity, AgentStatusRow*> kept;
    // Only the sections returned here are refreshed; a group left out would keep its former order
    // and visibility.
    for (const AgentStatusPanel::Section& shown : sections) {
        Section& section = sections_[slot(shown.group)];
        std::vector<ProcessIdentity> order;
        order.reserve(shown.tiles.size());
        // The tiles are held by pointer, so the vector passed in must stay alive and unchanged
        // during this walk.
        for (const AgentWallTile* tile : shown.tiles) {
            if (kept.contains(tile->id())) continue; // a repeated identity: the first tile wins
            AgentStatusRow* row = nullptr;
            if (const auto old = rows_.find(tile->id()); old != rows_.end()) {
                row = old->second;
                // Taken out so that the clean-up below does not delete a row still in use.
                rows_.erase(old);
            } else {
                row = new AgentStatusRow(section.widget);
            }
            row->setTile(*tile);
            kept.emplace(tile->id(), row);
            order.push_back(tile->id());
        }
        // Rows are placed again only when the section's order changed.
        if (order != section.order) {
            for (const ProcessIdentity& id : order) {
                AgentStatusRow* row = kept.at(id);
                // Taking each row out and appending it again yields the new order. From A, B to B,
                // A: B goes to the end and gives A, B, then A goes to the end and gives B, A.
                section.rows->removeWidget(row);
                // A session whose activity changed group keeps its row, which moves under the
                // other section's widget.
                if (row->parentWidget() != section.widget) row->setParent(section.widget);
                section.rows->addWidget(row);
                // setParent hides a widget, and a new child of a visible parent starts hidden, so
                // both need an explicit show.
                row->show();
            }
            section.order = std::move(order);
        }
        // Counts section.order, since the local order may have been moved from. A repeated
        // identity was skipped above and does not count.
        setText(section.count, QString::number(section.order.size()));
        section.widget->setVisible(!section.order.empty());
    }
    for (auto& [id, row] : rows_) {
        // Hiding removes the row from the picture and its room from the layout at once, while the
        // deletion waits for the event loop.
        row->hide();
        row->deleteLater();
    }
    // Comes after the clean-up, which needs the old map; from here on rows_ holds no row that is
    // about to be deleted.
    rows_ = std::move(kept);

    const bool any = !rows_.empty();
    empty_->setVisible(!any);
    list_->setVisible(any);
    if (any) {
        // The list takes its content's height, up to its cap; beyond, it scrolls.
        listColumn_->layout()->activate();
        // The height depends on the width because the details wrap. Before the list was first laid
        // out its viewport may have no width, and the panel's content width stands in.
        const int content = listColumn_->layout()->totalHeightForWidth(list_->viewport()->width() > 0
                                                                           ? list_->viewport()->width()
                                                                           : static_cast<int>(AgentStatusPanel::contentWidth));
        list_->setFixedHeight(std::min(content, static_cast<int>(AgentStatusPanel::listMaximumHeight)));
    }
}

void AgentStatusMenu::showControls() {
    if (!model_) return;
    const QString pause = model_->paused() ? agents_texts::resumeMonitoring : agents_texts::pauseMonitoring;
    if (pause_->text() != pause) pause_->setText(pause);
    // A check needs a driver that may check now and whose idle test, installed by the main window's start-up,
    // finds nothing running.
    updatesItem_->setEnabled(updates_ && updates_->canCheck() && updates_->isIdle());
}

} // namespace pv
