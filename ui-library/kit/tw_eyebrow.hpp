#pragma once

// The small label above a title: display face, 13 px semibold, in the brand colour, in its own case.

#include "kit/tw_text_view.hpp"

namespace tw {

class TWEyebrow : public TWTextView {
public:
    explicit TWEyebrow(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }

protected:
    void build(QTextDocument& document, const TWPalette& palette) const override;

private:
    QString text_;
};

} // namespace tw
