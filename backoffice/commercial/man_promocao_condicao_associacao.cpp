/*
 * Links sales conditions to a promotion, using a single criterion: \"S\" takes the conditions put
 * in the list, and \"T\" sends an empty filter. BtnGravarClick validates the choice, gets the
 * filter from ConditionFilter and gives it to Associa with the procedure and parameter names.
 * NFormShow clears the criterion and opens the grid of conditions already linked. The store in
 * FUnit limits what the lookup offers.
 */
#include "commercial/man_promocao_condicao_associacao.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/grids/ndbselection.h"

#include <QVBoxLayout>

namespace {

// A condition must be active and belong to the store to be offered, so an inactive one cannot be
// newly picked through this lookup.
const QString SQL_CONDICAO = QStringLiteral(
    "SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, TPED_CONDICAO_VENDA.TPED_NOME, "
    "TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO FROM TPED_CONDICAO_VENDA WHERE "
    "TPED_CONDICAO_VENDA.TPED_ATIVA = 'S' AND TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = :UNIDADE");
// The active test is part of an inner join, so a linked condition that has since been made
// inactive disappears from the grid although its link row still exists. No store parameter is
// needed here, because the promotion alone selects the rows.
const QString SQL_ASSOCIADOS = QStringLiteral(
    "SELECT TLNK_PROMOCAO_CONDICAO.TLNK_PROMOCAO_FK_PK, "
    "TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, "
    "TPED_CONDICAO_VENDA.TPED_NOME, TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO, "
    "TPED_CONDICAO_VENDA.TPED_VENDA_NORMAL, TPED_CONDICAO_VENDA.TPED_PREVENDA, "
    "TPED_CONDICAO_VENDA.TPED_VENDA_PROMOCIONAL, TPED_CONDICAO_VENDA.TPED_ATIVA "
    "FROM TLNK_PROMOCAO_CONDICAO JOIN TPED_CONDICAO_VENDA ON "
    "TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK = TLNK_PROMOCAO_CONDICAO.TLNK_CONDICAO_FK_PK "
    "AND TPED_CONDICAO_VENDA.TPED_ATIVA = 'S' WHERE TLNK_PROMOCAO_CONDICAO.TLNK_PROMOCAO_FK_PK = "
    ":PROMOCAO ORDER BY TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK");

const QString SAguarde = QStringLiteral("Associando Condições de Venda à Promoção");
const QString SNenhuma = QStringLiteral(" Nenhuma condição de venda foi selecionada!");

} // namespace

TManPromocaoCondicaoAssociacao::TManPromocaoCondicaoAssociacao(QWidget *owner)
    : TPromocaoAssociacaoForm(owner, QStringLiteral("ManPromocaoCondicaoAssociacao"),
                              QStringLiteral("Associação de Condição de Venda à Promoção"))
{
    // One criterion fits the panel, so the content widget goes straight into the client layout
    // with no scroll area. It needs its own layout before the criterion is added to it.
    auto *content = new QWidget(FClientConteinerPanel);
    content->setLayout(new QVBoxLayout);
    ClientLayout()->addWidget(content);
    TNKeyProvider *lookup = PromocaoLookup(
        this, "CONDICAO", SQL_CONDICAO,
        {QStringLiteral("TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK=Condição#"),
         QStringLiteral("TPED_CONDICAO_VENDA.TPED_NOME=Nome da Condição de Venda"),
         QStringLiteral("TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO=Vencimento")},
        {QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK"),
         QStringLiteral("1=TPED_CONDICAO_VENDA.TPED_NOME")},
        "TPED_CONDICAO_VENDA_PK", "TPED_NOME", QStringLiteral("Consulta de Condições de Venda"));
    // FUnit is read when the lookup sets its parameters, so a store assigned after construction is
    // still the one used. Text that is not a number becomes 0.
    lookup->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FUnit.toInt());
    };
    // The tag provider is null when DM_TAG is not there, and the criterion is still created.
    AddPromocaoCriterio(this, content, Condicao, "CONDICAO",
                        DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr,
                        QStringLiteral("Informar Condição(ões) de Venda"), lookup, 6, true, false);

    // The field names must match the columns of SQL_ASSOCIADOS.
    TNQuery *associados = ManQuery(this, "QRY_ASSOCIADOS", SQL_ASSOCIADOS);
    ManField(associados, "TLNK_PROMOCAO_FK_PK", TNFieldType::Integer, 0,
             QStringLiteral("Código Promoção"));
    ManField(associados, "TPED_CONDICAO_VENDA_PK", TNFieldType::Integer, 0,
             QStringLiteral("Código"));
    ManField(associados, "TPED_NOME", TNFieldType::String, 30, QStringLiteral("Condição de Venda"));
    ManField(associados, "TPED_DATA_VENCIMENTO", TNFieldType::Date, 0,
             QStringLiteral("Vencimento"));
    ManField(associados, "TPED_VENDA_NORMAL", TNFieldType::String, 30, QStringLiteral("Venda"));
    ManField(associados, "TPED_PREVENDA", TNFieldType::String, 30, QStringLiteral("Prevenda"));
    ManField(associados, "TPED_VENDA_PROMOCIONAL", TNFieldType::String, 30,
             QStringLiteral("Promoção"));
    ManField(associados, "TPED_ATIVA", TNFieldType::String, 30, QStringLiteral("Ativa"));
    AddAssociados(associados, QStringLiteral("Condições de Venda Associadas"));

    // Enter in the choice left at "T" saves.
    TakeKeys([this](int key, Qt::KeyboardModifiers) {
        // The three tests must hold together: the focus is on the choice, its value is \"T\" and
        // the key is Return or the keypad's Enter. At \"S\" the user still has a list to fill in,
        // so Enter must not save.
        if (focusWidget() != Condicao.Choice || Condicao.Value() != QLatin1String("T") ||
            (key != Qt::Key_Return && key != Qt::Key_Enter))
            return false;
        BtnGravarClick();
        return true;
    });
}

void TManPromocaoCondicaoAssociacao::NFormShow()
{
    TPromocaoAssociacaoForm::NFormShow();
    // The reset clears what was chosen on an earlier showing, and the focus goes to the choice
    // last, once the grid is open.
    Condicao.Reset();
    OpenAssociados();
    Condicao.Choice->setFocus();
}

void TManPromocaoCondicaoAssociacao::ControlChanged(QObject *sender)
{
    TPromocaoAssociacaoForm::ControlChanged(sender);
    // The list follows the choice at once: changing from \"T\" to \"S\" shows it, and changing
    // back hides it.
    if (sender == Condicao.Choice)
        Condicao.SetShown(Condicao.Value() == QLatin1String("S"));
}

QString TManPromocaoCondicaoAssociacao::ConditionFilter()
{
    QString filter;
    // The filter is returned as SelectionFilterSQL writes it, with no column replacement, since
    // the lookup already reads TPED_CONDICAO_VENDA itself.
    if (Condicao.Value() == QLatin1String("S"))
        SelectionFilterSQL(Condicao.List, filter);
    return filter;
}

void TManPromocaoCondicaoAssociacao::BtnGravarClick()
{
    // The choice is validated first because both the empty-list test and ConditionFilter depend on
    // its value. An empty list at \"S\" is refused here, since its filter would not describe any
    // chosen condition.
    TPLForceValidateTag(Condicao.Choice);
    RaiseValidationIf(SNenhuma, Condicao.Value() == QLatin1String("S") && Condicao.List->IsEmpty(),
                      Condicao.Edit);
    Associa(QStringLiteral("PGER_PROMOCOES_CONDICOES"), QStringLiteral("PI_WHERE_CONDICOES"),
            ConditionFilter(), SAguarde);
}
