/*
 * Shows what a replication produced: origin and destination unit, promotion and item count side by
 * side, with a note on why the counts may differ. A local holder creates the dialog and opens its
 * query, and two free functions use it. One just shows the dialog; the other also hands back the
 * code of the new promotion.
 */
#include "commercial/man_promocao_replicada_info.h"

#include "core/db/ndataset.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// There is no WHERE, so the dialog shows whatever rows the table holds when the query is opened.
const QString SQL_RESULTADO = QStringLiteral(
    "SELECT TPED_UNIDADE_ORIGEM, TPED_PROMOCAO_ORIGEM, TPED_ITENS_ORIGEM, TPED_UNIDADE_DESTINO, "
    "TPED_PROMOCAO_DESTINO, TPED_ITENS_DESTINO FROM RGER_PROMOCAO_REPLICADA");
const QString SAtencaoTexto = QStringLiteral(
    "Havendo diferença entre a quantidade de ítens entre a promoção de origem e a promoção "
    "replicada deve-se ao fato de haver mercadorias na promoção de origem que  não estão "
    "cadastradas ou não estejam ativas para a venda na unidade de negócio de destino. ");

// The dialog with its rows open; nullptr when there are none.
// The result list, created and freed by `caller`, its rows read.
struct TResultForm : TModalFormHolder<TTPLCustomForm>
{
    // The base class creates the form through the lambda before info is set, so get() already
    // returns it. The cast is valid because the lambda makes exactly that type.
    explicit TResultForm(TTPLCustomForm *caller)
        : TModalFormHolder(caller,
                           [](QWidget *owner) -> TTPLCustomForm * {
                               return new TManPromocaoReplicadaInfo(owner);
                           }),
          info(static_cast<TManPromocaoReplicadaInfo *>(get()))
    {
        info->QRY_RESULTADO->Open();
    }
    TManPromocaoReplicadaInfo *info;
};

} // namespace

TManPromocaoReplicadaInfo::TManPromocaoReplicadaInfo(QWidget *owner) : TTPLModalDataForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoReplicadaInfo"));
    setWindowTitle(QStringLiteral("Replicação de Promoção"));
    SetTopBarCaption(windowTitle());
    QRY_RESULTADO = ManNamed(new TNQuery(nullptr, SQL_RESULTADO, this), "QRY_RESULTADO");
    const struct
    {
        const char *name, *label;
    } columns[] = {{"TPED_UNIDADE_ORIGEM", "Unidade Origem"},
                   {"TPED_PROMOCAO_ORIGEM", "Promoção Origem"},
                   {"TPED_ITENS_ORIGEM", "Qtde Ítens"},
                   {"TPED_UNIDADE_DESTINO", "Unidade Destino"},
                   {"TPED_PROMOCAO_DESTINO", "Promoção Replicada"},
                   {"TPED_ITENS_DESTINO", "Qtde Ítens"}};
    // The labels contain accents in UTF-8, so Latin-1 would garble "Promoção"; the field names are
    // plain ASCII.
    for (const auto &c : columns)
        QRY_RESULTADO->AddField(QLatin1String(c.name), TNFieldType::Integer)
            ->SetDisplayLabel(QString::fromUtf8(c.label));

    auto *layout = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    LBL_CABECALHO = ManLabel(FClientConteinerPanel, "LBL_CABECALHO", QStringLiteral("Atenção"));
    layout->addWidget(LBL_CABECALHO);
    LBL_ATENCAO = ManLabel(FClientConteinerPanel, "LBL_ATENCAO", SAtencaoTexto);
    LBL_ATENCAO->setWordWrap(true);
    layout->addWidget(LBL_ATENCAO);
    GRD_RESULTADO = ManNamed(new TNDBGrid(FClientConteinerPanel), "GRD_RESULTADO");
    GRD_RESULTADO->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the binding is made here; the rows arrive when TResultForm opens the query.
    GRD_RESULTADO->SetDataSet(QRY_RESULTADO);
    layout->addWidget(GRD_RESULTADO, 1);
    TNPanel *buttons = ManButtonsPanel(FClientConteinerPanel);
    BtnOk = ManButton(buttons, "BtnOk", QStringLiteral("&Ok"), [this] { SetModalResult(1); });
    layout->addWidget(buttons);
    FFitToScreen = false;
    resize(640, 320);
}

// The temporary holder lives until the end of the whole statement, so the form lasts through
// ShowModal. It is shown even without rows.
void ShowReplicationResult(TTPLCustomForm *caller)
{
    TResultForm(caller).info->ShowModal();
}

// Leaves code at 0 and shows nothing when there are no rows; otherwise gives the destination
// promotion of the first row.
void ShowReplicationResultCode(TTPLCustomForm *caller, int &code)
{
    code = 0;
    // Kept in a variable because the query is read again after the dialog closes.
    const TResultForm result(caller);
    TManPromocaoReplicadaInfo *info = result.info;
    if (info->QRY_RESULTADO->IsEmpty())
        return;
    info->ShowModal();
    // The grid shares this query, so browsing may have left it on another row.
    info->QRY_RESULTADO->First();
    code = info->QRY_RESULTADO->FieldByName(QStringLiteral("TPED_PROMOCAO_DESTINO"))->AsInteger();
}
