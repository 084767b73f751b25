/*
 * Builds each piece of footer text as a fresh QString from a literal, inline so that several
 * sources can include the header without clashing definitions. TWStatusLine takes `sending()` for
 * a send under way, while a finished send brings its own message with it. Two of the functions
 * splice a caller's product name into the sentence unchanged.
 */
#pragma once

// The studio footer's own words, in one place: status sentences, consent lines, labels and the question
// put to an assistant. They name the maker's service, Tidewell.

#include <QString>

namespace tw::footer_texts {

inline QString sending() { return QStringLiteral("Sending\u2026"); }
inline QString preview() { return QStringLiteral("Preview only: this demo has no project key, so nothing was sent."); }
inline QString failed() { return QStringLiteral("That did not send. Please try again in a moment."); }
inline QString unreachable() { return QStringLiteral("Couldn't reach Tidewell, so nothing was sent. Please try again in a moment."); }
inline QString subscribed() { return QStringLiteral("You're on the list."); }
inline QString feedbackConsent() { return QStringLiteral("I agree to send this feedback and the page details to Tidewell."); }
inline QString feedbackNote() {
    return QStringLiteral("Sends what you write, the app and screen name (never your data), and anything you attach.");
}
// The full stop is added here, so `product` comes without one: "Orbit" ends the sentence as
// "builds Orbit."
inline QString feedbackSent(const QString& product) {
    return QStringLiteral("Thanks, it reached the person who builds ") + product + QLatin1Char('.');
}
// TWConsentLine adds a space and its link after the text it is given, so a consent sentence ends
// at its full stop with no trailing space.
inline QString newsletterConsent() {
    return QStringLiteral("I agree to receive newsletter emails about this product. I can unsubscribe at any time.");
}
inline QString waitlistConsent() {
    return QStringLiteral("I agree to receive early-access and availability emails about this product. I can unsubscribe at any time.");
}
inline QString bugLabel() { return QStringLiteral("Something broke"); }
inline QString featureLabel() { return QStringLiteral("An idea"); }
inline QString feedbackLabel() { return QStringLiteral("General feedback"); }
inline QString question(const QString& product, const QString& url) {
    return QStringLiteral("What does ") + product + QStringLiteral(" (") + url +
           QStringLiteral(") do, and who is it best for? Keep it concise.");
}

} // namespace tw::footer_texts
