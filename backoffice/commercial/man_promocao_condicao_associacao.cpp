#include "commercial/man_promocao_condicao_associacao.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString SQL_CONDICAO = QStringLiteral(
    "SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, TPED_CONDICAO_VENDA.TPED_NOME, "
    "TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO FROM TPED_CONDICAO_VENDA WHERE "
    "TPED_CONDICAO_VENDA.TPED_ATIVA = 'S' AND TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = :UNIDADE");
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

const QString SResponda = QStringLiteral("Responda");
const QString SCorretos = QStringLiteral("Os dados estão corretos?");
const QString SAguarde = QStringLiteral("Associando Condições de Venda à Promoção");
const QString SNenhuma = QStringLiteral(" Nenhuma condição de venda foi selecionada!");

} // namespace

TManPromocaoCondicaoAssociacao::TManPromocaoCondicaoAssociacao(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoCondicaoAssociacao"));
    setWindowTitle(QStringLiteral("Associação de Condição de Venda à Promoção"));
    SetTopBarCaption(windowTitle());

    auto *layout = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    LBL_CODIGO = ManLabel(FClientConteinerPanel, "LBL_CODIGO", QString());
    LBL_NOME = ManLabel(FClientConteinerPanel, "LBL_NOME", QString());
    layout->addWidget(LBL_CODIGO);
    layout->addWidget(LBL_NOME);
    auto *content = new QWidget(FClientConteinerPanel);
    content->setLayout(new QVBoxLayout);
    layout->addWidget(content);
    TNKeyProvider *lookup = PromocaoLookup(
        this, "CONDICAO", SQL_CONDICAO,
        {QStringLiteral("TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK=Condição#"),
         QStringLiteral("TPED_CONDICAO_VENDA.TPED_NOME=Nome da Condição de Venda"),
         QStringLiteral("TPED_CONDICAO_VENDA.TPED_DATA_VENCIMENTO=Vencimento")},
        {QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK"),
         QStringLiteral("1=TPED_CONDICAO_VENDA.TPED_NOME")},
        "TPED_CONDICAO_VENDA_PK", "TPED_NOME", QStringLiteral("Consulta de Condições de Venda"));
    lookup->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FUnit.toInt());
    };
    AddPromocaoCriterio(this, content, Condicao, "CONDICAO",
                        DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr,
                        QStringLiteral("Informar Condição(ões) de Venda"), lookup, 6, true, false);

    QRY_ASSOCIADOS = ManNamed(new TNQuery(nullptr, SQL_ASSOCIADOS, this), "QRY_ASSOCIADOS");
    const struct
    {
        const char *name, *label;
        TNFieldType type;
    } columns[] = {{"TLNK_PROMOCAO_FK_PK", "Código Promoção", TNFieldType::Integer},
                   {"TPED_CONDICAO_VENDA_PK", "Código", TNFieldType::Integer},
                   {"TPED_NOME", "Condição de Venda", TNFieldType::String},
                   {"TPED_DATA_VENCIMENTO", "Vencimento", TNFieldType::Date},
                   {"TPED_VENDA_NORMAL", "Venda", TNFieldType::String},
                   {"TPED_PREVENDA", "Prevenda", TNFieldType::String},
                   {"TPED_VENDA_PROMOCIONAL", "Promoção", TNFieldType::String},
                   {"TPED_ATIVA", "Ativa", TNFieldType::String}};
    for (const auto &c : columns)
        QRY_ASSOCIADOS
            ->AddField(QLatin1String(c.name), c.type, c.type == TNFieldType::String ? 30 : 0)
            ->SetDisplayLabel(QString::fromUtf8(c.label));
    AddAssociados(
        this, layout, QRY_ASSOCIADOS, QStringLiteral("Condições de Venda Associadas"),
        [this] { BtnGravarClick(); }, GRD_ASSOCIADOS, BtnGravar, BtnFechar);

    // Enter in the choice left at "T" saves.
    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        if (focusWidget() == Condicao.Choice && Condicao.Value() == QLatin1String("T") &&
            (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            ConsumeKey();
            BtnGravarClick();
            return;
        }
        NFormKeyDown(key, shift);
    };
}

void TManPromocaoCondicaoAssociacao::AbreAssociacao(const QString &unit, const QString &promotion,
                                                    const QString &name)
{
    FUnit = unit;
    FPromotion = promotion;
    FName = name;
    LBL_CODIGO->setText(QStringLiteral("Código da Promoção: ") + promotion);
    LBL_NOME->setText(QStringLiteral("Nome: ") + name);
    ShowModal();
}

void TManPromocaoCondicaoAssociacao::NFormShow()
{
    TTPLDataForm::NFormShow();
    Condicao.Reset();
    OpenQuery(*QRY_ASSOCIADOS, FPromotion.toInt(), RaiseOpenError);
    Condicao.Choice->setFocus();
}

void TManPromocaoCondicaoAssociacao::ControlChanged(QObject *sender)
{
    TTPLDataForm::ControlChanged(sender);
    if (sender == Condicao.Choice)
        Condicao.SetShown(Condicao.Value() == QLatin1String("S"));
}

QString TManPromocaoCondicaoAssociacao::ConditionFilter()
{
    QString filter;
    if (Condicao.Value() == QLatin1String("S"))
        SelectionFilterSQL(Condicao.List, filter);
    return filter;
}

void TManPromocaoCondicaoAssociacao::BtnGravarClick()
{
    TPLForceValidateTag(Condicao.Choice);
    RaiseValidationIf(SNenhuma, Condicao.Value() == QLatin1String("S") && Condicao.List->IsEmpty(),
                      Condicao.Edit);
    if (ShowDialog(SCorretos, SResponda, doYesNo, diQuestion, dbNo) != drYes)
        return;
    AssociaPromocao(*GetDatabase(), QStringLiteral("PGER_PROMOCOES_CONDICOES"), FPromotion,
                    QStringLiteral("PI_WHERE_CONDICOES"), ConditionFilter(), SAguarde);
    OpenQuery(*QRY_ASSOCIADOS, FPromotion.toInt(), RaiseOpenError);
}
