#pragma once

// A menu whose items may show a face other than their text: the text stays what assistive technology reads
// (the capitalised label, "Kind") while the item shows its lower-case face ("kind"), as the live pages'
// menus do.

#include <QMenu>

namespace pv {

class FaceMenu : public QMenu {
public:
    using QMenu::QMenu;

    // Adds an item whose text is `label` and that shows `face`.
    QAction* addItem(const QString& label, const QString& face);
    // What the item shows: its face, or its text where it has none.
    static QString face(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace pv
