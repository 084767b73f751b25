// The bounded reads and number forms of the kernel's text files.

#include "sampling/kernel_text.hpp"

#include "crafted_tree.hpp"

#include <gtest/gtest.h>

using namespace pv;

// A file over the cap yields nothing instead of its first bytes, since a cut number would still
// look like a valid one: "123456" cut at 5 would read as 12345.
TEST(KernelText, ReadsWithinTheCapOnly) {
    test::CraftedTree t;
    t.write("exact", "12345");
    t.write("long", "123456");
    EXPECT_EQ(KernelText::read(t.path("exact"), 5), "12345");
    EXPECT_FALSE(KernelText::read(t.path("long"), 5));
    EXPECT_FALSE(KernelText::read(t.path("missing"), 5));
    t.unreadable("folder");
    EXPECT_FALSE(KernelText::read(t.path("folder"), 5));
}

// A final line break is accepted, but signs, inner or leading spaces, fractions and 2^64 are
// refused instead of being wrapped or partly parsed.
TEST(KernelText, ParsesTheNumberForms) {
    EXPECT_EQ(KernelText::unsignedValue("2400000\n"), 2400000u);
    EXPECT_EQ(KernelText::unsignedValue("18446744073709551615"), UINT64_MAX);
    for (const char* bad : {"", "\n", "-1", "+1", "1.5", " 1", "18446744073709551616", "1 2"})
        EXPECT_FALSE(KernelText::unsignedValue(bad)) << '"' << bad << '"';

    // Keys must match whole: pswpin skips the earlier pswpin_extra, and pswp matches neither
    // counter.
    const std::string vmstat = "pswpin_extra 9\npswpin 12\npswpout  7 \npgfault x\ncut 5";
    EXPECT_EQ(KernelText::keyedValue(vmstat, "pswpin"), 12u);
    EXPECT_EQ(KernelText::keyedValue(vmstat, "pswpout"), 7u);
    EXPECT_FALSE(KernelText::keyedValue(vmstat, "pgfault"));
    EXPECT_FALSE(KernelText::keyedValue(vmstat, "cut")); // no line break: may have been cut
    EXPECT_FALSE(KernelText::keyedValue(vmstat, "pswp"));

    // 18014398509481983 KiB is 2^64 - 1024 bytes, the largest that fits; one KiB more would wrap
    // to 0.
    const std::string meminfo =
        "Inactive(anon):   10 kB\nInactive:   34764 kB\nHugePages_Total:  4\nBig: 18014398509481983 kB\n";
    EXPECT_EQ(KernelText::kibibyteBytes(meminfo, "Inactive"), 34764u * 1024);
    EXPECT_EQ(KernelText::kibibyteBytes(meminfo, "Inactive(anon)"), 10u * 1024);
    EXPECT_FALSE(KernelText::kibibyteBytes(meminfo, "HugePages_Total")); // no unit
    EXPECT_EQ(KernelText::kibibyteBytes(meminfo, "Big"), 18014398509481983ull * 1024);
    EXPECT_FALSE(KernelText::kibibyteBytes("Big: 18014398509481984 kB\n", "Big"));
}
