#pragma once

// The two small texts under a showcase: a caption (an optional bold lead, then the text) and a note.
// Both wrap to the width they are given and are always shown whole.

#include "kit/tw_text.hpp"

#include <optional>

namespace tw {

class TWCaption : public TWTextView {
public:
    TWCaption(std::optional<QString> lead, QString text, QWidget* parent = nullptr);
    const std::optional<QString>& lead() const { return lead_; }
    const QString& text() const { return text_; }

protected:
    void build(QTextDocument& document, const TWPalette& palette) const override;

private:
    std::optional<QString> lead_;
    QString text_;
};

class TWNote : public TWText {
public:
    explicit TWNote(QString text, QWidget* parent = nullptr);
};

} // namespace tw
