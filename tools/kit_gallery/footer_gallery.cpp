/*
 * Builds an unparented panel with three footers in a row, one per capture mode, above a feedback
 * form with its summary already filled in. The footers share the same product texts and differ
 * only in capture mode and legal line, which the first one alone sets. The theme is applied last,
 * when all the widgets are in the panel.
 */
#include "footer_gallery.hpp"

#include "footer/tw_feedback_form.hpp"
#include "footer/tw_studio_footer.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_theme.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace tw;

QWidget* footerGallery(const QString& name, const TWPalette& palette) {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 28, 24, 32);
    column->setSpacing(18);
    column->addWidget(new TWEyebrow(name + QStringLiteral(" \u00b7 studio footer: sign-up off, newsletter, waiting list; the feedback sheet")));
    auto* row = new QHBoxLayout;
    row->setSpacing(32);
    // No project key and no catalog id: the footers send nothing and say so.
    const std::pair<TWCapture, std::optional<QString>> kinds[] = {
        {TWCapture::off, QStringLiteral("\u00a9 2026 Tidewell. Made with care.")},
        {TWCapture::newsletter, std::nullopt},
        {TWCapture::waitlist, std::nullopt},
    };
    for (const auto& [capture, legal] : kinds) {
        TWFooterOptions options;
        options.product = QStringLiteral("Brisklet");
        options.url = QStringLiteral("https://brisklet.example");
        options.summary = QStringLiteral("A quick notebook for the things you measure, on your own computer.");
        options.capture = capture;
        options.legal = legal;
        options.screen = QStringLiteral("/gallery");
        auto* footer = new TWStudioFooter(options);
        // With equal stretch the footers share spare width evenly. The minimum makes the row at
        // least 3 × 440 + 2 × 32 = 1384 pixels wide, or 1432 with the panel's side margins.
        footer->setMinimumWidth(440);
        row->addWidget(footer, 1, Qt::AlignTop);
    }
    column->addLayout(row);
    auto* form = new TWFeedbackForm(QStringLiteral("Brisklet"), QStringLiteral("/gallery"), nullptr, TWFooterClient::privacyURL(), nullptr);
    form->summary()->setText(QStringLiteral("Export keeps the old name"));
    form->setFixedSize(500, 900);
    column->addWidget(form, 0, Qt::AlignLeft);
    twTheme(panel, palette);
    return panel;
}
