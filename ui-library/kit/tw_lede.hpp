#pragma once

// The lead paragraph under a title: text face at 19 px, muted, 4 px between lines, wrapped.

#include "kit/tw_text_view.hpp"

namespace tw {

class TWLede : public TWTextView {
public:
    explicit TWLede(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }

protected:
    void build(QTextDocument& document, const TWPalette& palette) const override;

private:
    QString text_;
};

} // namespace tw
