#pragma once

// A label that remembers the height its text needs at the widths a layout asks for. A layout asks again on
// every relayout, whatever caused it (another label's new reading elsewhere in the window), and a wrapped
// label lays out its whole text for each answer. The answers hold until the text or anything else that
// shapes it changes.

#include <QLabel>

#include <array>

namespace pv {

class MeasuredLabel : public QLabel {
public:
    explicit MeasuredLabel(const QString& text = {}, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    // The height the text needs at `width`, worked out afresh (heightForWidth remembers the answers).
    virtual int measureHeight(int width) const;

private:
    // What the height was measured with, besides the font, style and contents margins (changeEvent).
    struct Measured {
        int width = -1;
        int height = 0;
        QString text;
        int margin = 0;
        int indent = 0;
        bool wordWrap = false;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
    };
    bool sameShape(const Measured& entry) const;

    // A relayout asks at a few widths: with and without a scroll bar, and the ones its parents try.
    mutable std::array<Measured, 6> measured_{};
    mutable std::size_t nextMeasured_ = 0;
};

} // namespace pv
