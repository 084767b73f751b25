#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// What a Flatpak app declares it may reach, read from its "metadata" file's [Context] group: the files,
// devices, sockets and shared resources of its sandbox. A non-Flatpak app declares nothing.
struct FlatpakMetadata {
    // The [Context] keys read, in this order.
    static constexpr std::array<std::string_view, 5> contextKeys{"shared", "sockets", "devices", "filesystems",
                                                                 "features"};

    // A value of the key file: (group, key) -> the raw value, or nothing when absent.
    using Lookup = std::function<std::optional<std::string>(std::string_view group, std::string_view key)>;

    // The declared-access areas of AppAccessArea the metadata declares (their raw names), in plain text
    // order: an area counts when its key lists any value, or the area's own value ("network"). A negated
    // value ("!x11") declares nothing; a ":ro", ":rw" or ":create" suffix is no part of the value.
    static std::vector<std::string> declaredAreas(const Lookup& value);
    // Every declared value as "key=value" ("sockets=x11", "filesystems=home:ro"), keys in contextKeys
    // order, values in the file's order; negated values left out. At most maxPermissions, each value cut
    // at maxValueBytes and cleaned for showing (text::shownText): the file is the app's own.
    static constexpr std::size_t maxPermissions = 32;
    static constexpr std::size_t maxValueBytes = 128;
    static std::vector<std::string> permissions(const Lookup& value);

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
