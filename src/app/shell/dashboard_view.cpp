#include "shell/dashboard_view.hpp"

#include "diagnosis/diagnosis_sheets.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "live/model/live_view_model.hpp"
#include "live/table/process_table_model.hpp"
#include "shell/shell_texts.hpp"
#include "shell/sidebar.hpp"
#include "theme/pulse_theme.hpp"

#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace pv {

namespace {

// A frameless vertical scroller around `content` on a `background` that fills the whole column.
QScrollArea* scrolling(QWidget* content, QWidget* parent, const tw::TWColor& background) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No Tab stop of its own (it would show nothing): Tab goes through the controls inside, and the area
    // scrolls to each.
    area->setFocusPolicy(Qt::NoFocus);
    QPalette colours = area->palette();
    colours.setColor(QPalette::Window, background.toQColor());
    area->setPalette(colours);
    area->setAutoFillBackground(true);
    area->viewport()->setAutoFillBackground(true);
    if (content) area->setWidget(content);
    return area;
}

} // namespace

DashboardView::DashboardView(DiagnosisViewModel& diagnosis, LiveViewModel& live, Options options, QWidget* parent)
    : QWidget(parent), diagnosis_(diagnosis), live_(live), options_(std::move(options)),
      destination_(options_.destination) {
    pulseTheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    sidebar_ = new Sidebar(diagnosis_, live_);
    // Each column scrolls when the window is smaller than what it needs (a laptop screen), so nothing is cut
    // off; above that size the page fills the column.
    auto* sidebarScroll = scrolling(sidebar_, split, VorixPalette::canvas);
    sidebarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarScroll->setMinimumWidth(Sidebar::minimumWidth);
    sidebarScroll->setMaximumWidth(Sidebar::maximumWidth);
    detail_ = scrolling(nullptr, split, PulseTheme::fog);
    split->addWidget(sidebarScroll);
    split->addWidget(detail_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({Sidebar::maximumWidth, 10000});
    // The divider is painted through the handle's palette: a style sheet on the splitter would hand
    // every widget below it to the style-sheet style, which draws combo boxes and check boxes light.
    QSplitterHandle* handle = split->handle(1);
    handle->setAutoFillBackground(true);
    QPalette divider = handle->palette();
    divider.setColor(QPalette::Window, PulseTheme::divider.toQColor());
    handle->setPalette(divider);
    layout->addWidget(split);

    // The diagnosis sheets open over whatever page shows.
    new DiagnosisSheets(diagnosis_, this);

    connect(sidebar_, &Sidebar::destinationPicked, this, &DashboardView::setDestination);
    connect(sidebar_, &Sidebar::feelsSlowPressed, this, &DashboardView::markSlowMoment);
    connect(&live_, &LiveViewModel::requestedDestinationChanged, this, &DashboardView::consumeRequest);

    // A pending request wins over the initial page; the port flag then follows whichever page shows.
    if (!live_.state().requestedDestination) {
        showPage();
        destinationChanged();
    }
    consumeRequest();
}

void DashboardView::setDestination(const QString& destination) {
    if (destination == destination_ && page_) return;
    destination_ = destination;
    showPage();
    destinationChanged();
}

void DashboardView::destinationChanged() {
    // Every page with a ports column keeps the sockets scanned (at most every 30 s), so the column shows
    // what the scan found rather than "Unknown" on every row.
    const auto page = routeFor(destination_).livePage;
    live_.setInspectPorts(page && ProcessTableModel::showsPorts(*page));
    if (options_.onDestinationChanged) options_.onDestinationChanged(destination_);
}

void DashboardView::consumeRequest() {
    const auto& request = live_.state().requestedDestination;
    if (!request) return;
    const QString destination = QString::fromStdString(*request);
    live_.setRequestedDestination(std::nullopt);
    setDestination(destination);
}

void DashboardView::showPage() {
    sidebar_->showDestination(destination_);
    delete detail_->takeWidget();
    const DashboardPage route = routeFor(destination_);
    page_ = options_.pages ? options_.pages(destination_, route, detail_) : nullptr;
    // A dashboard built without pages (as its own tests build it) shows an empty detail.
    if (!page_) page_ = new QWidget(detail_);
    detail_->setWidget(page_);
}

void DashboardView::markSlowMoment() {
    setDestination(shell_texts::diagnoseDestination);
    diagnosis_.markSlowMoment();
}

void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (options_.startupCheck) return;
    diagnosis_.loadHistory();
    if (options_.startLive) options_.startLive();
}

} // namespace pv
