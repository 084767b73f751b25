/*
 * Feeds PropertyList::parse XML and binary input and checks both the values it returns and the
 * input it refuses. One XML sample is the source for most cases: it is parsed as it stands,
 * converted to binary through libplist, cut in half, or damaged after conversion. A successful
 * parse gives a tree whose nodes are read with as<T>(), which returns a null pointer when the node
 * holds another type. Refusal is an empty result, so callers have to test it before reading the
 * tree.
 */
#include "knowledge/property_list.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace pv {
namespace {

// Holds exactly the characters of the text, with no terminating NUL for the parser to lean on.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// The same tree in binary form, as launchd folders hold many of them.
std::vector<std::uint8_t> binaryOf(std::string_view xml) {
    // Starts as null so that a failed XML parse shows in the check below. That check is EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    plist_t node = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &node);
    EXPECT_NE(node, nullptr);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    // The bytes must be copied before the buffer that libplist allocated is freed.
    std::vector<std::uint8_t> out(bin, bin + length);
    std::free(bin);
    plist_free(node);
    return out;
}

constexpr std::string_view everyType = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>Label</key><string>com.example.café &amp; co</string>
    <key>RunAtLoad</key><true/>
    <key>Disabled</key><false/>
    <key>Nice</key><integer>-5</integer>
    <key>Interval</key><integer>3600</integer>
    <key>Ratio</key><real>0.25</real>
    <key>Blob</key><data>AAEC</data>
    <key>When</key><date>2001-01-01T00:01:00Z</date>
    <key>ProgramArguments</key><array><string>/usr/bin/worker</string><string>--serve</string></array>
    <key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>
</dict>
</plist>
)";

TEST(PropertyList, ReadsEveryValueTypeFromXmlAndBinary) {
    // Both encodings go through the same checks, so a type that one format reads differently fails
    // here.
    for (const auto& bytes : {bytesOf(everyType), binaryOf(everyType)}) {
        const auto plist = PropertyList::parse(bytes);
        ASSERT_TRUE(plist);
        const auto* dict = plist->as<PropertyList::Dictionary>();
        ASSERT_NE(dict, nullptr);
        EXPECT_EQ(*dict->at("Label").as<std::string>(), "com.example.café & co");
        EXPECT_EQ(*dict->at("RunAtLoad").as<bool>(), true);
        EXPECT_EQ(*dict->at("Disabled").as<bool>(), false);
        EXPECT_EQ(*dict->at("Nice").as<std::int64_t>(), -5);
        EXPECT_EQ(*dict->at("Interval").as<std::int64_t>(), 3600);
        EXPECT_EQ(*dict->at("Ratio").as<double>(), 0.25);
        // AAEC is Base64 for the three bytes 0, 1 and 2.
        EXPECT_EQ(dict->at("Blob").as<PropertyList::Data>()->bytes, (std::vector<std::uint8_t>{0, 1, 2}));
        // Dates count from 2001-01-01 00:00:00 UTC, so the sample's one minute past midnight is 60
        // seconds.
        EXPECT_EQ(dict->at("When").as<Date>()->secondsSinceReference, 60.0);
        const auto* args = dict->at("ProgramArguments").as<PropertyList::Array>();
        ASSERT_NE(args, nullptr);
        ASSERT_EQ(args->size(), 2u);
        EXPECT_EQ(*(*args)[0].as<std::string>(), "/usr/bin/worker");
        const auto* keepAlive = dict->at("KeepAlive").as<PropertyList::Dictionary>();
        ASSERT_NE(keepAlive, nullptr);
        EXPECT_EQ(*keepAlive->at("SuccessfulExit").as<bool>(), false);
        // A Boolean is never an integer and an integer never a Boolean.
        EXPECT_EQ(dict->at("RunAtLoad").as<std::int64_t>(), nullptr);
        EXPECT_EQ(dict->at("Interval").as<bool>(), nullptr);
    }
}

TEST(PropertyList, RefusesWhatIsNotAPropertyList) {
    const std::string deep = [] {
        std::string s = "<plist version=\"1.0\">";
        // The counter runs from 0 to maxDepth + 1 inclusive, which opens maxDepth + 2 arrays: a
        // limit of 3 would give 5 levels. The second loop has to close the same number, or the
        // text would be refused as malformed instead of as too deep.
        for (int i = 0; i <= PropertyList::maxDepth + 1; ++i)
            s += "<array>";
        for (int i = 0; i <= PropertyList::maxDepth + 1; ++i)
            s += "</array>";
        return s + "</plist>";
    }();
    const std::string xml(everyType);
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"truncated XML", bytesOf(xml.substr(0, xml.size() / 2))},
        {"plain text", bytesOf("Label = com.example.worker\n")},
        {"binary header only", bytesOf("bplist00")},
        {"binary with a corrupt trailer",
         [] {
             // A binary property list ends in a 32-byte trailer that gives the object count and
             // where the offset table lies. Filling it with 0xff makes those numbers enormous
             // while the header stays valid, so the parser must check them before following them.
             auto b = binaryOf(everyType);
             for (std::size_t i = b.size() - 32; i < b.size(); ++i)
                 b[i] = 0xff;
             return b;
         }()},
        {"nested too deep", bytesOf(deep)},
        {"nested too deep, binary", binaryOf(deep)},
        // A dictionary key holding a NUL character made libplist end the whole program.
        {"binary with a key holding a NUL character",
         [] {
             std::ifstream in(std::string(PV_FIXTURES_DIR) + "/knowledge/key-with-nul.bplist", std::ios::binary);
             return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
         }()},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(PropertyList::parse(bytes)) << name;
}

TEST(PropertyList, KeepsTheRootTypeSoCallersCanRefuseANonDictionary) {
    // An array at the root is a valid property list, so parse succeeds. A caller that needs a
    // dictionary has to check as<Dictionary>() for null.
    const auto plist =
        PropertyList::parse(bytesOf("<plist version=\"1.0\"><array><string>x</string></array></plist>"));
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->as<PropertyList::Dictionary>(), nullptr);
    EXPECT_NE(plist->as<PropertyList::Array>(), nullptr);
}

} // namespace
} // namespace pv
