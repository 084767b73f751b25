#include "platform/x11_desktop.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <optional>
#include <string_view>

namespace pv {
namespace {

// More managed windows than any desktop shows; the list is read in one request.
constexpr long maximumClientWindows = 4096;

// The properties by which toolkits name a window's desktop entry, in the order they are trusted: GTK's
// GApplication id (GTK 4 sets no class that matches its entry), then KDE's.
constexpr std::array<const char*, 2> desktopIdProperties = {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"};
// Far longer than any application id (D-Bus names stop at 255 bytes).
constexpr long maximumIdBytes = 255;

// The desktop id a window property names, when it reads as one: letters, digits, ".", "_" and "-", not
// starting with a dot or a dash, with KDE's optional ".desktop" dropped. Anything else a client writes there
// names nothing.
std::optional<std::string> desktopId(std::string text) {
    constexpr std::string_view suffix = ".desktop";
    if (text.ends_with(suffix)) text.resize(text.size() - suffix.size());
    if (text.empty() || text.front() == '.' || text.front() == '-') return std::nullopt;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return std::nullopt;
    return text;
}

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
    std::shared_ptr<const DesktopEntryIndex::App> entry;
    for (const char* property : desktopIdProperties) {
        if (!applications_ || entry) break;
        if (const auto id = desktopId(x.textProperty(window, property, maximumIdBytes))) entry = applications_->byId(*id);
    }
    if (!entry && applications_) entry = applications_->byWindowClass(windowClass);
    if (entry) {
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
