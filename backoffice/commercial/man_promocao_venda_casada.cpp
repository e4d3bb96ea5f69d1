/*
 * Maintains linked-sale promotions: the record with its kind, value and dates, the goods in it and
 * the units where it is active. The record is edited through the inherited form, while goods and
 * units change at once through a stored procedure, which CallPromotion runs with a letter for the
 * action. Those actions work only in the browse state, and LoadUnitGrids and LoadGoods then read
 * the grids again. The unit under the cursor decides which prices and totals are shown. The
 * functions at the top build and compare lists of unit codes such as "(1,5,12)".
 */
#include "commercial/man_promocao_venda_casada.h"

#include "commercial/man_promocao_venda_casada_sel_merc.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The SELECT list, the fields of FQM_ and its update statements are all generated from this table,
// so a column added here reaches all three. An edit for it still has to be bound in the
// constructor.
const TNColumnDef Columns[] = {{"TPED_CODIGO_PROMO_PK", TNFieldType::Integer, 0},
                               {"TPED_DESCRICAO", TNFieldType::String, 50},
                               {"TPED_TIPO_PROMOCAO", TNFieldType::String, 1},
                               {"TPED_QUANTIDADE_VENDA", TNFieldType::Float, 0},
                               {"TPED_VALOR_DESCONTO", TNFieldType::Currency, 0},
                               {"TPED_DATA_INICIAL", TNFieldType::Date, 0},
                               {"TPED_DATA_FINAL", TNFieldType::Date, 0},
                               {"TPED_ATIVA", TNFieldType::String, 1},
                               {"TPED_TIPO_VALOR", TNFieldType::String, 1}};

// Letters and dates are turned into readable text for the lookup. Only the code and the
// description are given an origin and an entry in KeyList.
const QString SQL_QS_PROMO = QStringLiteral(
    "SELECT TPED_PROMOCAO_VDA_CASADA.TPED_CODIGO_PROMO_PK, "
    "TPED_PROMOCAO_VDA_CASADA.TPED_DESCRICAO, CASE TPED_PROMOCAO_VDA_CASADA.TPED_TIPO_PROMOCAO "
    "WHEN 'A' THEN 'KIT PROMOCIONAL' WHEN 'B' THEN 'COMPRA MINIMA' "
    "WHEN 'C' THEN 'KIT - Itens opcionais' ELSE 'Desconhecida' END AS TIPO, "
    "TO_CHAR(TPED_PROMOCAO_VDA_CASADA.TPED_DATA_INICIAL, 'DD/MM/YYYY') AS INICIO, "
    "TO_CHAR(TPED_PROMOCAO_VDA_CASADA.TPED_DATA_FINAL, 'DD/MM/YYYY') AS FINAL, "
    "CASE WHEN TPED_PROMOCAO_VDA_CASADA.TPED_ATIVA = 'S' THEN 'Sim' ELSE 'Não' END AS ATIVA "
    "FROM TPED_PROMOCAO_VDA_CASADA");
// The LEFT JOIN keeps a good in the list when the unit has no stock row for it; its price is then
// null. OBRIG and BASE read "Não" only for 'N', so a null counts as "Sim". TRIM_SCALE drops
// trailing zeros: a pack of 12.000 shows as "C/ 12".
const QString SQL_MERC = QStringLiteral(
    "SELECT M.TPED_CODIGO_PRI_FK_PK, M.TPED_CODIGO_SEC_FK_PK, "
    "M.TPED_CODIGO_PRI_FK_PK || '.' || M.TPED_CODIGO_SEC_FK_PK AS CODIGO, ME.TMER_NOME, "
    "ME.TMER_REFERENCIA, ME.TMER_UNIDADE_FISICA_FK || ' C/ ' || "
    "TRIM_SCALE(ME.TMER_QTDE_EMB_VENDA) AS UNIDADE_EXPEDICAO, E.TMER_PRECO_VENDA, "
    "M.TPED_QUANTIDADE, CASE WHEN M.TPED_OBRIGATORIO = 'N' THEN 'Não' ELSE 'Sim' END AS OBRIG, "
    "CASE WHEN M.TPED_ITEM_BASE = 'N' THEN 'Não' ELSE 'Sim' END AS BASE "
    "FROM TPED_PROM_VDA_CASADA_MERCS M "
    "JOIN TMER_MERCADORIA ME ON ME.TMER_CODIGO_PRI_PK = M.TPED_CODIGO_PRI_FK_PK "
    "AND ME.TMER_CODIGO_SEC_PK = M.TPED_CODIGO_SEC_FK_PK "
    "LEFT JOIN TMER_ESTOQUE E ON E.TMER_UNIDADE_FK_PK = :UNIDADE "
    "AND E.TMER_CODIGO_PRI_FK_PK = M.TPED_CODIGO_PRI_FK_PK "
    "AND E.TMER_CODIGO_SEC_FK_PK = M.TPED_CODIGO_SEC_FK_PK "
    "WHERE M.TPED_PROMOCAO_CODIGO_FK_PK = :CODIGO "
    "ORDER BY M.TPED_CODIGO_PRI_FK_PK, M.TPED_CODIGO_SEC_FK_PK");
// The inner join leaves out goods without a stock row in the unit, and COALESCE turns the null sum
// of no rows into 0. Two pieces at 10.00 and one at 5.50 give 25.50.
const QString SQL_TOTAL =
    QStringLiteral("SELECT COALESCE(SUM(E.TMER_PRECO_VENDA * M.TPED_QUANTIDADE), 0) AS TOTAL "
                   "FROM TPED_PROM_VDA_CASADA_MERCS M "
                   "JOIN TMER_ESTOQUE E ON E.TMER_UNIDADE_FK_PK = :UNIDADE "
                   "AND E.TMER_CODIGO_PRI_FK_PK = M.TPED_CODIGO_PRI_FK_PK "
                   "AND E.TMER_CODIGO_SEC_FK_PK = M.TPED_CODIGO_SEC_FK_PK "
                   "WHERE M.TPED_PROMOCAO_CODIGO_FK_PK = :CODIGO");
// The price, in the given unit, of the good marked as base item. There is no row when none is
// marked or the unit has no stock row for it; LoadGoods then leaves FBasePrice at zero.
const QString SQL_VALOR_ITEM_BASE =
    QStringLiteral("SELECT E.TMER_PRECO_VENDA FROM TPED_PROM_VDA_CASADA_MERCS M "
                   "JOIN TMER_ESTOQUE E ON E.TMER_UNIDADE_FK_PK = :UNIDADE "
                   "AND E.TMER_CODIGO_PRI_FK_PK = M.TPED_CODIGO_PRI_FK_PK "
                   "AND E.TMER_CODIGO_SEC_FK_PK = M.TPED_CODIGO_SEC_FK_PK "
                   "WHERE M.TPED_PROMOCAO_CODIGO_FK_PK = :CODIGO AND M.TPED_ITEM_BASE = 'S'");
// Units of one group stay together: they are sorted by their lowest group of type 'C' and then by
// code. MIN settles on one group for a unit that belongs to several.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TPED_PROM_VDA_CASADA_UNID P "
    "WHERE P.TPED_PROMOCAO_CODIGO_FK_PK = :CODIGO AND P.TPED_UNIDADE_FK_PK = U.TUND_UNIDADE_PK) "
    "THEN '[X]' ELSE '[ ]' END AS SEL, U.TUND_UNIDADE_PK, U.TUND_FANTASIA FROM TUND_UNIDADE U "
    "ORDER BY (SELECT MIN(L.TLNK_GRUPO_UNIDADE_FK_PK) FROM TLNK_UNIDADE_GRUPO L "
    "JOIN TUND_GRUPOS_UNIDADE G ON G.TUND_GRUPO_UNIDADE_PK = L.TLNK_GRUPO_UNIDADE_FK_PK "
    "WHERE G.TUND_TIPO_GRUPO = 'C' AND L.TLNK_UNIDADE_FK_PK = U.TUND_UNIDADE_PK), "
    "U.TUND_UNIDADE_PK");
// The double NOT EXISTS means that no unit of the group is absent from the promotion. With units
// 1, 2 and 3 in the group and only 1 and 2 in the promotion, unit 3 keeps the mark at "[ ]". The
// last EXISTS drops groups without units, which would otherwise always show "[X]".
const QString SQL_GRUPOS = QStringLiteral(
    "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM TLNK_UNIDADE_GRUPO L "
    "WHERE L.TLNK_GRUPO_UNIDADE_FK_PK = G.TUND_GRUPO_UNIDADE_PK AND NOT EXISTS (SELECT 1 "
    "FROM TPED_PROM_VDA_CASADA_UNID P WHERE P.TPED_PROMOCAO_CODIGO_FK_PK = :CODIGO "
    "AND P.TPED_UNIDADE_FK_PK = L.TLNK_UNIDADE_FK_PK)) THEN '[X]' ELSE '[ ]' END AS SEL, "
    "G.TUND_GRUPO_UNIDADE_PK, G.TUND_DESCRICAO FROM TUND_GRUPOS_UNIDADE G "
    "WHERE G.TUND_TIPO_GRUPO = 'C' AND EXISTS (SELECT 1 FROM TLNK_UNIDADE_GRUPO L "
    "WHERE L.TLNK_GRUPO_UNIDADE_FK_PK = G.TUND_GRUPO_UNIDADE_PK) "
    "ORDER BY G.TUND_GRUPO_UNIDADE_PK");
// UnitListOf reads the first field only, so the unit code must stay the first column here and in
// SQL_UNIT_LIST_MERC.
const QString SQL_UNIT_LIST =
    QStringLiteral("SELECT TPED_UNIDADE_FK_PK FROM TPED_PROM_VDA_CASADA_UNID "
                   "WHERE TPED_PROMOCAO_CODIGO_FK_PK = :CODIGO ORDER BY TPED_UNIDADE_FK_PK");
const QString SQL_UNIT_LIST_MERC =
    QStringLiteral("SELECT TMER_UNIDADE_FK_PK FROM TMER_ESTOQUE WHERE TMER_CODIGO_PRI_FK_PK = :PRI "
                   "AND TMER_CODIGO_SEC_FK_PK = :SEC ORDER BY TMER_UNIDADE_FK_PK");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString STipoValor = QStringLiteral(
    "Este tipo de valor não pode ser utilizado para este tipo de promoção! Verifique.");
const QString SSemLojas = QStringLiteral("Antes da seleção das mercadorias informe para quais "
                                         "lojas estará ativada a promoção.");
const QString SConfirmacao = QStringLiteral("Confirmação");
const QString SDescricaoTotal = QStringLiteral("VALORES DA PROMOCAO");

TNField *addField(TNQuery *q, const char *name, TNFieldType type, const QString &label,
                  int size = 0)
{
    TNField *f = q->AddField(QLatin1String(name), type, size);
    f->SetDisplayLabel(label);
    return f;
}

} // namespace

// Walks the open query from its first row and leaves it at the end. Rows 1, 5 and 12 give
// "(1,5,12)"; no rows give an empty text rather than "()", which is what SelectGoods and
// UnitListCovers test for.
QString UnitListOf(TNQuery &query)
{
    QStringList codes;
    for (query.First(); !query.Eof(); query.Next())
        codes << query.Fields(0)->AsString();
    return codes.isEmpty() ? QString()
                           : QLatin1Char('(') + codes.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString GoodsUnitList(TNSession &session, int primary, int secondary)
{
    TNQuery query(&session, SQL_UNIT_LIST_MERC);
    query.SetParam(QStringLiteral("PRI"), primary);
    query.SetParam(QStringLiteral("SEC"), secondary);
    query.Open();
    return UnitListOf(query);
}

// True when each unit of the promotion is also among the units of the goods; further units on the
// goods' side do not matter. An empty list on either side gives false.
bool UnitListCovers(const QString &promotionUnits, const QString &goodsUnits)
{
    if (promotionUnits.isEmpty() || goodsUnits.isEmpty())
        return false;
    auto inner = [](QString text) {
        text.remove(QLatin1Char('('));
        text.remove(QLatin1Char(')'));
        return text;
    };
    // The commas around the list and around the code looked for prevent partial matches: goods
    // "(1,15)" become ",1,15,", in which ",5," is not found although 15 ends in 5. Only the
    // promotion's codes are trimmed, so the goods list must come without blanks, as UnitListOf
    // writes it.
    const QString within = QLatin1Char(',') + inner(goodsUnits) + QLatin1Char(',');
    const QStringList codes = inner(promotionUnits).split(QLatin1Char(','));
    for (const QString &code : codes)
        if (!within.contains(QLatin1Char(',') + code.trimmed() + QLatin1Char(',')))
            return false;
    return true;
}

TManProVendaCasada::TManProVendaCasada(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManProVendaCasada"));
    setWindowTitle(QStringLiteral("Promoção de Venda Casada"));

    const QString table = QStringLiteral("TPED_PROMOCAO_VDA_CASADA");
    // The record is read by its primary key, so FQM_ holds one promotion at most.
    FQM_->SetSQL(QStringLiteral("SELECT ") + ColumnNames(Columns) +
                 QStringLiteral(" FROM TPED_PROMOCAO_VDA_CASADA WHERE TPED_CODIGO_PROMO_PK = "
                                ":CODIGO"));
    AddColumnFields(*FQM_, table, Columns);
    FQM_->FieldByName(QStringLiteral("TPED_VALOR_DESCONTO"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    FUpdateQM = ColumnUpdates(table, Columns, {QStringLiteral("TPED_CODIGO_PROMO_PK")});
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TPED_PROMOCAO_VDA_CASADA.TPED_CODIGO_PROMO_PK")};

    TAG_TIPO_PROMOCAO = ManNamed(new TNTagProvider(this), "TAG_TIPO_PROMOCAO");
    TAG_TIPO_PROMOCAO->SetCaption(QStringLiteral("Tipo de Promoção de Venda Casada"));
    TAG_TIPO_PROMOCAO->TagList().Strings() = {
        QStringLiteral("A - KIT PROMOCIONAL - Obrigatória a compra de todos os ítens"),
        QStringLiteral("B - COMPRA MINIMA - Obrigatória a compra de uma quantidade especificada "
                       "entre os produtos da promoção."),
        QStringLiteral("C - KIT COM ITENS OPCIONAIS - Obrigatória a compra de alguns ítens do "
                       "kit.")};
    TAG_VALORES = ManNamed(new TNTagProvider(this), "TAG_VALORES");
    TAG_VALORES->SetCaption(QStringLiteral("Tipos de Valores Disponíveis"));
    TAG_VALORES->TagList().Strings() = {QStringLiteral("A - Valor Fixo"),
                                        QStringLiteral("B - Valor com base no preço de Venda")};

    QS_PROMO_VDA_CASADA = ManNamed(new TNQuery(nullptr, SQL_QS_PROMO, this), "QS_PROMO_VDA_CASADA");
    addField(QS_PROMO_VDA_CASADA, "TPED_CODIGO_PROMO_PK", TNFieldType::Integer,
             QStringLiteral("Código"))
        ->SetOrigin(QStringLiteral("TPED_PROMOCAO_VDA_CASADA.TPED_CODIGO_PROMO_PK"));
    addField(QS_PROMO_VDA_CASADA, "TPED_DESCRICAO", TNFieldType::String,
             QStringLiteral("Descrição"), 50)
        ->SetOrigin(QStringLiteral("TPED_PROMOCAO_VDA_CASADA.TPED_DESCRICAO"));
    addField(QS_PROMO_VDA_CASADA, "TIPO", TNFieldType::String, QStringLiteral("Tipo"), 25);
    addField(QS_PROMO_VDA_CASADA, "INICIO", TNFieldType::String, QStringLiteral("Inicio"), 10);
    addField(QS_PROMO_VDA_CASADA, "FINAL", TNFieldType::String, QStringLiteral("Final"), 10);
    addField(QS_PROMO_VDA_CASADA, "ATIVA", TNFieldType::String, QStringLiteral("Ativa"), 3);
    KP_PROMO_VDA_CASADA = ManNamed(new TNKeyProvider(this), "KP_PROMO_VDA_CASADA");
    KP_PROMO_VDA_CASADA->SetQuery(QS_PROMO_VDA_CASADA);
    KP_PROMO_VDA_CASADA->KeyList().Strings() = {
        QStringLiteral("0=TPED_PROMOCAO_VDA_CASADA.TPED_CODIGO_PROMO_PK"),
        QStringLiteral("1=TPED_PROMOCAO_VDA_CASADA.TPED_DESCRICAO")};
    KP_PROMO_VDA_CASADA->SearchField = QStringLiteral("TPED_CODIGO_PROMO_PK");
    KP_PROMO_VDA_CASADA->InfoField = QStringLiteral("TPED_DESCRICAO");
    KP_PROMO_VDA_CASADA->Caption = QStringLiteral("Promoções Cadastradas");

    CDS_MERC_PROMOCAO = ManNamed(new TNQuery(nullptr, SQL_MERC, this), "CDS_MERC_PROMOCAO");
    // The two key columns are hidden because CODIGO shows them joined, but GoodsAction and
    // LoadGoods read them.
    addField(CDS_MERC_PROMOCAO, "TPED_CODIGO_PRI_FK_PK", TNFieldType::Integer, QString())
        ->SetVisible(false);
    addField(CDS_MERC_PROMOCAO, "TPED_CODIGO_SEC_FK_PK", TNFieldType::Integer, QString())
        ->SetVisible(false);
    addField(CDS_MERC_PROMOCAO, "CODIGO", TNFieldType::String, QStringLiteral("Código"), 14);
    addField(CDS_MERC_PROMOCAO, "TMER_NOME", TNFieldType::String, QStringLiteral("Descrição"), 45);
    addField(CDS_MERC_PROMOCAO, "TMER_REFERENCIA", TNFieldType::String,
             QStringLiteral("Referência"), 20);
    addField(CDS_MERC_PROMOCAO, "UNIDADE_EXPEDICAO", TNFieldType::String,
             QStringLiteral("Unidade Expedição"), 20);
    addField(CDS_MERC_PROMOCAO, "TMER_PRECO_VENDA", TNFieldType::Currency,
             QStringLiteral("Preço de Venda"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    addField(CDS_MERC_PROMOCAO, "TPED_QUANTIDADE", TNFieldType::Float, QStringLiteral("Quantidade"))
        ->SetDisplayFormat(QStringLiteral(",0.000"));
    addField(CDS_MERC_PROMOCAO, "OBRIG", TNFieldType::String, QStringLiteral("OBRIG"), 3);
    addField(CDS_MERC_PROMOCAO, "BASE", TNFieldType::String, QStringLiteral("Base"), 3);

    QRY_TOTAL_MERCADORIAS =
        ManNamed(new TNQuery(nullptr, SQL_TOTAL, this), "QRY_TOTAL_MERCADORIAS");
    // The calculated fields of this query are not in its SQL; OnCalcFields below fills them.
    QRY_TOTAL_MERCADORIAS->AddField(QStringLiteral("DESCRICAO"), TNFieldType::String, 30,
                                    TNFieldKind::Calculated);
    addField(QRY_TOTAL_MERCADORIAS, "TOTAL", TNFieldType::Currency, QStringLiteral("TOTAL"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    QRY_TOTAL_MERCADORIAS
        ->AddField(QStringLiteral("Desconto"), TNFieldType::Currency, 0, TNFieldKind::Calculated)
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    QRY_TOTAL_MERCADORIAS
        ->AddField(QStringLiteral("ValorFinal"), TNFieldType::Currency, 0, TNFieldKind::Calculated)
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    // Works out the discount for the total line. Value kind "A" takes the typed value as it is: a
    // total of 200.00 less 15.00 gives 185.00. Otherwise the value is a percentage of the base
    // item's price: 10 on 80.00 is 8.00, which leaves 192.00 of the same total. FBasePrice must be
    // set before this query opens, which LoadGoods sees to.
    QRY_TOTAL_MERCADORIAS->OnCalcFields = [this](TNQuery &q) {
        q.FieldByName(QStringLiteral("DESCRICAO"))->SetValue(SDescricaoTotal);
        // With no record open the value counts as zero, and so does the discount.
        const TCurrency value =
            FQM_->Active() ? FQM_->FieldByName(QStringLiteral("TPED_VALOR_DESCONTO"))->AsCurrency()
                           : TCurrency();
        const TCurrency discount =
            valueKind() == QLatin1String("A") ? value : FBasePrice.Percent(value).Round(2);
        q.FieldByName(QStringLiteral("Desconto"))->SetAsCurrency(discount);
        q.FieldByName(QStringLiteral("ValorFinal"))
            ->SetAsCurrency(q.FieldByName(QStringLiteral("TOTAL"))->AsCurrency() - discount);
    };
    QRY_VALOR_ITEM_BASE =
        ManNamed(new TNQuery(nullptr, SQL_VALOR_ITEM_BASE, this), "QRY_VALOR_ITEM_BASE");
    QRY_UNIT_LIST_ = ManNamed(new TNQuery(nullptr, SQL_UNIT_LIST, this), "QRY_UNIT_LIST_");

    CDS_SELECAO_UNIDADES =
        ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "CDS_SELECAO_UNIDADES");
    addField(CDS_SELECAO_UNIDADES, "SEL", TNFieldType::String, QStringLiteral("Sel."), 3);
    addField(CDS_SELECAO_UNIDADES, "TUND_UNIDADE_PK", TNFieldType::Integer,
             QStringLiteral("Unid."));
    addField(CDS_SELECAO_UNIDADES, "TUND_FANTASIA", TNFieldType::String, QStringLiteral("Fantasia"),
             40);
    CDS_SELECAO_GRUPO = ManNamed(new TNQuery(nullptr, SQL_GRUPOS, this), "CDS_SELECAO_GRUPO");
    addField(CDS_SELECAO_GRUPO, "SEL", TNFieldType::String, QStringLiteral("Sel."), 3);
    addField(CDS_SELECAO_GRUPO, "TUND_GRUPO_UNIDADE_PK", TNFieldType::Integer,
             QStringLiteral("Cód."));
    addField(CDS_SELECAO_GRUPO, "TUND_DESCRICAO", TNFieldType::String,
             QStringLiteral("Grupo de Unidades"), 30);

    // Search panel.
    EDT_CODIGO_PROMOCAO = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CODIGO_PROMOCAO",
                                           QStringLiteral("Código da Promoção"),
                                           "EDT_CODIGO_PROMOCAO", KP_PROMO_VDA_CASADA);
    EDT_CODIGO_PROMOCAO->SetMaxLength(10);
    EDT_CODIGO_PROMOCAO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CODIGO_PROMOCAO->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };

    // Record panel.
    QWidget *page = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_);
    edits.NotifyChanges = true;
    edits.LetterTags = true;
    EDT_TPED_CODIGO_PROMO_PK =
        edits.Bind(page, new TNDBEdit(page), "EDT_TPED_CODIGO_PROMO_PK", "TPED_CODIGO_PROMO_PK",
                   ManLabel(page, "", QStringLiteral("Código")));
    EDT_TPED_DESCRICAO =
        edits.Bind(page, new TNDBEdit(page), "EDT_TPED_DESCRICAO", "TPED_DESCRICAO",
                   ManLabel(page, "", QStringLiteral("Descrição")));
    EDT_TPED_DESCRICAO->SetMaxLength(50);
    EDT_TPED_DESCRICAO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TPED_DESCRICAO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TPED_TIPO_PROMOCAO =
        edits.Bind(page, new TNTagDBEdit(page), "EDT_TPED_TIPO_PROMOCAO", "TPED_TIPO_PROMOCAO",
                   ManLabel(page, "", QStringLiteral("Tipo de Promoção")));
    edits.Tag(EDT_TPED_TIPO_PROMOCAO, TAG_TIPO_PROMOCAO, TTPLTagCheck::Force, 1);
    PNL_QUANTIDADE_VENDA = ManPanel(page, "PNL_QUANTIDADE_VENDA");
    PNL_QUANTIDADE_VENDA->setLayout(new QVBoxLayout);
    PNL_QUANTIDADE_VENDA->layout()->setContentsMargins(0, 0, 0, 0);
    EDT_TPED_QUANTIDADE_VENDA =
        edits.Bind(PNL_QUANTIDADE_VENDA, new TNFloatDBEdit(PNL_QUANTIDADE_VENDA),
                   "EDT_TPED_QUANTIDADE_VENDA", "TPED_QUANTIDADE_VENDA",
                   ManLabel(PNL_QUANTIDADE_VENDA, "", QStringLiteral("Quantidade de Venda")));
    // Required only while its panel is enabled; ControlChanged adjusts that panel to the kind of
    // promotion.
    EDT_TPED_QUANTIDADE_VENDA->OnValidate = [this](QWidget *s) {
        if (PNL_QUANTIDADE_VENDA->isEnabled())
            TPLForceValidateEmpty(s);
    };
    page->layout()->addWidget(PNL_QUANTIDADE_VENDA);
    EDT_TPED_TIPO_VALOR =
        edits.Bind(page, new TNTagDBEdit(page), "EDT_TPED_TIPO_VALOR", "TPED_TIPO_VALOR",
                   ManLabel(page, "", QStringLiteral("Tipo de Valor")));
    edits.Tag(EDT_TPED_TIPO_VALOR, TAG_VALORES, TTPLTagCheck::Force, 1);
    // Promotion kind "B" cannot go with value kind "B": a minimum purchase takes no discount based
    // on the sale price. The letter itself is checked first, because the test of the pair would
    // let an unknown one pass.
    EDT_TPED_TIPO_VALOR->OnValidate = [this](QWidget *s) {
        TPLForceValidateTag(s);
        RaiseValidationIf(STipoValor,
                          kind() == QLatin1String("B") && valueKind() == QLatin1String("B"), s);
    };
    LBL_VALOR_DESCONTO = ManLabel(page, "LBL_VALOR_DESCONTO", QStringLiteral("Valor do Desconto"));
    EDT_TPED_VALOR_DESCONTO = edits.Bind(page, new TNFloatDBEdit(page), "EDT_TPED_VALOR_DESCONTO",
                                         "TPED_VALOR_DESCONTO", LBL_VALOR_DESCONTO);
    // One column holds either an amount or a percentage, so the check follows the value kind.
    // ControlChanged switches the label by the same letter, and the two must stay in step.
    EDT_TPED_VALOR_DESCONTO->OnValidate = [this](QWidget *s) {
        if (valueKind() == QLatin1String("A"))
            TPLForceValidateZero(s);
        else
            TPLForceValidatePercentZero(s);
    };
    EDT_TPED_DATA_INICIAL =
        edits.Bind(page, new TNDateDBEdit(page), "EDT_TPED_DATA_INICIAL", "TPED_DATA_INICIAL",
                   ManLabel(page, "", QStringLiteral("Início")));
    EDT_TPED_DATA_INICIAL->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_TPED_DATA_FINAL =
        edits.Bind(page, new TNDateDBEdit(page), "EDT_TPED_DATA_FINAL", "TPED_DATA_FINAL",
                   ManLabel(page, "", QStringLiteral("Final")));
    EDT_TPED_DATA_FINAL->OnValidate = [this](QWidget *) {
        CheckDateRange(EDT_TPED_DATA_INICIAL, EDT_TPED_DATA_FINAL);
    };
    EDT_TPED_ATIVA = edits.Bind(page, new TNTagDBEdit(page), "EDT_TPED_ATIVA", "TPED_ATIVA",
                                ManLabel(page, "", QStringLiteral("Ativa")));
    // DM_TAG can be null, in which case no tag provider is passed instead of reading through the
    // pointer.
    edits.Tag(EDT_TPED_ATIVA, DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr, TTPLTagCheck::Force, 1);

    // Goods of the promotion.
    PNL_MERCADORIAS = ManPanel(page, "PNL_MERCADORIAS");
    auto *goods = new QVBoxLayout(PNL_MERCADORIAS);
    goods->setContentsMargins(0, 0, 0, 0);
    auto *goodsBar = ManPanel(PNL_MERCADORIAS, "PNL_BOTOES_MERCADORIAS");
    goodsBar->setLayout(new QHBoxLayout);
    BTN_SELECIONAR_MERCADORIAS =
        ManButton(goodsBar, "BTN_SELECIONAR_MERCADORIAS", QStringLiteral("Selecionar Mercadorias"),
                  [this] { SelectGoods(); });
    // The letter is the action the stored procedure is to carry out; CallPromotion lists them.
    BTN_EXCLUIR_MERCADORIA =
        ManButton(goodsBar, "BTN_EXCLUIR_MERCADORIA", QStringLiteral("Excluir Mercadoria"),
                  [this] { GoodsAction(QStringLiteral("B")); });
    BTN_MARCAR_ITEM_BASE =
        ManButton(goodsBar, "BTN_MARCAR_ITEM_BASE", QStringLiteral("Marcar como Item Base"),
                  [this] { GoodsAction(QStringLiteral("G")); });
    BTN_INVERTER_OBRIGATORIEDADE = ManButton(goodsBar, "BTN_INVERTER_OBRIGATORIEDADE",
                                             QStringLiteral("Inverter Obrigatoriedade"),
                                             [this] { GoodsAction(QStringLiteral("F")); });
    goodsBar->layout()->addWidget(
        ManLabel(goodsBar, "LBL_QUANTIDADE", QStringLiteral("Quantidade")));
    BTN_QUANTIDADE_MAIS = ManButton(goodsBar, "BTN_QUANTIDADE_MAIS", QStringLiteral("+"),
                                    [this] { GoodsAction(QStringLiteral("L")); });
    BTN_QUANTIDADE_MENOS = ManButton(goodsBar, "BTN_QUANTIDADE_MENOS", QStringLiteral("-"),
                                     [this] { GoodsAction(QStringLiteral("M")); });
    goods->addWidget(goodsBar);
    GRD_MERCADORIAS = ManNamed(new TNDBGrid(PNL_MERCADORIAS), "GRD_MERCADORIAS");
    GRD_MERCADORIAS->SetDataSet(CDS_MERC_PROMOCAO);
    GRD_MERCADORIAS->SetSortByTitle(true);
    GRD_MERCADORIAS->setMinimumHeight(140);
    goods->addWidget(GRD_MERCADORIAS);
    LBL_STATUS_MERCADORIAS = ManLabel(PNL_MERCADORIAS, "LBL_STATUS_MERCADORIAS", QString());
    goods->addWidget(LBL_STATUS_MERCADORIAS);
    GRD_TOTAL = ManNamed(new TNDBGrid(PNL_MERCADORIAS), "GRD_TOTAL");
    GRD_TOTAL->SetDataSet(QRY_TOTAL_MERCADORIAS);
    GRD_TOTAL->setFixedHeight(48);
    goods->addWidget(GRD_TOTAL);
    page->layout()->addWidget(PNL_MERCADORIAS);
    // The status line and the buttons depend on the current row as well as on the set of rows, so
    // they are refreshed both when rows change and when the cursor moves.
    connect(CDS_MERC_PROMOCAO, &TNQuery::rowsChanged, this, [this] { UpdateGoodsButtons(); });
    CDS_MERC_PROMOCAO->AfterScroll = [this](TNQuery &) { UpdateGoodsButtons(); };

    // Units and unit groups.
    PNL_UNIDADES = ManPanel(page, "PNL_UNIDADES");
    auto *units = new QHBoxLayout(PNL_UNIDADES);
    units->setContentsMargins(0, 0, 0, 0);
    GRD_UNIDADES = ManNamed(new TNDBGrid(PNL_UNIDADES), "GRD_UNIDADES");
    GRD_UNIDADES->SetDataSet(CDS_SELECAO_UNIDADES);
    GRD_UNIDADES->SetSortByTitle(true);
    GRD_UNIDADES->setMinimumHeight(120);
    GRD_UNIDADES->installEventFilter(this);
    units->addWidget(GRD_UNIDADES);
    PNL_GRUPOS = ManPanel(PNL_UNIDADES, "PNL_GRUPOS");
    auto *groups = new QVBoxLayout(PNL_GRUPOS);
    groups->setContentsMargins(0, 0, 0, 0);
    GRD_GRUPOS = ManNamed(new TNDBGrid(PNL_GRUPOS), "GRD_GRUPOS");
    GRD_GRUPOS->SetDataSet(CDS_SELECAO_GRUPO);
    GRD_GRUPOS->installEventFilter(this);
    groups->addWidget(GRD_GRUPOS);
    units->addWidget(PNL_GRUPOS);
    page->layout()->addWidget(PNL_UNIDADES);
    // A unit needs a double click because a single one moves the cursor, and with it the prices
    // shown. No other data hangs on the group grid's cursor, so one click toggles a group.
    connect(GRD_UNIDADES, &QAbstractItemView::doubleClicked, this, [this] { ToggleUnit(); });
    connect(GRD_GRUPOS, &QAbstractItemView::clicked, this, [this] { ToggleGroup(); });
    // The goods' prices and totals follow the unit under the units grid's cursor.
    CDS_SELECAO_UNIDADES->AfterScroll = [this](TNQuery &) {
        // LoadUnitGrids moves the cursor while it reopens the grid and finds the old row. Without
        // this test those moves could reload the goods in between; it loads them itself at its
        // end.
        if (!FLoading)
            LoadGoods();
    };
}

void TManProVendaCasada::NFormCreate()
{
    TTPLManSingleForm::NFormCreate();
    // The goods and units of the promotion go with it, after the delete was confirmed.
    FQM_->BeforeDelete = FHandlers.Guard([this](TNQuery &q) {
        FDeletedAuditCode = auditCode();
        const QString code =
            QString::number(q.FieldByName(QStringLiteral("TPED_CODIGO_PROMO_PK"))->AsInteger());
        // The statements are only added to the PreSQL list here, not run. The code is an integer
        // read from the record and goes into the text itself, as no parameters are passed along.
        PreSQL() << FormatQuoted(QStringLiteral("DELETE FROM TPED_PROM_VDA_CASADA_MERCS T WHERE "
                                                "T.TPED_PROMOCAO_CODIGO_FK_PK = %d"),
                                 {code})
                 << FormatQuoted(QStringLiteral("DELETE FROM TPED_PROM_VDA_CASADA_UNID T WHERE "
                                                "T.TPED_PROMOCAO_CODIGO_FK_PK = %d"),
                                 {code});
    });
    // Outside the browse state goods and units are hidden, since their actions write at once while
    // the record itself is still being edited. The units are loaded before the goods because the
    // goods' prices need the current unit.
    connect(FQM_, &TNQuery::stateChanged, FHandlers.Context(), [this] {
        LoadUnitGrids();
        const bool browse = GetState() == 1;
        PNL_MERCADORIAS->setVisible(browse);
        PNL_UNIDADES->setVisible(browse);
        LoadGoods();
    });
}

// Read from the edit and not from the field, so it follows what the screen shows. Trimming and
// capitals make it comparable with "A", "B" and "C"; valueKind does the same.
QString TManProVendaCasada::kind() const
{
    return EDT_TPED_TIPO_PROMOCAO->Text().trimmed().toUpper();
}

QString TManProVendaCasada::valueKind() const
{
    return EDT_TPED_TIPO_VALOR->Text().trimmed().toUpper();
}

// 0 means that no promotion is loaded. The queries for goods and units and the procedure calls all
// take their code from here.
int TManProVendaCasada::PromotionCode() const
{
    return FQM_->Active() && !FQM_->IsEmpty()
               ? FQM_->FieldByName(QStringLiteral("TPED_CODIGO_PROMO_PK"))->AsInteger()
               : 0;
}

QString TManProVendaCasada::PromotionDescription() const
{
    return FQM_->Active() ? FQM_->FieldByName(QStringLiteral("TPED_DESCRICAO"))->AsString()
                          : QString();
}

// The unit under the cursor, whether or not it is marked for the promotion; 0 when the grid is
// closed or empty.
int TManProVendaCasada::currentUnit() const
{
    if (!CDS_SELECAO_UNIDADES->Active() || CDS_SELECAO_UNIDADES->IsEmpty())
        return 0;
    return CDS_SELECAO_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger();
}

void TManProVendaCasada::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    ExpandPanels({PNL_QUANTIDADE_VENDA}, false, false);
    bool ok = false;
    const int code = EDT_CODIGO_PROMOCAO->Text().trimmed().toInt(&ok);
    // The number is tested first, so the query is not opened for a text that did not convert. Both
    // failures give the same message.
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, code), EDT_CODIGO_PROMOCAO);
    // No edit has reported a change, but the label, the panels and the buttons still have to be
    // set for the record just read.
    ControlChanged(nullptr);
}

// Brings the screen in line with the promotion's kind and its value kind. Only a kit, "A", shows
// the total line, and the sale quantity is for the other kinds. Value kind "B" brings out the base
// item button, and any value kind but "A" turns the label into a percentage. With no record open
// it stops after the base class.
void TManProVendaCasada::ControlChanged(QObject *sender)
{
    TTPLManSingleForm::ControlChanged(sender);
    if (!FQM_->Active())
        return;
    const QString k = kind();
    const bool kitKind = k == QLatin1String("A");
    ExpandPanels({PNL_QUANTIDADE_VENDA}, !kitKind, kitKind && FQM_->IsEditing());
    GRD_TOTAL->setVisible(kitKind);
    LBL_VALOR_DESCONTO->setText(valueKind() == QLatin1String("A")
                                    ? QStringLiteral("Valor do Desconto")
                                    : QStringLiteral("% sobre preço venda"));
    BTN_MARCAR_ITEM_BASE->setVisible(valueKind() == QLatin1String("B"));
    UpdateGoodsButtons();
}

// The edits carry these rules too, but an edit the user never entered may not have been checked,
// so they are applied once more before the record is written.
void TManProVendaCasada::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    TPLForceValidateEmpty(EDT_TPED_DESCRICAO);
    TPLForceValidateTag(EDT_TPED_TIPO_PROMOCAO);
    TPLForceValidateDate(EDT_TPED_DATA_INICIAL);
    CheckDateRange(EDT_TPED_DATA_INICIAL, EDT_TPED_DATA_FINAL);
}

void TManProVendaCasada::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    // Set after the base class has updated its buttons, so that printing ends up disabled whatever
    // it decided.
    FPrintButton->setEnabled(false);
}

// Taken from the edits, so it must be called while they still show the record. For a delete, the
// BeforeDelete handler does that in time.
QString TManProVendaCasada::auditCode() const
{
    return QStringLiteral(" Código: ") + EDT_TPED_CODIGO_PROMO_PK->Text() +
           QStringLiteral(", Descriçao: ") + EDT_TPED_DESCRICAO->Text() +
           QStringLiteral(", Tipo: ") + EDT_TPED_TIPO_PROMOCAO->Text();
}

bool TManProVendaCasada::FillAuditInfo(TArchLogInfo &info)
{
    info.Module = QStringLiteral("Faturamento");
    info.ObjectText = QStringLiteral("PROMOCAO VENDA CASADA");
    info.Instance = windowTitle();
    // A deleted record's edits are already empty: its text was kept before the delete.
    info.Code = info.Kind == 2 ? FDeletedAuditCode : auditCode();
    return true;
}

// The query is reopened on each call, so units toggled since the last one are included. An empty
// text means that the promotion has no units.
void TManProVendaCasada::GetPromotionUnits(QString &text)
{
    QRY_UNIT_LIST_->Close();
    QRY_UNIT_LIST_->SetParam(QStringLiteral("CODIGO"), PromotionCode());
    QRY_UNIT_LIST_->Open();
    text = UnitListOf(*QRY_UNIT_LIST_);
}

void TManProVendaCasada::GetGoodsUnits(int primary, int secondary, QString &text)
{
    text = GoodsUnitList(*GetDatabase(), primary, secondary);
}

bool TManProVendaCasada::CoversUnits(const QString &promotionUnits, const QString &goodsUnits)
{
    return UnitListCovers(promotionUnits, goodsUnits);
}

// Goods and units are changed here through letters: "B" removes a good, "F" changes whether it is
// mandatory, "G" makes it the base item, "L" and "M" raise and lower its quantity, "H" and "I" add
// and remove a unit, "J" and "K" do the same for a group, whose code then travels in the unit
// parameter. The result is the procedure's message, "OK" on success; raising an error for anything
// else is left to the caller.
QString TManProVendaCasada::CallPromotion(const QString &kind, int unit, int primary, int secondary)
{
    TNSession &session = *GetDatabase();
    TNStoredProc proc(session, QStringLiteral("PFAT_PROMOCA_VDA_CASADA"));
    proc.SetParam(QStringLiteral("PI_UNIDADE"), unit);
    proc.SetParam(QStringLiteral("PI_CODIGO"), PromotionCode());
    proc.SetParam(QStringLiteral("PI_USUARIO"), DM_SYSTEM ? DM_SYSTEM->Connection.UserID : 0);
    // A code that does not apply is sent as null. Secondary code 0 is passed on as a value and
    // only a negative one becomes null, while a primary code of 0 already counts as missing.
    proc.SetParam(QStringLiteral("PI_CODIGO_PRI"), primary > 0 ? QVariant(primary) : QVariant());
    proc.SetParam(QStringLiteral("PI_CODIGO_SEC"),
                  secondary >= 0 ? QVariant(secondary) : QVariant());
    proc.SetParam(QStringLiteral("PI_TIPO"), kind);
    proc.SetParam(QStringLiteral("PI_QUANTIDADE"), QVariant());
    proc.SetParam(QStringLiteral("PO_MENSAGEM"), QVariant());
    // Opened before the call, so that what the procedure writes falls inside this transaction.
    TNTransaction transaction(session);
    proc.ExecProc();
    // What the procedure wrote stays only when it reports success.
    const QString message = proc.ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
    if (message == QLatin1String("OK"))
        transaction.commit();
    return message;
}

// Acts on the good under the cursor, and only with a record in the browse state that the user may
// change. "B", "F" and "G" ask first, with No as the default; "L" and "M" run at once, so the
// quantity can be stepped without a dialog each time.
void TManProVendaCasada::GoodsAction(const QString &kind)
{
    if (GetState() != 1 || !CDS_MERC_PROMOCAO->Active() || CDS_MERC_PROMOCAO->IsEmpty() ||
        !MayChangeRecord())
        return;
    QString question;
    if (kind == QLatin1String("B"))
        question = QStringLiteral("Confirma Desassociação da mercadoria?");
    else if (kind == QLatin1String("F"))
        question = QStringLiteral("Confirma a mercadoria como obrigatória na compra?");
    else if (kind == QLatin1String("G"))
        question = QStringLiteral("Confirma a mercadoria como ítem base do desconto?");
    if (!question.isEmpty() &&
        ShowDialog(question, SConfirmacao, doYesNo, diQuestion, dbNo) != drYes)
        return;
    const int primary =
        CDS_MERC_PROMOCAO->FieldByName(QStringLiteral("TPED_CODIGO_PRI_FK_PK"))->AsInteger();
    const int secondary =
        CDS_MERC_PROMOCAO->FieldByName(QStringLiteral("TPED_CODIGO_SEC_FK_PK"))->AsInteger();
    Wait.Show(kind == QLatin1String("B") ? QStringLiteral("Desassociando Mercadoria...")
                                         : QStringLiteral("Atualizando Mercadoria..."),
              false);
    QString message;
    try {
        // The unit sent is the user's own, not the one under the cursor of the units grid.
        TInstanceUserInfo user;
        GetInstanceUserInfo(user);
        message = CallPromotion(kind, user.UnitID, primary, secondary);
    } catch (...) {
        // The wait window must disappear and the goods be reloaded when the call fails as well;
        // the error then goes on unchanged.
        Wait.Hide();
        LoadGoods();
        throw;
    }
    Wait.Hide();
    LoadGoods();
    // Raised only after the reload, so the grid already shows what the database holds when the
    // procedure's own message appears.
    RaiseValidationIf(message, message != QLatin1String("OK"), GRD_MERCADORIAS);
}

// A unit at "[X]" sends "I" to take it out, and one at "[ ]" sends "H" to put it in. The mark is
// not changed in the grid but read again from the database, for the groups too, since one unit can
// complete a group or break it up.
void TManProVendaCasada::ToggleUnit()
{
    if (GetState() != 1 || !CDS_SELECAO_UNIDADES->Active() || CDS_SELECAO_UNIDADES->IsEmpty() ||
        !MayChangeRecord())
        return;
    const bool marked = CDS_SELECAO_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString() ==
                        QLatin1String("[X]");
    const QString message =
        CallPromotion(marked ? QStringLiteral("I") : QStringLiteral("H"), currentUnit());
    RaiseValidationIf(message, message != QLatin1String("OK"), GRD_UNIDADES);
    LoadUnitGrids();
}

// A group that is only partly in the promotion shows "[ ]", so toggling it sends "J" and asks for
// the whole group. With units 1 and 2 of 1, 2 and 3 already in, it takes a second toggle, now from
// "[X]", to send "K".
void TManProVendaCasada::ToggleGroup()
{
    if (GetState() != 1 || !CDS_SELECAO_GRUPO->Active() || CDS_SELECAO_GRUPO->IsEmpty() ||
        !MayChangeRecord())
        return;
    const bool marked =
        CDS_SELECAO_GRUPO->FieldByName(QStringLiteral("SEL"))->AsString() == QLatin1String("[X]");
    const int group =
        CDS_SELECAO_GRUPO->FieldByName(QStringLiteral("TUND_GRUPO_UNIDADE_PK"))->AsInteger();
    const QString message =
        CallPromotion(marked ? QStringLiteral("K") : QStringLiteral("J"), group);
    RaiseValidationIf(message, message != QLatin1String("OK"), GRD_GRUPOS);
    LoadUnitGrids();
}

void TManProVendaCasada::SelectGoods()
{
    if (GetState() != 1 || !MayChangeRecord())
        return;
    QString units;
    GetPromotionUnits(units);
    // Goods are not offered for a promotion without units: CoversUnits is false for an empty list,
    // whatever units the goods have.
    RaiseValidationIf(SSemLojas, units.isEmpty(), GRD_UNIDADES);
    // The dialog reads the promotion from this form, which it receives on creation.
    try {
        const TModalFormHolder<TTPLCustomForm> dialog(
            this, [this](QWidget *owner) -> TTPLCustomForm * {
                return new TManPromoVendaCasada_SelMerc(this, owner);
            });
        dialog->ShowModal();
    } catch (...) {
        // Goods may already have been added when the dialog fails, so the list is reloaded on this
        // way out too.
        LoadGoods();
        throw;
    }
    LoadGoods();
}

// Reads groups and units again and keeps each cursor on its row. FLoading silences AfterScroll
// meanwhile and is cleared on failure as well; if it stayed set, the goods would no longer follow
// the units grid.
void TManProVendaCasada::LoadUnitGrids()
{
    const int code = PromotionCode();
    const bool open = GetState() == 1;
    FLoading = true;
    try {
        auto reopen = [code, open](TNQuery *q, const char *key) {
            // The key has to be read before Close takes the rows away. Outside the browse state
            // the query is left closed, and the key is then not used.
            const QVariant current = q->Active() && !q->IsEmpty()
                                         ? q->FieldByName(QLatin1String(key))->Value()
                                         : QVariant();
            q->Close();
            if (!open)
                return;
            q->SetParam(QStringLiteral("CODIGO"), code);
            q->Open();
            if (current.isValid())
                q->Locate(QLatin1String(key), current);
        };
        reopen(CDS_SELECAO_GRUPO, "TUND_GRUPO_UNIDADE_PK");
        reopen(CDS_SELECAO_UNIDADES, "TUND_UNIDADE_PK");
    } catch (...) {
        FLoading = false;
        throw;
    }
    FLoading = false;
    PNL_GRUPOS->setVisible(CDS_SELECAO_GRUPO->Active() && !CDS_SELECAO_GRUPO->IsEmpty());
    // Makes up, in one load, for the reloads that FLoading held back.
    LoadGoods();
}

// Reloads goods, base price and total for the current unit. The order matters: the old row's key
// is read before the queries close, and the base price is settled before the total opens.
void TManProVendaCasada::LoadGoods()
{
    const int code = PromotionCode();
    const int unit = currentUnit();
    const QVariant current =
        CDS_MERC_PROMOCAO->Active() && !CDS_MERC_PROMOCAO->IsEmpty()
            ? CDS_MERC_PROMOCAO->FieldByName(QStringLiteral("TPED_CODIGO_PRI_FK_PK"))->Value()
            : QVariant();
    CDS_MERC_PROMOCAO->Close();
    QRY_TOTAL_MERCADORIAS->Close();
    // Cleared ahead of the early return and of the queries, so the price of a former promotion or
    // unit cannot slip into the discount.
    FBasePrice = TCurrency();
    if (GetState() != 1) {
        UpdateGoodsButtons();
        return;
    }
    CDS_MERC_PROMOCAO->SetParam(QStringLiteral("UNIDADE"), unit);
    CDS_MERC_PROMOCAO->SetParam(QStringLiteral("CODIGO"), code);
    CDS_MERC_PROMOCAO->Open();
    if (current.isValid())
        CDS_MERC_PROMOCAO->Locate(QStringLiteral("TPED_CODIGO_PRI_FK_PK"), current);
    // When no base price is found it stays at zero, and a percentage discount is then zero too.
    // This has to come before the total is opened below, because its calculated fields use
    // FBasePrice.
    if (!CDS_MERC_PROMOCAO->IsEmpty() && OpenQuery(*QRY_VALOR_ITEM_BASE, QVariantList{unit, code}))
        FBasePrice = QRY_VALOR_ITEM_BASE->Fields(0)->AsCurrency();
    // Only kits have a total; for the other kinds the query stays closed and ControlChanged hides
    // its grid.
    if (kind() == QLatin1String("A")) {
        QRY_TOTAL_MERCADORIAS->SetParam(QStringLiteral("UNIDADE"), unit);
        QRY_TOTAL_MERCADORIAS->SetParam(QStringLiteral("CODIGO"), code);
        QRY_TOTAL_MERCADORIAS->Open();
    }
    UpdateGoodsButtons();
}

// On row 3 of 8 the line reads "Mercadoria 3 de 8 associadas."; without rows both numbers are 0
// and the buttons set here are disabled.
void TManProVendaCasada::UpdateGoodsButtons()
{
    const bool rows = CDS_MERC_PROMOCAO->Active() && !CDS_MERC_PROMOCAO->IsEmpty();
    LBL_STATUS_MERCADORIAS->setText(
        QStringLiteral("Mercadoria ") + QString::number(rows ? CDS_MERC_PROMOCAO->RecNo() : 0) +
        QStringLiteral(" de ") + QString::number(rows ? CDS_MERC_PROMOCAO->RecordCount() : 0) +
        QStringLiteral(" associadas."));
    // The base item is what a percentage discount is worked out from, so it cannot be removed,
    // marked again or have its obligation inverted. Another good has to be made the base item
    // first.
    const bool notBase =
        rows &&
        CDS_MERC_PROMOCAO->FieldByName(QStringLiteral("BASE"))->AsString() == QStringLiteral("Não");
    BTN_EXCLUIR_MERCADORIA->setEnabled(notBase);
    BTN_MARCAR_ITEM_BASE->setEnabled(notBase && valueKind() == QLatin1String("B"));
    BTN_INVERTER_OBRIGATORIEDADE->setEnabled(notBase && kind() == QLatin1String("C"));
    // A minimum purchase asks for one quantity across all its goods, so a single good has none to
    // adjust. For the other kinds the minus button needs more than 1: it works at 2 and is off at
    // 1.
    const bool quantities = kind() != QLatin1String("B");
    BTN_QUANTIDADE_MAIS->setEnabled(rows && quantities);
    BTN_QUANTIDADE_MENOS->setEnabled(
        rows && quantities &&
        CDS_MERC_PROMOCAO->FieldByName(QStringLiteral("TPED_QUANTIDADE"))->AsFloat() > 1);
}

// Space toggles the current row of either grid. Returning true consumes the key, so the grid does
// not act on it as well; other events go to the base class.
bool TManProVendaCasada::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == GRD_UNIDADES || watched == GRD_GRUPOS) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        if (watched == GRD_UNIDADES)
            ToggleUnit();
        else
            ToggleGroup();
        return true;
    }
    return TTPLManSingleForm::eventFilter(watched, event);
}
