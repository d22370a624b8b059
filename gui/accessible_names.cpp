/*
 * Gives chosen widgets an accessible interface that reports their accessible name as the name and
 * their shown text as the value. MarkNamedField sets a property on the widget, and Factory,
 * registered with Qt by InstallAccessibleNames, builds a NamedField for widgets that carry it. Qt
 * keeps an interface once made, so both calls must come before anything first asks for the
 * widget's.
 */
#include "gui/accessible_names.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

namespace gui {
namespace {

constexpr char kNamedField[] = "ostrelNamedField";

class NamedField final : public QAccessibleWidget {
public:
    NamedField(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Name) return widget()->accessibleName();
        if (which == QAccessible::Value) {
            if (auto* list = qobject_cast<QComboBox*>(widget())) return list->currentText();
            if (auto* label = qobject_cast<QLabel*>(widget())) return label->text();
        }
        return QAccessibleWidget::text(which);
    }

    // A list's open list is its child, as for any list.
    int childCount() const override { return List() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && List() ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return List() && child && child->object() == List()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return List() ? QStringList{showMenuAction()} + QAccessibleWidget::actionNames() : QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (List() && name == showMenuAction()) List()->showPopup();
        else QAccessibleWidget::doAction(name);
    }

private:
    // Null for a text, which leaves it without the child and the menu action of a list.
    QComboBox* List() const { return qobject_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Null hands the object on to Qt's other factories. The widget test also has to precede the
    // static_cast below.
    if (!object || !object->isWidgetType() || !object->property(kNamedField).toBool()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return new NamedField(widget, qobject_cast<QComboBox*>(widget) ? QAccessible::ComboBox : QAccessible::StaticText);
}

}  // namespace

void InstallAccessibleNames() {
    // A static's initializer runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void MarkNamedField(QWidget* widget) { widget->setProperty(kNamedField, true); }

}  // namespace gui
