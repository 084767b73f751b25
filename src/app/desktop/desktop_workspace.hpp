#pragma once

// The desktop's file manager and clipboard, as the live pages' copy, open and reveal actions use them.

#include <QString>

namespace pv {

struct DesktopWorkspace {
    // Puts `text` on the clipboard as plain text, replacing what it held.
    static void copyText(const QString& text);
    // Opens the folder in the desktop's file manager.
    static void openFolder(const QString& path);
    // Shows the file selected in a file manager window (org.freedesktop.FileManager1), or, where no file
    // manager offers that, opens the folder that holds it. Never waits for the file manager.
    static void revealFile(const QString& path);

    DesktopWorkspace() = delete;
};

} // namespace pv
