#include "live/inspector/vorix_detail_section.hpp"

#include "theme/pulse_theme.hpp"
#include "widgets/tinted_display.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace pv {

VorixDetailSection::VorixDetailSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, topSpace, 0, 0);
    column->setSpacing(titleSpacing);
    // The kit's display title in the secondary ink instead of the palette's foreground.
    titleView_ = new TintedDisplay(title, titleSize, PulseTheme::secondaryInk, this);
    column->addWidget(titleView_);
    if (content_) column->addWidget(content_);
    setTitle(title);
}

void VorixDetailSection::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    titleView_->setText(title);
    // Read out as the heading it looks like, whatever case the palette draws it in.
    titleView_->setAccessibleName(title.toUpper());
}

void VorixDetailSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), lineHeight), PulseTheme::divider.toQColor());
}

} // namespace pv
