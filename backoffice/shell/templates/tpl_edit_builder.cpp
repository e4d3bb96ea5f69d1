#include "shell/templates/tpl_edit_builder.h"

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
    return Tag(Bind(parent, new TNTagDBEdit(parent), name, field, caption), provider, check,
               length);
}

TNPanel *TTPLEditBuilder::Row(TNPanel *panel, const QString &caption, QWidget *control,
                              int labelWidth, int index)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, panel);
    label->setMinimumWidth(labelWidth);
    row->addWidget(label);
    control->setParent(panel);
    row->addWidget(control, 1);
    if (auto *column = qobject_cast<QBoxLayout *>(panel->parentWidget()->layout()))
        column->insertWidget(index, panel);
    else
        panel->parentWidget()->layout()->addWidget(panel);
    return panel;
}
