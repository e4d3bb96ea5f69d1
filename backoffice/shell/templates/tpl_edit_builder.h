#pragma once

#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QString>

#include <type_traits>

class QWidget;
class TNDateEdit;
class TNPanel;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;

// What a tag edit checks on leaving besides its own check of a typed code against its list:
// Force also refuses an empty code, Plain and None add nothing.
enum class TTPLTagCheck { Force, Plain, None };

// Builds the labelled, data-aware edits of a form: each edit named, bound to a field of the data
// set, its exit on the form's rule (TPLBeforeExit), after its caption in the parent's layout.
class TTPLEditBuilder
{
public:
    // Edits bound to `dataSet`; laid out in `parent` unless a call names another.
    TTPLEditBuilder(TTPLDataForm &form, TNQuery *dataSet, QWidget *parent = nullptr);

    // Every bound edit also reports its text changes to the form (TPLControlChange).
    bool NotifyChanges = false;
    // Every bound edit types in upper case.
    bool UpperCase = false;
    // Tag edits filter their keys through TPLKeyFilterLetter instead of upper-casing them.
    bool LetterTags = false;

    // `edit` named `name` and bound to `field`, nothing more (no caption, no exit rule).
    template <class Edit> Edit *Field(Edit *edit, const QString &name, const QString &field)
    {
        edit->setObjectName(name);
        edit->SetDataSet(FDataSet);
        edit->SetDataField(field);
        return edit;
    }

    // `label` (if any), then `edit` named `name`, bound to `field` and left by the form's exit
    // rule, in `parent`'s layout.
    template <class Edit>
    Edit *Bind(QWidget *parent, Edit *edit, const QString &name, const QString &field,
               QLabel *label)
    {
        if (label) {
            parent->layout()->addWidget(label);
            label->setBuddy(edit); // the edit's name in its messages
        }
        return Place(parent, Field(edit, name, field));
    }
    template <class Edit>
    Edit *Bind(QWidget *parent, Edit *edit, const QString &name, const QString &field,
               const QString &caption)
    {
        return Bind(parent, edit, name, field, ManLabel(parent, "", caption));
    }
    template <class Edit>
    Edit *Bind(Edit *edit, const QString &name, const QString &field, const QString &caption)
    {
        return Bind(FParent, edit, name, field, caption);
    }
    // The edit of `field` named after it: "EDT_" + field.
    template <class Edit>
    Edit *BindField(QWidget *parent, Edit *edit, const char *field, const QString &caption)
    {
        return Bind(parent, edit, QStringLiteral("EDT_") + QLatin1String(field),
                    QLatin1String(field), caption);
    }
    // The same for an edit bound to no field.
    template <class Edit>
    Edit *Labelled(QWidget *parent, Edit *edit, const QString &name, const QString &caption)
    {
        parent->layout()->addWidget(ManLabel(parent, "", caption));
        edit->setObjectName(name);
        return Place(parent, edit);
    }

    // `edit` picks its code from `provider`: typed in upper case (or letters only), its tags on
    // the button and on the info key, checked on leaving as `check` says; `length` > 0 limits it.
    template <class Edit>
    Edit *Tag(Edit *edit, TNTagProvider *provider, TTPLTagCheck check = TTPLTagCheck::Force,
              int length = 0)
    {
        edit->SetTagProvider(provider);
        if (length > 0)
            edit->SetMaxLength(length);
        TTPLDataForm *f = &FForm;
        if (LetterTags)
            edit->OnKeyPress = [f](QWidget *s, QChar &k) { f->TPLKeyFilterLetter(s, k); };
        else
            edit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
        if (check == TTPLTagCheck::Force)
            edit->OnValidate = [f](QWidget *s) { f->TPLForceValidateTag(s); };
        else if (check == TTPLTagCheck::Plain)
            edit->OnValidate = [f](QWidget *s) { f->TPLValidateTag(s); };
        edit->OnButtonClick = [f](QWidget *s) { f->TPLTagSelect(s); };
        edit->OnRequestInfo = [f](QWidget *s) { f->TPLTagRequestInfo(s); };
        return edit;
    }
    // A labelled tag edit bound to `field` in `parent`.
    TNTagDBEdit *BindTag(QWidget *parent, const QString &name, const QString &field,
                         const QString &caption, TNTagProvider *provider,
                         TTPLTagCheck check = TTPLTagCheck::Force, int length = 0);

    // The labelled period edits `from` and `to` in `parent`: each date must be given on leaving
    // it, and `to` must not come before `from`.
    void Period(QWidget *parent, TNDateEdit *&from, const QString &fromName,
                const QString &fromCaption, TNDateEdit *&to, const QString &toName,
                const QString &toCaption);
    // The check of a period on a panel: both dates given, `to` not before `from`.
    static void CheckPeriod(TTPLDataForm &form, TNDateEdit *from, TNDateEdit *to);

    // `panel` as a row: the caption, at least `labelWidth` wide, beside `control`, which takes
    // the rest; the panel goes into its parent's layout at `index` (-1: at the end).
    static TNPanel *Row(TNPanel *panel, const QString &caption, QWidget *control, int labelWidth,
                        int index = -1);

private:
    template <class Edit> Edit *Place(QWidget *parent, Edit *edit)
    {
        edit->OnBeforeExit = [f = &FForm](QWidget *s, bool &v) { f->TPLBeforeExit(s, v); };
        if constexpr (std::is_base_of_v<TNLineEdit, Edit>) {
            if (UpperCase)
                edit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
            if (NotifyChanges)
                QObject::connect(edit, &QLineEdit::textChanged, &FForm,
                                 [f = &FForm, edit] { f->TPLControlChange(edit); });
        }
        parent->layout()->addWidget(edit);
        return edit;
    }

    TTPLDataForm &FForm;
    TNQuery *FDataSet;
    QWidget *FParent;
};
