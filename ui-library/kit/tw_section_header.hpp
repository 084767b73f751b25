#pragma once

// A heading block: an optional eyebrow, the display title with its optional accent, and an optional lead
// paragraph, stacked 12 px apart (16 above the lede). The block sits on the side given by the alignment;
// its lines are centred only for a centred block.

#include <QString>
#include <QWidget>
#include <optional>

namespace tw {

class TWDisplay;
class TWEyebrow;
class TWLede;

class TWSectionHeader : public QWidget {
public:
    // `alignment`: Qt::AlignLeading (or AlignLeft), AlignHCenter or AlignTrailing (or AlignRight).
    TWSectionHeader(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent,
                    std::optional<QString> lede, Qt::AlignmentFlag alignment, double size,
                    QWidget* parent = nullptr);

    static constexpr int spacing = 12;
    static constexpr int ledeExtraSpacing = 4;

    TWEyebrow* eyebrow() const { return eyebrow_; }
    TWDisplay* title() const { return title_; }
    TWLede* lede() const { return lede_; }

private:
    TWEyebrow* eyebrow_ = nullptr;
    TWDisplay* title_ = nullptr;
    TWLede* lede_ = nullptr;
};

} // namespace tw
