/*
 * Runs one inventory scan at a time on a worker and derives the searched, sorted rows from its
 * latest result. refresh() starts the scan, the watcher delivers the result on the GUI thread, and
 * changed() tells the page to read the state again. The pointers from rows() and selected() refer
 * to the current scan, so they must not be kept past the next result.
 */
#include "audits/configuration_controller.hpp"

#include <QtConcurrent/QtConcurrentRun>

namespace pv {

ConfigurationController::ConfigurationController(std::string home, Scanner scanner, QObject* parent)
    : QObject(parent), home_(std::move(home)),
      scanner_(scanner ? std::move(scanner) : Scanner([](const std::string& h) { return ConfigurationInventory::scan(h); })),
      watcher_(new QFutureWatcher<ConfigurationScan>(this)) {
    pool_.setMaxThreadCount(1);
    connect(watcher_, &QFutureWatcher<ConfigurationScan>::finished, this, [this] {
        scan_ = watcher_->result();
        selection_.reset();
        scanning_ = false;
        emit changed();
        emit scanFinished();
    });
}

ConfigurationController::~ConfigurationController() {
    // A scan has no stop point: it checks twelve paths and ends, so waiting for it is short.
    watcher_->disconnect(this);
    pool_.waitForDone();
}

std::vector<const ConfigurationFile*> ConfigurationController::rows() const {
    if (!scan_) return {};
    return ConfigurationRows::rows(*scan_, search_.toStdString(), sortKey_, ascending_);
}

const ConfigurationFile* ConfigurationController::selected() const {
    if (!selection_) return nullptr;
    // Looks through the visible rows, not the whole scan: a search that hides the file gives null,
    // while selection_ keeps the path for when the row returns.
    for (const ConfigurationFile* file : rows())
        if (file->path == *selection_) return file;
    return nullptr;
}

void ConfigurationController::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    emit changed();
}

void ConfigurationController::setSelection(std::optional<std::string> path) {
    if (path == selection_) return;
    selection_ = std::move(path);
    emit changed();
}

void ConfigurationController::sortBy(ConfigurationRows::SortKey key) {
    if (key == sortKey_) {
        ascending_ = !ascending_;
    } else {
        sortKey_ = key;
        ascending_ = true;
    }
    emit changed();
}

void ConfigurationController::refresh() {
    if (scanning_) return;
    scanning_ = true;
    emit changed();
    // The worker gets copies of the scanner and the home path, so it touches no member.
    watcher_->setFuture(QtConcurrent::run(&pool_, [scanner = scanner_, home = home_] { return scanner(home); }));
}

void ConfigurationController::appeared() {
    if (!scan_) refresh();
}

} // namespace pv
