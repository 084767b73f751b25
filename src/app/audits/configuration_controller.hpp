#pragma once

// The state of the Configuration page: the latest inventory of the known settings files, whether one runs,
// the search, the sort column and direction, and the selected file. The inventory runs on a worker of the
// controller's own; its result arrives on the GUI thread. One scan at a time.

#ifndef Q_MOC_RUN
#include "audits/configuration_rows.hpp"
#endif

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pv {

class ConfigurationController : public QObject {
    Q_OBJECT
public:
    using Scanner = std::function<ConfigurationScan(const std::string& home)>;

    // Scans `home` with the product's inventory, or with `scanner` (tests).
    explicit ConfigurationController(std::string home, Scanner scanner = {}, QObject* parent = nullptr);
    ~ConfigurationController() override;

    const std::string& home() const { return home_; }
    const std::optional<ConfigurationScan>& scan() const { return scan_; }
    bool scanning() const { return scanning_; }
    const QString& search() const { return search_; }
    const std::optional<std::string>& selection() const { return selection_; }
    ConfigurationRows::SortKey sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }

    // The scan's files that match the search, in the chosen order; empty without a scan.
    std::vector<const ConfigurationFile*> rows() const;
    // The selected file while it is among the rows.
    const ConfigurationFile* selected() const;

    void setSearch(const QString& search);
    void setSelection(std::optional<std::string> path);
    // The column's header was clicked: the sort column reverses, another becomes the ascending sort.
    void sortBy(ConfigurationRows::SortKey key);

    // Starts a scan unless one runs.
    void refresh();
    // The page came on screen: scans when there is no scan yet.
    void appeared();

signals:
    // After every change of the state above.
    void changed();
    // A scan ended and its result is the current scan.
    void scanFinished();

private:
    std::string home_;
    Scanner scanner_;
    std::optional<ConfigurationScan> scan_;
    bool scanning_ = false;
    QString search_;
    std::optional<std::string> selection_;
    ConfigurationRows::SortKey sortKey_ = ConfigurationRows::SortKey::path;
    bool ascending_ = true;
    QThreadPool pool_;
    QFutureWatcher<ConfigurationScan>* watcher_;
};

} // namespace pv
