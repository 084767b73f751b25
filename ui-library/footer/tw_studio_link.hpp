#pragma once

// One of the maker's sibling products, shown as a link in the footer's studio strip; the built-in list,
// the page of all projects, the rule that leaves the hosting product out, and the referrer tag.

#include <QHashFunctions>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace tw {

struct TWStudioLink {
    QString label;
    QUrl url;

    bool operator==(const TWStudioLink&) const = default;

    static const std::vector<TWStudioLink>& studio();
    static QUrl allProjects();
    // The links whose label is not `product` (whole text, letter case ignored), in their order.
    static std::vector<TWStudioLink> siblings(const QString& product, const std::vector<TWStudioLink>& links);
    // The address with "ref" set to `referrer` (any earlier "ref" dropped, other items kept in order);
    // unchanged for an absent or empty referrer.
    QUrl referred(const std::optional<QString>& referrer) const;
};

} // namespace tw

template <>
struct std::hash<tw::TWStudioLink> {
    std::size_t operator()(const tw::TWStudioLink& link) const noexcept { return qHash(link.label) ^ (qHash(link.url) << 1); }
};
