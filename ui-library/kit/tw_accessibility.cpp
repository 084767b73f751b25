/*
 * Lets widgets state how assistive technology should see them, with dynamic properties as the
 * shared store. The public functions write a property and drop the cached accessible object where
 * needed; Qt then asks kitFactory again, which reads the properties and builds a KitAccessible for
 * marked widgets or leaves the rest to other factories. The role is fixed when that object is
 * built, whereas the hidden, element and selected marks are read on each query.
 */
#include "kit/tw_accessibility.hpp"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>
#include <mutex>

namespace tw {

namespace {

constexpr const char* hiddenProperty = "twAccessibleHidden";
constexpr const char* elementProperty = "twAccessibleElement";
constexpr const char* roleProperty = "twAccessibleRole";
constexpr const char* selectedProperty = "twAccessibleSelected";

class KitAccessible : public QAccessibleWidget {
public:
    KitAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property(hiddenProperty).toBool()) s.invisible = true;
        // The property's presence makes the widget selectable and its value tells whether it is
        // selected; without it, Qt's own state stands.
        if (widget()->property(selectedProperty).isValid()) {
            s.selectable = true;
            s.selected = widget()->property(selectedProperty).toBool();
        }
        return s;
    }
    // childCount, child and indexOfChild have to agree, so that a hidden widget or single element
    // appears as a leaf in all three.
    int childCount() const override { return element() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return element() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return element() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton*>(widget()) && !names.contains(pressAction())) names << pressAction();
        return names;
    }
    void doAction(const QString& name) override {
        if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && name == pressAction()) {
            button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    bool element() const { return widget()->property(elementProperty).toBool() || widget()->property(hiddenProperty).toBool(); }
};

// Returning null passes the widget on to the next factory. The ancestor walk starts at the parent,
// so a single element itself is still exposed with its own role while its descendants get NoRole.
QAccessibleInterface* kitFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Inside a hidden widget or a single element nothing is exposed.
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (up->property(hiddenProperty).toBool() || up->property(elementProperty).toBool())
            return new KitAccessible(widget, QAccessible::NoRole);
    const QVariant role = widget->property(roleProperty);
    const bool marked = role.isValid() || widget->property(hiddenProperty).isValid() ||
                        widget->property(elementProperty).isValid() || widget->property(selectedProperty).isValid();
    if (!marked) return nullptr;
    // An explicit role wins; a button marked only as hidden or selected keeps the Button role.
    const auto shown = role.isValid() ? QAccessible::Role(role.toInt())
                       : qobject_cast<QAbstractButton*>(widget) ? QAccessible::Button
                                                               : QAccessible::Client;
    return new KitAccessible(widget, shown);
}

void installFactory() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(kitFactory); });
}

// Drops the element Qt may already have made for the widget (setting a name makes one), so the next
// query makes the kit's.
void forget(QWidget* widget) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void twAccessibleHidden(QWidget* widget) {
    installFactory();
    widget->setProperty(hiddenProperty, true);
    forget(widget);
}

void twAccessibleElement(QWidget* widget, const QString& name, QAccessible::Role role) {
    installFactory();
    widget->setProperty(elementProperty, true);
    widget->setProperty(roleProperty, int(role));
    widget->setAccessibleName(name);
    // Comes last because setting the name may already have made an object, and the role is read
    // only at creation.
    forget(widget);
}

void twAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installFactory();
    widget->setProperty(roleProperty, int(role));
    forget(widget);
}

void twAccessibleSelected(QWidget* widget, bool selected) {
    installFactory();
    const bool known = widget->property(selectedProperty).isValid();
    widget->setProperty(selectedProperty, selected);
    // The first call has to replace an object that Qt may have made before the widget was marked;
    // later changes are read live by state().
    if (!known) forget(widget);
}

} // namespace tw
