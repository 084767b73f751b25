#include "alerts/alert_form.hpp"

#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/live_page_look.hpp"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pv::alert_form {
namespace {

constexpr int sectionSpacing = 18;
constexpr int rowSpacing = 10;
constexpr double groupRadius = 8;

// The framed group of a section's rows: a faint fill inside a hairline, painted rather than styled, so the
// rows keep the window's palette.
class FormGroup : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PulseTheme::divider.toQColor(), 1));
        painter.setBrush(PulseTheme::secondaryInk.opacity(0.04).toQColor());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), groupRadius, groupRadius);
    }
};

// The application's style, with menus that scroll when they are taller than the screen.
class ScrollingMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Menu_Scrollable) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

} // namespace

QScrollArea* scrollingForm(QWidget* parent, QVBoxLayout*& form) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the form's controls, which the area scrolls to; the area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    form = new QVBoxLayout(content);
    form->setContentsMargins(14, 14, 14, 14);
    form->setSpacing(sectionSpacing);
    scroll->setWidget(content);
    // The form ends with a stretch so short forms sit at the top.
    form->addStretch(1);
    return scroll;
}

QVBoxLayout* addSection(QVBoxLayout& form, const QString& header, const QString& footer) {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title = new QLabel(header, section);
        title->setTextFormat(Qt::PlainText);
        title->setFont(TextStyles::headline());
        column->addWidget(title);
    }
    auto* group = new FormGroup(section);
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(rowSpacing);
    column->addWidget(group);
    if (!footer.isEmpty()) {
        QLabel* note = secondaryText(footer, section);
        note->setFont(TextStyles::subheadline());
        note->setContentsMargins(4, 0, 4, 0);
        column->addWidget(note);
    }
    // Before the form's closing stretch.
    form.insertWidget(form.count() - 1, section);
    return rows;
}

QLabel* secondaryText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TextStyles::body());
    live_look::tint(label, PulseTheme::secondaryInk);
    return label;
}

void tintControl(QWidget* control, const tw::TWColor& color) {
    QPalette palette = control->palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, color.toQColor());
        palette.setColor(QPalette::Inactive, role, color.toQColor());
        palette.setColor(QPalette::Disabled, role, color.opacity(0.4).toQColor());
    }
    control->setPalette(palette);
}

QToolButton* menuButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(live_look::outlinedButton());
    button->setFont(TextStyles::body());
    tintControl(button, PulseTheme::mintInk);
    auto* menu = new QMenu(button);
    // Long lists scroll in one column instead of filling the screen with columns.
    auto* style = new ScrollingMenuStyle;
    style->setParent(menu);
    menu->setStyle(style);
    button->setMenu(menu);
    return button;
}

} // namespace pv::alert_form
