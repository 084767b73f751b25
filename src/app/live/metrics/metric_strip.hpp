#pragma once

// The metric strip above every live page: RAM in use, memory pressure, swap and open sockets, recomputed
// whenever the live model publishes a snapshot. Each tile opens the list of processes behind its metric
// in a popover under the strip; one popover is open at a time, and closing it in any way empties
// topMetric().

#include "live/model/live_view_model.hpp"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

namespace pv {

class MetricTileButton;
class TopContributorsView;

class MetricStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 82;
    static constexpr int verticalPadding = 8;

    explicit MetricStrip(LiveViewModel& live, QWidget* parent = nullptr);

    // The tiles in display order: RAM, pressure, swap, sockets.
    const std::array<MetricTileButton*, 4>& tiles() const { return tiles_; }
    MetricTileButton* tile(ToolbarMetric metric) const;

    // The metric whose popover is open, or none.
    std::optional<ToolbarMetric> topMetric() const { return topMetric_; }
    TopContributorsView* popover() const;
    // Opens the popover for `metric`, closing any other first; nothing while that tile is disabled.
    void showContributors(ToolbarMetric metric);

signals:
    void topMetricChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void popoverClosed(TopContributorsView* view);

    LiveViewModel& live_;
    std::array<MetricTileButton*, 4> tiles_{};
    std::optional<ToolbarMetric> topMetric_;
    QPointer<TopContributorsView> popover_;
};

} // namespace pv
