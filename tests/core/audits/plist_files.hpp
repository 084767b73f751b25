#pragma once

// Property lists for the audit fixtures, written the way the system writes them: XML, or binary through
// libplist from the same XML.

#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace pv::test {

enum class PlistFormat { xml, binary };

// `body` is the inside of the top-level <plist> element, such as "<dict>...</dict>".
inline std::string plistXml(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + std::string(body) + "</plist>\n";
}

inline std::string plistBytes(std::string_view body, PlistFormat format) {
    const std::string xml = plistXml(body);
    if (format == PlistFormat::xml) return xml;
    plist_t node = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &node);
    if (node == nullptr) throw std::runtime_error("libplist refused the fixture: " + xml);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    std::string out(bin, length);
    std::free(bin);
    plist_free(node);
    return out;
}

inline std::filesystem::path writePlist(const TempFolder& folder, const std::filesystem::path& relative,
                                        std::string_view body, PlistFormat format = PlistFormat::xml) {
    return folder.write(relative, plistBytes(body, format));
}

// "<key>k</key><string>v</string>" with the XML escapes a path or label may need.
inline std::string stringEntry(std::string_view key, std::string_view value) {
    std::string escaped;
    for (char c : value) {
        if (c == '&') escaped += "&amp;";
        else if (c == '<') escaped += "&lt;";
        else escaped += c;
    }
    return "<key>" + std::string(key) + "</key><string>" + escaped + "</string>";
}

} // namespace pv::test
