#pragma once

// "What is happening now" on the Fans & heat page: the newest pass's time with its thermal and pressure
// texts, and up to five workloads using the processor, each with an inspect button when the page can hand a
// workload over. A new snapshot rewrites the status line and the rows in place.

#ifndef Q_MOC_RUN
#include "investigations/fan_live_rows.hpp"
#endif

#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;

namespace pv {

class FixedDigitsLabel;
class TextLine;

class FanLiveBlock : public QWidget {
public:
    using Inspect = std::function<void(const LoadContributor&)>;

    struct Row {
        QWidget* widget = nullptr;
        TextLine* name = nullptr;
        TextLine* detail = nullptr;
        FixedDigitsLabel* load = nullptr;
        QToolButton* inspect = nullptr;
    };

    // No `inspect`: the rows have no button. Shows no row until the first snapshot.
    explicit FanLiveBlock(Inspect inspect, QWidget* parent = nullptr);

    void display(const LiveSnapshot& snapshot);

    TextLine* statusLine() const { return status_; }
    // The rows in use, top to bottom.
    std::vector<Row> rows() const;
    // The workloads the rows stand for, in the same order.
    const std::vector<FanLiveRow>& shownRows() const { return shown_; }

private:
    Row makeRow(std::size_t index);

    Inspect inspect_;
    TextLine* status_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    std::vector<Row> rows_;
    std::vector<FanLiveRow> shown_;
};

} // namespace pv
