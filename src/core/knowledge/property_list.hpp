#pragma once

#include "common/date.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pv {

// One property-list value, as read from an XML or binary property list: a plain value tree with no tie to
// the parser that produced it.
class PropertyList {
public:
    struct Data {
        std::vector<std::uint8_t> bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    // The reference type of keyed archives.
    struct Uid {
        std::uint64_t value = 0;
        friend bool operator==(const Uid&, const Uid&) = default;
    };
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList, std::less<>>;
    using Value = std::variant<bool, std::int64_t, double, std::string, Data, Date, Uid, Array, Dictionary>;

    // Nesting deeper than this is refused: no launchd or information property list comes near it, and
    // the refusal keeps a hostile file from driving the conversion arbitrarily deep.
    static constexpr int maxDepth = 128;

    PropertyList(bool v) : value_(v) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) PropertyList(I v) : value_(static_cast<std::int64_t>(v)) {}
    PropertyList(double v) : value_(v) {}
    PropertyList(std::string v) : value_(std::move(v)) {}
    PropertyList(const char* v) : value_(std::string(v)) {}
    PropertyList(Data v) : value_(std::move(v)) {}
    PropertyList(Date v) : value_(v) {}
    PropertyList(Uid v) : value_(v) {}
    PropertyList(Array v) : value_(std::move(v)) {}
    PropertyList(Dictionary v) : value_(std::move(v)) {}

    const Value& value() const { return value_; }

    // The value as one type, or null when it holds another.
    template <class T> const T* as() const { return std::get_if<T>(&value_); }

    // Parses a binary ("bplist00") or XML property list. Nothing when the bytes are not a well-formed
    // property list, are empty, or nest deeper than maxDepth.
    static std::optional<PropertyList> parse(std::span<const std::uint8_t> bytes);

private:
    Value value_;
};

} // namespace pv
