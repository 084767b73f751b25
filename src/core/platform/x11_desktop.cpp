#include "platform/x11_desktop.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pv {
namespace {

// More managed windows than any desktop shows; the list is read in one request.
constexpr long maximumClientWindows = 4096;

} // namespace

X11Desktop::X11Desktop(std::string displayName, std::shared_ptr<DesktopEntryIndex> applications)
    : displayName_(std::move(displayName)), applications_(applications),
      refresher_(applications ? std::make_shared<DesktopEntryRefresher>(std::move(applications)) : nullptr) {}

X11Desktop::X11Desktop(std::string displayName, std::shared_ptr<DesktopEntryRefresher> applications)
    : displayName_(std::move(displayName)), applications_(applications ? applications->index() : nullptr),
      refresher_(std::move(applications)) {}

X11Connection* X11Desktop::connection() {
    if (connection_ && connection_->broken()) connection_.reset();
    if (!connection_) connection_ = X11Connection::open(displayName_);
    return connection_ ? &*connection_ : nullptr;
}

FrontmostApplication X11Desktop::application(X11Connection& x, X11Connection::Window window,
                                             std::string windowClass) {
    // Software installed or removed since the last look shows at one of the next lookups.
    if (refresher_) refresher_->request();
    FrontmostApplication app;
    if (auto entry = applications_ ? applications_->byWindowClass(windowClass) : nullptr) {
        app.name = entry->name;
        app.bundleID = entry->id;
    } else {
        app.name = std::move(windowClass);
    }
    app.pid = x.windowPID(window);
    return app;
}

std::optional<FrontmostApplication> X11Desktop::frontmostApplication() {
    std::lock_guard guard(mutex_);
    auto* x = connection();
    if (x == nullptr) return std::nullopt;
    const auto active = x->atom("_NET_ACTIVE_WINDOW");
    if (!active) return std::nullopt;
    const auto window = x->cardinal(x->root(), *active, XA_WINDOW);
    if (!window || *window == 0) return std::nullopt;
    std::string windowClass = x->windowClass(*window);
    if (windowClass.empty()) return std::nullopt;
    return application(*x, *window, std::move(windowClass));
}

std::optional<RunningApplication> X11Desktop::runningApplication(std::int32_t pid) {
    std::lock_guard guard(mutex_);
    auto* x = connection();
    if (x == nullptr || pid <= 0) return std::nullopt;
    const auto clients = x->atom("_NET_CLIENT_LIST");
    if (!clients) return std::nullopt;
    for (const auto window : x->cardinals(x->root(), *clients, XA_WINDOW, maximumClientWindows)) {
        if (x->windowPID(window) != pid) continue;
        std::string windowClass = x->windowClass(window);
        RunningApplication running;
        if (!windowClass.empty()) running.bundleID = application(*x, window, std::move(windowClass)).bundleID;
        return running;
    }
    return std::nullopt;
}

bool X11Desktop::terminate(std::int32_t) {
    return false;
}

} // namespace pv
