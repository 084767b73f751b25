#pragma once

// Asks before a quit cuts off work the user started: with nothing running the answer is yes at once;
// otherwise a modal alert names the work, and only "Quit Anyway" lets the program end.

#include <QString>

#include <optional>

class QMessageBox;
class QWidget;

namespace pv {

struct VorixQuitReview {
    static bool shouldQuit(const QString& appName, const std::optional<QString>& activeWork, QWidget* parent = nullptr);
    // The alert shouldQuit() runs (built, not shown).
    static QMessageBox* makeAlert(const QString& appName, const QString& activeWork, QWidget* parent = nullptr);
    VorixQuitReview() = delete;
};

} // namespace pv
