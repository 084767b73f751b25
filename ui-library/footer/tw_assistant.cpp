/*
 * Maps each assistant to a name and a chat address, and builds the address that carries a
 * question. The switches and the list in allAssistants() must be extended together:
 * assistantFrom() searches that list, so an assistant left out of it cannot be found by name.
 */
#include "footer/tw_assistant.hpp"

#include "footer/tw_footer_texts.hpp"

namespace tw {

QString rawValue(TWAssistant assistant) {
    switch (assistant) {
    case TWAssistant::claude: return QStringLiteral("Claude");
    case TWAssistant::chatgpt: return QStringLiteral("ChatGPT");
    case TWAssistant::perplexity: return QStringLiteral("Perplexity");
    case TWAssistant::grok: return QStringLiteral("Grok");
    }
    return {};
}

// The comparison is case-sensitive, so "Claude" is found and "claude" gives nothing.
std::optional<TWAssistant> assistantFrom(const QString& raw) {
    for (const TWAssistant a : allAssistants())
        if (rawValue(a) == raw) return a;
    return std::nullopt;
}

const std::vector<TWAssistant>& allAssistants() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TWAssistant> all{TWAssistant::claude, TWAssistant::chatgpt, TWAssistant::perplexity, TWAssistant::grok};
    return all;
}

QUrl action(TWAssistant assistant) {
    switch (assistant) {
    case TWAssistant::claude: return QUrl(QStringLiteral("https://claude.ai/new"));
    case TWAssistant::chatgpt: return QUrl(QStringLiteral("https://chatgpt.com/"));
    case TWAssistant::perplexity: return QUrl(QStringLiteral("https://www.perplexity.ai/search"));
    case TWAssistant::grok: return QUrl(QStringLiteral("https://grok.com/"));
    }
    return {};
}

QUrl urlAsking(TWAssistant assistant, const QString& question) {
    // "&", "=", "#" and "+" are encoded so the value cannot end the item; the two replacements then make
    // the question's plus signs "%2B" and its spaces "+".
    QByteArray value = question.toUtf8().toPercentEncoding("!$'()*,;:@/?", QByteArray());
    value.replace("+", "%2B");
    // This has to follow the replacement of "+", or the new plus signs would be encoded as well.
    // "a+b c" ends as "a%2Bb+c".
    value.replace("%20", "+");
    QUrl url = action(assistant);
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(value), QUrl::StrictMode);
    return url;
}

QString assistantQuestion(const QString& product, const QString& url) { return footer_texts::question(product, url); }

} // namespace tw
