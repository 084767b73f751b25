/*
 * Builds a window-modal dialog around its own copy of one tile and wires the buttons to the live
 * model. Typing runs showLinkable, which decides whether the link button can be pressed; pressing
 * it hands the text to the model, whose answer either closes the sheet or fills the error label. A
 * successful link and a removal both end in accept(), so the dialog's result does not tell them
 * apart. Both model calls name the tile by the id of the stored copy.
 */
#include "agents/codex_session_link_sheet.hpp"

#include "agents/agent_tile_card.hpp"
#include "agents/agents_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace pv {

namespace {

// Wraps, because the sheet's width is fixed and a long explanation or refusal has to grow
// downwards. The colour goes into the label's own palette.
QLabel* label(const QString& text, const QFont& font, const tw::TWColor& colour, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    shown->setWordWrap(true);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, colour.toQColor());
    shown->setPalette(palette);
    return shown;
}

} // namespace

CodexSessionLinkSheet::CodexSessionLinkSheet(LiveViewModel& model, AgentWallTile tile, QWidget* parent)
    : QDialog(parent), model_(model), tile_(std::move(tile)) {
    pulseTheme(this);
    fillWithFog(this);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(agents_texts::linkSheetTitle);
    setFont(TextStyles::body());
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(rowSpacing);
    title_ = label(agents_texts::linkSheetTitle, TextStyles::title2(QFont::Bold), PulseTheme::ink, this);
    column->addWidget(title_);
    explanation_ = label(QString::fromStdString(AgentTileCard::linkExplanation(tile_)), TextStyles::body(),
                         PulseTheme::ink, this);
    column->addWidget(explanation_);

    field_ = new QLineEdit(this);
    field_->setPlaceholderText(agents_texts::sessionIDPlaceholder);
    field_->setAccessibleName(agents_texts::sessionIDPlaceholder);
    field_->setFont(TextStyles::monospaced(TextStyles::bodyPixels));
    // QColor::name() drops the alpha by default, so the two translucent colours ask for the
    // #aarrggbb form.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 6px; padding: 5px 8px; selection-background-color: %4; }")
                              .arg(PulseTheme::fog.toQColor().name(), PulseTheme::ink.toQColor().name(),
                                   PulseTheme::mintInk.opacity(0.35).toQColor().name(QColor::HexArgb),
                                   PulseTheme::mintInk.opacity(0.5).toQColor().name(QColor::HexArgb)));
    {
        QPalette palette = field_->palette();
        palette.setColor(QPalette::PlaceholderText, PulseTheme::secondaryInk.opacity(0.6).toQColor());
        field_->setPalette(palette);
    }
    column->addWidget(field_);

    // A hidden widget takes no room in the layout, so the sheet opens without a gap here.
    error_ = label({}, TextStyles::caption(), PulseTheme::coral, this);
    error_->hide();
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // For an unlinked tile remove_ stays null; users of removeButton() must check it.
    if (tile_.isSessionLinked) {
        remove_ = new VorixButton(agents_texts::removeLink, false, this);
        buttons->addWidget(remove_);
        connect(remove_, &VorixButton::clicked, this, &CodexSessionLinkSheet::removeLink);
    }
    buttons->addStretch(1);
    cancel_ = new VorixButton(agents_texts::cancel, false, this);
    link_ = new VorixButton(agents_texts::linkSession, false, this);
    buttons->addWidget(cancel_);
    buttons->addWidget(link_);
    column->addLayout(buttons);

    connect(cancel_, &VorixButton::clicked, this, &QDialog::reject);
    connect(link_, &VorixButton::clicked, this, &CodexSessionLinkSheet::link);
    connect(field_, &QLineEdit::textChanged, this, &CodexSessionLinkSheet::showLinkable);
    // textChanged fires only on a change and the field starts empty, so this first call is what
    // disables the link button.
    showLinkable();
    adjustSize();
}

void CodexSessionLinkSheet::showLinkable() {
    // Trimmed for this test only: three spaces keep the button disabled.
    link_->setEnabled(!field_->text().trimmed().isEmpty());
}

void CodexSessionLinkSheet::link() {
    // The text goes as typed: trimming, case and checking are the model's.
    const auto refusal = model_.linkCodexSession(field_->text(), tile_.id());
    if (!refusal) {
        accept();
        return;
    }
    error_->setText(*refusal);
    error_->show();
    // The error label now needs room; with the width fixed, only the height can follow.
    adjustSize();
}

void CodexSessionLinkSheet::removeLink() {
    model_.removeCodexSessionLink(tile_.id());
    accept();
}

} // namespace pv
