#include "shell/templates/tpl_unit_links.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_man_form.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TNPanel *TTPLUnitLinks::Build(QWidget *parent, const QString &caption, TNDBGrid *&grid,
                              TNSpeedButton *&markAll, TNSpeedButton *&unmarkAll,
                              std::function<void()> otherColumn) const
{
    TNPanel *panel = ManPanel(parent, "PNL_SELECAO_UNIDADES");
    auto *stores = new QVBoxLayout(panel);
    stores->addWidget(ManLabel(panel, "LBL_SELECAO_UNIDADES", caption));
    auto *bar = ManPanel(panel, "PNL_BOTOES_UNIDADES");
    bar->setLayout(new QHBoxLayout);
    markAll = ManButton(bar, "BtnMarcarTodos", QStringLiteral("&Marcar Todos"),
                        [links = *this] { links.LinkAll(); });
    unmarkAll = ManButton(bar, "BtnDesmarcarTodos", QStringLiteral("&Desmarcar Todos"),
                          [links = *this] { links.UnlinkAll(); });
    stores->addWidget(bar);
    TNDBGrid *list = ManNamed(new TNDBGrid(panel), "GRD_UNIDADES");
    grid = list;
    list->SetDataSet(Units);
    list->installEventFilter(Form);
    QObject::connect(list, &QAbstractItemView::clicked, Form,
                     [links = *this, list, otherColumn](const QModelIndex &index) {
                         if (IsMarkColumn(list, index))
                             links.Toggle();
                         else if (otherColumn)
                             otherColumn();
                     });
    stores->addWidget(list, 1);
    parent->layout()->addWidget(panel);
    return panel;
}

int TTPLUnitLinks::Code() const
{
    TNQuery *record = Form->FQM_;
    return record->Active() ? record->FieldByName(CodeField)->AsInteger() : 0;
}

void TTPLUnitLinks::Reload() const
{
    Units->Close();
    Units->SetParam(CodeParam, Code());
    Units->Open();
    Units->First();
}

void TTPLUnitLinks::setLink(bool linked) const
{
    const QVariantMap params{
        {QStringLiteral("CODIGO"), Code()},
        {QStringLiteral("UNIDADE"), Units->FieldByName(QStringLiteral("COD"))->AsInteger()}};
    // A failure is rolled back; the reloaded list shows the stored state.
    ExecuteSQL(*Form->GetDatabase(), linked ? InsertSQL : DeleteSQL, params);
}

void TTPLUnitLinks::Toggle() const
{
    if (Form->GetState() != 1 || !Units->Active() || Units->IsEmpty())
        return;
    setLink(Units->FieldByName(QStringLiteral("SEL"))->AsString() != Marked);
    Reload();
}

void TTPLUnitLinks::LinkAll() const
{
    if (Form->GetState() != 1 || !Units->Active())
        return;
    for (Units->First(); !Units->Eof(); Units->Next()) {
        const QVariantList params{Code(), Units->FieldByName(QStringLiteral("COD"))->AsInteger()};
        const bool linked = OpenQuery(*Linked, params);
        Linked->Close();
        if (!linked)
            setLink(true);
    }
    Reload();
}

void TTPLUnitLinks::UnlinkAll() const
{
    if (Form->GetState() != 1 || !Units->Active())
        return;
    for (Units->First(); !Units->Eof(); Units->Next())
        setLink(false);
    Reload();
}
