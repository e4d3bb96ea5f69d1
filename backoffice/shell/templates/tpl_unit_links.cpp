/*
 * Lists the stores a maintenance record can be offered in and lets the user switch each link on or
 * off. Build makes the panel and binds the grid, keys and buttons to copies of the struct, so its
 * members must be set before Build is called. A click or key leads to Toggle, LinkAll or
 * UnlinkAll, which ask mayLink first, write through setLink and end with Reload. The marks on
 * screen are not edited in place: they change only because the list is read again.
 */
#include "shell/templates/tpl_unit_links.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_man_form.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// The keys of the store grid: Enter toggles the current store and is consumed; a printable key
// reloads the list when asked.
class TUnitGridKeys : public QObject
{
public:
    TUnitGridKeys(const TTPLUnitLinks &links, bool reload, QObject *parent)
        : QObject(parent), m_links(links), m_reload(reload)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (IsEnterKey(key->key())) {
                m_links.Toggle();
                return true;
            }
            // Arrow and function keys carry no text, so the empty check comes before at(0). The
            // key is not consumed here: after the reload the grid still gets it.
            if (m_reload && !key->text().isEmpty() && key->text().at(0).isPrint())
                m_links.Reload();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const TTPLUnitLinks m_links;
    const bool m_reload;
};

} // namespace

TNQuery *TTPLUnitLinks::UnitsQuery(QObject *owner, const QString &sql)
{
    // `sql` must return these four columns. The caller stores the result in Units, whose COD and
    // SEL the other methods read.
    TNQuery *units = ManQuery(owner, "QRY_UNIDADES", sql);
    ManField(units, "SEL", TNFieldType::String, 5, QStringLiteral("Sel."));
    ManField(units, "COD", TNFieldType::Integer, 0, QStringLiteral("Und."));
    ManField(units, "TUND_FANTASIA", TNFieldType::String, 60, QStringLiteral("Fantasia"));
    ManField(units, "TUND_CNPJ", TNFieldType::String, 14, QStringLiteral("C.N.P.J."));
    return units;
}

TNPanel *TTPLUnitLinks::Build(QWidget *parent, const QString &caption, TNDBGrid *&grid,
                              TNSpeedButton *&markAll, TNSpeedButton *&unmarkAll,
                              bool reloadElsewhere) const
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
    // `grid` is a reference to the caller's pointer. The click handler below captures the local
    // `list` instead, by value, so it does not depend on that variable living on.
    grid = list;
    list->SetDataSet(Units);
    // The filter is a child of the grid and is freed with it.
    list->installEventFilter(new TUnitGridKeys(*this, reloadElsewhere, list));
    QObject::connect(list, &QAbstractItemView::clicked, Form,
                     [links = *this, list, reloadElsewhere](const QModelIndex &index) {
                         if (IsMarkColumn(list, index))
                             links.Toggle();
                         else if (reloadElsewhere)
                             links.Reload();
                     });
    stores->addWidget(list, 1);
    // `parent` must already have a layout.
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
    // The list is closed so that the new code counts: a query takes its parameter values when it
    // opens.
    Units->Close();
    Units->SetParam(CodeParam, Code());
    Units->Open();
    Units->First();
}

bool TTPLUnitLinks::mayLink() const
{
    // A link changes the record as Edit would: only where the form's Edit may.
    return Form->GetState() == 1 && Units->Active() && Form->MayChangeRecord();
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
    if (!mayLink() || Units->IsEmpty())
        return;
    // The new state is the opposite of the one listed: SEL equal to Marked deletes the link, and
    // any other text, an empty one too, inserts it.
    setLink(Units->FieldByName(QStringLiteral("SEL"))->AsString() != Marked);
    Reload();
}

void TTPLUnitLinks::LinkAll() const
{
    if (!mayLink())
        return;
    // Reload waits until the loop is done, as it closes Units and goes back to the first row.
    for (Units->First(); !Units->Eof(); Units->Next()) {
        const QVariantList params{Code(), Units->FieldByName(QStringLiteral("COD"))->AsInteger()};
        // Asks Linked rather than SEL, which shows the links as they were when the list was
        // opened. The values go by position, record then store, while setLink passes them by name.
        const bool linked = OpenQuery(*Linked, params);
        Linked->Close();
        if (!linked)
            setLink(true);
    }
    Reload();
}

void TTPLUnitLinks::UnlinkAll() const
{
    if (!mayLink())
        return;
    // No lookup is needed here: DeleteSQL is sent for each listed store whatever SEL reads, and an
    // SQL DELETE that matches no row is no error.
    for (Units->First(); !Units->Eof(); Units->Next())
        setLink(false);
    Reload();
}
