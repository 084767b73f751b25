/*
 * Supplies the built-in links, filters the hosting product out of a list and tags an address with
 * a referrer. Filtering and tagging work on copies, so the shared static list stays as it was
 * built.
 */
#include "footer/tw_studio_link.hpp"

#include <QStringList>

namespace tw {

const std::vector<TWStudioLink>& TWStudioLink::studio() {
    static const std::vector<TWStudioLink> links{
        {QStringLiteral("Quillmere"), QUrl(QStringLiteral("https://quillmere.example"))},
        {QStringLiteral("Brisklet"), QUrl(QStringLiteral("https://brisklet.example"))},
        {QStringLiteral("Dunmarrow"), QUrl(QStringLiteral("https://dunmarrow.example"))},
        {QStringLiteral("Oxbend"), QUrl(QStringLiteral("https://oxbend.example"))},
        {QStringLiteral("Fernloft"), QUrl(QStringLiteral("https://fernloft.example"))},
    };
    return links;
}

QUrl TWStudioLink::allProjects() { return QUrl(QStringLiteral("https://tidewell.example/projects")); }

std::vector<TWStudioLink> TWStudioLink::siblings(const QString& product, const std::vector<TWStudioLink>& links) {
    std::vector<TWStudioLink> out;
    for (const auto& link : links)
        if (link.label.compare(product, Qt::CaseInsensitive) != 0) out.push_back(link);
    return out;
}

QUrl TWStudioLink::referred(const std::optional<QString>& referrer) const {
    if (!referrer || referrer->isEmpty() || !url.isValid()) return url;
    QStringList items;
    // Items are split while still encoded, so an escaped "&" inside a value does not break it
    // apart. With the referrer `x y`, `a=1&ref=old&b=2` becomes `a=1&b=2&ref=x%20y`.
    if (url.hasQuery())
        for (const QString& item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            // The name is decoded before the comparison, so `%72ef=old` is dropped too. An item
            // without "=" is taken as all name.
            const QString name = QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 0, 0).toLatin1());
            if (name != QLatin1String("ref")) items << item;
        }
    // Encoded as a query value: "&", "=", "+" and "#" cannot end or change the item.
    items << QStringLiteral("ref=") + QString::fromLatin1(referrer->toUtf8().toPercentEncoding("!$'()*,;:@/?", QByteArray()));
    QUrl tagged = url;
    tagged.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    // A tag that would make the address invalid is given up, and the link still works untagged.
    return tagged.isValid() ? tagged : url;
}

} // namespace tw
