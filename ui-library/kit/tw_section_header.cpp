#include "kit/tw_section_header.hpp"

#include "kit/tw_display.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_lede.hpp"

#include <QVBoxLayout>

namespace tw {

TWSectionHeader::TWSectionHeader(Content content, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    const bool centred = content.alignment == Qt::AlignHCenter || content.alignment == Qt::AlignCenter;
    const Qt::Alignment side = centred ? Qt::AlignHCenter
                               : (content.alignment == Qt::AlignTrailing || content.alignment == Qt::AlignRight)
                                   ? Qt::AlignRight
                                   : Qt::AlignLeft;
    const Qt::Alignment lines = centred ? Qt::AlignHCenter : Qt::AlignLeft;
    const auto add = [&](TWTextView* view) {
        view->setTextAlignment(lines);
        layout->addWidget(view, 0, side | Qt::AlignTop);
    };
    if (content.eyebrow) add(eyebrow_ = new TWEyebrow(*content.eyebrow, this));
    add(title_ = new TWDisplay(content.title, content.accent, content.size, this));
    if (content.lede) {
        layout->addSpacing(ledeExtraSpacing);
        add(lede_ = new TWLede(*content.lede, this));
    }
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace tw
