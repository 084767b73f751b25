#pragma once

// The Configuration page: the known shell and agent settings files of the home folder in a searchable table
// sortable by file, tool and status, the selected file's metadata with a reveal in the file manager, and how
// many paths were checked and when. It only reads. The first showing scans when there is no scan yet.

#include "audits/configuration_controller.hpp"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QListWidget;

namespace pv {

class SearchField;
class VorixButton;
namespace audits_look {
class EmptyState;
class SortHeader;
} // namespace audits_look

class ConfigurationView : public QWidget {
    Q_OBJECT
public:
    using Reveal = std::function<void(const QString& path)>;

    // A page scanning `home`, revealing files through the desktop's file manager, or through `reveal`.
    explicit ConfigurationView(std::string home, QWidget* parent = nullptr);
    ConfigurationView(ConfigurationController* controller, Reveal reveal, QWidget* parent = nullptr);

    ConfigurationController& controller() const { return *controller_; }

    VorixButton* refreshButton() const { return refresh_; }
    SearchField* searchField() const { return search_; }
    audits_look::SortHeader* sortButton(ConfigurationRows::SortKey key) const;
    QListWidget* list() const { return list_; }
    audits_look::EmptyState* overlay() const { return overlay_; }
    QWidget* detail() const { return detail_; }
    QLabel* detailPath() const { return detailPath_; }
    QLabel* detailLine() const { return detailLine_; }
    VorixButton* revealButton() const { return reveal_; }
    QWidget* footer() const { return footer_; }
    QLabel* footerCount() const { return footerCount_; }
    QLabel* footerTime() const { return footerTime_; }
    // The texts of a row as shown: name, shortened path, tool and status.
    QStringList rowTexts(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void update();
    void fillRows();

    ConfigurationController* controller_;
    Reveal revealFile_;
    VorixButton* refresh_ = nullptr;
    SearchField* search_ = nullptr;
    audits_look::SortHeader* sortButtons_[3] = {};
    QHBoxLayout* headers_ = nullptr;
    QListWidget* list_ = nullptr;
    audits_look::EmptyState* overlay_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* detailPath_ = nullptr;
    QLabel* detailLine_ = nullptr;
    VorixButton* reveal_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* footerCount_ = nullptr;
    QLabel* footerTime_ = nullptr;
    std::vector<std::string> shownPaths_;
    bool filling_ = false;
};

} // namespace pv
