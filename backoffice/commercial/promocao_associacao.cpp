/*
 * Gives promotion association forms their shared body: heading, list of associated rows, buttons
 * and the write itself. A derived form calls AddAssociados while it is built, AbreAssociacao then
 * keeps the store and promotion and shows the form, and BtnGravar leads to the derived
 * BtnGravarClick. Associa runs the procedure it is given and reopens the list through
 * OpenAssociados. Both read the fields AbreAssociacao sets, and OpenAssociados also needs the
 * query from AddAssociados.
 */
#include "commercial/promocao_associacao.h"

#include "commercial/promocao_criterio.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_record_owner.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString SResponda = QStringLiteral("Responda");
const QString SCorretos = QStringLiteral("Os dados estão corretos?");

} // namespace

TPromocaoAssociacaoForm::TPromocaoAssociacaoForm(QWidget *owner, const QString &name,
                                                 const QString &title)
    : TTPLDataForm(owner)
{
    setObjectName(name);
    setWindowTitle(title);
    SetTopBarCaption(windowTitle());

    LBL_CODIGO = ManLabel(FClientConteinerPanel, "LBL_CODIGO", QString());
    LBL_NOME = ManLabel(FClientConteinerPanel, "LBL_NOME", QString());
    ClientLayout()->addWidget(LBL_CODIGO);
    ClientLayout()->addWidget(LBL_NOME);
}

// The cast is unchecked, so the client panel must keep a QVBoxLayout; with another layout class
// the calls made on the result would be undefined.
QVBoxLayout *TPromocaoAssociacaoForm::ClientLayout() const
{
    return static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
}

void TPromocaoAssociacaoForm::AddAssociados(TNQuery *query, const QString &caption)
{
    QWidget *client = FClientConteinerPanel;
    QVBoxLayout *layout = ClientLayout();
    QRY_ASSOCIADOS = query;
    layout->addWidget(ManLabel(client, "", caption));
    GRD_ASSOCIADOS = ManNamed(new TNDBGrid(client), "GRD_ASSOCIADOS");
    GRD_ASSOCIADOS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GRD_ASSOCIADOS->SetDataSet(query);
    layout->addWidget(GRD_ASSOCIADOS, 1);
    TNPanel *buttons = ManButtonsPanel(client);
    BtnGravar =
        ManButton(buttons, "BtnGravar", QStringLiteral("Gr&avar"), [this] { BtnGravarClick(); });
    BtnFechar = ManButton(buttons, "BtnFechar", QStringLiteral("&Fechar"), [this] { close(); });
    layout->addWidget(buttons);
}

void TPromocaoAssociacaoForm::AbreAssociacao(const QString &unit, const QString &promotion,
                                             const QString &name)
{
    // Kept before ShowModal, because the list and the procedure read these fields while the form
    // is on screen.
    FUnit = unit;
    FPromotion = promotion;
    FName = name;
    LBL_CODIGO->setText(QStringLiteral("Código da Promoção: ") + promotion);
    LBL_NOME->setText(QStringLiteral("Nome: ") + name);
    ShowModal();
}

void TPromocaoAssociacaoForm::OpenAssociados()
{
    QRY_ASSOCIADOS->Close();
    // UNIDADE is optional in the list's SQL, PROMOCAO is not. Text that is no number becomes 0
    // through toInt.
    if (QRY_ASSOCIADOS->HasParam(QStringLiteral("UNIDADE")))
        QRY_ASSOCIADOS->SetParam(QStringLiteral("UNIDADE"), FUnit.toInt());
    QRY_ASSOCIADOS->SetParam(QStringLiteral("PROMOCAO"), FPromotion.toInt());
    OpenQuery(*QRY_ASSOCIADOS, {}, RaiseOpenError);
}

void TPromocaoAssociacaoForm::Associa(const QString &procedure, const QString &filterParam,
                                      const QString &filter, const QString &wait)
{
    // The promotion's associations change only as its form's Edit may change it.
    CheckMasterAllowsChange(this);
    if (ShowDialog(SCorretos, SResponda, doYesNo, diQuestion, dbNo) != drYes)
        return;
    TNSession &session = *GetDatabase();
    TNStoredProc proc(session, procedure);
    // The procedure takes a piece of SQL condition, not a code: promotion "15" gives
    // "TPED_PROMOCAO.TPED_PROMOCAO_PK = 15". Going through toInt lets nothing but a number into
    // that text.
    proc.SetParam(QStringLiteral("PI_WHERE_PROMOCOES"),
                  QString(QStringLiteral("TPED_PROMOCAO.TPED_PROMOCAO_PK = ") +
                          QString::number(FPromotion.toInt())));
    proc.SetParam(QStringLiteral("PI_ACAO_STORED"), QStringLiteral("I"));
    proc.SetParam(filterParam, filter);
    {
        Wait.Show(wait, false);
        // Hides the wait message when the block ends, also when the call leaves by an exception;
        // the list is reopened after that.
        const auto hide = qScopeGuard([] { Wait.Hide(); });
        ExecProcCommitted(session, proc);
    }
    OpenAssociados();
}
