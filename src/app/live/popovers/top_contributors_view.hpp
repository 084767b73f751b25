#pragma once

// The popover behind a metric tile: the live model's largest processes for that metric (at most eight),
// each row a button that selects its process in the page's table and closes the popover, then a note on
// what the ranking does and does not prove. It follows every snapshot the model publishes while open, its
// height following its rows. "Done", Escape, a row click or a click outside close it; it deletes itself
// once closed.

#include "live/model/live_view_model.hpp"
#include "live/popovers/live_popover.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace pv {

class ProcessIcon;
class VorixButton;

// One process of the list: icon, name over subtitle, and the metric's value at the trailing edge; the
// whole row is the click target.
class ContributorRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ContributorRow(const LiveProcess& process, QWidget* parent = nullptr);
    void setProcess(const LiveProcess& process, const QString& subtitle, ToolbarMetric metric);
    const ProcessIdentity& identity() const { return identity_; }
    QString name() const;
    QString subtitle() const;
    QString value() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProcessIdentity identity_{};
    ProcessIcon* icon_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* value_ = nullptr;
};

class TopContributorsView : public LivePopover {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 380;
    static constexpr int padding = 18;
    static constexpr int spacing = 12;

    TopContributorsView(ToolbarMetric metric, LiveViewModel& live, QWidget* parent = nullptr);

    ToolbarMetric metric() const { return metric_; }
    QString heading() const;
    // The empty-list text while it shows, else empty.
    QString emptyText() const;
    QString note() const;
    const std::vector<ContributorRow*>& rows() const { return rows_; }
    VorixButton* doneButton() const { return done_; }

private:
    void refresh();
    void select(const ProcessIdentity& identity);

    const ToolbarMetric metric_;
    LiveViewModel& live_;
    QLabel* heading_ = nullptr;
    VorixButton* done_ = nullptr;
    QLabel* empty_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<ContributorRow*> rows_;
    QLabel* note_ = nullptr;
};

} // namespace pv
