#pragma once

// The pieces of look the App access and Configuration pages share: labels in a text style and colour, a
// 1-px divider, the centred empty state over a list, a band between two rules, and a sortable column header.

#include "kit/tw_color.hpp"
#include "theme/vorix_button.hpp"

#include <QAbstractButton>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QString>

class QVBoxLayout;

namespace pv::audits_look {

// A label in `font` and `color`; wrapping when asked, selectable by mouse when asked.
QLabel* label(const QString& text, const QFont& font, const tw::TWColor& color, QWidget* parent, bool wrap = false,
              bool selectable = false);

// The application's plain button in coral, for a confirmation that removes or resets something: Qt has no
// destructive role to give it.
class CoralButton : public VorixButton {
public:
    CoralButton(const QString& text, QWidget* parent) : VorixButton(text, false, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A horizontal (or vertical) 1-px line in the divider colour.
QFrame* divider(QWidget* parent, bool vertical = false);

// A centred symbol, title and optional description, or a busy text, over a list.
class EmptyState : public QWidget {
public:
    explicit EmptyState(QWidget* parent);
    // Shows the state; an empty symbol shows the title alone, as a progress text.
    void show(const QString& symbol, const QString& title, const QString& description = {});
    const QString& title() const { return title_; }
    const QString& description() const { return description_; }

private:
    QLabel* symbol_;
    QLabel* titleLabel_;
    QLabel* descriptionLabel_;
    QString title_;
    QString description_;
};

// A band with a 1-px rule along its top and bottom edges and `inset` px of space inside them; its content
// goes into the returned column.
QVBoxLayout* ruledBand(QWidget* band, int inset, int spacing);

// A column header that sorts: its title at the leading edge in small semibold monospaced type and, while the
// column sorts, a chevron just after it pointing the way of the order; mint while it sorts, secondary ink
// otherwise. The whole rectangle takes clicks.
class SortHeader : public QAbstractButton {
public:
    static constexpr int minimumHeight = 28;

    SortHeader(const QString& title, QWidget* parent);
    void setSortState(bool active, bool ascending);
    bool active() const { return active_; }
    // The chevron's symbol name while the column sorts.
    QString chevron() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
    bool ascending_ = true;
};

} // namespace pv::audits_look
