/*
 * Builds the dialog's widgets once, in the constructor, and afterwards only refills them. A pick
 * travels from the picker through setProvider, which checks and stores the name, to showProvider,
 * which brings the texts, the JSON, the Codex block and the height into line with provider_. The
 * copy buttons work out their text at the click, not from what the labels display. Opening or
 * closing the JSON section calls placeJSON, which moves the spare height between that section and
 * the stretch at the end of the column.
 */
#include "agents/agent_hook_setup_view.hpp"

#include "agents/agent_hook_setup.hpp"
#include "desktop/desktop_workspace.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/segmented_picker.hpp"
#include "widgets/text_line.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace pv {

namespace {

// Plain text is forced, so angle brackets or ampersands in a message show as typed; a caller with
// HTML has to change the format afterwards, as the Codex note does.
QLabel* paragraph(const QString& text, const QFont& font, const tw::TWColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour.toQColor());
    label->setPalette(palette);
    return label;
}

// A command kept on one line: its spaces do not break, and neither does the place after a slash or a
// hyphen, where a line may otherwise end ("/" and "status" apart).
QString keptWhole(const QString& command) {
    QString whole;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        whole += c == QLatin1Char(' ') ? QChar(QChar::Nbsp) : c;
        // U+2060 is an invisible joiner that forbids a break: "/status" becomes "/", U+2060,
        // "status". A slash or hyphen at the very end gets none, as nothing follows it. The result
        // is for display only, since copied text would carry the extra characters.
        if ((c == QLatin1Char('/') || c == QLatin1Char('-')) && i + 1 < command.size()) whole += QChar(0x2060);
    }
    return whole;
}

// Rich text of `text` in which every run between backquotes is shown as code, whole and without the
// backquotes.
QString withInlineCode(std::string_view text, const QString& codeFamily) {
    // Splitting keeps empty runs, so odd positions are the code: "run `ls` now" gives "run ",
    // "ls", " now", with the code at 1, and text that opens with a backquote still has an empty
    // run at 0.
    const QStringList runs = qText(text).split(QLatin1Char('`'));
    QString html;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QString escaped = (i % 2 == 1 ? keptWhole(runs[i]) : runs[i]).toHtmlEscaped();
        // Both values go through one arg call, so a "%1" inside the text itself is not taken for a
        // placeholder.
        html += i % 2 == 1 ? QStringLiteral("<span style=\"font-family:'%1'\">%2</span>").arg(codeFamily, escaped)
                           : escaped;
    }
    return html;
}

QStringList providerNames() {
    QStringList names;
    for (const std::string_view name : AgentHookSetup::providers) names << qText(name);
    return names;
}

} // namespace

AgentHookSetupView::AgentHookSetupView(QWidget* parent) : AgentHookSetupView(AgentHookSetup::thisExecutable(), parent) {}

// The first provider is stored here without setProvider, so the list must not be empty.
AgentHookSetupView::AgentHookSetupView(std::string executable, QWidget* parent)
    : QDialog(parent), executable_(std::move(executable)), provider_(qText(AgentHookSetup::providers.front())) {
    pulseTheme(this);
    fillWithFog(this);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(qText(AgentHookSetup::title));
    setFont(TextStyles::body());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(rowSpacing);

    title_ = paragraph(qText(AgentHookSetup::title), TextStyles::title2(QFont::Bold), PulseTheme::ink, this);
    column->addWidget(title_);
    explanation_ = paragraph({}, TextStyles::body(), PulseTheme::ink, this);
    column->addWidget(explanation_);

    picker_ = new SegmentedPicker(qText(AgentHookSetup::pickerTitle), providerNames(), this);
    column->addWidget(picker_, 0, Qt::AlignLeft);
    // The picker reports a position, which is turned back into a name; setProvider drops whatever
    // is not a segment.
    connect(picker_, &SegmentedPicker::picked, this,
            [this](int index) { setProvider(picker_->segments().value(index)); });

    jsonText_ = new QPlainTextEdit(this);
    jsonText_->setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags of its own and would undo the keyboard
    // selection.
    jsonText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Each line of the JSON stays whole and the area scrolls sideways: a command string broken mid-path and
    // carried on at column 0 reads as another key.
    jsonText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    jsonText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    jsonText_->setFont(TextStyles::monospaced(jsonPixels));
    jsonText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The edge comes from the style sheet instead. Its 1 px border counts towards jsonPadding, so
    // 12 leaves 11 px of padding. HexArgb keeps the divider's alpha, which a plain name() drops.
    jsonText_->setFrameShape(QFrame::NoFrame);
    // Black under the JSON like the sheet, with an edge so the area reads as one block on the black sheet.
    jsonText_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                            "border-radius: %4px; padding: %5px; }")
                                 .arg(QColor(Qt::black).name(), PulseTheme::ink.toQColor().name(),
                                      PulseTheme::divider.toQColor().name(QColor::HexArgb))
                                 .arg(jsonCornerRadius)
                                 .arg(jsonPadding - 1));
    json_ = new DisclosureGroup(qText(AgentHookSetup::reviewJSONTitle), jsonText_, this);
    json_->toggle()->setFont(TextStyles::body());
    column->addWidget(json_);
    connect(json_->toggle(), &QToolButton::toggled, this, &AgentHookSetupView::placeJSON);

    // Created without a title, because showProvider supplies one for each provider.
    copy_ = new VorixButton({}, false, this);
    column->addWidget(copy_, 0, Qt::AlignLeft);
    connect(copy_, &VorixButton::clicked, this, [this] { DesktopWorkspace::shared().copyText(configuration()); });

    // One parent for the note and its button, so a single setVisible hides both and the column
    // closes the gap.
    codexBlock_ = new QWidget(this);
    auto* codex = new QVBoxLayout(codexBlock_);
    codex->setContentsMargins(0, 0, 0, 0);
    codex->setSpacing(rowSpacing);
    codexNote_ = paragraph({}, TextStyles::caption(), PulseTheme::ink, codexBlock_);
    codexNote_->setTextFormat(Qt::RichText);
    codexNote_->setText(withInlineCode(AgentHookSetup::codexNote, TextStyles::monospaced(TextStyles::captionPixels).family()));
    codex->addWidget(codexNote_);
    copyResume_ = new VorixButton(qText(AgentHookSetup::copyResumeTitle), false, codexBlock_);
    codex->addWidget(copyResume_, 0, Qt::AlignLeft);
    // Copies the constant itself, not the note's text with its joiners and non-breaking spaces.
    connect(copyResume_, &VorixButton::clicked, this,
            [] { DesktopWorkspace::shared().copyText(qText(AgentHookSetup::resumeCommand)); });
    column->addWidget(codexBlock_);

    keepSettings_ = paragraph(qText(AgentHookSetup::keepSettingsNote), TextStyles::caption(), PulseTheme::secondaryInk,
                              this);
    column->addWidget(keepSettings_);
    // Collapsed, the content keeps to the top; expanded, the JSON takes the room left.
    column->addStretch(1);

    setFixedWidth(AgentHookSetup::width);
    // Comes last because it writes to the picker, labels, JSON area and buttons, which must all
    // exist by then.
    showProvider();
}

QString AgentHookSetupView::provider() const { return provider_; }

void AgentHookSetupView::setProvider(const QString& provider) {
    // The equality test also ends any echo: provider_ is assigned before showProvider moves the
    // picker, so a pick announced from there would stop here.
    if (!picker_->segments().contains(provider) || provider == provider_) return;
    provider_ = provider;
    showProvider();
}

QString AgentHookSetupView::configuration() const {
    return QString::fromStdString(AgentHookSetup::configurationText(executable_, provider_.toStdString()));
}

void AgentHookSetupView::showProvider() {
    const std::string provider = provider_.toStdString();
    picker_->setCurrent(static_cast<int>(picker_->segments().indexOf(provider_)));
    explanation_->setText(QString::fromStdString(AgentHookSetup::explanation(provider)));
    jsonText_->setPlainText(configuration());
    copy_->setText(QString::fromStdString(AgentHookSetup::copyTitle(provider)));
    // Compared by exact spelling, so renaming this provider in the list would hide the block for
    // good.
    codexBlock_->setVisible(provider == "Codex");
    // The height depends on the provider alone; expanding the JSON shares out the same height
    // rather than enlarging the dialog.
    setFixedHeight(AgentHookSetup::height(provider));
}

// Expanded gives the JSON 1 and the final stretch 0; collapsed swaps them. This relies on the
// layout being the constructor's QVBoxLayout and on the stretch staying its last item: a widget
// added after it would receive the factor instead.
void AgentHookSetupView::placeJSON(bool expanded) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setStretchFactor(json_, expanded ? 1 : 0);
    column->setStretch(column->count() - 1, expanded ? 0 : 1);
}

} // namespace pv
