#pragma once

// Small, bounded reads of the kernel's text files under /proc and /sys, and the number forms they use.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

struct KernelText {
    // The whole file when it can be read and holds at most `cap` bytes; absent otherwise (a longer file is
    // not the file we expect, and a cut one could end inside a number).
    static std::optional<std::string> read(const std::string& path, std::size_t cap);

    // A decimal number without sign, optionally followed by white space ("2400000\n"); absent for anything
    // else, including a value beyond 64 bits.
    static std::optional<std::uint64_t> unsignedValue(std::string_view text);

    // The value of the line "key value" (the form of /proc/vmstat) in `text`: the first such line that is
    // complete (ends in a line break) and holds a valid number.
    static std::optional<std::uint64_t> keyedValue(std::string_view text, std::string_view key);

    // The value of the line "Key:   value kB" (the form of /proc/meminfo), converted from KiB to bytes;
    // absent when the line is missing, incomplete, lacks the kB unit or overflows.
    static std::optional<std::uint64_t> kibibyteBytes(std::string_view text, std::string_view key);
};

} // namespace pv
