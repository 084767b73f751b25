// A bundle's icon is the file its information property list names in its resources, and nothing else.

#include "knowledge/bundle_icon.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pv {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders and replaces earlier content. The temporary stream closes at the
// end of the statement, so the bytes are written before the next read.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The icon name goes into the XML unescaped, so it must not contain characters such as & or <.
std::string infoNaming(const std::string& icon) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleName</key>"
           "<string>Tool</string><key>CFBundleIconFile</key><string>" +
           icon + "</string></dict></plist>\n";
}

TEST(BundleIcon, OnlyTheFileTheBundleNamesInItsResources) {
    test::TempFolder tree("pv-bundle-icon");
    const fs::path root = tree.path();
    struct Case {
        const char* bundle;
        std::optional<std::string> info; // Contents/Info.plist, none when absent
        // Starts with a slash because it is appended to the root as a string; empty when no icon
        // may be declared.
        std::optional<std::string> declared;
    };
    // A name without an extension gains .icns, while icon.png stays as it is. An empty name, the
    // parent folder and a path that climbs out of Resources declare nothing, just like a missing
    // or unreadable property list.
    const Case cases[] = {
        {"Named.app", infoNaming("AppIcon"), "/Named.app/Contents/Resources/AppIcon.icns"},
        {"Png.app", infoNaming("icon.png"), "/Png.app/Contents/Resources/icon.png"},
        {"Bare.app", std::nullopt, std::nullopt},
        {"Unnamed.app", "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>X</string></dict></plist>",
         std::nullopt},
        {"Empty.app", infoNaming(""), std::nullopt},
        {"Up.app", infoNaming(".."), std::nullopt},
        {"Away.app", infoNaming("../../Other.app/Contents/Resources/icon.png"), std::nullopt},
        {"Garbled.app", "not a property list", std::nullopt},
    };
    for (const Case& c : cases) {
        const fs::path bundle = root / c.bundle;
        // Bare.app gets its folder but no property list, so that case tests a missing list and not
        // a missing bundle.
        fs::create_directories(bundle);
        if (c.info) put(bundle / "Contents/Info.plist", *c.info);
        // No icon file exists yet, so a declared path comes from the property list alone and
        // doesn't promise that the file is there.
        const auto declared = BundleIcon::declaredFile(bundle.string());
        EXPECT_EQ(declared, c.declared ? std::optional(root.string() + *c.declared) : std::nullopt) << c.bundle;
    }

    // The bytes of the named file; a missing one, an empty one and a link at its name give nothing.
    EXPECT_EQ(BundleIcon::read((root / "Named.app").string()), std::nullopt);
    // These bytes are no real picture; read must hand them back unchanged, without decoding them.
    put(root / "Png.app/Contents/Resources/icon.png", "\x89PNG picture");
    EXPECT_EQ(BundleIcon::read((root / "Png.app").string()), "\x89PNG picture");
    put(root / "Named.app/Contents/Resources/AppIcon.icns", "");
    EXPECT_EQ(BundleIcon::read((root / "Named.app").string()), std::nullopt);
    // The name has to be free first, since create_symlink throws if something already exists
    // there.
    fs::remove(root / "Named.app/Contents/Resources/AppIcon.icns");
    // The link's target was read successfully above, so the empty result below is due to the link
    // itself.
    fs::create_symlink(root / "Png.app/Contents/Resources/icon.png", root / "Named.app/Contents/Resources/AppIcon.icns");
    EXPECT_EQ(BundleIcon::read((root / "Named.app").string()), std::nullopt);
}

} // namespace
} // namespace pv
