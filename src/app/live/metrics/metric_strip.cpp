/*
 * Builds a fixed-height row of four metric tiles with one-pixel dividers between them, fills it
 * from the live model and runs the popover under it. The model's snapshotChanged signal leads to
 * refresh(), which pairs readings with tiles by index, so both must keep the same order. A click
 * goes to showContributors(), which sets popover_ and topMetric_ together; popoverClosed() clears
 * them together, and both then emit topMetricChanged().
 */
#include "live/metrics/metric_strip.hpp"

#include "live/metrics/metric_tile_button.hpp"
#include "live/popovers/top_contributors_view.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/help_overlay.hpp"

#ifndef Q_MOC_RUN
#include "live/metric_tiles.hpp"
#include "widgets/text_line.hpp"
#endif

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>

namespace pv {
namespace {

tw::TWColor colorOf(MetricTint tint) {
    switch (tint) {
    case MetricTint::mintInk: return PulseTheme::mintInk;
    case MetricTint::amber: return PulseTheme::amber;
    case MetricTint::blue: return PulseTheme::blue;
    case MetricTint::cyan: return PulseTheme::cyan;
    }
    // Reached only by a value outside the cases above.
    return PulseTheme::mintInk;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedWidth(1);
    // A frame without a shape paints nothing of its own; the fill with the Window colour is what
    // makes the line visible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, PulseTheme::divider.toQColor());
    line->setPalette(palette);
    return line;
}

} // namespace

MetricStrip::MetricStrip(LiveViewModel& live, QWidget* parent) : QWidget(parent), live_(live) {
    // 82 + 2 * 8 = 98 pixels, the padding being the layout's top and bottom margins.
    setFixedHeight(rowHeight + 2 * verticalPadding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(0);
    const std::array metrics{ToolbarMetric::ram, ToolbarMetric::pressure, ToolbarMetric::swap, ToolbarMetric::sockets};
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        if (i > 0) row->addWidget(divider(this));
        auto* tile = new MetricTileButton(metrics[i], this);
        tile->setAccessibleDescription(qText(MetricTiles::hint));
        // The metric is copied into the lambda, since the loop's variables are gone by the time of
        // a click.
        connect(tile, &QAbstractButton::clicked, this, [this, metric = metrics[i]] { showContributors(metric); });
        row->addWidget(tile, 1);
        tiles_[i] = tile;
    }
    connect(&live_, &LiveViewModel::snapshotChanged, this, &MetricStrip::refresh);
    // Fills the tiles at once: the model may already hold a snapshot, and without one they must
    // start disabled.
    refresh();
}

MetricTileButton* MetricStrip::tile(ToolbarMetric metric) const {
    for (MetricTileButton* tile : tiles_)
        if (tile->metric() == metric) return tile;
    return nullptr;
}

TopContributorsView* MetricStrip::popover() const {
    return popover_;
}

void MetricStrip::refresh() {
    const auto& snapshot = live_.state().snapshot;
    const auto readings = MetricTiles::tiles(snapshot, live_.physicalMemory());
    // tiles_ has four entries, so there may be at most four readings.
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const MetricTile& reading = readings[i];
        MetricTileButton* tile = tiles_[i];
        // Compared before setTexts() overwrites the old title, so the help is set only when the
        // title is new.
        const bool titleChanged = tile->label()->title() != qText(reading.title);
        tile->setTexts(qText(reading.title), qText(reading.value), qText(reading.detail), colorOf(reading.tint));
        if (titleChanged) visibleHelp(tile, qText(MetricTiles::help(reading.title)), false);
        tile->setEnabled(snapshot.has_value());
    }
}

void MetricStrip::showContributors(ToolbarMetric metric) {
    MetricTileButton* button = tile(metric);
    // refresh() disables the tiles while there is no snapshot; the check also covers calls that do
    // not come from a click.
    if (!button || !button->isEnabled()) return;
    if (popover_) popover_->close();
    topMetric_ = metric;
    popover_ = new TopContributorsView(metric, live_, this);
    // The lambda keeps this popover's own address, because popover_ may point to a newer one when
    // the signal arrives.
    connect(popover_, &LivePopover::closed, this, [this, view = popover_.data()] { popoverClosed(view); });
    popover_->popUp(this);
    emit topMetricChanged();
}

void MetricStrip::popoverClosed(TopContributorsView* view) {
    // Hidden without a close (which deletes it), it would linger unseen until the strip goes.
    view->deleteLater();
    // A popover replaced by a newer one says it closed after the newer one is already open.
    if (view != popover_) return;
    popover_ = nullptr;
    topMetric_.reset();
    emit topMetricChanged();
}

void MetricStrip::paintEvent(QPaintEvent*) {
    // A hairline over the top and the bottom edge, across the full width.
    QPainter painter(this);
    const QColor line = PulseTheme::divider.toQColor();
    painter.fillRect(QRect(0, 0, width(), 1), line);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

} // namespace pv
