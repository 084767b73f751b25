#pragma once

// The four AI assistants the footer's Ask AI card offers, the public web-chat address of each, and how a
// question goes into such an address (the query item "q").

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace tw {

enum class TWAssistant { claude, chatgpt, perplexity, grok };

// The assistant's name ("Claude", "ChatGPT", "Perplexity", "Grok"); it is also its identifier.
QString rawValue(TWAssistant assistant);
// Only an exact name gives an assistant.
std::optional<TWAssistant> assistantFrom(const QString& raw);
const std::vector<TWAssistant>& allAssistants();
// The web chat that takes a question.
QUrl action(TWAssistant assistant);
// The chat address with the question as "q": ASCII letters, digits and "-._~!$'()*,;:@/?" stay as they
// are, every other UTF-8 byte is percent-encoded; then "+" reads "%2B" and "%20" reads "+".
QUrl urlAsking(TWAssistant assistant, const QString& question);
QString assistantQuestion(const QString& product, const QString& url);

} // namespace tw
