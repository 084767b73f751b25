/*
 * Builds a heading as a vertical stack whose optional parts are created only when their text is
 * given; the pointers to absent parts stay null, so callers must check them.
 */
#include "kit/tw_section_header.hpp"

#include "kit/tw_display.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_lede.hpp"

#include <QVBoxLayout>

namespace tw {

TWSectionHeader::TWSectionHeader(std::optional<QString> eyebrow, const QString& title,
                                 std::optional<QString> accent, std::optional<QString> lede,
                                 Qt::AlignmentFlag alignment, double size, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    const bool centred = alignment == Qt::AlignHCenter || alignment == Qt::AlignCenter;
    const Qt::Alignment side = centred ? Qt::AlignHCenter
                               : (alignment == Qt::AlignTrailing || alignment == Qt::AlignRight)
                                   ? Qt::AlignRight
                                   : Qt::AlignLeft;
    // Only the block moves to the right for a trailing alignment; its wrapped lines still start at
    // the left.
    const Qt::Alignment lines = centred ? Qt::AlignHCenter : Qt::AlignLeft;
    const auto add = [&](TWTextView* view) {
        view->setTextAlignment(lines);
        layout->addWidget(view, 0, side | Qt::AlignTop);
    };
    if (eyebrow) add(eyebrow_ = new TWEyebrow(*eyebrow, this));
    add(title_ = new TWDisplay(title, accent, size, this));
    if (lede) {
        // A spacer item brings no layout spacing of its own, so the gap becomes 12 + 4 = 16.
        layout->addSpacing(ledeExtraSpacing);
        add(lede_ = new TWLede(*lede, this));
    }
    // Takes up surplus height, keeping the parts together at the top.
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace tw
