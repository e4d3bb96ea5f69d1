#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TNForm;

// Form classes by name: what the main window opens for a menu item. Each business library
// registers its forms through one registration function that main() and the tests call.
class TFormRegistry
{
public:
    // Constructs the form with `owner` as parent (the main window).
    using TFactory = std::function<TNForm *(QWidget *owner)>;

    // Replaces an earlier factory of the same class.
    void Register(const QString &className, TFactory factory);
    bool Contains(const QString &className) const { return FFactories.contains(className); }
    // Empty when the class is not registered.
    TFactory Find(const QString &className) const { return FFactories.value(className); }
    QStringList ClassNames() const { return FFactories.keys(); }

private:
    QHash<QString, TFactory> FFactories;
};
