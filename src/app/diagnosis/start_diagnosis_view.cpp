/*
 * Builds the start page once and afterwards changes just the parts that depend on the inputs: the
 * chosen length, the baseline notice and the error line. A pick in the length picker updates the
 * start button directly and is then reported through the actions; show() later sets the same
 * controls from outside through the same showLength(). The list of capabilities looks after
 * itself, turning from a row into a column when its width gets too small. The shell sheet is
 * opened from here, with no action involved.
 */
#include "diagnosis/start_diagnosis_view.hpp"

#include "common/date_text.hpp"
#include "diagnosis/diagnosis_page_texts.hpp"
#include "diagnosis/report_look.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_section_header.hpp"
#include "kit/tw_symbols.hpp"
#include "terminal/shell_diagnosis_view.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/segmented_picker.hpp"
#include "widgets/text_line.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace pv {

namespace {

// The platform's orange, in which the page states its last error.
constexpr tw::TWColor orange{1.0, 0.62, 0.04};

// The coral-washed circle with the heartbeat symbol.
class Emblem : public QWidget {
public:
    explicit Emblem(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(StartDiagnosisView::emblemSide, StartDiagnosisView::emblemSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulseTheme::coralWash.toQColor());
        painter.drawEllipse(QRectF(rect()));
        constexpr double symbol = 38;
        // Half of the space left over goes on each side, which centres the symbol in the circle.
        const QRectF box((width() - symbol) / 2, (height() - symbol) / 2, symbol, symbol);
        tw::TWSymbols::paint(painter, box, "waveform.path.ecg", PulseTheme::coral.toQColor());
    }
};

// One thing a recording reads: its symbol over its words.
QWidget* capability(const DiagnosisPageTexts::Capability& item) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    constexpr int side = 18;
    auto* icon = new QLabel;
    icon->setPixmap(report_look::symbolPixmap(qText(item.icon), side, PulseTheme::action.toQColor()));
    icon->setFixedSize(side, side);
    // A pixmap doesn't tell which symbol it holds, so the label carries the symbol's name.
    icon->setObjectName(qText(item.icon));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = new QLabel(qText(item.text));
    text->setFont(TextStyles::caption(QFont::Medium));
    QPalette colours = text->palette();
    // QLabel draws its text in the WindowText role, so this is the role to change.
    colours.setColor(QPalette::WindowText, report_look::secondary().toQColor());
    text->setPalette(colours);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    widget->setAccessibleName(qText(item.text));
    return widget;
}

} // namespace

// Starts as a row; the first resize that is too narrow for one turns it into a column.
CapabilityList::CapabilityList(QWidget* parent) : QWidget(parent) {
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(rowSpacing);
    for (const auto& item : DiagnosisPageTexts::capabilities) {
        QWidget* widget = capability(item);
        items_.push_back(widget);
        layout_->addWidget(widget, 0, Qt::AlignVCenter);
    }
}

bool CapabilityList::inRow() const {
    return layout_->direction() == QBoxLayout::LeftToRight;
}

// Adds up the items' own hints and the gaps, not the layout's hint, so the answer is the same in a
// row and in a column. Three items of 100 px give 300 plus two row gaps.
int CapabilityList::rowWidth() const {
    int width = rowSpacing * (static_cast<int>(items_.size()) - 1);
    for (const QWidget* item : items_)
        width += item->sizeHint().width();
    return width;
}

// In a column the list still asks for the width of the row. It is added centred and so gets no
// more width than it asks for; asking for the column's width would keep it a column for good. The
// height is that of the present arrangement.
QSize CapabilityList::sizeHint() const {
    if (inRow()) return layout_->sizeHint();
    return {rowWidth(), layout_->sizeHint().height()};
}

// The smallest width is that of the widest item, so the page can be made narrower than the row and
// the list gets the chance to turn. Items 80, 100 and 90 px wide give 100.
QSize CapabilityList::minimumSizeHint() const {
    int width = 0, height = columnSpacing * (static_cast<int>(items_.size()) - 1);
    for (const QWidget* item : items_) {
        width = std::max(width, item->sizeHint().width());
        height += item->sizeHint().height();
    }
    return {width, inRow() ? layout_->sizeHint().height() : height};
}

void CapabilityList::arrange(int width) {
    // A width that fits the row exactly still counts as a row.
    const bool row = width >= rowWidth();
    // Most resizes don't cross the limit and end here. It also ends the round that
    // updateGeometry() below may start by causing another resize.
    if (row == inRow()) return;
    layout_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setSpacing(row ? rowSpacing : columnSpacing);
    // Alignment belongs to the direction: centred in height within the row, at the leading edge
    // within the column.
    for (QWidget* item : items_)
        layout_->setAlignment(item, row ? Qt::AlignVCenter : Qt::AlignLeading);
    // The hints have changed with the direction, so the layout around the list has to ask for them
    // again.
    updateGeometry();
}

// Hangs the choice on the width actually received, so it needs no call from the page.
void CapabilityList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width());
}

StartDiagnosisView::StartDiagnosisView(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    layout_->addStretch(1);
    layout_->addWidget(new Emblem, 0, Qt::AlignHCenter);

    auto* heading = new QWidget;
    auto* headingLayout = new QVBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->setSpacing(10);
    auto* header = new tw::TWSectionHeader(std::nullopt, qText(DiagnosisPageTexts::startTitle), std::nullopt,
                                           std::nullopt, Qt::AlignHCenter, 34);
    header->title()->setAccessibleName(qText(DiagnosisPageTexts::startTitle));
    headingLayout->addWidget(header, 0, Qt::AlignHCenter);
    auto* intro = new TextLine(TextStyles::body(), PulseTheme::secondaryInk);
    intro->setAlignment(Qt::AlignHCenter);
    intro->display(DiagnosisPageTexts::startIntro);
    headingLayout->addWidget(report_look::centred(intro, textWidth, true));
    layout_->addWidget(heading);

    QStringList lengths;
    // The titles go in the order of enumCases(), so a picked index leads straight back to its
    // length. showLength() casts the length to an index instead, so the enum's values have to
    // count up from 0 in that same order.
    for (CaptureLength length : enumCases<CaptureLength>())
        lengths << qText(enumText(length));
    picker_ = new SegmentedPicker(qText(DiagnosisPageTexts::recordingLength), lengths);
    picker_->setFixedWidth(pickerWidth);
    connect(picker_, &SegmentedPicker::picked, this, [this](int index) {
        const CaptureLength length = enumCases<CaptureLength>()[static_cast<std::size_t>(index)];
        // The button follows the picker at once, before the controller answers.
        showLength(length);
        if (actions_.onLengthPicked) actions_.onLengthPicked(length);
    });
    layout_->addWidget(picker_, 0, Qt::AlignHCenter);

    // Made without a title; the showLength() at the end of the constructor supplies it.
    start_ = VorixButton::primaryAction({});
    connect(start_, &VorixButton::clicked, this, [this] {
        if (actions_.onStart) actions_.onStart();
    });
    layout_->addWidget(start_, 0, Qt::AlignHCenter);

    notice_ = new TextLine(TextStyles::callout(), PulseTheme::secondaryInk);
    notice_->setAlignment(Qt::AlignHCenter);
    noticeRow_ = report_look::centred(notice_, textWidth, true);
    // The whole row is hidden, not just the text, so no empty line is left; baselineNotice() asks
    // the row for the same reason.
    noticeRow_->hide();
    layout_->addWidget(noticeRow_);

    terminal_ = new VorixButton(qText(DiagnosisPageTexts::terminalEntry), false);
    terminal_->setIcon(tw::TWSymbols::icon("terminal", VorixPalette::mint.toQColor()));
    terminal_->setAccessibleName(qText(DiagnosisPageTexts::terminalEntryLabel));
    terminal_->setToolTip(qText(DiagnosisPageTexts::terminalEntryHelp));
    connect(terminal_, &VorixButton::clicked, this, &StartDiagnosisView::openShellSheet);
    layout_->addWidget(terminal_, 0, Qt::AlignHCenter);

    // The error line goes here, above the capabilities, while there is one.
    capabilities_ = new CapabilityList;
    auto* capabilityBox = new QWidget;
    auto* capabilityLayout = new QVBoxLayout(capabilityBox);
    capabilityLayout->setContentsMargins(0, 18, 0, 0);
    capabilityLayout->addWidget(capabilities_, 0, Qt::AlignHCenter);
    layout_->addWidget(capabilityBox);
    layout_->addStretch(1);

    // Comes last because it uses both the picker and the button. The page stands on the quick
    // length until show() brings another.
    showLength(CaptureLength::quick);
}

TextLine* StartDiagnosisView::baselineNotice() const {
    // isHidden() tells whether the row was hidden on purpose. isVisible() would also be false
    // while the page itself is not on screen yet.
    return noticeRow_->isHidden() ? nullptr : notice_;
}

QWidget* StartDiagnosisView::errorLine() const {
    return error_;
}

ShellDiagnosisView* StartDiagnosisView::shellSheet() const {
    return shellSheet_;
}

// Keeps the picker, the button's title and its spoken name in step, so a change of length should
// go through here.
void StartDiagnosisView::showLength(CaptureLength length) {
    picker_->setCurrent(static_cast<int>(length));
    start_->setText(qText(DiagnosisPageTexts::startButton(length)));
    start_->setAccessibleName(qText(DiagnosisPageTexts::startButtonLabel(length)));
    // The new title may need another width, so the layout is told to ask the button again.
    start_->updateGeometry();
}

void StartDiagnosisView::show(const Inputs& inputs) {
    showLength(inputs.selectedLength);
    // The text is refreshed only when there is a baseline to name. Without one the old text stays
    // in the label, and hiding the row keeps it out of sight.
    if (inputs.savedBaseline)
        notice_->display(
            DiagnosisPageTexts::baselineNotice(*inputs.savedBaseline, date_text::currentTimeLocale()));
    noticeRow_->setVisible(inputs.savedBaseline != nullptr);

    // An unchanged message keeps its line. Going from none to a message, the same message again
    // and then none builds the line once, returns here once and removes the line once.
    if (inputs.errorMessage == shownError_) return;
    shownError_ = inputs.errorMessage;
    // Deleting a widget takes it out of its layout as well, and deleting null does nothing, so the
    // first error needs no special case.
    delete error_;
    error_ = nullptr;
    if (!inputs.errorMessage) return;
    // The symbol, then the message as wide as it asks (wrapping only where the page is narrower), the two
    // together in the middle.
    const QFont font = TextStyles::callout(QFont::Medium);
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The symbol is as high as the font's ascent, while its label is as high as a whole line.
    // Centred in that label and aligned to the top, it stands beside the first line even when the
    // message wraps.
    const int side = QFontMetrics(font).ascent();
    auto* icon = new QLabel;
    icon->setPixmap(report_look::symbolPixmap("exclamationmark.triangle.fill", side, orange.toQColor()));
    icon->setFixedSize(side, QFontMetrics(font).height());
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignTop);
    TextLine* text = report_look::wholeLine(*inputs.errorMessage, font, orange);
    text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    error_ = report_look::centred(line, textWidth, false);
    error_->setContentsMargins(0, 4, 0, 0);
    // The place is looked up from the terminal button, so adding or removing widgets above it
    // doesn't move the error line.
    layout_->insertWidget(layout_->indexOf(terminal_) + 1, error_);
}

void StartDiagnosisView::openShellSheet() {
    // At most one sheet is open: a second click brings the first one forward. The sheet destroys
    // itself on closing, so this test relies on shellSheet_ becoming null with it.
    if (shellSheet_) {
        shellSheet_->raise();
        return;
    }
    auto* sheet = new ShellDiagnosisView(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    shellSheet_ = sheet;
    sheet->open();
}

} // namespace pv
