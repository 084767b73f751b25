#pragma once

// A display title: the main text in the display face, optionally followed by a second, differently
// styled run (the accent), with the palette's letter spacing and case.

#include "kit/tw_text_view.hpp"

#include <QString>
#include <optional>

namespace tw {

class TWDisplay : public TWTextView {
public:
    TWDisplay(QString text, std::optional<QString> accent, double size, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const std::optional<QString>& accent() const { return accent_; }
    double size() const { return size_; }
    void setText(QString text, std::optional<QString> accent = std::nullopt);

protected:
    void build(QTextDocument& document, const TWPalette& palette) const override;

private:
    QString text_;
    std::optional<QString> accent_;
    double size_;
};

} // namespace tw
