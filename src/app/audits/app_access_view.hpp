#pragma once

// The App access page: launch files and installed applications with what they declare, beside a detail
// column with the user's dated Settings notes per privacy area, code evidence on request and the entry
// points of the two reviewed actions, whose confirmation sheets it shows. It reads the live model's latest
// snapshot only when it scans; it never changes a process or setting itself.

#include "audits/access_review_sheet.hpp"
#include "audits/app_access_controller.hpp"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QListWidget;
class QScrollArea;
class QVBoxLayout;

namespace pv {

class DesktopWorkspace;
class LiveViewModel;
class SearchField;
class VorixButton;
namespace audits_look {
class EmptyState;
} // namespace audits_look

class AppAccessView : public QWidget {
    Q_OBJECT
public:
    // A page over the product's services for `home`.
    AppAccessView(LiveViewModel& live, std::string home, QWidget* parent = nullptr);
    // A page over the given services and desktop (tests).
    AppAccessView(LiveViewModel& live, AppAccessController::Services services, DesktopWorkspace& desktop,
                  QWidget* parent = nullptr);

    AppAccessController& controller() const { return *controller_; }

    VorixButton* refreshButton() const { return refresh_; }
    VorixButton* startupButton() const { return startup_; }
    QLabel* messageLabel() const { return message_; }
    SearchField* searchField() const { return search_; }
    QButtonGroup* sections() const { return sections_; }
    QListWidget* list() const { return list_; }
    audits_look::EmptyState* overlay() const { return overlay_; }
    QWidget* detail() const { return detail_; }
    QScrollArea* detailScroll() const { return scroll_; }
    QLabel* summary() const { return summary_; }
    QLabel* startupSummary() const { return startupSummary_; }
    AccessReviewSheet* sheet() const { return sheet_; }
    // The texts of a list row as shown.
    QStringList rowTexts(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void scheduleUpdate();
    void update();
    void fillList();
    void fillDetail();
    void followSheets();
    QWidget* appRow(const AppAccessAuditItem& app);
    QWidget* startupRow(const StartupAuditItem& item);
    void appDetail(QVBoxLayout* column, const AppAccessAuditItem& app);
    void startupDetail(QVBoxLayout* column, const StartupAuditItem& item);
    void startupSummary(QVBoxLayout* column, const StartupAuditItem& item);
    void reviewRow(QVBoxLayout* column, const AppAccessAuditItem& app, std::string_view area);
    void placeholder(QVBoxLayout* column);

    AppAccessController* controller_;
    DesktopWorkspace& desktop_;
    VorixButton* refresh_ = nullptr;
    VorixButton* startup_ = nullptr;
    QLabel* message_ = nullptr;
    SearchField* search_ = nullptr;
    QButtonGroup* sections_ = nullptr;
    QListWidget* list_ = nullptr;
    audits_look::EmptyState* overlay_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* detail_ = nullptr;
    QWidget* summaryBox_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* startupSummary_ = nullptr;
    QPointer<AccessReviewSheet> sheet_;
    std::vector<std::string> shownIds_;
    std::vector<std::string> listSignature_;
    bool updatePending_ = false;
    bool filling_ = false;
    bool selectionMoved_ = true;
};

} // namespace pv
