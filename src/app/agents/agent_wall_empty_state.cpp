/*
 * Builds a column of wrapped labels and one button, and paints a dashed card behind them. The
 * constructor sets up everything once; afterwards the layout alone follows the size it is given. A
 * press on the button is passed on as hookSetupRequested, and it is the wall that opens the sheet,
 * so this widget needs no knowledge of it.
 */
#include "agents/agent_wall_empty_state.hpp"

#include "agents/agent_status_panel.hpp"
#include "agents/agents_texts.hpp"
#include "live/live_page_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pv {

namespace empty_card {

// The card's measures: a tile's corner and stroke, a tile's padding and row spacing at a larger scale.
constexpr double cornerRadius = 15;
constexpr int padding = 32;
constexpr int spacing = 14;
constexpr int namePixels = 22;
constexpr int captionPixels = 11;
constexpr double captionLetterSpacing = 1.2;

// Plain text keeps characters such as < from being read as markup. Word wrap makes the label's
// height depend on its width, which is why the wall asks this widget for heightForWidth before
// placing it. The parent owns the label.
QLabel* line(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText colour, so changing this role is enough.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QFont caption() {
    QFont font = TextStyles::monospaced(captionPixels, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, captionLetterSpacing);
    return font;
}

} // namespace empty_card

AgentWallEmptyState::AgentWallEmptyState(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(empty_card::padding, empty_card::padding, empty_card::padding,
                               empty_card::padding);
    column->setSpacing(empty_card::spacing);
    const QColor secondary = PulseTheme::secondaryInk.toQColor();
    column->addWidget(empty_card::line(agents_texts::wallEmptyCaption, empty_card::caption(),
                                       PulseTheme::amber.toQColor(), this));
    heading_ = empty_card::line(
        QString::fromUtf8(AgentStatusPanel::noSessions.data(), AgentStatusPanel::noSessions.size()),
        TextStyles::theme(QFont::DemiBold, empty_card::namePixels), PulseTheme::ink.toQColor(), this);
    column->addWidget(heading_);
    explanation_ = empty_card::line(agents_texts::wallEmptyExplanation, TextStyles::body(), secondary, this);
    column->addWidget(explanation_);
    hooks_ = empty_card::line(agents_texts::wallEmptyHooks, TextStyles::body(), secondary, this);
    column->addWidget(hooks_);
    hookSetup_ = new VorixButton(live_texts::hookSetupLabel, false, this);
    hookSetup_->setToolTip(live_texts::hookSetupHelp);
    connect(hookSetup_, &VorixButton::clicked, this, &AgentWallEmptyState::hookSetupRequested);
    // The alignment keeps the button at its own width instead of stretching it across the column.
    column->addWidget(hookSetup_, 0, Qt::AlignLeft);
    // Sets the line about the keys further from the button than the other rows are from each
    // other.
    column->addSpacing(empty_card::spacing);
    keys_ = empty_card::line(agents_texts::wallEmptyKeys, empty_card::caption(), secondary, this);
    column->addWidget(keys_);
}

void AgentWallEmptyState::paintEvent(QPaintEvent*) {
    // An empty card: a tile's outline, dashed, in the colour of sessions whose status is not known.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(PulseTheme::amber.opacity(0.6).toQColor(), 2, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(PulseTheme::amber.opacity(0.06).toQColor());
    // Moving in by 1, half the pen's width of 2, keeps the whole outline inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), empty_card::cornerRadius,
                            empty_card::cornerRadius);
}

} // namespace pv
