/*
 * Builds a fixed-size popover and fills it from evidence snapshots. The constructor creates the
 * lasting widgets and ends by showing a default-constructed ResourceEvidence. After that,
 * showEvidence compares each new snapshot with the stored one: an equal one changes nothing, one
 * with the same rows has its text refreshed in place, and one with other rows has its cards
 * rebuilt by buildSections. The entries of sections_ follow the order of evidence_.sections, and
 * the in-place refresh relies on those two staying aligned.
 */
#include "live/popovers/resource_evidence_view.hpp"

#include "kit/tw_card.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_section_header.hpp"
#include "kit/tw_theme.hpp"
#include "live/popovers/popover_parts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pv {

namespace {

} // namespace

ResourceEvidenceView::ResourceEvidenceView(QWidget* parent) : LivePopover(fixedSize, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new tw::TWSectionHeader(std::nullopt, qText(ResourceEvidence::title), std::nullopt, std::nullopt,
                                           Qt::AlignLeading, 22, this);
    header->setAccessibleName(qText(ResourceEvidence::title));
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    done_ = new VorixButton(qText(ResourceEvidence::done), false, this);
    column->addLayout(popoverHeader(header, done_, qText(ResourceEvidence::done), this));

    waiting_ = new TextLine(TextStyles::theme(), PulseTheme::secondaryInk, false, this);
    waiting_->display(ResourceEvidence::waiting);
    status_ = new TextLine(TextStyles::caption(), PulseTheme::secondaryInk, false, this);
    column->addWidget(waiting_);
    column->addWidget(status_);

    cards_ = new CardColumn(18);
    scroll_ = verticalScrollArea(cards_, this);
    column->addWidget(scroll_, 1);
    // With the scroll area hidden, this spacer takes up the leftover height and keeps the header
    // and waiting line at the top. Once the scroll area shows, its stretch of 1 wins the space.
    column->addStretch(0);

    // This call sets the first visibility of the waiting line, status line and cards. It gets past
    // the equality check only because shown_ is still false; evidence_ is default-constructed too.
    showEvidence(ResourceEvidence{});
}

void ResourceEvidenceView::buildSections(const ResourceEvidence& evidence) {
    // sections_ holds bare pointers to widgets inside the cards, so the two are emptied together.
    cards_->clear();
    sections_.clear();
    // The cards' titles are in mint, not the palette's brand.
    const tw::TWPalette mintTitles = tw::brand(PulseTheme::palette(), PulseTheme::mintInk);
    for (const ResourceEvidence::Section& section : evidence.sections) {
        auto* card = new tw::TWCard(12, cards_);
        auto* content = card->contentLayout();
        content->setSpacing(8);
        const QString title = QString::fromStdString(section.title);
        auto* eyebrow = new tw::TWEyebrow(title.toLower(), card);
        // The eyebrow draws the title in lower case, while assistive tools get it as it was given.
        eyebrow->setAccessibleName(title);
        tw::applyTheme(eyebrow, mintTitles);
        eyebrow->setAutoFillBackground(false);
        content->addWidget(eyebrow);
        SectionWidgets widgets;
        for (const ResourceEvidence::Row& row : section.rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(16);
            auto* label = singleLine(qText(row.label), TextStyles::theme(), PulseTheme::secondaryInk, card);
            // The system face's digits share one width, so a changing reading keeps its place.
            auto* value = singleLine(qText(row.value), TextStyles::theme(), PulseTheme::ink, card);
            value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            // A label "Swap" with the value "2 GB" is announced as "Swap: 2 GB". showEvidence
            // builds the same form when it changes a value.
            value->setAccessibleName(label->text() + QStringLiteral(": ") + value->text());
            line->addWidget(label, 0, Qt::AlignBaseline);
            line->addStretch(1);
            line->addWidget(value, 0, Qt::AlignBaseline);
            content->addLayout(line);
            // Label and value are pushed as a pair, so one index finds both, and that index is
            // also the row's place in section.rows.
            widgets.labels.push_back(label);
            widgets.values.push_back(value);
        }
        widgets.note = new TextLine(TextStyles::caption(), PulseTheme::secondaryInk, false, card);
        widgets.note->display(section.note);
        content->addWidget(widgets.note);
        cards_->addCard(card);
        sections_.push_back(widgets);
    }
}

void ResourceEvidenceView::showEvidence(const ResourceEvidence& evidence) {
    if (shown_ && evidence == evidence_) return;
    // The shape is the number of sections, plus the number of rows in each and their labels in
    // order. Old rows of 3 and 2 against new rows of 3 and 4 fail at the second section and force
    // a rebuild. This must be worked out before evidence_ is overwritten below.
    const bool sameShape = [&] {
        if (!shown_ || evidence.sections.size() != evidence_.sections.size()) return false;
        for (std::size_t s = 0; s < evidence.sections.size(); ++s) {
            const auto& a = evidence.sections[s].rows;
            const auto& b = evidence_.sections[s].rows;
            if (a.size() != b.size()) return false;
            for (std::size_t r = 0; r < a.size(); ++r)
                if (a[r].label != b[r].label) return false;
        }
        return true;
    }();
    shown_ = true;
    evidence_ = evidence;

    const bool sampled = evidence.status.has_value();
    waiting_->setVisible(!sampled);
    status_->setVisible(sampled);
    scroll_->setVisible(sampled);
    if (sampled) status_->display(*evidence.status);

    if (!sameShape) {
        buildSections(evidence);
        return;
    }
    // A new pass: only the values and notes change.
    for (std::size_t s = 0; s < evidence.sections.size(); ++s) {
        const ResourceEvidence::Section& section = evidence.sections[s];
        for (std::size_t r = 0; r < section.rows.size(); ++r) {
            // The indexes are in range because sameShape has just matched every section and row
            // count with the snapshot these widgets were built from.
            TextLine* value = sections_[s].values[r];
            const QString shown = qText(section.rows[r].value);
            // An unchanged reading is skipped whole: its label is the same too, so its accessible
            // name still holds.
            if (value->text() == shown) continue;
            value->display(shown);
            value->setAccessibleName(sections_[s].labels[r]->text() + QStringLiteral(": ") + shown);
        }
        sections_[s].note->display(section.note);
    }
}

QString ResourceEvidenceView::statusText() const {
    // isVisibleTo ignores whether the popover itself is on screen, so the answer is right before
    // it opens as well.
    return status_->isVisibleTo(this) ? status_->text() : waiting_->text();
}

QString ResourceEvidenceView::value(const QString& label) const {
    // Cards from an earlier snapshot may still exist while the scroll area is hidden, and their
    // values must not be reported. When two sections share a label, the earlier one answers.
    if (!scroll_->isVisibleTo(this)) return {};
    for (const SectionWidgets& section : sections_)
        for (std::size_t r = 0; r < section.labels.size(); ++r)
            if (section.labels[r]->text() == label) return section.values[r]->text();
    return {};
}

} // namespace pv
