#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// What a Flatpak app declares it may reach, read from its "metadata" file, and the privacy areas that
// access amounts to. A non-Flatpak app declares nothing.
struct FlatpakMetadata {
    // One declaration and the area it gives: a value of a list key of the [Context] group (its ":ro", ":rw"
    // or ":create" suffix aside), or a bus name of a bus policy group whose policy lets the app talk to it.
    struct Declaration {
        std::string_view group;
        std::string_view key;   // the [Context] key, or the bus name in a policy group
        std::string_view value; // the list value; empty for a bus name
        std::string_view area;
    };
    // Read in this order.
    static constexpr std::array<Declaration, 12> declarations{{
        {"Context", "devices", "all", "Camera"},
        {"Context", "sockets", "pulseaudio", "Microphone"},
        {"Context", "filesystems", "home", "Files and Folders"},
        {"Context", "filesystems", "host", "Files and Folders"},
        {"Context", "shared", "network", "Network"},
        {"Context", "sockets", "x11", "Screen Recording"},
        {"Context", "sockets", "x11", "Input Monitoring"},
        {"System Bus Policy", "org.freedesktop.GeoClue2", "", "Location"},
        {"Session Bus Policy", "org.freedesktop.portal.Location", "", "Location"},
        {"Session Bus Policy", "org.freedesktop.portal.ScreenCast", "", "Screen Recording"},
        {"Session Bus Policy", "org.gnome.Shell.Screencast", "", "Screen Recording"},
        {"Session Bus Policy", "org.gnome.Shell.Screenshot", "", "Screen Recording"},
    }};

    // A value of the key file: (group, key) -> the raw value, or nothing when absent.
    using Lookup = std::function<std::optional<std::string>(std::string_view group, std::string_view key)>;

    // The areas the metadata declares, without repeats, in plain text order. A negated list value ("!x11")
    // declares nothing; a bus policy counts when it is "talk" or "own".
    static std::vector<std::string> declaredAreas(const Lookup& value);

    // The metadata file of a Flatpak app whose exported desktop entries lie in `applicationsFolder`
    // (<installation>/exports/share/applications): <installation>/app/<appID>/current/active/metadata. Nothing
    // when the folder is no Flatpak export folder or the id is not a well-formed app id.
    static std::optional<std::string> metadataPath(std::string_view applicationsFolder, std::string_view appID);
    // The deploy folder of the same app: <installation>/app/<appID>/current/active.
    static std::optional<std::string> deployPath(std::string_view applicationsFolder, std::string_view appID);

    // A Flatpak application id: 2 to 255 bytes of dot-separated elements of ASCII letters, digits, "_" and
    // "-", at least three elements, none empty or starting with a digit.
    static bool isAppID(std::string_view id);
};

} // namespace pv
