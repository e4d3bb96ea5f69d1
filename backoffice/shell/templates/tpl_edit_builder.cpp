/*
 * Carries the builder's non-template work: tag edits bound to a field, pairs of period dates and
 * captioned rows. Period installs the checks that run as the user leaves a date, and CheckPeriod
 * runs the same checks on demand for a whole panel.
 */
#include "shell/templates/tpl_edit_builder.h"

#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"

#include <QBoxLayout>

TTPLEditBuilder::TTPLEditBuilder(TTPLDataForm &form, TNQuery *dataSet, QWidget *parent)
    : FForm(form), FDataSet(dataSet), FParent(parent)
{
}

TNTagDBEdit *TTPLEditBuilder::BindTag(QWidget *parent, const QString &name, const QString &field,
                                      const QString &caption, TNTagProvider *provider,
                                      TTPLTagCheck check, int length)
{
    // Tag runs after Bind, so the key handler it assigns is the one that stays, even where
    // UpperCase had set another.
    return Tag(Bind(parent, new TNTagDBEdit(parent), name, field, caption), provider, check,
               length);
}

void TTPLEditBuilder::Period(QWidget *parent, TNDateEdit *&from, const QString &fromName,
                             const QString &fromCaption, TNDateEdit *&to, const QString &toName,
                             const QString &toCaption)
{
    from = Labelled(parent, new TNDateEdit(parent), fromName, fromCaption);
    from->OnValidate = [f = &FForm](QWidget *s) { f->TPLForceValidateDate(s); };
    to = Labelled(parent, new TNDateEdit(parent), toName, toCaption);
    // The pointers are captured by value although the parameters are references, so the handler
    // does not depend on the caller's variables. Leaving the first date checks that date alone;
    // comparing the two again after it changes is up to CheckPeriod.
    to->OnValidate = [f = &FForm, from, to](QWidget *s) {
        f->TPLForceValidateDate(s);
        CheckDateRange(from, to);
    };
}

void TTPLEditBuilder::CheckPeriod(TTPLDataForm &form, TNDateEdit *from, TNDateEdit *to)
{
    form.TPLForceValidateDate(from);
    form.TPLForceValidateDate(to);
    CheckDateRange(from, to);
}

TNPanel *TTPLEditBuilder::Row(TNPanel *panel, const QString &caption, QWidget *control,
                              int labelWidth, int index)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, panel);
    label->setMinimumWidth(labelWidth);
    label->setBuddy(control); // the control's name in its messages
    row->addWidget(label);
    control->setParent(panel);
    row->addWidget(control, 1);
    // The panel must already have a parent with a layout. Only a box layout takes a position; in
    // another kind the index is ignored.
    if (auto *column = qobject_cast<QBoxLayout *>(panel->parentWidget()->layout()))
        column->insertWidget(index, panel);
    else
        panel->parentWidget()->layout()->addWidget(panel);
    return panel;
}
