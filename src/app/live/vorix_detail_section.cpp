#include "live/vorix_detail_section.hpp"

#include "kit/tw_display.hpp"
#include "theme/pulse_theme.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace pv {

namespace {

// The kit's display title in the secondary ink instead of the palette's foreground.
class SectionTitle : public tw::TWDisplay {
public:
    SectionTitle(const QString& text, QWidget* parent)
        : TWDisplay(text, std::nullopt, VorixDetailSection::titleSize, parent) {}

protected:
    void build(QTextDocument& document, const tw::TWPalette& palette) const override {
        tw::TWPalette secondary = palette;
        secondary.foreground = PulseTheme::secondaryInk;
        TWDisplay::build(document, secondary);
    }
};

} // namespace

VorixDetailSection::VorixDetailSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, topSpace, 0, 0);
    column->setSpacing(titleSpacing);
    titleView_ = new SectionTitle(title, this);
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
