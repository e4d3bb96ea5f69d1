#pragma once

#include "shell/templates/tpl_custom_form.h"

#include <QPointer>

#include <cstddef>
#include <type_traits>

// A modal form held for a scope and freed when the scope is left, however it is left.
// A form created through an owner form is freed through that owner's FreeModalForm (its
// DestroyObjects run, the reference it was created into is cleared); a form created otherwise is
// deleted, unless it went before with its parent.
template <class T> class TModalFormHolder
{
public:
    // A new form of type T, created and freed by `owner`.
    explicit TModalFormHolder(TTPLCustomForm *owner) : FOwner(owner), FReference(FOwn)
    {
        owner->CreateModalForm(FReference);
    }
    // The form in `reference`, a new one of type T when `reference` holds none, freed by `owner`
    // into `reference`.
    TModalFormHolder(TTPLCustomForm *owner, T *&reference) : FOwner(owner), FReference(reference)
    {
        owner->CreateModalForm(FReference);
    }
    // A new form made by `formClass`, created and freed by `owner`.
    TModalFormHolder(TTPLCustomForm *owner, const TTPLCustomForm::TFormClass &formClass)
        : FOwner(owner), FReference(FOwn)
    {
        create(formClass);
    }
    // The form in `reference`, made by `formClass` when `reference` holds none, freed by `owner`
    // into `reference`.
    TModalFormHolder(TTPLCustomForm *owner, const TTPLCustomForm::TFormClass &formClass,
                     T *&reference)
        : FOwner(owner), FReference(reference)
    {
        create(formClass);
    }
    // A form created without an owner form: deleted.
    TModalFormHolder(std::nullptr_t /*noOwner*/, T *form)
        : FReference(FOwn), FOwn(form), FGuard(form)
    {
    }
    ~TModalFormHolder()
    {
        if constexpr (std::is_base_of_v<TTPLCustomForm, T>) {
            if (FOwner) {
                FOwner->FreeModalForm(FReference);
                return;
            }
        }
        delete FGuard.data();
    }
    TModalFormHolder(const TModalFormHolder &) = delete;
    TModalFormHolder &operator=(const TModalFormHolder &) = delete;

    T *get() const { return FReference; }
    T *operator->() const { return FReference; }

private:
    void create(const TTPLCustomForm::TFormClass &formClass)
    {
        TTPLCustomForm *form = FReference;
        FOwner->CreateModalForm(formClass, form);
        FReference = static_cast<T *>(form);
    }

    TTPLCustomForm *FOwner = nullptr;
    T *&FReference;
    T *FOwn = nullptr;
    QPointer<T> FGuard;
};
