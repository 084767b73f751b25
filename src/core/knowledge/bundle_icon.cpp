/*
 * Finds the icon file a bundle declares in its Info.plist and reads it. declaredFile only works
 * out the path, without checking that the file exists; read then loads it. A missing or unusable
 * declaration gives no value.
 */
#include "knowledge/bundle_icon.hpp"

#include "common/regular_file.hpp"
#include "knowledge/property_list.hpp"

#include <filesystem>

namespace pv {

namespace {

constexpr std::int64_t maxInfoBytes = 131072;

} // namespace

std::optional<std::string> BundleIcon::declaredFile(const std::string& bundlePath) {
    const auto bytes = RegularFile::readWithoutLinks(bundlePath + "/Contents/Info.plist", maxInfoBytes);
    if (!bytes) return std::nullopt;
    const auto plist = PropertyList::parse(*bytes);
    const auto* info = plist ? plist->as<PropertyList::Dictionary>() : nullptr;
    if (info == nullptr) return std::nullopt;
    const auto found = info->find("CFBundleIconFile");
    const std::string* name = found == info->end() ? nullptr : found->second.as<std::string>();
    // The name must be a single path component: a slash or ".." could lead out of Resources, and
    // an embedded null would cut the path short in C file calls.
    if (name == nullptr || name->empty() || *name == "." || *name == ".." ||
        name->find('/') != std::string::npos || name->find('\0') != std::string::npos)
        return std::nullopt;
    std::string file = bundlePath + "/Contents/Resources/" + *name;
    // An extension is added only where none is given: "App" becomes "App.icns", while "App.png"
    // stays.
    if (!std::filesystem::path(*name).has_extension()) file += ".icns";
    return file;
}

std::optional<std::string> BundleIcon::read(const std::string& bundlePath) {
    const auto file = declaredFile(bundlePath);
    if (!file) return std::nullopt;
    return RegularFile::read(*file, maximumBytes, RegularFile::Link::refuse);
}

} // namespace pv
