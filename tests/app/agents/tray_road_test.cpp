// The whole program's tray road: the built executable on a private X server and a private session bus. With
// a StatusNotifierWatcher on the bus (a fake of the test's own, as a desktop's tray host provides), the
// program registers its item, whose icon is the agent glyph of the counts its tooltip states; without one,
// nothing registers and the live model still starts (it subscribes to the agents' status signal).

#include "offscreen_application.hpp"
#include "private_bus.hpp"
#include "temp_folder.hpp"

#include "agents/agent_status_glyph.hpp"
#include "agents/agent_wall_signal.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QRegularExpression>

#include <systemd/sd-bus.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Last: Xlib's macros would rename words of the headers above.
#include "xvfb_server.hpp"
#undef Bool
#undef None
#undef Status
#undef Success

namespace pv {
namespace {

// The tray host's side of the protocol: it says a host is registered and records each item that registers.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // An item may name its service or only its object path; then its sender is the service.
        items_ << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
        emit StatusNotifierItemRegistered(items_.back());
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

// The built program, windowed, on the given display and bus, with its folders in `home`.
class Program {
public:
    Program(const std::string& display, const std::string& bus, const std::filesystem::path& home) {
        const std::vector<std::string> env{
            "DISPLAY=" + display,
            "DBUS_SESSION_BUS_ADDRESS=" + bus,
            "QT_QPA_PLATFORM=xcb",
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
            "PATH=/usr/bin:/bin",
        };
        std::filesystem::create_directories(home / "runtime");
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        // Sanitizer settings reach the program, so a sanitizer build checks it too; but the X keyboard library
        // the xcb platform loads reads its strings with strndup past their terminator, which the strict string
        // check reports though strndup stops there.
        std::vector<std::string> kept;
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                kept.push_back(std::string(name) + "=" + value +
                               (std::string_view(name) == "ASAN_OPTIONS" ? ":strict_string_checks=0" : ""));
        for (const auto& e : kept) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(PV_PULSEVORIX_EXECUTABLE), nullptr};
        if (posix_spawn(&pid_, PV_PULSEVORIX_EXECUTABLE, nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
    }
    ~Program() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// A monitor of the bus that collects the match rules clients add.
class MatchMonitor {
public:
    explicit MatchMonitor(const std::string& address) {
        if (sd_bus_new(&bus_) < 0) return;
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_monitor(bus_, 1);
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) {
            release();
            return;
        }
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.Monitoring", "BecomeMonitor", &error, nullptr, "asu",
                                         1, "type='method_call',interface='org.freedesktop.DBus',member='AddMatch'",
                                         0u);
        sd_bus_error_free(&error);
        if (r < 0) release();
    }
    ~MatchMonitor() { release(); }
    MatchMonitor(const MatchMonitor&) = delete;
    MatchMonitor& operator=(const MatchMonitor&) = delete;

    bool ready() const { return bus_ != nullptr; }
    // Reads what arrived, waiting up to `milliseconds` for more.
    const std::vector<std::string>& poll(int milliseconds) {
        if (!bus_) return rules_;
        for (;;) {
            sd_bus_message* message = nullptr;
            if (sd_bus_process(bus_, &message) <= 0) break;
            if (!message) continue;
            const char* member = sd_bus_message_get_member(message);
            const char* rule = nullptr;
            if (member && std::string_view(member) == "AddMatch" && sd_bus_message_read(message, "s", &rule) > 0)
                rules_.emplace_back(rule);
            sd_bus_message_unref(message);
        }
        sd_bus_wait(bus_, static_cast<uint64_t>(milliseconds) * 1000);
        return rules_;
    }

private:
    void release() {
        if (bus_) sd_bus_flush_close_unref(bus_);
        bus_ = nullptr;
    }
    sd_bus* bus_ = nullptr;
    std::vector<std::string> rules_;
};

// An X tray as a panel provides it (the system tray protocol of freedesktop.org): it owns screen 0's tray
// selection, announces itself with the MANAGER message on the root window, and records the windows whose dock
// requests reach it.
class XTrayManager {
public:
    explicit XTrayManager(const std::string& display) {
        display_ = XOpenDisplay(display.c_str());
        if (!display_) return;
        const ::Window root = DefaultRootWindow(display_);
        window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
        opcode_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
        XSetSelectionOwner(display_, selection, window_, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(selection);
        manager.xclient.data.l[2] = static_cast<long>(window_);
        XSendEvent(display_, root, False, StructureNotifyMask, &manager);
        XSync(display_, False);
    }
    ~XTrayManager() {
        if (display_) XCloseDisplay(display_);
    }
    XTrayManager(const XTrayManager&) = delete;
    XTrayManager& operator=(const XTrayManager&) = delete;

    bool ready() const { return display_ != nullptr; }
    // The icon windows that asked to dock so far.
    const std::vector<unsigned long>& docked() {
        while (display_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            constexpr long requestDock = 0;
            if (event.type == ClientMessage && event.xclient.message_type == opcode_ && event.xclient.data.l[1] == requestDock)
                docked_.push_back(static_cast<unsigned long>(event.xclient.data.l[2]));
        }
        return docked_;
    }

private:
    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom opcode_ = 0;
    std::vector<unsigned long> docked_;
};

// The program's main window on `display`: a viewable top-level window named after the product.
std::optional<::Window> mainWindowOn(Display* display) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::optional<::Window> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
    const Atom wmName = XInternAtom(display, "WM_NAME", False);
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        // Qt writes the name as UTF-8, which XFetchName would not return.
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* name = nullptr;
        if (XGetWindowProperty(display, children[i], wmName, 0, 256, False, AnyPropertyType, &type, &format, &items,
                               &after, &name) == 0 &&
            name && std::string_view(reinterpret_cast<const char*>(name), items) == "PulseVorix")
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

// Asks the window manager's way to close `window` (WM_DELETE_WINDOW).
void closeWindow(Display* display, ::Window window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
}

class TrayRoad : public test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(xvfb.display().empty()) << "Xvfb could not be started";
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon could not be started";
    }
    QDBusConnection connect(const QString& name) {
        return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
    }

    // Serves `watcher` on `host` as the session's status-notifier host; false when the bus refused.
    static bool serveWatcher(QDBusConnection& host, FakeWatcher& watcher) {
        return host.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                       QDBusConnection::ExportAllSignals) &&
               host.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    test::XvfbServer xvfb;
    test::PrivateBus bus;
    test::TempFolder home{"pv-tray-road"};
};

// One property of the registered item, as the tray host reads it.
QVariant itemProperty(QDBusConnection& connection, const QString& service, const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
    const QDBusMessage reply = connection.call(get, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

// The item's pixmaps, largest first: ARGB32 in network byte order.
std::vector<QImage> iconPixmaps(const QVariant& value) {
    std::vector<QImage> images;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4) continue;
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + (qsizetype(y) * width + x) * 4;
                image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
            }
        images.push_back(image);
    }
    argument.endArray();
    std::sort(images.begin(), images.end(), [](const QImage& a, const QImage& b) { return a.width() > b.width(); });
    return images;
}

// The tooltip's texts: its title and its description.
QString toolTipText(const QVariant& value) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString icon, title, description;
    argument.beginStructure();
    argument >> icon;
    argument.beginArray();
    while (!argument.atEnd()) {
        int w = 0, h = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> w >> h >> bytes;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> description;
    argument.endStructure();
    return title + description;
}

std::optional<AgentMenuSummary> summaryOf(const QString& sentence) {
    static const QRegularExpression pattern(QStringLiteral(
        "^Agent sessions: (\\d+) recently working, (\\d+) detected in total, (\\d+) waiting, rate limited, stopped, "
        "or status unavailable, (\\d+) failed$"));
    const auto match = pattern.match(sentence);
    if (!match.hasMatch()) return std::nullopt;
    return AgentMenuSummary{match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt(),
                            match.captured(2).toInt()};
}

// Whether `shown` (square, padded) holds `glyph` centred, to the rounding of one conversion.
bool holdsGlyph(const QImage& shown, const QImage& glyph) {
    if (shown.width() != glyph.width() || shown.height() != glyph.width()) return false;
    const int top = (shown.height() - glyph.height()) / 2;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = y >= top && y < top + glyph.height() ? glyph.pixelColor(x, y - top) : QColor(Qt::transparent);
            if (std::abs(a.alpha() - b.alpha()) > 3) return false;
            if (b.alpha() == 255 && (std::abs(a.red() - b.red()) > 3 || std::abs(a.green() - b.green()) > 3 ||
                                     std::abs(a.blue() - b.blue()) > 3))
                return false;
        }
    return true;
}

TEST_F(TrayRoad, ATrayHostGetsTheItemWhoseIconIsTheGlyphOfTheCountsItsTooltipStates) {
    QDBusConnection host = connect(QStringLiteral("pv-tray-host"));
    ASSERT_TRUE(host.isConnected());
    FakeWatcher watcher;
    ASSERT_TRUE(serveWatcher(host, watcher));

    Program program(xvfb.display(), bus.address(), home.path());
    ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty() || !program.running(); }, 120000))
        << "no item registered";
    ASSERT_TRUE(program.running());
    const QString item = watcher.items().front();

    // The counts may change between two reads (the first pass finds this machine's agents): read the
    // tooltip on both sides of the icon until they agree.
    bool matched = false;
    QString sentence;
    for (int attempt = 0; attempt < 20 && !matched; ++attempt) {
        sentence = toolTipText(itemProperty(host, item, "ToolTip"));
        const std::vector<QImage> pixmaps = iconPixmaps(itemProperty(host, item, "IconPixmap"));
        const QString after = toolTipText(itemProperty(host, item, "ToolTip"));
        const auto summary = summaryOf(sentence);
        ASSERT_TRUE(summary) << sentence.toStdString();
        if (after != sentence || pixmaps.empty()) {
            waitFor([] { return false; }, 200);
            continue;
        }
        const QImage glyph = AgentStatusGlyph::image(*summary, 1).convertToFormat(QImage::Format_ARGB32);
        matched = holdsGlyph(pixmaps.front(), glyph);
        EXPECT_EQ(pixmaps.front().width(), 33);
    }
    EXPECT_TRUE(matched) << sentence.toStdString();
}

TEST_F(TrayRoad, WithoutATrayHostNothingRegistersAndTheLiveModelStillStarts) {
    MatchMonitor monitor(bus.address());
    ASSERT_TRUE(monitor.ready());
    QDBusConnection observer = connect(QStringLiteral("pv-tray-observer"));
    ASSERT_TRUE(observer.isConnected());

    Program program(xvfb.display(), bus.address(), home.path());
    const std::string interface = "interface='" + AgentWallSignal::busAddress().interface + "'";
    const auto subscribed = [&] {
        for (const std::string& rule : monitor.poll(10))
            if (rule.find(interface) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return subscribed() || !program.running(); }, 120000))
        << "the live model never subscribed to the agents' status signal";
    EXPECT_TRUE(program.running());
    for (const QString& name : observer.interface()->registeredServiceNames().value())
        EXPECT_FALSE(name.startsWith(QStringLiteral("org.kde.StatusNotifierItem"))) << name.toStdString();
}

TEST_F(TrayRoad, AnXTrayThatStartsAfterTheProgramGetsTheIconAndClosingTheWindowThenKeepsTheProgram) {
    // A window may go between listing it and reading it; Xlib's default answer to that ends the process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    MatchMonitor monitor(bus.address());
    ASSERT_TRUE(monitor.ready());
    Program program(xvfb.display(), bus.address(), home.path());
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    // Launched through to its end: the live model, started last, subscribed to the agents' status signal.
    const std::string interface = "interface='" + AgentWallSignal::busAddress().interface + "'";
    const auto launched = [&] {
        for (const std::string& rule : monitor.poll(10))
            if (rule.find(interface) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return launched() || !program.running(); }, 120000)) << "the program never launched";
    std::optional<::Window> window;
    ASSERT_TRUE(waitFor([&] { return (window = mainWindowOn(display)) || !program.running(); }, 120000))
        << "the main window never showed";
    ASSERT_TRUE(program.running());

    // The tray starts now, after the program is up, as a panel may at login.
    auto tray = std::make_unique<XTrayManager>(xvfb.display());
    ASSERT_TRUE(tray->ready());
    ASSERT_TRUE(waitFor([&] { return !tray->docked().empty() || !program.running(); }, 60000))
        << "the icon never asked the late tray to dock";

    // With the icon in the tray, closing the main window (as the window manager's close button asks) only
    // hides it; the program answers a second launch by showing it again.
    closeWindow(display, *window);
    ASSERT_TRUE(waitFor([&] { return !mainWindowOn(display) || !program.running(); }, 60000));
    QDBusConnection client = connect(QStringLiteral("pv-tray-second-launch"));
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QStringLiteral("com.brightfold.pulsevorix.App"), QStringLiteral("/com/brightfold/pulsevorix/App"),
        QStringLiteral("com.brightfold.pulsevorix.App"), QStringLiteral("Activate"));
    EXPECT_EQ(client.call(activate, QDBus::Block, 60000).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitFor([&] { return mainWindowOn(display).has_value(); }, 60000));
    EXPECT_TRUE(program.running());

    // Closed to the tray again, the tray goes (its panel quit): the main window comes back by itself.
    ASSERT_TRUE(window = mainWindowOn(display));
    closeWindow(display, *window);
    ASSERT_TRUE(waitFor([&] { return !mainWindowOn(display) || !program.running(); }, 60000));
    tray.reset();
    EXPECT_TRUE(waitFor([&] { return mainWindowOn(display).has_value() || !program.running(); }, 60000))
        << "the program stayed with neither window nor icon";
    EXPECT_TRUE(program.running());
    XCloseDisplay(display);
}

TEST_F(TrayRoad, AStatusNotifierHostThatLeavesWhileTheWindowIsClosedBringsTheWindowBack) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    QDBusConnection host = connect(QStringLiteral("pv-tray-leaving-host"));
    ASSERT_TRUE(host.isConnected());
    FakeWatcher watcher;
    ASSERT_TRUE(serveWatcher(host, watcher));
    Program program(xvfb.display(), bus.address(), home.path());
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty() || !program.running(); }, 120000))
        << "no item registered";
    std::optional<::Window> window;
    ASSERT_TRUE(waitFor([&] { return (window = mainWindowOn(display)) || !program.running(); }, 120000))
        << "the main window never showed";

    // With the host there, closing the window keeps the program in the tray.
    closeWindow(display, *window);
    ASSERT_TRUE(waitFor([&] { return !mainWindowOn(display) || !program.running(); }, 60000));
    ASSERT_TRUE(program.running());

    // The host's watcher leaves the bus (the panel crashed or was removed).
    ASSERT_TRUE(host.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(waitFor([&] { return mainWindowOn(display).has_value() || !program.running(); }, 60000))
        << "the program stayed with neither window nor icon";
    EXPECT_TRUE(program.running());
    XCloseDisplay(display);
}

} // namespace
} // namespace pv

#include "tray_road_test.moc"
