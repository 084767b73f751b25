#pragma once

// The whole content of the main window while it is open: the sidebar on the left, on the right the page the
// destination routes to. It tells the live model whether the ports page shows, consumes navigation requests
// (once each, also those made while the window was closed) and, on its first showing, loads the diagnosis
// history and starts the live model, unless the program only checks that it starts.

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "shell/dashboard_routing.hpp"
#endif

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QSplitter;

namespace pv {

class DiagnosisViewModel;
class LiveViewModel;
class Sidebar;

class DashboardView : public QWidget {
    Q_OBJECT
public:
    // Builds the page of a destination; later areas put their pages in here.
    using PageFactory = std::function<QWidget*(const QString& destination, DashboardPage page, QWidget* parent)>;

    struct Options {
        QString destination;
        // Told every destination, the first one included.
        std::function<void(const QString&)> onDestinationChanged;
        // Empty: every destination shows the page that says it is not built yet.
        PageFactory pages;
        // The start-up self-check runs: no history load, no live start.
        bool startupCheck = false;
        // Starts the live model (idempotent).
        std::function<void()> startLive;
    };

    DashboardView(DiagnosisViewModel& diagnosis, LiveViewModel& live, Options options, QWidget* parent = nullptr);

    const QString& destination() const { return destination_; }
    void setDestination(const QString& destination);
    Sidebar* sidebar() const { return sidebar_; }
    QWidget* page() const { return page_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void destinationChanged();
    void consumeRequest();
    void showPage();
    void markSlowMoment();

    DiagnosisViewModel& diagnosis_;
    LiveViewModel& live_;
    Options options_;
    QString destination_;
    Sidebar* sidebar_ = nullptr;
    QScrollArea* detail_ = nullptr;
    QPointer<QWidget> page_;
    bool shownOnce_ = false;
};

} // namespace pv
