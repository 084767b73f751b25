#pragma once

// A change next to a figure ("↑ 12%"): the caller's text, a direction and whether the change is welcome,
// and the pill that shows it, coloured by that judgement (grey when nothing changed).

#include "kit/tw_palette.hpp"

#include <QHashFunctions>
#include <QWidget>
#include <functional>
#include <optional>

namespace tw {

struct TWDelta {
    enum class Direction { up, down, flat };

    QString value;
    Direction direction = Direction::flat;
    bool good = false;

    // Without a judgement a rise is welcome and a fall or no change is not.
    TWDelta(QString value, Direction direction, std::optional<bool> good = std::nullopt)
        : value(std::move(value)), direction(direction), good(good.value_or(direction == Direction::up)) {}
    bool operator==(const TWDelta&) const = default;
};

struct TWPillLook {
    QString arrow;
    TWColor text;
    TWColor fill;
    bool operator==(const TWPillLook&) const = default;
};

TWPillLook pillLook(const TWDelta& delta, const TWPalette& palette);
// The arrow, a space and the value.
QString pillText(const TWDelta& delta);

// The pill: mono 11 px with digits in fixed slots, 6 px aside and 2 px above and below, on a rounded
// rectangle of radius 6.
class TWDeltaPill : public QWidget {
public:
    explicit TWDeltaPill(TWDelta delta, QWidget* parent = nullptr);
    const TWDelta& delta() const { return delta_; }
    TWPillLook look() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    TWDelta delta_;
};

} // namespace tw

template <>
struct std::hash<tw::TWDelta> {
    std::size_t operator()(const tw::TWDelta& d) const noexcept {
        return qHash(d.value) ^ (std::size_t(d.direction) << 1) ^ (std::size_t(d.good) << 4);
    }
};
