/*
 * Builds every line and button once in the constructor, then fills them from two sources: the
 * stored process copy and the state of the two checks. A click marks its check as running in
 * state_, redraws, and starts the work on a pool thread with its own copies of the function, the
 * process and a stop token. When the work ends, a watcher's handler on the GUI thread stores the
 * result in state_ and redraws again. The show functions only read, so state_ or process_ has to
 * change before they are called.
 */
#include "audits/process_metadata_reader.hpp"
#include "live/inspector/process_understanding_view.hpp"

#include "desktop/xdg_autostart.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/help_overlay.hpp"
#include "widgets/text_line.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace pv {

namespace {

using Panel = ProcessUnderstandingPanel;

TextLine* line(QVBoxLayout* column, std::optional<QFont> font, const tw::TWColor& color, bool selectable = false) {
    auto* text = new TextLine(std::move(font), color, selectable);
    column->addWidget(text);
    return text;
}

// Sets `inner` to the new widget's layout. The widget has no parent yet, so the caller must put it
// into a layout or another widget, which then owns it together with its lines.
QWidget* group(QVBoxLayout*& inner, int spacing) {
    auto* widget = new QWidget;
    inner = new QVBoxLayout(widget);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(spacing);
    return widget;
}

TextLine* header(QVBoxLayout* column, std::string_view title) {
    TextLine* text = line(column, TextStyles::subheadline(QFont::DemiBold), PulseTheme::ink);
    text->display(title);
    return text;
}

// Linux keeps the desktop's startup applications as autostart entries; their folder is shown as it is
// (its parent when it does not exist yet), never created.
void openAutostartFolder() {
    const QString folder = QFileInfo(XdgAutostart::forThisProgram().entryPath()).absolutePath();
    const QString shown = QDir(folder).exists() ? folder : QFileInfo(folder).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(shown));
}

} // namespace

// The scan function holds the reader through a shared_ptr, so copies of these Checks use one
// reader, and a scan still running on a pool thread keeps it alive after the panel is gone. No
// pool is named here, which leaves the choice to the global one.
ProcessUnderstandingView::Checks ProcessUnderstandingView::systemChecks() {
    auto reader = std::make_shared<ProcessMetadataReader>();
    return Checks{
        .validate = [](const LiveProcess& p, std::stop_token stop) {
            return ProcessCodeIdentityReader::shared().inspect(p, stop);
        },
        .scan = [reader](const LiveProcess& p, std::stop_token stop) { return reader->inspect(p, std::move(stop)); },
        .openStartupItems = openAutostartFolder,
    };
}

// The ancestor is copied because later redraws read it after the caller's pointer may have gone.
// key_ is made here once and stays as it is through every update().
ProcessUnderstandingView::ProcessUnderstandingView(const LiveProcess& process, const LiveProcess* ancestor,
                                                   Checks checks, QWidget* parent)
    : QWidget(parent), process_(process), key_(process), checks_(std::move(checks)) {
    if (ancestor) ancestor_ = *ancestor;
    setFont(TextStyles::callout());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(8, 8, 8, 8);
    column_->setSpacing(10);

    // Reused as a cursor: each group() call below points it at a new layout, so the lines added
    // after that call land in that group.
    QVBoxLayout* inner = nullptr;
    category_ = line(column_, TextStyles::callout(QFont::Medium), PulseTheme::ink);
    explanation_ = line(column_, std::nullopt, PulseTheme::ink);
    source_ = line(column_, TextStyles::caption(), PulseTheme::secondaryInk);
    ancestorApp_ = line(column_, std::nullopt, PulseTheme::ink);
    ancestorNote_ = line(column_, TextStyles::caption(), PulseTheme::secondaryInk);

    header(column_, Panel::codeIdentity);
    validation_ = group(inner, 6);
    validationTitle_ = line(inner, TextStyles::callout(QFont::Medium), PulseTheme::ink);
    team_ = line(inner, std::nullopt, PulseTheme::ink, true);
    identifier_ = line(inner, TextStyles::caption(), PulseTheme::ink, true);
    validationNote_ = line(inner, TextStyles::caption(), PulseTheme::secondaryInk);
    // Made without line(), because this text belongs inside the disclosure group and not directly
    // in the column.
    validationDetailsText_ = new TextLine(TextStyles::caption(), PulseTheme::secondaryInk);
    validationDetails_ = new DisclosureGroup(qText(Panel::validationDetails), validationDetailsText_);
    inner->addWidget(validationDetails_);
    column_->addWidget(validation_);
    validate_ = new VorixButton(qText(Panel::validateTitle), false, this);
    column_->addWidget(validate_, 0, Qt::AlignLeft);

    header(column_, Panel::startupTitle);
    startupResult_ = group(inner, 6);
    startupHeadline_ = line(inner, TextStyles::callout(QFont::Medium), PulseTheme::ink);
    QVBoxLayout* policyList = nullptr;
    // The title stays empty until a scan brings one. Only the inner list layout is kept, since
    // showStartup() replaces its entries on every result.
    policies_ = new DisclosureGroup({}, group(policyList, 8));
    policyList_ = policyList;
    inner->addWidget(policies_);
    noPolicy_ = line(inner, std::nullopt, PulseTheme::ink);
    checked_ = line(inner, TextStyles::caption(), PulseTheme::secondaryInk);
    coverageText_ = new TextLine(TextStyles::caption(), PulseTheme::secondaryInk);
    coverage_ = new DisclosureGroup(qText(Panel::coverageTitle), coverageText_);
    inner->addWidget(coverage_);
    column_->addWidget(startupResult_);
    startup_ = new VorixButton(qText(Panel::inspectTitle), false, this);
    column_->addWidget(startup_, 0, Qt::AlignLeft);
    startupItems_ = new VorixButton(qText(Panel::reviewLoginItems), false, this);
    visibleHelp(startupItems_, qText(Panel::reviewLoginItemsHelp));
    column_->addWidget(startupItems_, 0, Qt::AlignLeft);

    connect(validate_, &QAbstractButton::clicked, this, &ProcessUnderstandingView::requestValidation);
    connect(startup_, &QAbstractButton::clicked, this, &ProcessUnderstandingView::requestStartupScan);
    connect(startupItems_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a Checks without this entry makes the button
        // do nothing.
        if (checks_.openStartupItems) checks_.openStartupItems();
    });

    // These first calls also hide the two result groups, as neither check has a result yet;
    // otherwise their blank lines and disclosure titles would show.
    showExplanation();
    showValidation();
    showStartup();
}

// Only asks the work to stop and does not wait for it. A run that goes on for a while touches
// nothing of the panel, as it works on its own copies, and the watchers are children of the panel,
// so no finished handler runs after it. validationStop_ is null until the first validation.
ProcessUnderstandingView::~ProcessUnderstandingView() {
    if (validationStop_) validationStop_->request_stop();
    scanStop_.request_stop();
}

// Must be given the same process instance, since key_ is not recomputed. A check in progress keeps
// the process copy it started with, and a null ancestor clears the previous one.
void ProcessUnderstandingView::update(const LiveProcess& process, const LiveProcess* ancestor) {
    process_ = process;
    ancestor_.reset();
    if (ancestor) ancestor_ = *ancestor;
    showExplanation();
}

void ProcessUnderstandingView::showExplanation() {
    // The texts shift by one place with the catalogue. A catalogued process shows category, role,
    // then the explanation text as its source line; any other has the text as its main line, the
    // note below it and no category.
    const auto explanation = Panel::explanation(process_);
    category_->display(explanation.category, explanation.catalogued);
    explanation_->display(explanation.catalogued ? explanation.role : explanation.text);
    source_->display(explanation.catalogued ? explanation.text : explanation.note);
    const auto ancestor = Panel::ancestor(process_, ancestor_ ? &*ancestor_ : nullptr);
    ancestorApp_->display(ancestor ? ancestor->app : std::string(), ancestor.has_value());
    ancestorNote_->display(ancestor ? ancestor->note : std::string(), ancestor.has_value());
}

// Button and result are redrawn together from state_, so this serves both the start and the end of
// a run. The button is disabled while a validation runs.
void ProcessUnderstandingView::showValidation() {
    validate_->setText(qText(Panel::validationButton(state_.validating())));
    validate_->setEnabled(!state_.validating());
    const auto& identity = state_.identity();
    validation_->setVisible(identity.has_value());
    // Leaves the old texts alone, since their group is hidden, and guards the dereference below.
    if (!identity) return;
    const auto shown = Panel::validation(*identity, process_.inDesktopApp() ? process_.appSource() : std::nullopt);
    validationTitle_->display(shown.title);
    team_->display(shown.team.value_or(std::string()), shown.team.has_value());
    identifier_->display(shown.identifier.value_or(std::string()), shown.identifier.has_value());
    validationNote_->display(shown.note);
    validationDetailsText_->display(shown.details);
}

void ProcessUnderstandingView::showStartup() {
    startup_->setText(qText(Panel::startupButton(state_.inspecting(), state_.metadata().has_value())));
    startup_->setEnabled(!state_.inspecting());
    const auto& metadata = state_.metadata();
    startupResult_->setVisible(metadata.has_value());
    if (!metadata) return;
    const auto shown = Panel::startup(*metadata);
    startupHeadline_->display(shown.headline);
    policies_->setTitle(qText(shown.policiesTitle));
    // takeAt() only detaches an entry, so the widget and its layout item are deleted separately;
    // the widget takes its lines with it. With three old policies the loop runs three times and
    // ends on the null from the fourth call. Without it, a repeated scan would add its policies
    // below the earlier ones.
    while (QLayoutItem* item = policyList_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StartupPolicy& policy : shown.policies) {
        QVBoxLayout* entry = nullptr;
        QWidget* widget = group(entry, 5);
        line(entry, TextStyles::callout(QFont::Medium), PulseTheme::ink)->display(policy.context);
        line(entry, std::nullopt, PulseTheme::ink)->display(policy.launch);
        line(entry, std::nullopt, PulseTheme::ink)->display(policy.keepAlive);
        // Entries are built anew each time, so a policy without a match simply gets four lines
        // instead of five.
        if (!policy.match.empty())
            line(entry, TextStyles::caption(), PulseTheme::secondaryInk)->display(policy.match);
        line(entry, TextStyles::caption(), PulseTheme::ink, true)->display(policy.source);
        policyList_->addWidget(widget);
    }
    noPolicy_->display(shown.noPolicy, !shown.noPolicy.empty());
    checked_->display(shown.checked);
    coverageText_->display(shown.coverage);
}

void ProcessUnderstandingView::requestValidation() {
    if (state_.validating() || !checks_.validate) return;
    // The number identifies this run; the handler below hands it back so that state_ can refuse a
    // result that is not the one awaited.
    const std::uint64_t request = state_.requestValidation();
    if (validationStop_) validationStop_->request_stop();
    // Each run has its own stop source, because a stop request cannot be taken back. The handler
    // captures this one and so still asks about its own run after validationStop_ has been
    // replaced.
    validationStop_ = std::make_shared<std::stop_source>();
    showValidation();
    auto* watcher = new QFutureWatcher<ProcessCodeIdentity>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, stop = validationStop_] {
        // Comes before the early returns so that a dropped result frees its watcher too, and is
        // deferred because the watcher is still emitting the signal.
        watcher->deleteLater();
        // A superseded run's result is dropped.
        if (stop->stop_requested()) return;
        if (!state_.finishValidation(request, watcher->result())) return;
        showValidation();
        emit validationShown();
    });
    QThreadPool* pool = checks_.pool ? checks_.pool : QThreadPool::globalInstance();
    // Set only after the connection is made, so that a very quick run cannot finish unheard. The
    // captures are copies, because process_ may change on the GUI thread meanwhile.
    watcher->setFuture(QtConcurrent::run(pool, [validate = checks_.validate, process = process_,
                                                token = validationStop_->get_token()] {
        return validate(process, token);
    }));
}

// Needs no request number: a second scan cannot begin until the first has finished. scanStop_
// therefore serves all scans of the panel and is triggered only by the destructor.
void ProcessUnderstandingView::requestStartupScan() {
    if (state_.inspecting() || !checks_.scan) return;
    state_.beginInspection();
    showStartup();
    auto* watcher = new QFutureWatcher<ProcessMetadata>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // The result goes in before the redraw that reads it, and the signal comes last so that
        // listeners find the new lines in place.
        state_.finishInspection(watcher->result());
        showStartup();
        emit startupShown();
    });
    QThreadPool* pool = checks_.pool ? checks_.pool : QThreadPool::globalInstance();
    watcher->setFuture(QtConcurrent::run(
        pool, [scan = checks_.scan, process = process_, stop = scanStop_.get_token()] { return scan(process, stop); }));
}

// Visibility is judged relative to the panel, so the texts are found even when the panel itself is
// not on screen, while lines in a hidden group are left out. Button labels follow after all the
// lines and are not filtered.
QStringList ProcessUnderstandingView::shownTexts() const {
    QStringList out;
    for (const TextLine* text : findChildren<TextLine*>())
        if (text->isVisibleTo(this) && !text->text().isEmpty()) out << text->text();
    for (const VorixButton* button : findChildren<VorixButton*>()) out << button->text();
    return out;
}

} // namespace pv
