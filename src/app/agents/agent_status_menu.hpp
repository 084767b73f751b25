#pragma once

// The panel under the tray icon: what every observed agent session is doing right now (a header with the
// counts, a bar of their shares, the sessions in three sections) and the everyday controls (open the agent
// wall or the main window, and a menu to pause, check for updates, open the alert settings, launch at login,
// completion notices and quit), above a footer with the diagnosis, memory and socket lines.
//
// It keeps no state of its own: each evaluation reads the live model's tiles once and derives everything
// from them. While it shows, every change of the live model, the diagnosis controller or the update driver
// brings one evaluation per event-loop turn; while hidden it does nothing and reads afresh when shown. The
// only state it changes is the live model's pause flag; everything else it asks of the application.

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "agents/agent_menu_summary.hpp"
#include "agents/agent_sessions.hpp"
#endif

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace pv {

class AppUpdates;
class DiagnosisViewModel;
class LiveViewModel;
class UserDefaults;
class VorixButton;
class VorixLaunchAtLogin;

// The bar of the groups' shares: one capsule per group with sessions, or a dim placeholder.
class AgentStatusDistribution : public QWidget {
public:
    static constexpr int barHeight = 7;
    explicit AgentStatusDistribution(QWidget* parent = nullptr);
    void setSummary(const AgentMenuSummary& summary);
    const AgentMenuSummary& summary() const { return summary_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AgentMenuSummary summary_;
};

// One session: a stripe in its group's colour beside its name and activity, workspace, and latest request
// (or the evidence behind the tile, dimmed). One element to a screen reader.
class AgentStatusRow : public QWidget {
public:
    static constexpr int inset = 11;
    static constexpr int stripeWidth = 3;
    static constexpr int stripeSpacing = 10;
    static constexpr int lineSpacing = 4;
    static constexpr int detailLineLimit = 2;
    static constexpr double cornerRadius = 10;

    explicit AgentStatusRow(QWidget* parent = nullptr);
    // Shows `tile` in `group`'s colour; repaints only when what the row shows changed.
    void setTile(const AgentWallTile& tile);
    const ProcessIdentity& id() const { return id_; }
    QString name() const { return name_; }
    QString activityText() const { return activity_; }
    QString workspace() const { return workspace_; }
    // The detail as drawn: at most two lines, the second cut with an ellipsis.
    QStringList detailLines(int width) const;
    bool detailDimmed() const { return dimmed_; }
    AgentStatusGroup group() const { return group_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProcessIdentity id_{};
    AgentStatusGroup group_ = AgentStatusGroup::attention;
    QString name_;
    QString activity_;
    QString workspace_;
    QString detail_;
    bool dimmed_ = false;
};

class AgentStatusMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int sectionSpacing = 11;
    static constexpr int rowSpacing = 7;
    static constexpr int listPadding = 15;
    // The toggles' width in the controls menu; their notes wrap inside it.
    static constexpr int toggleWidth = 280;

    // `defaults` holds the completion-notice choice; without it that toggle is left out.
    AgentStatusMenu(LiveViewModel& model, DiagnosisViewModel& diagnosis, AppUpdates& updates,
                    VorixLaunchAtLogin& login, std::shared_ptr<UserDefaults> defaults, QWidget* parent = nullptr);

    // Reads everything the panel shows now.
    void evaluate();
    // How many evaluations ran (tests, benchmarks).
    int evaluations() const { return evaluations_; }

    QLabel* workingLabel() const { return working_; }
    QLabel* totalLabel() const { return total_; }
    QLabel* badge() const { return badge_; }
    AgentStatusDistribution* distribution() const { return bar_; }
    // The count line's numbers, in the order working, other states, failed.
    QLabel* countLabel(AgentStatusGroup group) const;
    QLabel* countTitle(AgentStatusGroup group) const;
    QScrollArea* list() const { return list_; }
    QLabel* emptyLabel() const { return empty_; }
    // A section's heading title and count, and its rows in order.
    QWidget* section(AgentStatusGroup group) const;
    QLabel* sectionTitle(AgentStatusGroup group) const;
    QLabel* sectionCount(AgentStatusGroup group) const;
    std::vector<AgentStatusRow*> rows(AgentStatusGroup group) const;
    VorixButton* openWallButton() const { return openWall_; }
    VorixButton* openAppButton() const { return openApp_; }
    QToolButton* controlsButton() const { return controls_; }
    QMenu* controlsMenu() const { return menu_; }
    QAction* pauseAction() const { return pause_; }
    QAction* updatesAction() const { return updatesItem_; }
    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }
    QLabel* diagnosisLine() const { return diagnosisLine_; }
    QLabel* memoryLine() const { return memoryLine_; }
    QLabel* socketsLine() const { return socketsLine_; }

signals:
    void agentWallRequested();
    void mainWindowRequested();
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Section {
        QWidget* widget = nullptr;
        QLabel* title = nullptr;
        QLabel* count = nullptr;
        QVBoxLayout* rows = nullptr;
        std::vector<ProcessIdentity> order;
    };

    void evaluateSoon();
    void showSessions(const std::vector<AgentWallTile>& tiles);
    void showControls();
    QWidget* buildHeader();
    QWidget* buildCountLine();
    QWidget* buildSessions();
    QWidget* buildActions(VorixLaunchAtLogin& login, const std::shared_ptr<UserDefaults>& defaults);
    QWidget* buildFooter();
    // Puts a toggle with its note into the controls menu.
    void addToggle(QWidget* toggle);
    // Makes a toggle as tall as its content; true when its height changed.
    static bool fitToggle(QWidget* toggle);

    QPointer<LiveViewModel> model_;
    QPointer<DiagnosisViewModel> diagnosis_;
    QPointer<AppUpdates> updates_;
    QLabel* working_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* badge_ = nullptr;
    AgentStatusDistribution* bar_ = nullptr;
    std::array<QLabel*, 3> counts_{};
    std::array<QLabel*, 3> countTitles_{};
    QScrollArea* list_ = nullptr;
    QWidget* listColumn_ = nullptr;
    QLabel* empty_ = nullptr;
    std::array<Section, 3> sections_{};
    std::unordered_map<ProcessIdentity, AgentStatusRow*> rows_;
    VorixButton* openWall_ = nullptr;
    VorixButton* openApp_ = nullptr;
    QToolButton* controls_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* pause_ = nullptr;
    QAction* updatesItem_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    QLabel* diagnosisLine_ = nullptr;
    QLabel* memoryLine_ = nullptr;
    QLabel* socketsLine_ = nullptr;
    bool pending_ = false;
    bool stale_ = true;
    int evaluations_ = 0;
};

} // namespace pv
