/*
 * Edits cascade sale promotions: the header record in TPED_PROMOCAO_CASCATA plus five lists of
 * units, groups, subgroups, goods and cards. The lists are edited in the work table
 * RPED_PROMO_CASCATA_SEL, which opening, inserting or cancelling a record refills from
 * TPED_PROMO_CASCA_SEL. Posting queues statements that replace the saved rows with the work rows.
 * A one-letter id (A, B, C, E or H) separates the lists in both tables. The promotion type, also a
 * letter, decides which panels show, which fields are checked and which values are filled in
 * before posting, so those three places have to agree.
 */
#include "commercial/man_promocao_venda_cascata.h"

#include "commercial/man_promocao_venda_casada.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The constructor derives the SELECT list, the query's fields and the update statements from this
// one array, so a column added here reaches them together. The number is the size of string fields
// and is 0 for other types.
const TNColumnDef Columns[] = {{"TPED_CODIGO_PK", TNFieldType::Integer, 0},
                               {"TPED_DESCRICAO", TNFieldType::String, 50},
                               {"TPED_TIPO_PROM", TNFieldType::String, 50},
                               {"TPED_DATA_INICIO", TNFieldType::Date, 0},
                               {"TPED_DATA_FIM", TNFieldType::Date, 0},
                               {"TPED_ATIVA", TNFieldType::String, 50},
                               {"TPED_QTD_BASE", TNFieldType::Float, 0},
                               {"TPED_PERCENTUAL", TNFieldType::Currency, 0},
                               {"TPED_SELE_UNIDADE", TNFieldType::String, 50},
                               {"TPED_SELE_MERCS", TNFieldType::String, 50},
                               {"TPED_SELE_CARTAO", TNFieldType::String, 50},
                               {"TPED_SELE_GRUPO", TNFieldType::String, 50},
                               {"TPED_SELE_SUBGRUPO", TNFieldType::String, 50},
                               {"TPED_SELE_TIPO", TNFieldType::String, 50},
                               {"TPED_SELE_FORN", TNFieldType::String, 50},
                               {"TPED_SELE_LINHA_VENDA", TNFieldType::String, 50},
                               {"TPED_BASE_VALOR_ITENS", TNFieldType::String, 50},
                               {"TPED_CUPOM_BRINDE", TNFieldType::String, 50},
                               {"TPED_QTDE_POR_VENDA", TNFieldType::Integer, 0},
                               {"TPED_VALOR_DESCONTO", TNFieldType::Currency, 0}};

// The type letters are translated here for the search list, apart from the longer texts in
// TAG_TIPO_PROMOCAO; a new letter needs both. A letter outside A to F gives a null TIPO, and an
// ATIVA other than 'S', null included, reads as 'Não'.
const QString SQL_QS_PROMO = QStringLiteral(
    "SELECT TPED_PROMOCAO_CASCATA.TPED_CODIGO_PK, TPED_PROMOCAO_CASCATA.TPED_DESCRICAO, CASE "
    "TPED_PROMOCAO_CASCATA.TPED_TIPO_PROM "
    "WHEN 'A' THEN 'Desconto aplicado a cada quantidade base.' "
    "WHEN 'B' THEN 'Desconto aplicado a partir da quantidade base.' "
    "WHEN 'C' THEN 'Acumulo de Cupons com base no valor vendido.' "
    "WHEN 'D' THEN 'Acumulo de Cupons com base na quantidade vendida.' "
    "WHEN 'E' THEN 'Brinde ou Cupom promocional com base em valor minimo e quantidade comprada.' "
    "WHEN 'F' THEN 'Desconto Fixo com base em valor minimo e quantidade minima' END AS TIPO, "
    "TO_CHAR(TPED_PROMOCAO_CASCATA.TPED_DATA_INICIO, 'DD/MM/YYYY') AS INICIO, "
    "TO_CHAR(TPED_PROMOCAO_CASCATA.TPED_DATA_FIM, 'DD/MM/YYYY') AS FIM, "
    "CASE WHEN TPED_PROMOCAO_CASCATA.TPED_ATIVA = 'S' THEN 'Sim' ELSE 'Não' END AS ATIVA "
    "FROM TPED_PROMOCAO_CASCATA");
// Offers the units linked to the current user, whose id is bound as :USUARIO by the provider's
// OnSetParams. The inner join also leaves out units that have no row in TLOJA_SAP.
const QString SQL_UNIDADE = QStringLiteral(
    "SELECT TUND_UNIDADE.TUND_UNIDADE_PK, TLOJA_SAP.LOJA_SAP_PK, TUND_UNIDADE.TUND_FANTASIA "
    "FROM TUND_UNIDADE JOIN TLOJA_SAP ON TLOJA_SAP.LOJA_ZEMORA_UK = TUND_UNIDADE.TUND_UNIDADE_PK "
    "JOIN TLNK_USUARIO_UNIDADE ON TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = "
    "TUND_UNIDADE.TUND_UNIDADE_PK WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USUARIO");
const QString SQL_GRUPO = QStringLiteral(
    "SELECT TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK, TMER_GRUPO_MERCADORIA.TMER_DESCRICAO "
    "FROM TMER_GRUPO_MERCADORIA");
const QString SQL_SUBGRUPO =
    QStringLiteral("SELECT TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK, "
                   "TMER_SUBGRUPO_MERCADORIA.TMER_DESCRICAO FROM TMER_SUBGRUPO_MERCADORIA");
// The constant condition gives the query a WHERE clause, so that KP_MERCADORIA's OnRequestSQL can
// append its conditions with AND.
const QString SQL_MERCADORIA =
    QStringLiteral("SELECT TMER_MERCADORIA.TMER_CODIGO_CALC, TMER_MERCADORIA.TMER_NOME, "
                   "TMER_MERCADORIA.TMER_REFERENCIA FROM TMER_MERCADORIA WHERE 1 = 1");
// DISTINCT merges rows that repeat both code and name. A code stored under two names still comes
// out twice here, which the list of chosen cards avoids with its own grouping.
const QString SQL_CARTAO = QStringLiteral(
    "SELECT DISTINCT TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK, TTES_CARTAO_CREDITO.TTES_NOME "
    "FROM TTES_CARTAO_CREDITO WHERE TTES_CARTAO_CREDITO.TTES_STATUS = 'A'");

// Units are stored by number in RPED_CODIGO_NUM_PRI_FKN. The alias CODIGO is shared by the five
// list queries, because AddItem and RemoveItem look up the row by that name whatever the kind.
const QString SQL_LIST_UNIDADES = QStringLiteral(
    "SELECT S.RPED_CODIGO_NUM_PRI_FKN AS CODIGO, U.TUND_FANTASIA FROM RPED_PROMO_CASCATA_SEL S "
    "JOIN TUND_UNIDADE U ON U.TUND_UNIDADE_PK = S.RPED_CODIGO_NUM_PRI_FKN "
    "WHERE S.RPED_ID_SEL = 'A' ORDER BY 1");
// Groups and subgroups have text codes, kept in RPED_CODIGO_VAR_FKN rather than in the numeric
// columns. AddItem and RemoveItem make the same distinction.
const QString SQL_LIST_GRUPOS = QStringLiteral(
    "SELECT S.RPED_CODIGO_VAR_FKN AS CODIGO, G.TMER_DESCRICAO FROM RPED_PROMO_CASCATA_SEL S "
    "JOIN TMER_GRUPO_MERCADORIA G ON G.TMER_GRUPO_MERCADORIA_PK = S.RPED_CODIGO_VAR_FKN "
    "WHERE S.RPED_ID_SEL = 'B' ORDER BY 1");
const QString SQL_LIST_SUBGRUPOS = QStringLiteral(
    "SELECT S.RPED_CODIGO_VAR_FKN AS CODIGO, G.TMER_DESCRICAO FROM RPED_PROMO_CASCATA_SEL S "
    "JOIN TMER_SUBGRUPO_MERCADORIA G ON G.TMER_SUBGRUPO_MERCADORIA_PK = S.RPED_CODIGO_VAR_FKN "
    "WHERE S.RPED_ID_SEL = 'C' ORDER BY 1");
// Goods have a two-part key, so both parts are joined and both are returned. Joining on the
// primary part alone would list one chosen item once for each secondary code it has.
const QString SQL_LIST_MERCADORIAS = QStringLiteral(
    "SELECT S.RPED_CODIGO_NUM_PRI_FKN AS CODIGO, S.RPED_CODIGO_NUM_SEC_FKN AS SECUNDARIO, "
    "M.TMER_CODIGO_CALC, M.TMER_CODIGO_BARRAS_UKN, M.TMER_NOME, M.TMER_REFERENCIA, "
    "M.TMER_UNIDADE_FISICA_FK FROM RPED_PROMO_CASCATA_SEL S JOIN TMER_MERCADORIA M "
    "ON M.TMER_CODIGO_PRI_PK = S.RPED_CODIGO_NUM_PRI_FKN "
    "AND M.TMER_CODIGO_SEC_PK = S.RPED_CODIGO_NUM_SEC_FKN WHERE S.RPED_ID_SEL = 'E' "
    "ORDER BY M.TMER_CODIGO_CALC");
// The card table is first reduced to one row per code, taking the alphabetically first name. If
// code 5 were stored as both 'X' and 'Y', a direct join would show one chosen card as two rows;
// here it shows once, as 'X'.
const QString SQL_LIST_CARTOES = QStringLiteral(
    "SELECT S.RPED_CODIGO_NUM_PRI_FKN AS CODIGO, C.TTES_NOME FROM RPED_PROMO_CASCATA_SEL S "
    "JOIN (SELECT TTES_CARTAO_CREDITO_PK, MIN(TTES_NOME) AS TTES_NOME FROM TTES_CARTAO_CREDITO "
    "GROUP BY TTES_CARTAO_CREDITO_PK) C ON C.TTES_CARTAO_CREDITO_PK = S.RPED_CODIGO_NUM_PRI_FKN "
    "WHERE S.RPED_ID_SEL = 'H' ORDER BY 1");
// Reads the work table and not the saved rows, so units added or removed since the last save
// already count when goods are checked against them.
const QString SQL_PROMOTION_UNITS =
    QStringLiteral("SELECT DISTINCT S.RPED_CODIGO_NUM_PRI_FKN FROM RPED_PROMO_CASCATA_SEL S "
                   "JOIN TUND_UNIDADE U ON U.TUND_UNIDADE_PK = S.RPED_CODIGO_NUM_PRI_FKN "
                   "WHERE S.RPED_ID_SEL = 'A' ORDER BY 1");
// Stands in for SQL_PROMOTION_UNITS when the unit choice is 'T': no unit rows are listed then, and
// the promotion covers the whole unit table.
const QString SQL_ALL_UNITS =
    QStringLiteral("SELECT TUND_UNIDADE_PK FROM TUND_UNIDADE ORDER BY TUND_UNIDADE_PK");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SRemoveFailed =
    QStringLiteral("Não foi possível atualizar seleção! Tente novamente.");

// Makes a provider and its query, without fields or keys. The caller must add the fields with
// ManField and then call keys(), in that order.
TNKeyProvider *lookup(QObject *owner, const char *name, const QString &sql, const QString &caption)
{
    auto *p = ManNamed(new TNKeyProvider(owner), name);
    p->SetQuery(new TNQuery(nullptr, sql, owner));
    p->Caption = caption;
    return p;
}

// Takes the qualified column from the search field's Origin, so that field must already have been
// added with one. For KP_GRUPO the entry becomes
// "0=TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK".
void keys(TNKeyProvider *p, const QString &search, const QString &info)
{
    p->KeyList().Strings() = {QStringLiteral("0=") + p->Query()->FieldByName(search)->Origin()};
    p->SearchField = search;
    p->InfoField = info;
}

// True for exactly one character found in `letters`, with case respected: "E" in "CDE" is true,
// while "", "CD" and "e" are false. An empty type therefore fails this test, which is why some
// callers add k.isEmpty() to it.
bool isOneOf(const QString &value, const char *letters)
{
    return value.size() == 1 && QLatin1String(letters).contains(value.at(0));
}

} // namespace

// Builds the form in dependency order: record query and fields, tag lists, lookups, then the
// editors bound to those fields, and last the five selections. The selection callbacks capture the
// TSelection members by reference and compare their addresses, so those must stay members of the
// form and not become temporaries or copies.
TManProVendaCascata::TManProVendaCascata(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManProVendaCascata"));
    setWindowTitle(QStringLiteral("Promoção de Venda em Cascata"));

    const QString table = QStringLiteral("TPED_PROMOCAO_CASCATA");
    // Opened by SearchRecord with the typed code as :CODIGO, so it holds the record of one
    // promotion.
    FQM_->SetSQL(QStringLiteral("SELECT ") + ColumnNames(Columns) +
                 QStringLiteral(" FROM TPED_PROMOCAO_CASCATA WHERE TPED_CODIGO_PK = :CODIGO"));
    AddColumnFields(*FQM_, table, Columns);
    // TPED_PERCENTUAL gets the money format too, since for types C, E and F the same column holds
    // a base value instead of a percentage.
    for (const char *money : {"TPED_PERCENTUAL", "TPED_VALOR_DESCONTO"})
        FQM_->FieldByName(QLatin1String(money))->SetDisplayFormat(QStringLiteral(",0.00"));
    FUpdateQM = ColumnUpdates(table, Columns, {QStringLiteral("TPED_CODIGO_PK")});
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TPED_PROMOCAO_CASCATA.TPED_CODIGO_PK")};

    auto tags = [this](const char *name, const QString &caption, const QStringList &lines) {
        auto *p = ManNamed(new TNTagProvider(this), name);
        p->SetCaption(caption);
        p->TagList().Strings() = lines;
        return p;
    };
    TAG_TIPO_PROMOCAO =
        tags("TAG_TIPO_PROMOCAO", QStringLiteral("Tipo de Promoção de Venda em Cascata"),
             {QStringLiteral("A - Desconto aplicado a cada quantidade base."),
              QStringLiteral("B - Desconto aplicado a partir da quantidade base."),
              QStringLiteral("C - Acumulo de Cupons ou brindes com base no valor vendido."),
              QStringLiteral("D - Acumulo de Cupons ou brindes com base na quantidade vendida."),
              QStringLiteral("E - Brinde ou Cupom com base em valor minimo e quantidade comprada."),
              QStringLiteral("F - Desconto Fixo com base em valor minimo e quantidade minima")});
    // Starts empty because the wording depends on the promotion type; RebuildBaseTags fills it.
    TAG_VALOR_BASE = tags("TAG_VALOR_BASE", QStringLiteral("Opções para Formar Base"), {});
    TAG_CUPOM_BRINDE =
        tags("TAG_CUPOM_BRINDE", QStringLiteral("Opção de Premiação"),
             {QStringLiteral("A - Cupom Promocional."), QStringLiteral("B - Brinde.")});

    // Despite its name, this query and its provider search the cascade promotions in
    // TPED_PROMOCAO_CASCATA.
    QS_PROMO_VDA_CASADA = ManNamed(new TNQuery(nullptr, SQL_QS_PROMO, this), "QS_PROMO_VDA_CASADA");
    ManField(QS_PROMO_VDA_CASADA, "TPED_CODIGO_PK", TNFieldType::Integer, 0,
             QStringLiteral("Código"), "TPED_PROMOCAO_CASCATA.TPED_CODIGO_PK");
    ManField(QS_PROMO_VDA_CASADA, "TPED_DESCRICAO", TNFieldType::String, 50,
             QStringLiteral("Descrição"), "TPED_PROMOCAO_CASCATA.TPED_DESCRICAO");
    // TIPO, INICIO, FIM and ATIVA are computed by the query, so unlike the two fields above they
    // are given no origin column.
    ManField(QS_PROMO_VDA_CASADA, "TIPO", TNFieldType::String, 80,
             QStringLiteral("Tipo de Promoção"));
    ManField(QS_PROMO_VDA_CASADA, "INICIO", TNFieldType::String, 10, QStringLiteral("Início"));
    ManField(QS_PROMO_VDA_CASADA, "FIM", TNFieldType::String, 10, QStringLiteral("Fim"));
    ManField(QS_PROMO_VDA_CASADA, "ATIVA", TNFieldType::String, 3, QStringLiteral("Ativa"));
    KP_PROMO_VDA_CASADA = ManNamed(new TNKeyProvider(this), "KP_PROMO_VDA_CASADA");
    KP_PROMO_VDA_CASADA->SetQuery(QS_PROMO_VDA_CASADA);
    KP_PROMO_VDA_CASADA->KeyList().Strings() = {
        QStringLiteral("0=TPED_PROMOCAO_CASCATA.TPED_CODIGO_PK"),
        QStringLiteral("1=TPED_PROMOCAO_CASCATA.TPED_DESCRICAO")};
    KP_PROMO_VDA_CASADA->SearchField = QStringLiteral("TPED_CODIGO_PK");
    KP_PROMO_VDA_CASADA->InfoField = QStringLiteral("TPED_DESCRICAO");
    KP_PROMO_VDA_CASADA->Caption = QStringLiteral("Promoções Cadastradas");

    // Lookups of the selections.
    KP_UNIDADE = lookup(this, "KP_UNIDADE", SQL_UNIDADE, QStringLiteral("Unidades"));
    // The unit key is hidden from the search list, where the user sees the SAP store code instead,
    // yet it remains the search field. The code that reaches the work table is therefore
    // TUND_UNIDADE_PK and not LOJA_SAP_PK.
    ManField(KP_UNIDADE->Query(), "TUND_UNIDADE_PK", TNFieldType::Integer, 0,
             QStringLiteral("Unid."), "TUND_UNIDADE.TUND_UNIDADE_PK")
        ->SetVisible(false);
    ManField(KP_UNIDADE->Query(), "LOJA_SAP_PK", TNFieldType::Integer, 0, QStringLiteral("Centro"),
             "TLOJA_SAP.LOJA_SAP_PK");
    ManField(KP_UNIDADE->Query(), "TUND_FANTASIA", TNFieldType::String, 40,
             QStringLiteral("Fantasia"), "TUND_UNIDADE.TUND_FANTASIA");
    keys(KP_UNIDADE, QStringLiteral("TUND_UNIDADE_PK"), QStringLiteral("TUND_FANTASIA"));
    // The user is read when the parameters are set and not when the form is built.
    KP_UNIDADE->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        TInstanceUserInfo user;
        GetInstanceUserInfo(user);
        q.SetParam(QStringLiteral("USUARIO"), user.UserID);
    };
    KP_GRUPO =
        lookup(this, "KP_GRUPO", SQL_GRUPO, QStringLiteral("Pesquisa de Grupos de Mercadorias"));
    ManField(KP_GRUPO->Query(), "TMER_GRUPO_MERCADORIA_PK", TNFieldType::String, 3,
             QStringLiteral("Código"), "TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK");
    ManField(KP_GRUPO->Query(), "TMER_DESCRICAO", TNFieldType::String, 30,
             QStringLiteral("Descrição"), "TMER_GRUPO_MERCADORIA.TMER_DESCRICAO");
    keys(KP_GRUPO, QStringLiteral("TMER_GRUPO_MERCADORIA_PK"), QStringLiteral("TMER_DESCRICAO"));
    KP_SUBGRUPO = lookup(this, "KP_SUBGRUPO", SQL_SUBGRUPO,
                         QStringLiteral("Pesquisa de Sub-Grupos de Mercadorias"));
    ManField(KP_SUBGRUPO->Query(), "TMER_SUBGRUPO_MERCADORIA_PK", TNFieldType::String, 3,
             QStringLiteral("Código"), "TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK");
    ManField(KP_SUBGRUPO->Query(), "TMER_DESCRICAO", TNFieldType::String, 30,
             QStringLiteral("Descrição"), "TMER_SUBGRUPO_MERCADORIA.TMER_DESCRICAO");
    keys(KP_SUBGRUPO, QStringLiteral("TMER_SUBGRUPO_MERCADORIA_PK"),
         QStringLiteral("TMER_DESCRICAO"));
    KP_MERCADORIA =
        lookup(this, "KP_MERCADORIA", SQL_MERCADORIA, QStringLiteral("Consulta de Mercadorias"));
    ManField(KP_MERCADORIA->Query(), "TMER_CODIGO_CALC", TNFieldType::String, 13,
             QStringLiteral("Código"), "TMER_MERCADORIA.TMER_CODIGO_CALC");
    ManField(KP_MERCADORIA->Query(), "TMER_NOME", TNFieldType::String, 45,
             QStringLiteral("Descrição"), "TMER_MERCADORIA.TMER_NOME");
    ManField(KP_MERCADORIA->Query(), "TMER_REFERENCIA", TNFieldType::String, 20,
             QStringLiteral("Referência"), "TMER_MERCADORIA.TMER_REFERENCIA");
    keys(KP_MERCADORIA, QStringLiteral("TMER_CODIGO_CALC"), QStringLiteral("TMER_NOME"));
    KP_CARTAO =
        lookup(this, "KP_CARTAO", SQL_CARTAO, QStringLiteral("Cartões de Crédito Disponíveis"));
    ManField(KP_CARTAO->Query(), "TTES_CARTAO_CREDITO_PK", TNFieldType::Integer, 0,
             QStringLiteral("Código"), "TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK");
    ManField(KP_CARTAO->Query(), "TTES_NOME", TNFieldType::String, 20, QStringLiteral("Descrição"),
             "TTES_CARTAO_CREDITO.TTES_NOME");
    keys(KP_CARTAO, QStringLiteral("TTES_CARTAO_CREDITO_PK"), QStringLiteral("TTES_NOME"));

    // Search panel.
    EDT_CODIGO_PROMOCAO = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CODIGO_PROMOCAO",
                                           QStringLiteral("Código da Promoção"),
                                           "EDT_CODIGO_PROMOCAO", KP_PROMO_VDA_CASADA);
    EDT_CODIGO_PROMOCAO->SetMaxLength(10);
    EDT_CODIGO_PROMOCAO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CODIGO_PROMOCAO->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };

    // Record panel.
    QWidget *page = FManScrollBox->widget();
    // Fields that depend on the type sit in borderless panels of their own, so that ControlChanged
    // can hide caption and editor together.
    auto panel = [page](const char *name) {
        TNPanel *p = ManPanel(page, name);
        p->setLayout(new QVBoxLayout);
        p->layout()->setContentsMargins(0, 0, 0, 0);
        page->layout()->addWidget(p);
        return p;
    };
    TTPLEditBuilder edits(*this, FQM_);
    edits.NotifyChanges = true;
    edits.LetterTags = true;
    auto tag = [&edits](QWidget *parent, const char *name, const char *fieldName,
                        const QString &caption, TNTagProvider *provider) {
        return edits.BindTag(parent, name, fieldName, caption, provider, TTPLTagCheck::Force, 1);
    };
    // Makes a numeric editor that refuses negative values: three decimals for the base quantity,
    // two for the discount and percentage fields.
    auto number = [&edits](QWidget *parent, const char *name, const char *fieldName,
                           QLabel *caption, int decimals) {
        auto *e = edits.Bind(parent, new TNFloatDBEdit(parent), name, fieldName, caption);
        e->SetDecimalSize(decimals);
        e->SetNegative(false);
        return e;
    };
    EDT_TPED_CODIGO_PK = edits.Bind(page, new TNDBEdit(page), "EDT_TPED_CODIGO_PK",
                                    "TPED_CODIGO_PK", ManLabel(page, "", QStringLiteral("Código")));
    EDT_TPED_DESCRICAO =
        edits.Bind(page, new TNDBEdit(page), "EDT_TPED_DESCRICAO", "TPED_DESCRICAO",
                   ManLabel(page, "", QStringLiteral("Descrição")));
    EDT_TPED_DESCRICAO->SetMaxLength(50);
    EDT_TPED_DESCRICAO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TPED_DESCRICAO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TPED_TIPO_PROM = tag(page, "EDT_TPED_TIPO_PROM", "TPED_TIPO_PROM",
                             QStringLiteral("Tipo de Promoção"), TAG_TIPO_PROMOCAO);
    // The base options follow the type, so they are rebuilt once the letter has passed its check.
    // ControlChanged does the same while the type is being changed; the second call finds equal
    // lines and does nothing.
    EDT_TPED_TIPO_PROM->OnValidate = [this](QWidget *s) {
        TPLForceValidateTag(s);
        RebuildBaseTags();
    };
    EDT_TPED_DATA_INICIO =
        edits.Bind(page, new TNDateDBEdit(page), "EDT_TPED_DATA_INICIO", "TPED_DATA_INICIO",
                   ManLabel(page, "", QStringLiteral("Início")));
    EDT_TPED_DATA_INICIO->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_TPED_DATA_FIM = edits.Bind(page, new TNDateDBEdit(page), "EDT_TPED_DATA_FIM",
                                   "TPED_DATA_FIM", ManLabel(page, "", QStringLiteral("Fim")));
    // The range is compared after the end date itself has been checked. BeforeApply repeats the
    // comparison, because the start date may be changed afterwards without this editor being
    // visited again.
    EDT_TPED_DATA_FIM->OnValidate = [this](QWidget *s) {
        TPLForceValidateDate(s);
        CheckDateRange(EDT_TPED_DATA_INICIO, EDT_TPED_DATA_FIM);
    };
    // DM_TAG may be null, in which case the editor is built without a tag provider; the selection
    // choices below handle it the same way.
    EDT_TPED_ATIVA = tag(page, "EDT_TPED_ATIVA", "TPED_ATIVA", QStringLiteral("Ativa"),
                         DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr);
    PNL_QTD_BASE = panel("PNL_QTD_BASE");
    EDT_TPED_QTD_BASE =
        number(PNL_QTD_BASE, "EDT_TPED_QTD_BASE", "TPED_QTD_BASE",
               ManLabel(PNL_QTD_BASE, "", QStringLiteral("Quantidade de Venda")), 3);
    EDT_TPED_QTD_BASE->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    PNL_VALOR_DESCONTO = panel("PNL_VALOR_DESCONTO");
    EDT_TPED_VALOR_DESCONTO =
        number(PNL_VALOR_DESCONTO, "EDT_TPED_VALOR_DESCONTO", "TPED_VALOR_DESCONTO",
               ManLabel(PNL_VALOR_DESCONTO, "", QStringLiteral("Valor do Desconto")), 2);
    PNL_PERCENTUAL = panel("PNL_PERCENTUAL");
    LBL_PERCENTUAL = ManLabel(PNL_PERCENTUAL, "LBL_PERCENTUAL", QStringLiteral("% de desconto"));
    EDT_TPED_PERCENTUAL =
        number(PNL_PERCENTUAL, "EDT_TPED_PERCENTUAL", "TPED_PERCENTUAL", LBL_PERCENTUAL, 2);
    PNL_BASE_VALOR = panel("PNL_BASE_VALOR");
    EDT_TPED_BASE_VALOR_ITENS =
        tag(PNL_BASE_VALOR, "EDT_TPED_BASE_VALOR_ITENS", "TPED_BASE_VALOR_ITENS",
            QStringLiteral("Formação da base"), TAG_VALOR_BASE);
    PNL_CUPOM_BRINDE = panel("PNL_CUPOM_BRINDE");
    EDT_TPED_CUPOM_BRINDE = tag(PNL_CUPOM_BRINDE, "EDT_TPED_CUPOM_BRINDE", "TPED_CUPOM_BRINDE",
                                QStringLiteral("Beneficio da Promoção"), TAG_CUPOM_BRINDE);
    PNL_QTDE_POR_VENDA = panel("PNL_QTDE_POR_VENDA");
    EDT_TPED_QTDE_POR_VENDA =
        edits.Bind(PNL_QTDE_POR_VENDA, new TNDBEdit(PNL_QTDE_POR_VENDA), "EDT_TPED_QTDE_POR_VENDA",
                   "TPED_QTDE_POR_VENDA",
                   ManLabel(PNL_QTDE_POR_VENDA, "", QStringLiteral("Qtde. limite por venda")));
    // Three digits cap the limit at 999. A typed 0 means no limit, while an empty field is saved
    // as 1 by the BeforePost handler, so the two are not interchangeable.
    EDT_TPED_QTDE_POR_VENDA->SetMaxLength(3);
    EDT_TPED_QTDE_POR_VENDA->setToolTip(
        QStringLiteral("Informe a quantidade limite por venda. Para ser ilimitada informe 0."));
    EDT_TPED_QTDE_POR_VENDA->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };

    // The selections: choice, then the panel of codes and list.
    // The codes' panel is the shell's; its list is the work table's rows of the kind.
    auto selection = [this, tag, page](TSelection &s, const char *id, const char *choiceName,
                                       const char *choiceField, const QString &choiceCaption,
                                       TNTagProvider *choiceTags, QWidget *choiceParent,
                                       const char *panelName, TNCustomEditBtn *code,
                                       TNKeyProvider *provider, const QString &sql,
                                       const QString &duplicate, const QString &failed) {
        // This letter is written to the work rows and copied to the saved ones, and the list's SQL
        // filters on the same letter as a literal. Changing it in one place would leave stored
        // items out of their list.
        s.Id = QLatin1String(id);
        s.Choice = tag(choiceParent, choiceName, choiceField, choiceCaption, choiceTags);
        s.Code = code;
        // Hands the provider to plain key editors. The goods editor is a TNMercEdit and has
        // already been given its provider before this call.
        if (auto *key = dynamic_cast<TNKeyEdit *>(code))
            key->SetKeyProvider(provider);
        // Leaving the code editor with a value is what adds the item; an empty editor returns from
        // AddItem without effect, so the user can move past it.
        code->OnValidate = [this, &s](QWidget *) { AddItem(s); };
        s.List = new TNQuery(nullptr, sql, this);
        std::function<void()> remove;
        if (&s != &Cards) // the cards chosen are dropped only with their choice
            remove = [this, &s] { RemoveItem(s); };
        // For cards `remove` is still an empty function here, so the grid gets no removal action.
        s.Grid = ManCriterionRows(page, s.List, std::move(remove));
        TTPLCriterionSetup setup{nullptr, panelName, nullptr, nullptr};
        setup.Flat = true;
        setup.Margins = QMargins(0, 0, 0, 0);
        s.Panel = ManCriterionPanel(this, page, setup, code, s.Grid);
        s.Duplicate = duplicate;
        s.InsertFailed = failed;
    };
    // The code gives meaning to two letters of these lists: 'S' opens the panel and requires at
    // least one item, and 'T' drops the kind's items.
    TNTagProvider *tagF = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr;
    TNTagProvider *tagM = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr;
    selection(Units, "A", "EDT_TPED_SELE_UNIDADE", "TPED_SELE_UNIDADE",
              QStringLiteral("Seleção de Unidades"), tagF, page, "PNL_UNIDADES",
              ManNamed(new TNKeyEdit, "EDT_UNIDADE"), KP_UNIDADE, SQL_LIST_UNIDADES,
              QStringLiteral("Unidade já selecionada! Verifique."),
              QStringLiteral("Não foi possível atualizar seleção de unidades! Tente novamente."));
    selection(Groups, "B", "EDT_TPED_SELE_GRUPO", "TPED_SELE_GRUPO",
              QStringLiteral("Seleção de Grupos"), tagM, page, "PNL_GRUPOS",
              ManNamed(new TNKeyEdit, "EDT_GRUPO"), KP_GRUPO, SQL_LIST_GRUPOS,
              QStringLiteral("Grupo de Mercadoria já selecionado! Verifique."),
              QStringLiteral("Não foi possível atualizar seleção de Grupos! Tente novamente."));
    selection(Subgroups, "C", "EDT_TPED_SELE_SUBGRUPO", "TPED_SELE_SUBGRUPO",
              QStringLiteral("Seleção de Sub-Grupos"), tagM, page, "PNL_SUBGRUPOS",
              ManNamed(new TNKeyEdit, "EDT_SUBGRUPO"), KP_SUBGRUPO, SQL_LIST_SUBGRUPOS,
              QStringLiteral("SubGrupo de Mercadoria já selecionado! Verifique."),
              QStringLiteral("Não foi possível atualizar seleção de SubGrupos! Tente novamente."));
    // Configured here because the selection lambda takes the editor as a general button edit and
    // cannot set these properties through it.
    auto *goodsCode = ManNamed(new TNMercEdit, "EDT_MERCADORIA");
    goodsCode->SetKeyProvider(KP_MERCADORIA);
    goodsCode->SetAutoFormat(true);
    selection(
        Goods, "E", "EDT_TPED_SELE_MERCS", "TPED_SELE_MERCS",
        QStringLiteral("Seleção de Mercadorias"), tagF, page, "PNL_MERCADORIAS", goodsCode,
        KP_MERCADORIA, SQL_LIST_MERCADORIAS,
        QStringLiteral("Mercadoria já selecionado! Verifique."),
        QStringLiteral("Não foi possível atualizar seleção de Mercadorias! Tente novamente."));
    PNL_SELE_CARTAO = panel("PNL_SELE_CARTAO");
    selection(Cards, "H", "EDT_TPED_SELE_CARTAO", "TPED_SELE_CARTAO",
              QStringLiteral("Seleção de Cartões"), tagF, PNL_SELE_CARTAO, "PNL_CARTOES",
              ManNamed(new TNKeyEdit, "EDT_CARTAO"), KP_CARTAO, SQL_LIST_CARTOES,
              QStringLiteral("Cartão já selecionado! Verifique."),
              QStringLiteral("Não foi possível atualizar seleção de Cartões! Tente novamente."));
    // Second names for the same editors, not copies: the selection code uses Choice, and the named
    // members point to the same widgets.
    EDT_TPED_SELE_UNIDADE = Units.Choice;
    EDT_TPED_SELE_GRUPO = Groups.Choice;
    EDT_TPED_SELE_SUBGRUPO = Subgroups.Choice;
    EDT_TPED_SELE_MERCS = Goods.Choice;
    EDT_TPED_SELE_CARTAO = Cards.Choice;
    // BeforeApply raises these messages when a choice is 'S' and its list has no rows.
    Units.Empty = QStringLiteral("Nenhuma Unidade foi selecionada! Verifique.");
    Groups.Empty = QStringLiteral("Nenhum Grupo de Mercadoria foi selecionado! Verifique.");
    Subgroups.Empty = QStringLiteral("Nenhum Subgrupo de Mercadoria foi selecionado! Verifique.");
    Goods.Empty = QStringLiteral("Nenhuma Mercadoria foi selecionada! Verifique.");
    Cards.Empty = QStringLiteral("Nenhum Cartao foi selecionado! Verifique.");
    auto labels = [](TSelection &s, std::initializer_list<std::pair<const char *, QString>> list) {
        // Key columns become integers and the rest strings of 45. An empty label hides the column
        // but keeps it readable: SECUNDARIO is not shown for goods, yet RemoveItem needs it to
        // delete the right row.
        for (const auto &[name, label] : list) {
            TNField *f = s.List->AddField(QLatin1String(name),
                                          QLatin1String(name) == QLatin1String("CODIGO") ||
                                                  QLatin1String(name) == QLatin1String("SECUNDARIO")
                                              ? TNFieldType::Integer
                                              : TNFieldType::String,
                                          45);
            f->SetDisplayLabel(label);
            f->SetVisible(!label.isEmpty());
        }
    };
    labels(Units,
           {{"CODIGO", QStringLiteral("Unid.")}, {"TUND_FANTASIA", QStringLiteral("Fantasia")}});
    labels(Cards,
           {{"CODIGO", QStringLiteral("Código")}, {"TTES_NOME", QStringLiteral("Descrição")}});
    labels(Goods, {{"CODIGO", QString()},
                   {"SECUNDARIO", QString()},
                   {"TMER_CODIGO_CALC", QStringLiteral("Código")},
                   {"TMER_CODIGO_BARRAS_UKN", QStringLiteral("Cód.SAP/Barras")},
                   {"TMER_NOME", QStringLiteral("Descrição")},
                   {"TMER_REFERENCIA", QStringLiteral("Referência")},
                   {"TMER_UNIDADE_FISICA_FK", QStringLiteral("Unidade Fisica")}});
    // Groups and subgroups are set up apart from the lambda above, which would declare CODIGO as
    // an integer. Their codes are text of up to three characters, so a code such as "012" must
    // keep its leading zero to match the stored value.
    for (TSelection *s : {&Groups, &Subgroups}) {
        s->List->AddField(QStringLiteral("CODIGO"), TNFieldType::String, 3)
            ->SetDisplayLabel(s == &Groups ? QStringLiteral("Grupo") : QStringLiteral("Subgrupo"));
        s->List->AddField(QStringLiteral("TMER_DESCRICAO"), TNFieldType::String, 30)
            ->SetDisplayLabel(QStringLiteral("Descrição"));
    }
    // The object names follow the kind letters, from QRY_SEL_A for units to QRY_SEL_H for cards.
    for (TSelection *s : selections())
        ManNamed(s->List, qPrintable(QStringLiteral("QRY_SEL_") + s->Id));
    // The goods lookup: goods of own origin, the typed code (bound) located by its calculated
    // code.
    KP_MERCADORIA->OnRequestSQL = [goodsCode](TNKeyProvider &, QString &sql) {
        if (!goodsCode->IsEmpty())
            sql += QStringLiteral(" and tmer_mercadoria.tmer_codigo_calc = :CODIGO_CALC");
        sql += QStringLiteral(" AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = 'S'");
    };
    // The parameter exists only when OnRequestSQL found a typed code and added the condition. With
    // an empty editor the SQL has no :CODIGO_CALC, hence the test before it is set.
    KP_MERCADORIA->OnSetParams = [goodsCode](TNKeyProvider &, TNQuery &params) {
        if (params.HasParam(QStringLiteral("CODIGO_CALC")))
            params.SetParam(QStringLiteral("CODIGO_CALC"), goodsCode->Text());
    };
}

// Ties the work table to the life of the record. The base class runs first, and most handlers are
// then placed before or after the existing ones; their order matters most around AfterPost, where
// the statements must be queued before the template applies them.
void TManProVendaCascata::NFormCreate()
{
    TTPLManSingleForm::NFormCreate();
    // Runs for each opening of the record query, so SearchRecord does not have to load the lists
    // itself.
    FMan.After(&TNQuery::AfterOpen, FHandlers.Guard([this](TNQuery &) { LoadSelection(); }));
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        // These three columns have no editor on this form, so a new record gets 'T' in them here.
        for (const char *c : {"TPED_SELE_TIPO", "TPED_SELE_FORN", "TPED_SELE_LINHA_VENDA"})
            q.FieldByName(QLatin1String(c))->SetValue(QStringLiteral("T"));
        // "Novo" from browse does not reopen the record query: the lists of the record on
        // screen must not become the new promotion's (hidden ones would be saved unseen).
        LoadSelection();
    }));
    // Fills the columns whose panels the type hides, so that what was typed under another type, or
    // left blank, is not stored as it stands.
    FMan.After(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        auto field = [&q](const char *name) { return q.FieldByName(QLatin1String(name)); };
        if (field("TPED_QTDE_POR_VENDA")->IsNull())
            field("TPED_QTDE_POR_VENDA")->SetValue(1);
        for (const char *c : {"TPED_CUPOM_BRINDE", "TPED_BASE_VALOR_ITENS"})
            if (field(c)->AsString().trimmed().isEmpty())
                field(c)->SetValue(QStringLiteral("A"));
        // Type C hides the base quantity and type D hides the percentage. They are overwritten
        // even when filled: a quantity of 10 typed under type A becomes 1 if the type is then
        // changed to C.
        if (kind() == QLatin1String("C"))
            field("TPED_QTD_BASE")->SetValue(1);
        if (kind() == QLatin1String("D"))
            field("TPED_PERCENTUAL")->SetAsCurrency(TCurrency());
        if (field("TPED_VALOR_DESCONTO")->IsNull())
            field("TPED_VALOR_DESCONTO")->SetAsCurrency(TCurrency());
        // The card choice is shown for type F alone, so other types usually arrive here with it
        // blank and are stored as 'T'.
        if (field("TPED_SELE_CARTAO")->AsString().trimmed().isEmpty())
            field("TPED_SELE_CARTAO")->SetValue(QStringLiteral("T"));
    }));
    // The selection is copied in the header's transaction (the template's apply, after this).
    FMan.Before(&TNQuery::AfterPost, FHandlers.Guard([this](TNQuery &) {
        const QStringList c{code()};
        // Cleared first so that statements queued by an earlier post are not run again. Deleting
        // the saved rows and copying the work rows then replaces the list as a whole: with units 1
        // and 2 saved and 2 and 3 in the work table, 2 and 3 remain.
        PostSQL().clear();
        PostSQL() << FormatQuoted(QStringLiteral("delete from tped_promo_casca_sel s where "
                                                 "s.tped_codigo_fk_pk = %d"),
                                  c)
                  << FormatQuoted(
                         QStringLiteral("insert into tped_promo_casca_sel (tped_codigo_fk_pk, "
                                        "tped_id_sel, tped_codigo_num_fkn, tped_cod_sec_num_fkn, "
                                        "tped_codigo_var_fkn) (select %d, s.rped_id_sel, "
                                        "s.rped_codigo_num_pri_fkn, s.rped_codigo_num_sec_fkn, "
                                        "s.rped_codigo_var_fkn from rped_promo_cascata_sel s)"),
                         c);
    }));
    // Two things are prepared while the record still exists: the text for the audit entry, which
    // cannot be read from the editors afterwards, and the statement that deletes the promotion's
    // selection rows.
    FQM_->BeforeDelete = FHandlers.Guard([this](TNQuery &) {
        FDeletedAuditCode = auditCode();
        PreSQL() << FormatQuoted(QStringLiteral("DELETE FROM TPED_PROMO_CASCA_SEL T WHERE "
                                                "T.TPED_CODIGO_FK_PK = %d"),
                                 {code()});
    });
    // A cancelled edit must not leave its list changes for the next save: the saved lists
    // come back.
    FMan.After(&TNQuery::AfterCancel, FHandlers.Guard([this](TNQuery &) { LoadSelection(); }));
}

// Read from the editor and not from the field, so panels and checks follow what is on screen
// before it is posted. Blanks and case are ignored: " f" counts as "F".
QString TManProVendaCascata::kind() const
{
    return EDT_TPED_TIPO_PROM->Text().trimmed().toUpper();
}

// Returned as text because the statements queued for the template are formatted from a string
// list. "0" stands for no open record, and LoadSelection relies on that to leave the lists empty.
QString TManProVendaCascata::code() const
{
    return FQM_->Active() && !FQM_->IsEmpty()
               ? QString::number(FQM_->FieldByName(QStringLiteral("TPED_CODIGO_PK"))->AsInteger())
               : QStringLiteral("0");
}

// Each call is a transaction of its own. If the statement throws, commit is not reached and the
// exception goes to the caller; AddItem and RemoveItem turn it into a message. Work rows are thus
// committed before the record is saved, which is why a cancel has to reload them.
void TManProVendaCascata::exec(const QString &sql, const QVariantMap &params)
{
    TNSession &session = *GetDatabase();
    TNTransaction transaction(session);
    session.ExecSQL(sql, params);
    transaction.commit();
}

void TManProVendaCascata::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    const int value = EDT_CODIGO_PROMOCAO->Text().trimmed().toInt(&ok);
    // Text that is not a whole number, empty included, fails before the query is tried, since ||
    // stops at !ok. "0042" opens promotion 42. A code with no record ends in the same message.
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, value), EDT_CODIGO_PROMOCAO);
    // No editor caused this change; the null sender just sets the panels and the caption for the
    // type now loaded.
    ControlChanged(nullptr);
}

// Makes the work table match the saved selection of the current record. It carries no promotion
// code, so it holds one promotion's items at a time and must be emptied before it is filled.
void TManProVendaCascata::LoadSelection()
{
    exec(QStringLiteral("Delete from rped_promo_cascata_sel"));
    const QString c = code();
    // The insert names no target columns: the four selected values go in by position and must
    // follow the work table's order of id, primary number, secondary number and text code.
    if (c != QLatin1String("0"))
        exec(QStringLiteral("insert into rped_promo_cascata_sel (select t.tped_id_sel, "
                            "t.tped_codigo_num_fkn, t.tped_cod_sec_num_fkn, t.tped_codigo_var_fkn "
                            "from tped_promo_casca_sel t where t.tped_codigo_fk_pk = :CODIGO)"),
             {{QStringLiteral("CODIGO"), c.toInt()}});
    ReopenLists();
    RebuildBaseTags();
}

// An open list keeps the rows it has read, so changes to the work table show up only after closing
// and opening it again.
void TManProVendaCascata::ReopenLists()
{
    for (TSelection *s : selections()) {
        s->List->Close();
        s->List->Open();
    }
}

// Offers the base options that suit the type: E and F have their own wording, F alone has option
// C, and other types, an empty one included, get the per-item pair. The letter already entered is
// left as it is.
void TManProVendaCascata::RebuildBaseTags()
{
    const QString k = kind();
    QStringList lines;
    if (k == QLatin1String("E"))
        lines = {QStringLiteral("A - Base formada apenas pelos itens selecionados."),
                 QStringLiteral("B - Base total do cupom independente da seleção de ítens.")};
    else if (k == QLatin1String("F"))
        lines = {QStringLiteral("A - Base formada apenas pelos ítens selecionados."),
                 QStringLiteral("B - Base Formada com total da venda."),
                 QStringLiteral("C - Base Formada pelo valor pago no cartão.")};
    else
        lines = {QStringLiteral("A - Base formada para cada ítem individualmente."),
                 QStringLiteral("B - Base Formada com todos os ítens. Ítens devem ter o mesmo "
                                "preço.")};
    // The check keeps repeated calls cheap. When the lines do change, the description beside the
    // editor is requested again, because the same letter now has another text: 'B' is the coupon
    // total for E and the sale total for F.
    if (TAG_VALOR_BASE->TagList().Strings() != lines) {
        TAG_VALOR_BASE->TagList().Strings() = lines;
        TPLTagRequestInfo(EDT_TPED_BASE_VALOR_ITENS);
    }
}

// Redraws the form for the type and choices on screen. Apart from resetting the base options, a
// sender matters when it is a selection's choice editor, since that can delete work rows.
void TManProVendaCascata::ControlChanged(QObject *sender)
{
    TTPLManSingleForm::ControlChanged(sender);
    if (!FQM_->Active())
        return;
    const QString k = kind();
    if (sender == EDT_TPED_TIPO_PROM)
        RebuildBaseTags();
    auto choiceS = [](TSelection &s) {
        return s.Choice->Text().trimmed().toUpper() == QLatin1String("S");
    };
    // For type F this shows the card choice, base quantity, discount value, base value, base
    // formation and limit per sale, and hides the prize. With no type yet, quantity, percentage,
    // prize and limit are visible. BeforeApply repeats these letters for its checks, so a change
    // here belongs there too.
    const QList<std::pair<QWidget *, bool>> panels{
        {Units.Panel, choiceS(Units)},
        {Groups.Panel, choiceS(Groups)},
        {Subgroups.Panel, choiceS(Subgroups)},
        {Goods.Panel, choiceS(Goods)},
        {PNL_SELE_CARTAO, k == QLatin1String("F")},
        {Cards.Panel, choiceS(Cards)},
        {PNL_QTD_BASE, k != QLatin1String("C")},
        {PNL_VALOR_DESCONTO, k == QLatin1String("F")},
        {PNL_PERCENTUAL, k != QLatin1String("D")},
        {PNL_BASE_VALOR, isOneOf(k, "ABEF")},
        {PNL_CUPOM_BRINDE, k.isEmpty() || isOneOf(k, "CDE")},
        {PNL_QTDE_POR_VENDA, k.isEmpty() || isOneOf(k, "CDEF")}};
    for (const auto &[panel, shown] : panels)
        ExpandPanels({panel}, shown, false);
    // One column serves two meanings, and the caption is what tells the user which applies: a base
    // value for C, E and F, a percentage otherwise.
    LBL_PERCENTUAL->setText(isOneOf(k, "CEF") ? QStringLiteral("Valor Base")
                                              : QStringLiteral("% de desconto"));
    // A choice switched to "T" while editing drops that kind's items at once.
    for (TSelection *s : selections()) {
        // Skips the selections that did not cause the change. The editing test keeps the display
        // of a stored 'T' from deleting anything, and the saved rows stay until the record is
        // posted.
        if (sender != s->Choice || !FQM_->IsEditing() ||
            s->Choice->Text().trimmed().toUpper() != QLatin1String("T"))
            continue;
        exec(QStringLiteral("Delete from rped_promo_cascata_sel s where s.rped_id_sel = :ID"),
             {{QStringLiteral("ID"), s->Id}});
        s->List->Close();
        s->List->Open();
    }
}

// Turns the typed code into a work row: check that it exists, refuse a duplicate, for goods check
// the unit links, insert, then clear the editor for the next code. A failed check raises before
// the insert, so the typed code stays in the editor to be corrected.
void TManProVendaCascata::AddItem(TSelection &s)
{
    auto *goods = dynamic_cast<TNMercEdit *>(s.Code);
    if (goods ? goods->IsEmpty() : s.Code->text().trimmed().isEmpty())
        return;
    // Must come before the conversions below, where toInt would turn a non-numeric code into 0
    // without an error.
    TPLForceValidateKeyExist(s.Code);
    const QString typed = s.Code->text().trimmed();
    // Parameters not set below stay null, so a row fills just the columns of its kind. Unit 12 is
    // stored as ID 'A', PRI 12 with SEC and VAR null; group "012" as ID 'B', VAR "012" with PRI
    // and SEC null.
    QVariantMap params{{QStringLiteral("ID"), s.Id},
                       {QStringLiteral("PRI"), QVariant()},
                       {QStringLiteral("SEC"), QVariant()},
                       {QStringLiteral("VAR"), QVariant()}};
    bool duplicate = false;
    if (goods) {
        const int primary = goods->GetCodeValue();
        const int secondary = goods->GetCodeValue(true);
        // Both parts have to match: goods 100/1 and 100/2 are different items and may stand in the
        // list together.
        duplicate =
            s.List->Locate(QStringLiteral("CODIGO;SECUNDARIO"), QVariantList{primary, secondary});
        params[QStringLiteral("PRI")] = primary;
        params[QStringLiteral("SEC")] = secondary;
    } else if (&s == &Groups || &s == &Subgroups) {
        // Compared as text, in keeping with the string CODIGO field of these two lists.
        duplicate = s.List->Locate(QStringLiteral("CODIGO"), typed);
        params[QStringLiteral("VAR")] = typed;
    } else {
        duplicate = s.List->Locate(QStringLiteral("CODIGO"), typed.toInt());
        params[QStringLiteral("PRI")] = typed.toInt();
    }
    RaiseValidationIf(s.Duplicate, duplicate, s.Code);
    if (goods) {
        // Goods are accepted when they are linked to the promotion's units. With units 1, 2 and 3
        // chosen and goods linked to 1 and 3, the item is refused, and the message shows both
        // lists so the user can see what differs.
        QString promotionUnits, goodsUnits;
        GetPromotionUnits(promotionUnits);
        GetGoodsUnits(params.value(QStringLiteral("PRI")).toInt(),
                      params.value(QStringLiteral("SEC")).toInt(), goodsUnits);
        RaiseValidationIf(
            QStringLiteral("A mercadoria precisa estar vinculada a todas as lojas selecionadas!") +
                QStringLiteral("\r\r Lojas Selecionadas ") + promotionUnits +
                QStringLiteral("\r Vínculo Mercadoria ") + goodsUnits,
            !CoversUnits(promotionUnits, goodsUnits), s.Code);
    }
    bool stored = true;
    // The database error is reduced to a flag and reported after the block, so the user sees the
    // message of this kind of selection and not the driver's text.
    try {
        exec(QStringLiteral("Insert into rped_promo_cascata_sel (rped_id_sel, "
                            "rped_codigo_num_pri_fkn, rped_codigo_num_sec_fkn, "
                            "rped_codigo_var_fkn) VALUES (:ID, :PRI, :SEC, :VAR)"),
             params);
    } catch (const std::exception &) {
        stored = false;
    }
    RaiseValidationIf(s.InsertFailed, !stored, s.Code);
    s.Code->clear();
    // Keeps the cursor in the emptied editor so that several codes can be typed in a row. The cast
    // result is used without a test, so an editor given as Code must also be a TNFieldControl.
    dynamic_cast<TNFieldControl *>(s.Code)->KeepFocus();
    s.List->Close();
    s.List->Open();
}

// Deletes the row under the grid's cursor from the work table. It does nothing outside editing or
// on an empty list, and it refuses cards, whose rows go when their choice is set to 'T'.
void TManProVendaCascata::RemoveItem(TSelection &s)
{
    if (&s == &Cards || !FQM_->IsEditing() || !s.List->Active() || s.List->IsEmpty())
        return;
    QString sql = QStringLiteral("Delete from rped_promo_cascata_sel WHERE rped_id_sel = :ID");
    QVariantMap params{
        {QStringLiteral("ID"), s.Id},
        {QStringLiteral("CODIGO"), s.List->FieldByName(QStringLiteral("CODIGO"))->Value()}};
    // The column must be the one AddItem filled for this kind: the text code for groups and
    // subgroups, the primary number for the rest. Goods also need the secondary number, or
    // removing 100/1 would take 100/2 with it.
    if (&s == &Groups || &s == &Subgroups) {
        sql += QStringLiteral(" and Rped_codigo_var_fkn = :CODIGO");
    } else {
        sql += QStringLiteral(" and Rped_codigo_num_pri_fkn = :CODIGO");
        if (&s == &Goods) {
            sql += QStringLiteral(" AND Rped_CODIGO_num_SEC_fkn = :SEC");
            params[QStringLiteral("SEC")] =
                s.List->FieldByName(QStringLiteral("SECUNDARIO"))->Value();
        }
    }
    bool done = true;
    try {
        exec(sql, params);
    } catch (const std::exception &) {
        done = false;
    }
    // Reopened before the failure is reported, so the grid shows what the work table really holds
    // in either case.
    s.List->Close();
    s.List->Open();
    RaiseValidationIf(SRemoveFailed, !done, s.Grid);
}

// Checks the fields that the current type uses, under the same letters as the panels in
// ControlChanged. A hidden field is left out, as its message would point to an editor the user
// cannot see.
void TManProVendaCascata::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    const QString k = kind();
    TPLForceValidateEmpty(EDT_TPED_DESCRICAO);
    TPLForceValidateTag(EDT_TPED_TIPO_PROM);
    if (k != QLatin1String("C"))
        TPLForceValidateZero(EDT_TPED_QTD_BASE);
    if (k == QLatin1String("F"))
        TPLForceValidateZero(EDT_TPED_VALOR_DESCONTO);
    if (k != QLatin1String("D"))
        TPLForceValidateZero(EDT_TPED_PERCENTUAL);
    if (isOneOf(k, "ABEF"))
        TPLForceValidateTag(EDT_TPED_BASE_VALOR_ITENS);
    // A limit of 0 has to pass here because it means unlimited, so the test is for negative values
    // and not for zero.
    if (isOneOf(k, "CDEF"))
        TPLForceValidateNegative(EDT_TPED_QTDE_POR_VENDA);
    if (isOneOf(k, "CDE"))
        TPLForceValidateTag(EDT_TPED_CUPOM_BRINDE);
    CheckDateRange(EDT_TPED_DATA_INICIO, EDT_TPED_DATA_FIM);
    TPLForceValidateTag(EDT_TPED_ATIVA);
    for (TSelection *s : selections()) {
        // The card choice is visible for type F alone, so for other types neither its letter nor
        // its list is checked.
        if (s == &Cards && k != QLatin1String("F"))
            continue;
        if (s != &Goods)
            TPLForceValidateTag(s->Choice);
        // 'S' with an empty list would be a restriction to nothing. The list reflects the work
        // table, so items added but not yet saved satisfy this check.
        RaiseValidationIf(s->Empty,
                          s->Choice->Text().trimmed().toUpper() == QLatin1String("S") &&
                              s->List->IsEmpty(),
                          s->Code);
    }
}

// Locks the five code editors in mode 2, which stops additions; removal from the grids is held
// back separately by the IsEditing test in RemoveItem.
void TManProVendaCascata::SetMode(quint8 mode)
{
    TTPLManSingleForm::SetMode(mode);
    for (TSelection *s : selections())
        s->Code->setReadOnly(mode == 2);
}

void TManProVendaCascata::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    // Set after the base class has updated the buttons, so that its result cannot enable printing
    // again on this form.
    FPrintButton->setEnabled(false);
}

bool TManProVendaCascata::FillAuditInfo(TArchLogInfo &info)
{
    info.Module = QStringLiteral("Faturamento");
    info.ObjectText = QStringLiteral("PROMOCAO VENDA CASCATA");
    info.Instance = windowTitle();
    // A deleted record's edits are already empty: its text was kept before the delete.
    info.Code = info.Kind == 2 ? FDeletedAuditCode : auditCode();
    return true;
}

// Built from the editors, so it describes what is on screen at the time of the call, for example "
// Código: 42, Descriçao: NATAL, Tipo: A". For deletions it must be called while the record is
// still loaded.
QString TManProVendaCascata::auditCode() const
{
    return QStringLiteral(" Código: ") + EDT_TPED_CODIGO_PK->Text() +
           QStringLiteral(", Descriçao: ") + EDT_TPED_DESCRICAO->Text() +
           QStringLiteral(", Tipo: ") + EDT_TPED_TIPO_PROM->Text();
}

// A choice of 'T' lists the whole unit table. Other values, blank included, list the units in the
// work table, which gives an empty result if none has been added yet.
void TManProVendaCascata::GetPromotionUnits(QString &text)
{
    const bool all = Units.Choice->Text().trimmed().toUpper() == QLatin1String("T");
    TNQuery query(GetDatabase(), all ? SQL_ALL_UNITS : SQL_PROMOTION_UNITS);
    query.Open();
    text = UnitListOf(query);
}

// Takes both parts of the goods key and leaves the list in `text`, in the form that CoversUnits
// compares with the promotion's units.
void TManProVendaCascata::GetGoodsUnits(int primary, int secondary, QString &text)
{
    text = GoodsUnitList(*GetDatabase(), primary, secondary);
}

// The order of the arguments matters: the first list is what is required and the second what the
// goods have. Links to further units do not count against the goods.
bool TManProVendaCascata::CoversUnits(const QString &promotionUnits, const QString &goodsUnits)
{
    return UnitListCovers(promotionUnits, goodsUnits);
}
