#pragma once

// The program's login item on Linux: an XDG autostart entry in <config home>/autostart. Only an installed
// program registers (its desktop entry is copied with Exec naming the installed executable); a bare
// executable from a build folder has no entry to copy and cannot. The item counts as enabled when the entry
// exists, parses, names this executable and is neither hidden nor disabled for GNOME.

#include <QString>

#include <optional>

namespace pv {

class XdgAutostart {
public:
    // The program's desktop id; its entry is <desktopID>.desktop.
    static constexpr const char* desktopID = "com.brightfold.pulsevorix";
    static constexpr const char* fileName = "com.brightfold.pulsevorix.desktop";

    // `executable`: this program's absolute path; `installedEntry`: its installed desktop entry, none for a
    // bare executable.
    XdgAutostart(QString configHome, QString executable, std::optional<QString> installedEntry);
    // For the running program: $XDG_CONFIG_HOME when absolute, else ~/.config; the executable from
    // /proc/self/exe.
    static XdgAutostart forThisProgram();
    // <prefix>/share/applications/<fileName> when `executable` is <prefix>/bin/pulsevorix and that entry
    // exists; else nothing.
    static std::optional<QString> installedEntryFor(const QString& executable);
    // Whether this process runs from the installed layout (its executable from /proc/self/exe).
    static bool runsInstalled();

    QString entryPath() const;
    // Whether enable() can work: an installed program with its desktop entry.
    bool registrable() const { return installedEntry_.has_value() && !executable_.isEmpty(); }
    bool enabled() const;
    // Writes the entry atomically (mode 0644; the folder is made when missing). False when it could not.
    bool enable();
    // Removes the entry; an entry already gone counts as done.
    bool disable();

    // The first argument of a desktop entry's Exec value, unquoted; none when malformed.
    static std::optional<QString> execProgram(const QString& execValue);
    // An Exec value that starts `program`, written by the desktop-entry rules (DesktopEntry::execCommand).
    static QString execValueFor(const QString& program);

private:
    QString configHome_;
    QString executable_;
    std::optional<QString> installedEntry_;
};

} // namespace pv
