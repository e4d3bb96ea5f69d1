#pragma once

#include "shell/main/formregistry.h"
#include "shell/modules/tests/shellfixture.h"
#include "ui/forms/nforms.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <QString>
#include <QStringList>

class QAbstractButton;
class QWidget;

// The fixture of a business library's tests: the shell fixture with the test catalogue loaded,
// and user 701 of units 1 and 2 logged in at unit 1. A library's fixture names its registration.
class BusinessFixture : public ShellFixture
{
protected:
    void SetUp() override;
    // Fills `registry` with the library's forms.
    virtual void RegisterForms(TFormRegistry &registry) = 0;

    // The form registered for `className`, created (no owner) and shown active.
    template <class F> std::unique_ptr<F> openRegistered(const QString &className)
    {
        TFormRegistry registry;
        RegisterForms(registry);
        TFormRegistry::TFactory factory = registry.Find(className);
        if (!factory)
            return nullptr;
        std::unique_ptr<F> form(dynamic_cast<F *>(factory(nullptr)));
        if (form) {
            form->AfterConstruction();
            form->resize(700, 500);
            showActive(*form);
        }
        return form;
    }
    // The texts of the modal windows shown so far.
    QStringList texts() const;
    static void showActive(QWidget &form);
    static void click(QAbstractButton *button);
    // Focuses `edit` and types `text` over its content.
    static void typeInto(QWidget *edit, const QString &text);
    // The widget of `form` (a pointer to it) with the object name `name`; the test fails when
    // there is none.
    template <class T, class F> static T *named(const F &form, const char *name)
    {
        T *widget = form->template findChild<T *>(QLatin1String(name));
        if (!widget)
            throw std::runtime_error(std::string("no widget named ") + name);
        return widget;
    }
};
