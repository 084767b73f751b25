// A small Qt application that takes part in the desktop's accessibility bus, for the app-response probe's
// tests and trials. It answers accessibility questions from its main loop, as any Qt application does with
// accessibility on, and on the line "block <milliseconds>" on its standard input it says "blocking" on its
// standard output and then holds its main thread that long, as a hung application would.

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Responsive test app"));
    window.setWindowTitle(QStringLiteral("Responsive test app"));
    window.resize(320, 120);
    window.show();

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit(); // the test that drives it is gone
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        if (pending.size() > 4096) pending.clear();
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("block ", 0) == 0) {
                const long milliseconds = std::strtol(line.c_str() + 6, nullptr, 10);
                std::fputs("blocking\n", stdout);
                std::fflush(stdout);
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            }
        }
    });
    return QApplication::exec();
}
