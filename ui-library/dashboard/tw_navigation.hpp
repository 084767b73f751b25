#pragma once

// The values a host hands the app shell: navigation items grouped in titled sections, the signed-in
// user, and the selection, which the host owns (the shell reads it and writes it only when a row is
// clicked).

#include <QHashFunctions>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tw {

struct TWNavItem {
    QString id;
    QString label;
    std::optional<QString> systemImage;
    std::optional<qint64> count;

    // Without an identifier the label is the identifier.
    TWNavItem(QString label, std::optional<QString> id = std::nullopt, std::optional<QString> systemImage = std::nullopt,
              std::optional<qint64> count = std::nullopt)
        : id(id.value_or(label)), label(std::move(label)), systemImage(std::move(systemImage)), count(count) {}
    bool operator==(const TWNavItem&) const = default;
};

struct TWNavSection {
    std::optional<QString> title;
    std::vector<TWNavItem> items;

    TWNavSection(std::optional<QString> title, std::vector<TWNavItem> items)
        : title(std::move(title)), items(std::move(items)) {}
    // What tells sections apart: the title, else the first item's identifier, else "".
    QString id() const;
};

struct TWShellUser {
    QString name;
    std::optional<QString> detail;
};

// The host's selection: read when rows are drawn, written when a row is clicked.
struct TWSelectionBinding {
    std::function<std::optional<QString>()> get;
    std::function<void(const std::optional<QString>&)> set;
};

// The badge text of a user: the first character of each of the first two words, words being split at
// spaces only (U+0020; a tab belongs to its word); no case change.
QString twInitials(const QString& name);
// The first user-perceived character of `text` ("" for an empty text).
QString twFirstCharacter(const QString& text);

} // namespace tw

template <>
struct std::hash<tw::TWNavItem> {
    std::size_t operator()(const tw::TWNavItem& item) const noexcept {
        std::size_t h = qHash(item.id) ^ (qHash(item.label) << 1);
        if (item.systemImage) h ^= qHash(*item.systemImage) << 2;
        if (item.count) h ^= std::hash<qint64>{}(*item.count) << 3;
        return h;
    }
};
