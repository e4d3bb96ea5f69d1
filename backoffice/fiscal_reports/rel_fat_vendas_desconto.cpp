/*
 * Builds a selection form and a landscape banded report of discounted sales, grouped by store. The
 * base class holds the filter edits, their validation, the SQL fragments made from them and the
 * page layout; the concrete form turns those fragments into parameters of a stored procedure. On
 * confirmation the procedure runs first, then FTotals is filled from three summary queries, then
 * the detail query opens, and only then is the layout built, since its footer is sized from
 * FTotals and its callbacks read the open query. Most choices are a "T"/"S" edit paired with a
 * grid of codes that counts only while the edit holds "S".
 */
#include "fiscal_reports/rel_fat_vendas_desconto.h"
#include "fiscal_reports/selecao_codigos.h"

#include "core/clock.h"
#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/report/nbandedreport.h"
#include "core/session/nsysconnection.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/grids/ntagselection.h"
#include "ui/helpers/nprocsui.h"
#include "ui/prefs/nlogcontrol.h"
#include "ui/report/nbandedpreview.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade de negócios foi selecionada.");
const QString SNenhumVendedor = QStringLiteral("Nenhum vendedor foi selecionado.");
const QString SNenhumCliente = QStringLiteral("Nenhum cliente foi selecionado.");
const QString SPercentual =
    QStringLiteral("Valor mínimo do percentual aplicado deve ser menor ou igual ao valor máximo.");
const QString SArquivo = QStringLiteral("Arquivo não localizado! Verifique.");
const QString SSelecioneImagem = QStringLiteral("Selecione a imgem a ser impressa como logomarca.");
const QString SFiltroImagem = QStringLiteral(
    "Imagens (*.bmp *.jpg *.jpeg *.png *.gif);;Bitmaps (*.bmp);;JPEG (*.jpg *.jpeg);;"
    "PNG (*.png);;GIF (*.gif)");

// Detail rows of the five kinds listed in the WHERE; the store summary rows typed 'GERAL' stay
// out, so a discount is not shown twice. The LEFT JOIN keeps a sale whose store has no
// TUND_UNIDADE row, with a null CENTRO. PERC_DESCONTO is 100 minus net over gross: gross 200 and
// net 170 give 100 - 85 = 15. A gross of zero gives null instead of a division error.
const QString SQL_FQS = QStringLiteral(
    "SELECT RFAT_VENDAS_COM_DESCONTO.RFAT_NUMERO_LOJA_UK, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_NUMERO_TRANSACAO_UK, RFAT_VENDAS_COM_DESCONTO.RFAT_NUMERO_PDV, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_NUMERO_IMPRESSORA, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_NUMERO_SERIE_IMPRESSORA, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_VALOR_LIQUIDO, RFAT_VENDAS_COM_DESCONTO.RFAT_VALOR_BRUTO, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_VALOR_DESCONTO, RFAT_VENDAS_COM_DESCONTO.RFAT_CONSUMIDOR_FK, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_NOME_CONSUMIDOR, RFAT_VENDAS_COM_DESCONTO.RFAT_VENDEDOR, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_CONDICAO_VENDA, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_CONDICAO_VENDA_NOME, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_DATA_HORA_TRANSACAO, "
    "CAST(RFAT_VENDAS_COM_DESCONTO.RFAT_DATA_HORA_TRANSACAO AS DATE) AS RFAT_DATA, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_USUARIO_FK, RFAT_VENDAS_COM_DESCONTO.RFAT_SUPERVISOR_FK, "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_DESCRICAO, RFAT_VENDAS_COM_DESCONTO.RFAT_MOTIVO, "
    "CASE RFAT_VENDAS_COM_DESCONTO.RFAT_TIPO WHEN 'DC' THEN 'USU' WHEN 'DS' THEN 'SUP' "
    "WHEN 'DP' THEN 'PROM' WHEN 'DV' THEN 'COND' WHEN 'IS' THEN 'ITEM' END AS TIPO_DESCONTO, "
    "CASE WHEN RFAT_VENDAS_COM_DESCONTO.RFAT_VALOR_BRUTO = 0 THEN NULL ELSE 100 - "
    "ROUND(RFAT_VENDAS_COM_DESCONTO.RFAT_VALOR_LIQUIDO / RFAT_VENDAS_COM_DESCONTO.RFAT_VALOR_BRUTO "
    "* 100, 2) END AS PERC_DESCONTO, TUND_UNIDADE.TUND_FANTASIA AS CENTRO "
    "FROM RFAT_VENDAS_COM_DESCONTO LEFT JOIN TUND_UNIDADE ON TUND_UNIDADE.TUND_UNIDADE_PK = "
    "RFAT_VENDAS_COM_DESCONTO.RFAT_NUMERO_LOJA_UK "
    "WHERE RFAT_VENDAS_COM_DESCONTO.RFAT_TIPO IN ('DC', 'DS', 'DP', 'DV', 'IS')");

// Per store: the kinds (not 'GERAL'), the authors of DC and DS, the store's 'GERAL' row.
const QString SQL_TOT_TIPO = QStringLiteral(
    "SELECT RFAT_NUMERO_LOJA_UK AS LOJA, CASE RFAT_TIPO WHEN 'DC' THEN 'USU' WHEN 'DS' THEN 'SUP' "
    "WHEN 'DP' THEN 'PROM' WHEN 'DV' THEN 'COND' WHEN 'IS' THEN 'ITEM' ELSE RFAT_TIPO END AS "
    "GRUPO, SUM(RFAT_VALOR_DESCONTO) AS VALOR, ROUND(SUM(RFAT_VALOR_DESCONTO) / "
    "NULLIF(SUM(RFAT_VALOR_BRUTO), 0) * 100, 2) AS PERC FROM RFAT_VENDAS_COM_DESCONTO "
    "WHERE RFAT_TIPO <> 'GERAL' GROUP BY 1, 2 ORDER BY 1, 2");
// The cast makes GRUPO text, as in the query by kind, so that LoadTotals can read the three
// results through the same columns. The percentage is weighted by amount and not an average of row
// percentages: discounts of 10 on 100 and 5 on 300 give 15 / 400, so 3.75. NULLIF turns a zero
// gross sum into a null percentage.
const QString SQL_TOT_AUTOR = QStringLiteral(
    "SELECT RFAT_NUMERO_LOJA_UK AS LOJA, CAST(RFAT_SUPERVISOR_FK AS VARCHAR) AS GRUPO, "
    "SUM(RFAT_VALOR_DESCONTO) AS VALOR, ROUND(SUM(RFAT_VALOR_DESCONTO) / "
    "NULLIF(SUM(RFAT_VALOR_BRUTO), 0) * 100, 2) AS PERC FROM RFAT_VENDAS_COM_DESCONTO "
    "WHERE RFAT_TIPO IN ('DC', 'DS') AND RFAT_SUPERVISOR_FK IS NOT NULL GROUP BY 1, 2 "
    "ORDER BY 1, 2");
// Takes the store's figures from its own 'GERAL' rows, not from adding up the other kinds. GRUPO
// is an empty placeholder that keeps the column set LoadTotals expects.
const QString SQL_TOT_CENTRO = QStringLiteral(
    "SELECT RFAT_NUMERO_LOJA_UK AS LOJA, '' AS GRUPO, SUM(RFAT_VALOR_DESCONTO) AS VALOR, "
    "ROUND(SUM(RFAT_VALOR_DESCONTO) / NULLIF(SUM(RFAT_VALOR_BRUTO), 0) * 100, 2) AS PERC "
    "FROM RFAT_VENDAS_COM_DESCONTO WHERE RFAT_TIPO = 'GERAL' GROUP BY 1 ORDER BY 1");

// A null amount prints as blank, so that it can be told from a real zero.
QString money(const TNField *field)
{
    return field->IsNull() ? QString() : field->AsCurrency().ToText(2, true);
}

} // namespace

// Creates the providers before the edits, because each edit is handed its provider as it is built.
// The summarised variant gets other discount kinds, a single layout and no merchandise filters, so
// the merchandise edits are then not created. Code shared by both variants must therefore test
// those pointers for null, as Chosen and the loops over the edits do.
TRelFatVendasDescontoBase::TRelFatVendasDescontoBase(bool summarised, QWidget *owner)
    : TTPLReportSelectForm(owner), frxReport(std::make_unique<TNBandedReport>()),
      FSummarised(summarised)
{
    FLG_->FileName = QStringLiteral("rel_fat_vendas_desconto.ini");

    TAG_TIPODESCONTO = ManNamed(new TNTagProvider(this), "TAG_TIPODESCONTO");
    TAG_TIPODESCONTO->SetCaption(QStringLiteral("Tipo de Desconto"));
    // Each entry is a code, " - " and a caption. KindList extracts the code and puts it into SQL,
    // so the part before the dash must be the value stored in the database, while the caption can
    // change freely.
    QStringList kinds = {QStringLiteral("DC - USUÁRIO"), QStringLiteral("DS - SUPERVISOR"),
                         QStringLiteral("DP - PROMOÇÃO"), QStringLiteral("DV - CONDIÇÃO DE VENDA"),
                         QStringLiteral("IS - DESCONTO DE ITEM")};
    if (summarised)
        kinds << QStringLiteral("FZ - MINHA QX - ZPROMO") << QStringLiteral("FK - MINHA QX - KIT")
              << QStringLiteral("AC - ATIVAÇÃO CARTÃO") << QStringLiteral("CE - AVARIA");
    else
        kinds << QStringLiteral("QX - MINHA QX");
    TAG_TIPODESCONTO->TagList().Strings() = kinds;
    TAG_LAYOUT = ManNamed(new TNTagProvider(this), "TAG_LAYOUT");
    // The leading letter is what the code tests: Confirm prints without detail rows for "B" and
    // with them for other values.
    TAG_LAYOUT->SetCaption(QStringLiteral("Layout"));
    TAG_LAYOUT->TagList().Strings() = summarised ? QStringList{QStringLiteral("A - Consolidado")}
                                                 : QStringList{QStringLiteral("A - Analítico"),
                                                               QStringLiteral("B - Consolidado")};

    // Makes one lookup: a query with a key and a description field, and a key provider over it.
    // The first column of the SQL must be the key and the second the description, both belonging
    // to `table`, because the origins are composed from it, for example TVND_VENDEDOR.TVND_NOME.
    // Query and provider are owned by the form.
    auto lookup = [this](const char *queryName, const char *providerName, const QString &sql,
                         const QString &table, const char *key, const char *info,
                         TNFieldType keyType, const QString &caption) {
        auto *query = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        // Only string keys need a size; 20 characters hold the group and subgroup codes, and
        // numeric keys pass 0.
        TNField *k =
            query->AddField(QLatin1String(key), keyType, keyType == TNFieldType::String ? 20 : 0);
        k->SetOrigin(table + QLatin1Char('.') + QLatin1String(key));
        k->SetDisplayLabel(QStringLiteral("Código"));
        TNField *i = query->AddField(QLatin1String(info), TNFieldType::String, 100);
        i->SetOrigin(table + QLatin1Char('.') + QLatin1String(info));
        i->SetDisplayLabel(QStringLiteral("Descrição"));
        auto *provider = ManNamed(new TNKeyProvider(this), providerName);
        provider->SetQuery(query);
        // Entry 0 is the key and entry 1 the description, written as number=origin, such as
        // 0=TSYS_USUARIO.TSYS_USUARIO_PK.
        provider->KeyList().Strings() = {QStringLiteral("0=") + k->Origin(),
                                         QStringLiteral("1=") + i->Origin()};
        provider->SearchField = QLatin1String(key);
        provider->InfoField = QLatin1String(info);
        provider->Caption = caption;
        return provider;
    };
    KP_VENDEDOR = lookup(
        "QS_VENDEDOR", "KP_VENDEDOR",
        QStringLiteral("SELECT DISTINCT TVND_VENDEDOR.TVND_VENDEDOR_PK, TVND_VENDEDOR.TVND_NOME "
                       "FROM TVND_VENDEDOR JOIN TLNK_VENDEDOR_UNIDADE ON "
                       "TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = TVND_VENDEDOR.TVND_VENDEDOR_PK "
                       "WHERE 1 = 1"),
        QStringLiteral("TVND_VENDEDOR"), "TVND_VENDEDOR_PK", "TVND_NOME", TNFieldType::Integer,
        QStringLiteral("Consulta de Vendedores"));
    // Runs when the lookup asks for its SQL, so it sees the units chosen at that moment and not
    // those at construction. The fragment opens with AND, which is why the lookup's own text ends
    // in WHERE 1 = 1.
    KP_VENDEDOR->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        sql = QStringLiteral(" AND TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK IN ") + StoreList();
    };
    KP_USUARIO =
        lookup("QS_USUARIO", "KP_USUARIO",
               QStringLiteral("SELECT TSYS_USUARIO.TSYS_USUARIO_PK, TSYS_USUARIO.TSYS_NOME FROM "
                              "TSYS_USUARIO"),
               QStringLiteral("TSYS_USUARIO"), "TSYS_USUARIO_PK", "TSYS_NOME", TNFieldType::Integer,
               QStringLiteral("Consulta de Usuários"));
    KP_CLIENTE = lookup(
        "QS_CLIENTE", "KP_CLIENTE",
        QStringLiteral("SELECT DISTINCT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO "
                       "FROM TCLI_CLIENTE JOIN TLNK_CLIENTE_UNIDADE ON "
                       "TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = TCLI_CLIENTE.TCLI_CLIENTE_PK "
                       "WHERE 1 = 1"),
        QStringLiteral("TCLI_CLIENTE"), "TCLI_CLIENTE_PK", "TCLI_NOME_RAZAO", TNFieldType::LargeInt,
        QStringLiteral("Consulta de Clientes"));
    // Customers of the chosen units and, when sellers are chosen, of those sellers.
    KP_CLIENTE->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        sql = QStringLiteral(" AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK IN ") + StoreList();
        // The seller condition is left out while no seller is in the grid, because an empty list
        // would give IN (), which is not valid SQL. The EXISTS also ties the seller link to the
        // same unit as the customer link, so a seller who serves the customer only in another unit
        // does not match.
        if (Chosen(EDT_TIPO_SELECAO_VENDEDOR) && !DBS_VENDEDOR->IsEmpty())
            sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM TLNK_CLIENTE_VENDEDOR V WHERE "
                                  "V.TLNK_CLIENTE_FK_PK = TCLI_CLIENTE.TCLI_CLIENTE_PK AND "
                                  "V.TLNK_UNIDADE_FK_PK = TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK "
                                  "AND V.TLNK_VENDEDOR_FK_PK IN (") +
                   InList(DBS_VENDEDOR, false) + QStringLiteral("))");
    };
    // Merchandise lookups exist only in the detailed variant. Groups and subgroups have string
    // keys, goods have integer ones; this decides later whether their lists are quoted in SQL.
    if (!summarised) {
        KP_GRUPO = lookup("QS_GRUPO", "KP_GRUPO",
                          QStringLiteral("SELECT TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK, "
                                         "TMER_GRUPO_MERCADORIA.TMER_DESCRICAO FROM "
                                         "TMER_GRUPO_MERCADORIA"),
                          QStringLiteral("TMER_GRUPO_MERCADORIA"), "TMER_GRUPO_MERCADORIA_PK",
                          "TMER_DESCRICAO", TNFieldType::String,
                          QStringLiteral("Consulta de Grupos de Mercadorias"));
        KP_SUBGRUPO =
            lookup("QS_SUBGRUPO", "KP_SUBGRUPO",
                   QStringLiteral("SELECT TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK, "
                                  "TMER_SUBGRUPO_MERCADORIA.TMER_DESCRICAO FROM "
                                  "TMER_SUBGRUPO_MERCADORIA"),
                   QStringLiteral("TMER_SUBGRUPO_MERCADORIA"), "TMER_SUBGRUPO_MERCADORIA_PK",
                   "TMER_DESCRICAO", TNFieldType::String,
                   QStringLiteral("Consulta de Subgrupos de Mercadorias"));
        // Goods stocked in a unit of the user.
        KP_MERCADORIA =
            lookup("QS_MERCADORIA", "KP_MERCADORIA",
                   QStringLiteral(
                       "SELECT TMER_MERCADORIA.TMER_CODIGO_PRI_PK, TMER_MERCADORIA.TMER_NOME "
                       "FROM TMER_MERCADORIA WHERE EXISTS (SELECT 1 FROM TMER_ESTOQUE JOIN "
                       "TLNK_USUARIO_UNIDADE ON TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = "
                       "TMER_ESTOQUE.TMER_UNIDADE_FK_PK WHERE "
                       "TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK = TMER_MERCADORIA.TMER_CODIGO_PRI_PK "
                       "AND TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK = "
                       "TMER_MERCADORIA.TMER_CODIGO_SEC_PK AND "
                       "TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USUARIO)"),
                   QStringLiteral("TMER_MERCADORIA"), "TMER_CODIGO_PRI_PK", "TMER_NOME",
                   TNFieldType::Integer, QStringLiteral("Consulta de Mercadorias"));
        // Binds the user on each request. Without a connection the parameter becomes 0 instead of
        // staying unset.
        KP_MERCADORIA->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
            TNSysConnection *connection = GetConnection();
            q.SetParam(QStringLiteral("USUARIO"), connection ? connection->UserID : 0);
        };
    }

    // "T"/"S" type edits with the panels of their selections, codes checked by the lookups.
    const TSelecaoCodigosRegras digits{100, true}, codes{100};
    QLayout *sel = FSelContent->layout();
    TTPLEditBuilder edits(*this, nullptr);
    edits.Period(FSelContent, EDT_DATA_INICIAL, QStringLiteral("EDT_DATA_INICIAL"),
                 QStringLiteral("Período de"), EDT_DATA_FINAL, QStringLiteral("EDT_DATA_FINAL"),
                 QStringLiteral("até"));

    // The unit block gets a panel of its own so that NFormCreate can hide its type edit and its
    // grid together.
    PNL_TIPO_UNIDADE = ManPanel(FSelContent, "PNL_TIPO_UNIDADE");
    PNL_TIPO_UNIDADE->setLayout(new QVBoxLayout);
    sel->addWidget(PNL_TIPO_UNIDADE);
    AddSelecaoCodigos(this, PNL_TIPO_UNIDADE, QStringLiteral("Unidade(s) de Negócio"),
                      {"EDT_TIPO_SELECAO_UNIDADE", "PNL_UNIDADE", "EDT_UNIDADE", "DBS_UNIDADE"},
                      FKeyUnit, digits, EDT_TIPO_SELECAO_UNIDADE, PNL_UNIDADE, EDT_UNIDADE,
                      DBS_UNIDADE);
    AddSelecaoCodigos(this, FSelContent, QStringLiteral("Vendedor(es)"),
                      {"EDT_TIPO_SELECAO_VENDEDOR", "PNL_VENDEDOR", "EDT_VENDEDOR", "DBS_VENDEDOR"},
                      KP_VENDEDOR, digits, EDT_TIPO_SELECAO_VENDEDOR, PNL_VENDEDOR, EDT_VENDEDOR,
                      DBS_VENDEDOR);
    // Group and subgroup codes are strings, so they are checked with the `codes` rules and not
    // with the `digits` rules used for the numeric keys.
    if (!summarised) {
        AddSelecaoCodigos(this, FSelContent, QStringLiteral("Grupo(s) de Mercadorias"),
                          {"EDT_SELECAO_GRUPO_MERCADORIAS", "PNL_GRUPO_MERCADORIAS",
                           "EDT_GRUPO_MERCADORIAS", "DBS_GRUPO_MERCADORIAS"},
                          KP_GRUPO, codes, EDT_SELECAO_GRUPO_MERCADORIAS, PNL_GRUPO_MERCADORIAS,
                          EDT_GRUPO_MERCADORIAS, DBS_GRUPO_MERCADORIAS);
        AddSelecaoCodigos(this, FSelContent, QStringLiteral("Subgrupo(s) de Mercadorias"),
                          {"EDT_SELECAO_SUBGRUPO_MERCADORIAS", "PNL_SUBGRUPO_MERCADORIAS",
                           "EDT_SUBGRUPO_MERCADORIAS", "DBS_SUBGRUPO_MERCADORIAS"},
                          KP_SUBGRUPO, codes, EDT_SELECAO_SUBGRUPO_MERCADORIAS,
                          PNL_SUBGRUPO_MERCADORIAS, EDT_SUBGRUPO_MERCADORIAS,
                          DBS_SUBGRUPO_MERCADORIAS);
        AddSelecaoCodigos(
            this, FSelContent, QStringLiteral("Mercadoria(s)"),
            {"EDT_SELECAO_MERCADORIA", "PNL_MERCADORIA", "EDT_MERCADORIA", "DBS_MERCADORIA"},
            KP_MERCADORIA, digits, EDT_SELECAO_MERCADORIA, PNL_MERCADORIA, EDT_MERCADORIA,
            DBS_MERCADORIA);
    }
    sel->addWidget(new QLabel(QStringLiteral("Tipo de Desconto"), FSelContent));
    EDT_TIPO_DESCONTO = ManNamed(new TNTagSelection(FSelContent), "EDT_TIPO_DESCONTO");
    EDT_TIPO_DESCONTO->SetTagProvider(TAG_TIPODESCONTO);
    // KindList does not depend on this setting: it reads the check marks and quotes the codes
    // itself.
    EDT_TIPO_DESCONTO->SetQuoteValue(true);
    EDT_TIPO_DESCONTO->setMinimumHeight(110);
    sel->addWidget(EDT_TIPO_DESCONTO);
    EDT_MIN_PERC_APLICADO =
        edits.Labelled(FSelContent, new TNEdit(FSelContent), "EDT_MIN_PERC_APLICADO",
                       QStringLiteral("Percentual de"));
    EDT_MAX_PERC_APLICADO = edits.Labelled(FSelContent, new TNEdit(FSelContent),
                                           "EDT_MAX_PERC_APLICADO", QStringLiteral("até"));
    // Six characters are enough for "100,00". Digits and the comma pass, and so do characters
    // below 32, so that Backspace and similar keys go on working; another character is replaced by
    // a null one. PercentFraction later turns the typed number into a fraction with a point for
    // the SQL.
    for (TNEdit *e : {EDT_MIN_PERC_APLICADO, EDT_MAX_PERC_APLICADO}) {
        e->setMaxLength(6);
        e->OnKeyPress = [](QWidget *, QChar &k) {
            if (!k.isDigit() && k != QLatin1Char(',') && k.unicode() >= 32)
                k = QChar();
        };
    }
    // The names are easily confused with the next block. This one, captioned as operator, filters
    // O.USUARIO_FK in GetProcFilter and is printed as AUTORES; the next, captioned as author of
    // the discount, filters O.SUPERVISOR_FK and is printed as AUTORIZADORES. Both look codes up in
    // the same user provider.
    AddSelecaoCodigos(this, FSelContent, QStringLiteral("Informar Operador"),
                      {"EDT_INFORMAR_AUTOR_DESCONTO", "PNL_AUTOR_DESCONTO", "EDT_AUTOR_DESCONTO",
                       "DBS_AUTOR_DESCONTO"},
                      KP_USUARIO, digits, EDT_INFORMAR_AUTOR_DESCONTO, PNL_AUTOR_DESCONTO,
                      EDT_AUTOR_DESCONTO, DBS_AUTOR_DESCONTO);
    AddSelecaoCodigos(this, FSelContent, QStringLiteral("Informar Autor Desconto"),
                      {"EDT_INFORMAR_AUTORIZADOR_DESCONTO", "PNL_AUTORIZADOR_DESCONTO",
                       "EDT_AUTORIZADOR_DESCONTO", "DBS_AUTORIZADOR_DESCONTO"},
                      KP_USUARIO, digits, EDT_INFORMAR_AUTORIZADOR_DESCONTO,
                      PNL_AUTORIZADOR_DESCONTO, EDT_AUTORIZADOR_DESCONTO, DBS_AUTORIZADOR_DESCONTO);
    // The customer block stands on the second panel, so its checks are in case 1 of ValidatePanel
    // and not with the other selections in case 0.
    AddSelecaoCodigos(this, FDefContent, QStringLiteral("Cliente(s)"),
                      {"EDT_TIPO_SELECAO_CLIENTE", "PNL_CLIENTE", "EDT_CLIENTE", "DBS_CLIENTE"},
                      KP_CLIENTE, digits, EDT_TIPO_SELECAO_CLIENTE, PNL_CLIENTE, EDT_CLIENTE,
                      DBS_CLIENTE);

    // Sellers within the chosen units, customers within both.
    EDT_VENDEDOR->OnEnter = [this](QWidget *) {
        // Stops the user before the seller lookup is used: with "S" and an empty unit grid,
        // StoreList would return "()" and the lookup's SQL would not be valid.
        RaiseValidationIf(SNenhumaUnidade,
                          Chosen(EDT_TIPO_SELECAO_UNIDADE) && DBS_UNIDADE->IsEmpty(), EDT_UNIDADE);
    };
    EDT_CLIENTE->OnEnter = [this](QWidget *) {
        // The unit check comes first because the sellers themselves depend on the units; a user
        // who has filled in neither is sent to the units first.
        RaiseValidationIf(SNenhumaUnidade,
                          Chosen(EDT_TIPO_SELECAO_UNIDADE) && DBS_UNIDADE->IsEmpty(), EDT_UNIDADE);
        RaiseValidationIf(SNenhumVendedor,
                          Chosen(EDT_TIPO_SELECAO_VENDEDOR) && DBS_VENDEDOR->IsEmpty(),
                          EDT_VENDEDOR);
    };
    // Sellers and customers were picked among the units present at that time, so removing a unit
    // may leave codes that no longer belong to the selection. Both lists are emptied instead of
    // being checked one by one. Adding a unit only widens the choice and needs no such step.
    DBS_UNIDADE->OnAfterDelete = [this](TNQuery &) {
        DBS_VENDEDOR->Clear();
        DBS_CLIENTE->Clear();
    };
    // The same rule one level down: customers may have been picked through the removed seller,
    // while units do not depend on sellers.
    DBS_VENDEDOR->OnAfterDelete = [this](TNQuery &) { DBS_CLIENTE->Clear(); };

    FCusContent->layout()->addWidget(ManLabel(FCusContent, "", QStringLiteral("Logomarca")));
    EDT_IMAGEM = ManNamed(new TNCustomEditBtn(FCusContent), "EDT_IMAGEM");
    EDT_IMAGEM->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_IMAGEM->OnButtonClick = [this](QWidget *) { EDT_IMAGEMButtonClick(); };
    FCusContent->layout()->addWidget(EDT_IMAGEM);
    EDT_LAYOUT = ManNotifyingChoiceEdit(this, FCusContent, "", QStringLiteral("Layout"),
                                        "EDT_LAYOUT", nullptr);
    EDT_LAYOUT->SetTagProvider(TAG_LAYOUT);
}

TRelFatVendasDescontoBase::~TRelFatVendasDescontoBase() = default;

// The two flags are set ahead of the inherited creation so that they already hold when it runs.
// For a user with a single unit the unit block is hidden but still exists; its type stays at the
// "T" given by InitSelection, so StoreList uses the user's own unit list.
void TRelFatVendasDescontoBase::NFormCreate()
{
    FUseDefault = true;
    FUseLocalParams = true;
    TTPLReportSelectForm::NFormCreate();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    PNL_TIPO_UNIDADE->setVisible(!info.SingleUnit);
}

// Puts the filters back to their starting state: today as the period, "T" in the type edits, no
// kind checked and 0 to 100 percent. The inherited reset runs first so that the values set here
// are the ones that remain. ControlChanged must stay last, because it reads the type edits to set
// the panels.
void TRelFatVendasDescontoBase::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    const QDate today = Clock::today();
    EDT_DATA_INICIAL->SetText(today.toString(QStringLiteral("dd/MM/yyyy")));
    EDT_DATA_FINAL->SetText(today.toString(QStringLiteral("dd/MM/yyyy")));
    const QList<std::pair<TNTagEdit *, TNDBSelection *>> blocks = {
        {EDT_TIPO_SELECAO_UNIDADE, DBS_UNIDADE},
        {EDT_TIPO_SELECAO_VENDEDOR, DBS_VENDEDOR},
        {EDT_SELECAO_GRUPO_MERCADORIAS, DBS_GRUPO_MERCADORIAS},
        {EDT_SELECAO_SUBGRUPO_MERCADORIAS, DBS_SUBGRUPO_MERCADORIAS},
        {EDT_SELECAO_MERCADORIA, DBS_MERCADORIA},
        {EDT_INFORMAR_AUTOR_DESCONTO, DBS_AUTOR_DESCONTO},
        {EDT_INFORMAR_AUTORIZADOR_DESCONTO, DBS_AUTORIZADOR_DESCONTO},
        {EDT_TIPO_SELECAO_CLIENTE, DBS_CLIENTE}};
    for (const auto &[type, grid] : blocks) {
        // In the summarised variant the merchandise edits are null, and so are their grids;
        // testing the edit covers both.
        if (!type)
            continue;
        const bool feminine = type == EDT_TIPO_SELECAO_UNIDADE || type == EDT_SELECAO_MERCADORIA ||
                              type == EDT_INFORMAR_AUTOR_DESCONTO ||
                              type == EDT_INFORMAR_AUTORIZADOR_DESCONTO;
        type->SetTagProvider(feminine ? DM_TAG->TAG_TIPO_SELECAO_F : DM_TAG->TAG_TIPO_SELECAO_M);
        type->SetText(QStringLiteral("T"));
        // Only these two selections have string keys. The flag agrees with the `quoted` argument
        // that GetProcFilter passes to InList for the same grids.
        grid->SetQuoteValue(type == EDT_SELECAO_GRUPO_MERCADORIAS ||
                            type == EDT_SELECAO_SUBGRUPO_MERCADORIAS);
        grid->Initialize();
    }
    EDT_TIPO_DESCONTO->LoadTags();
    EDT_TIPO_DESCONTO->SetAllChecked(false);
    // An empty minimum reads as zero, so the starting values give a clause from 0.00 to 1.00 and
    // not the absence of a clause; PercentClause drops it only when both ends are zero.
    EDT_MIN_PERC_APLICADO->setText(QString());
    EDT_MAX_PERC_APLICADO->setText(QStringLiteral("100"));
    EDT_LAYOUT->SetText(QStringLiteral("A"));
    // Only the logo and the layout are registered with the ini file named in the constructor. The
    // dates and filters get their values from this method.
    FLG_->RegisterControls({EDT_IMAGEM, EDT_LAYOUT});
    ControlChanged(nullptr);
}

void TRelFatVendasDescontoBase::EDT_IMAGEMButtonClick()
{
    // A cancelled dialog returns an empty name, and the path already in the edit is then kept.
    const QString file = Zemora::getOpenFileName(this, SSelecioneImagem, {}, SFiltroImagem);
    if (!file.isEmpty())
        EDT_IMAGEM->SetText(file);
}

// True only for an existing edit that holds "S". A null edit counts as not chosen, which lets the
// filter and layout code run unchanged for the variant without merchandise edits.
bool TRelFatVendasDescontoBase::Chosen(TNTagEdit *type) const
{
    return type && type->Text().trimmed() == QLatin1String("S");
}

// Reacts to a change in the edits by emptying dependent grids and opening or closing the code
// panels. A grid is cleared only on the step to "S", found by comparing with the value remembered
// from the last call. Going from "T" to "S" in the units empties sellers and customers; later
// calls with "S" still in place leave what was picked since.
void TRelFatVendasDescontoBase::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    const QString unitType = EDT_TIPO_SELECAO_UNIDADE->Text().trimmed();
    const QString sellerType = EDT_TIPO_SELECAO_VENDEDOR->Text().trimmed();
    if (unitType == QLatin1String("S") && FUnitType != unitType) {
        DBS_VENDEDOR->Clear();
        DBS_CLIENTE->Clear();
    }
    if (sellerType == QLatin1String("S") && FSellerType != sellerType)
        DBS_CLIENTE->Clear();
    // Remembered only after the comparisons above; storing them earlier would make each change
    // look like no change.
    FUnitType = unitType;
    FSellerType = sellerType;
    const QList<std::pair<TNTagEdit *, TNPanel *>> panels = {
        {EDT_TIPO_SELECAO_UNIDADE, PNL_UNIDADE},
        {EDT_TIPO_SELECAO_VENDEDOR, PNL_VENDEDOR},
        {EDT_SELECAO_GRUPO_MERCADORIAS, PNL_GRUPO_MERCADORIAS},
        {EDT_SELECAO_SUBGRUPO_MERCADORIAS, PNL_SUBGRUPO_MERCADORIAS},
        {EDT_SELECAO_MERCADORIA, PNL_MERCADORIA},
        {EDT_INFORMAR_AUTOR_DESCONTO, PNL_AUTOR_DESCONTO},
        {EDT_INFORMAR_AUTORIZADOR_DESCONTO, PNL_AUTORIZADOR_DESCONTO},
        {EDT_TIPO_SELECAO_CLIENTE, PNL_CLIENTE}};
    // A panel of codes is open only while its type is "S". Closing it does not empty the grid, so
    // code reading a grid must ask Chosen first.
    for (const auto &[type, panel] : panels)
        if (type)
            ExpandPanels({panel}, Chosen(type), true);
}

// Checks one panel at a time: 0 holds the period and main filters, 1 the customers, 2 the logo and
// layout. In each pair the type edit is validated before its grid, because whether an empty grid
// is an error depends on a valid type.
void TRelFatVendasDescontoBase::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    switch (panel) {
    case 0: {
        TTPLEditBuilder::CheckPeriod(*this, EDT_DATA_INICIAL, EDT_DATA_FINAL);
        TPLForceValidateTag(EDT_TIPO_SELECAO_UNIDADE);
        RaiseValidationIf(SNenhumaUnidade,
                          Chosen(EDT_TIPO_SELECAO_UNIDADE) && DBS_UNIDADE->IsEmpty(), EDT_UNIDADE);
        TPLForceValidateTag(EDT_TIPO_SELECAO_VENDEDOR);
        RaiseValidationIf(SNenhumVendedor,
                          Chosen(EDT_TIPO_SELECAO_VENDEDOR) && DBS_VENDEDOR->IsEmpty(),
                          EDT_VENDEDOR);
        // Three of these are null in the summarised variant, hence the test inside the loop.
        for (TNTagEdit *e : {EDT_SELECAO_GRUPO_MERCADORIAS, EDT_SELECAO_SUBGRUPO_MERCADORIAS,
                             EDT_SELECAO_MERCADORIA, EDT_INFORMAR_AUTOR_DESCONTO,
                             EDT_INFORMAR_AUTORIZADOR_DESCONTO})
            if (e)
                TPLForceValidateTag(e);
        // The limits are compared only when both texts parse as numbers. A minimum of 20 with a
        // maximum of 10 is rejected; 10 with 10 passes and means exactly ten percent.
        TCurrency min, max;
        const bool hasMin = TCurrency::TryFromText(EDT_MIN_PERC_APLICADO->text().trimmed(), &min);
        const bool hasMax = TCurrency::TryFromText(EDT_MAX_PERC_APLICADO->text().trimmed(), &max);
        RaiseValidationIf(SPercentual, hasMin && hasMax && min > max, EDT_MIN_PERC_APLICADO);
        break;
    }
    case 1:
        TPLForceValidateTag(EDT_TIPO_SELECAO_CLIENTE);
        RaiseValidationIf(SNenhumCliente,
                          Chosen(EDT_TIPO_SELECAO_CLIENTE) && DBS_CLIENTE->IsEmpty(), EDT_CLIENTE);
        break;
    case 2:
        // The logo is optional, so an empty path passes. A typed path must exist here, since
        // BuildLayout reads the file without reporting an error.
        RaiseValidationIf(SArquivo,
                          !EDT_IMAGEM->text().trimmed().isEmpty() &&
                              !QFileInfo::exists(EDT_IMAGEM->text().trimmed()),
                          EDT_IMAGEM);
        TPLForceValidateTag(EDT_LAYOUT);
        break;
    default:
        break;
    }
}

// Joins the first column of the grid's rows into a comma list without brackets, for example
// 3,7,12. Each value goes through SQLValue, and `quoted` must be true for string keys. An inactive
// or empty selection gives an empty string. The walk moves the selection's current row to the end.
QString TRelFatVendasDescontoBase::InList(TNDBSelection *selection, bool quoted)
{
    QStringList values;
    TNQuery *rows = selection->Selection();
    if (rows && rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next())
            values << SQLValue(rows->Fields(0)->AsString().trimmed(), quoted);
    return values.join(QLatin1Char(','));
}

// Returns the units with their brackets, ready to follow IN, so callers must not add another pair.
// With "S" they come from the grid. Otherwise the result is the list of units the user has, so "T"
// still restricts the report to those units.
QString TRelFatVendasDescontoBase::StoreList()
{
    if (Chosen(EDT_TIPO_SELECAO_UNIDADE))
        return QLatin1Char('(') + InList(DBS_UNIDADE, false) + QLatin1Char(')');
    QString units;
    GetUserUnitList(units);
    // The connection's list quotes its ids: written here as checked numbers.
    QStringList numbers;
    // The brackets and quotes are stripped from each piece after the split. A list such as
    // ('1','2') splits into ('1' and '2'), which become 1 and 2, and the result is (1,2). The loop
    // copies each id because the removal changes it.
    for (QString id : units.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        id.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('\''));
        numbers << SQLNumber(id);
    }
    return QLatin1Char('(') + numbers.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Turns a typed percentage into a decimal fraction for SQL, with a point whatever the user's
// locale. Text that does not parse counts as zero. The result keeps at least two decimals, so zero
// is always "0.00", the text that PercentClause and IntervalText compare with.
QString TRelFatVendasDescontoBase::PercentFraction(const QString &typed)
{
    TCurrency value;
    if (!TCurrency::TryFromText(typed.trimmed(), &value))
        value = TCurrency();
    // Scaled by 10^4, so the fraction (÷ 100) is the scaled value over 10^6.
    const qint64 scaled = value.Scaled();
    // The remainder is padded to six digits so that leading zeros survive: 5 percent is scaled to
    // 50000, becomes 050000 and is cut to 05, giving 0.05. For 12,5 the digits are 125000, cut to
    // 125, giving 0.125. For 100 the whole part is 1 and the zeros stop at two, giving 1.00.
    QString decimals = QStringLiteral("%1").arg(scaled % 1000000, 6, 10, QLatin1Char('0'));
    while (decimals.size() > 2 && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return QString::number(scaled / 1000000) + QLatin1Char('.') + decimals;
}

// Compares discount over gross, a ratio between 0 and 1, which is why the typed percentages are
// converted first. Limits of 5 and 10 give BETWEEN 0.05 AND 0.10, both ends included. Two zero
// limits mean no filter and return an empty string, so the caller must test for that before adding
// AND.
QString TRelFatVendasDescontoBase::PercentClause() const
{
    const QString min = PercentFraction(EDT_MIN_PERC_APLICADO->text());
    const QString max = PercentFraction(EDT_MAX_PERC_APLICADO->text());
    if (min == QLatin1String("0.00") && max == QLatin1String("0.00"))
        return {};
    return QStringLiteral(" (TTRANSACAO.VALOR_DESCONTO /TTRANSACAO.VALOR_BRUTO) BETWEEN ") + min +
           QStringLiteral(" AND ") + max;
}

// Words the percentage filter for the page heading, in step with PercentClause: 5 and 10 print as
// "5 a 10%", 10 and 10 as "10%", and two zeros as "0 a 100%" because no clause is applied then.
// The limits are compared as fractions, so "5" and "5,00" count as equal, while the text printed
// is what the user typed.
QString TRelFatVendasDescontoBase::IntervalText() const
{
    QString min = EDT_MIN_PERC_APLICADO->text().trimmed();
    QString max = EDT_MAX_PERC_APLICADO->text().trimmed();
    if (min.isEmpty())
        min = QStringLiteral("0");
    if (max.isEmpty())
        max = QStringLiteral("0");
    if (PercentFraction(min) != PercentFraction(max))
        return min + QStringLiteral(" a ") + max + QLatin1Char('%');
    if (PercentFraction(min) != QLatin1String("0.00"))
        return min + QLatin1Char('%');
    return QStringLiteral("0 a 100%");
}

// Row i of the check list is taken to be entry i of the provider's tag list, so the two must keep
// the same order. The result looks like 'DC', 'DS', with quotes and without brackets.
QString TRelFatVendasDescontoBase::KindList() const
{
    QStringList codes;
    for (int i = 0; i < EDT_TIPO_DESCONTO->Count(); ++i)
        if (EDT_TIPO_DESCONTO->Checked(i))
            codes << QuoteSQL(TNTag::ExtractId(TAG_TIPODESCONTO->TagList().Strings().at(i)));
    return codes.join(QStringLiteral(", "));
}

void TRelFatVendasDescontoBase::SetLayoutVariables(TNBandedReport &report)
{
    auto list = [this](TNTagEdit *type, TNDBSelection *grid) {
        return Chosen(type) ? InList(grid, false) : QStringLiteral("Todos");
    };
    report.Variables[QStringLiteral("UNIDADES")] =
        Chosen(EDT_TIPO_SELECAO_UNIDADE) ? StoreList() : QStringLiteral("Todos");
    report.Variables[QStringLiteral("DATAINI")] = EDT_DATA_INICIAL->Text().trimmed();
    report.Variables[QStringLiteral("DATAFIN")] = EDT_DATA_FINAL->Text().trimmed();
    report.Variables[QStringLiteral("AUTORES")] =
        list(EDT_INFORMAR_AUTOR_DESCONTO, DBS_AUTOR_DESCONTO);
    report.Variables[QStringLiteral("AUTORIZADORES")] =
        list(EDT_INFORMAR_AUTORIZADOR_DESCONTO, DBS_AUTORIZADOR_DESCONTO);
    const QString kinds = KindList();
    report.Variables[QStringLiteral("TIPOS_DESCONTO")] =
        kinds.isEmpty() ? QStringLiteral("Todos") : kinds;
    report.Variables[QStringLiteral("INTERVALO_DESCONTO")] = IntervalText();
}

// Rebuilds the whole report from an empty one on each call, so nothing is left from an earlier
// run. FTotals must already be loaded and `rows` open. The callbacks keep the `rows` pointer and
// `this`, so the query and the form must outlive the use of the report. With `detail` false the
// sales rows and their column titles are not printed, and the store heading and totals remain.
void TRelFatVendasDescontoBase::BuildLayout(TNQuery *rows, bool detail)
{
    TNBandedReport &r = *frxReport;
    r = TNBandedReport();
    r.Title = windowTitle();
    r.MasterDataSet = rows;
    SetLayoutVariables(r);
    // A4 landscape in millimetres, the unit of the positions and heights below.
    r.PageWidth = 297;
    r.PageHeight = 210;
    const double width = r.PageWidth - r.MarginLeft - r.MarginRight;

    // The heights follow the number of heading lines, set 6 mm apart: eight lines end at 6 * 7 + 5
    // = 47, within 48. The four lines of the summarised variant end at 23, within 28, which also
    // leaves room for the 20 mm logo.
    TReportBand &header =
        r.AddBand(TBandKind::PageHeader, FSummarised ? 28 : 48, QStringLiteral("Cabecalho"));
    QStringList lines = {QStringLiteral("Relatório de Vendas com Desconto"),
                         QStringLiteral("Data: [Date#]   Hora: [Time#]"),
                         QStringLiteral("Período : [DATAINI] a [DATAFIN]"),
                         QStringLiteral("Centros Selecionados: [UNIDADES]")};
    if (!FSummarised)
        lines << QStringLiteral("Autores Selecionados: [AUTORES]")
              << QStringLiteral("Autorizadores Selecionados: [AUTORIZADORES]")
              << QStringLiteral("Intervalo de Desconto: [INTERVALO_DESCONTO]")
              << QStringLiteral("Tipo de Desconto Selecionado: [TIPOS_DESCONTO]");
    // The text starts at 40 mm so that it clears the logo, which is 38 mm wide.
    for (int i = 0; i < lines.size(); ++i)
        header.memos.append({QRectF(40, 6.0 * i, width - 40, 5), lines[i]});
    if (!EDT_IMAGEM->text().trimmed().isEmpty()) {
        QFile logo(EDT_IMAGEM->text().trimmed());
        TReportMemo image{QRectF(0, 0, 38, 20), QString()};
        // If the file cannot be opened, the memo stays empty and the report is still produced.
        if (logo.open(QIODevice::ReadOnly))
            image.image = logo.readAll();
        header.memos.append(image);
    }

    // Column titles over the detail rows; the row on one line, the reason box under it.
    // A column without a printed title is titled in the exports by `exported`.
    struct Column
    {
        double x, w;
        const char *title, *text, *exported = "";
    };
    // Each x is the previous x plus its width, so changing one width means moving the columns
    // after it. The last column takes what is left of the line from 232 mm. An empty title prints
    // no heading, because the text of those two cells carries its own label.
    const Column columns[] = {
        {0, 22, "Data", "[RFAT_DATA]"},
        {22, 16, "Cupom", "[RFAT_NUMERO_TRANSACAO_UK]"},
        {38, 33, "Cliente", "[RFAT_NOME_CONSUMIDOR]"},
        {71, 20, "Vlr.Bruto", "[RFAT_VALOR_BRUTO]"},
        {91, 20, "Vlr.Líquido", "[RFAT_VALOR_LIQUIDO]"},
        {111, 18, "Vlr.Desc", "[RFAT_VALOR_DESCONTO]"},
        {129, 18, "%Desc", "[PERC_DESCONTO]"},
        {147, 21, "Operador(a)", "[RFAT_USUARIO_FK]"},
        {168, 42, "C. Venda", "[RFAT_CONDICAO_VENDA] - [RFAT_CONDICAO_VENDA_NOME]"},
        {210, 22, "", "Tipo-[TIPO_DESCONTO]", "Tipo"},
        {232, width - 232, "", "Usuário Autor: [RFAT_SUPERVISOR_FK]", "Usuário Autor"}};

    TReportBand &group =
        r.AddBand(TBandKind::GroupHeader, detail ? 13 : 7, QStringLiteral("Centro"));
    // A new group starts when the store number changes, so rows must arrive with each store's
    // sales together; otherwise a store would print several headings and several footers.
    group.groupField = QStringLiteral("RFAT_NUMERO_LOJA_UK");
    group.memos = {
        {QRectF(0, 1, width, 5), QStringLiteral("Centro:  [RFAT_NUMERO_LOJA_UK] - [CENTRO]")}};
    if (detail)
        for (const Column &c : columns)
            if (*c.title)
                group.memos.append({QRectF(c.x, 7, c.w, 5), QString::fromUtf8(c.title)});

    TReportBand &data = r.AddBand(TBandKind::MasterData, 10, QStringLiteral("Detalhe"));
    // The band stays in the report even when it is not printed, so the consolidated layout keeps
    // the same structure of groups and rows and only hides the sales.
    data.printIf = [detail] { return detail; };
    for (const Column &c : columns) {
        TReportMemo memo{QRectF(c.x, 0, c.w, 5), QString::fromUtf8(c.text)};
        memo.exportTitle = QString::fromUtf8(c.exported);
        // Amounts and percentages in their display format.
        const QString text = memo.text;
        if (text.startsWith(QLatin1String("[RFAT_VALOR")) ||
            text == QLatin1String("[PERC_DESCONTO]")) {
            // Cuts the square brackets off: "[RFAT_VALOR_BRUTO]" has 18 characters, and the 16
            // from position 1 are the field name. The text then comes from the field's
            // DisplayText, which applies the display format set on the field. The name is captured
            // by value because it is gone when the loop moves on.
            const QString name = text.mid(1, text.size() - 2);
            memo.onText = [rows, name] { return rows->FieldByName(name)->DisplayText(); };
            memo.fit = TReportFit::Shrink;
        }
        data.memos.append(memo);
    }
    // The reason: hidden for promotions and sale conditions; its box coloured by kind.
    TReportMemo reason{QRectF(0, 5, width, 5), QString()};
    reason.exportTitle = QStringLiteral("Motivo");
    // Reads the current row each time it is called, so it must run while the row is being printed.
    // It accepts both the raw codes DP and DV and the names SQL_FQS already puts in their place;
    // other values pass unchanged.
    auto kind = [rows] {
        const QString k = rows->FieldByName(QStringLiteral("TIPO_DESCONTO"))->AsString().trimmed();
        return k == QLatin1String("DP")   ? QStringLiteral("PROM")
               : k == QLatin1String("DV") ? QStringLiteral("COND")
                                          : k;
    };
    reason.onText = [rows, kind]() -> QString {
        const QString k = kind();
        if (k == QLatin1String("PROM") || k == QLatin1String("COND"))
            return QString();
        return QString(QStringLiteral("Motivo:") +
                       rows->FieldByName(QStringLiteral("RFAT_MOTIVO"))->AsString());
    };
    // The values are in blue-green-red order: 0xC0C0FF has its full byte in the red position and
    // shows as light red. The box is coloured even when its text is empty.
    reason.onColor = [kind]() -> quint32 {
        const QString k = kind();
        return k == QLatin1String("PROM")   ? 0xC0C0FFu  // light red
               : k == QLatin1String("COND") ? 0xC0FFFFu  // light yellow
                                            : 0xFFE6C8u; // light blue
    };
    data.memos.append(reason);

    // Per store, three blocks of one-line rows: by kind, by author, the store's total.
    auto totals = [this, rows] {
        return FTotals.value(rows->FieldByName(QStringLiteral("RFAT_NUMERO_LOJA_UK"))->AsString());
    };
    // One line count serves all stores: the longest list of kinds or authors found in FTotals. The
    // minimum is 2 because the store's own totals need two lines. With five kinds as the longest
    // list, the band is 9 + 25 = 34 mm high and the last line ends at 32.
    qsizetype rowsPerBlock = 2;
    for (const TStoreTotals &t : std::as_const(FTotals))
        rowsPerBlock = qMax(rowsPerBlock, qMax(t.kinds.size(), t.authors.size()));
    TReportBand &footer =
        r.AddBand(TBandKind::GroupFooter, 9 + 5.0 * double(rowsPerBlock), QStringLiteral("Totais"));
    // Each line of totals is a row of the exports, its cells under the blocks' titles.
    footer.exportLines = true;
    const QString byKindTitle = QStringLiteral("Totais por Tipos de Descontos");
    const QString byAuthorTitle = QStringLiteral("Totais por Usuários");
    const QString byStoreTitle = QStringLiteral("Totais por Centro");
    const QString cellTitles[] = {QString(), QStringLiteral("Vlr.Desc"), QStringLiteral("%Desc")};
    const double block = width / 3;
    footer.memos = {{QRectF(0, 2, block, 5), byKindTitle},
                    {QRectF(block, 2, block, 5), byAuthorTitle},
                    {QRectF(2 * block, 2, block, 5), byStoreTitle}};
    // Offsets inside a block, in the order in which LoadTotals appends the three texts. Together
    // they take 92 mm, so the blocks must stay at least that wide.
    const double cells[][2] = {{0, 42}, {42, 30}, {72, 20}}; // group, value, percentage
    for (int line = 0; line < rowsPerBlock; ++line) {
        const double y = 7 + 5.0 * line;
        for (int cell = 0; cell < 3; ++cell) {
            TReportMemo byKind{QRectF(cells[cell][0], y, cells[cell][1], 5), QString()};
            // A store with fewer entries than the longest list asks past its end; value() then
            // returns an empty default, so the cell stays blank. The line and cell numbers are
            // captured by value, as each memo needs its own.
            byKind.onText = [totals, line, cell]() -> QString {
                return totals().kinds.value(line).value(cell);
            };
            TReportMemo byAuthor{QRectF(block + cells[cell][0], y, cells[cell][1], 5), QString()};
            byAuthor.onText = [totals, line, cell]() -> QString {
                return totals().authors.value(line).value(cell);
            };
            // The kind's or author's name and the figures are fitted whole.
            byKind.fit = byAuthor.fit = TReportFit::Shrink;
            byKind.exportTitle = cell == 0 ? byKindTitle : cellTitles[cell];
            byAuthor.exportTitle = cell == 0 ? byAuthorTitle : cellTitles[cell];
            footer.memos << byKind << byAuthor;
        }
        // The store's two totals stand on the first two lines; the others keep its column.
        if (line >= 2) {
            TReportMemo none{QRectF(2 * block, y, block, 5), QString()};
            none.exportTitle = byStoreTitle;
            footer.memos << none;
        }
    }
    TReportMemo value{QRectF(2 * block, 7, block, 5), QString()};
    value.onText = [totals]() -> QString {
        return QStringLiteral("Valor Total de Desconto: ") + totals().value;
    };
    TReportMemo percent{QRectF(2 * block, 12, block, 5), QString()};
    percent.onText = [totals]() -> QString {
        return QStringLiteral("Percentual Total de Desconto: ") + totals().percent;
    };
    value.fit = percent.fit = TReportFit::Shrink;
    value.exportTitle = percent.exportTitle = byStoreTitle;
    footer.memos << value << percent;

    r.AddBand(TBandKind::PageFooter, 6, QStringLiteral("Rodape")).memos = {
        {QRectF(width - 40, 0, 40, 5), QStringLiteral("[Page#]/[TotalPages#]")}};
    // Must come after the last band has been added, since it prepares the report from the bands
    // defined so far.
    r.PrepareReport();
}

// Fills FTotals from three queries, each of which must return LOJA, GRUPO, VALOR and PERC. The
// same parameters are bound to all three, so each query must know every name passed in `params`.
// The figures are stored as finished text, so the footer only has to print them.
void TRelFatVendasDescontoBase::LoadTotals(const QString &kinds, const QString &authors,
                                           const QString &stores, const QVariantMap &params)
{
    FTotals.clear();
    auto read = [this, &params](const QString &sql, auto assign) {
        TNQuery q(GetDatabase(), sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.SetParam(it.key(), it.value());
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // The index operator creates the store's entry the first time it is met, so a store
            // found by only one of the queries still gets totals.
            TStoreTotals &t = FTotals[q.FieldByName(QStringLiteral("LOJA"))->AsString()];
            const TNField *perc = q.FieldByName(QStringLiteral("PERC"));
            // A null percentage, from a gross sum of zero, stays blank instead of printing a lone
            // % sign.
            assign(t, q.FieldByName(QStringLiteral("GRUPO"))->AsString(),
                   money(q.FieldByName(QStringLiteral("VALOR"))),
                   perc->IsNull() ? QString() : money(perc) + QLatin1Char('%'));
        }
    };
    // Entries are kept in the order of the query, and the footer prints them by position; the
    // ORDER BY of the SQL therefore decides the printed order.
    read(kinds, [](TStoreTotals &t, const QString &g, const QString &v, const QString &p) {
        t.kinds.append({g, v, p});
    });
    read(authors, [](TStoreTotals &t, const QString &g, const QString &v, const QString &p) {
        t.authors.append({g, v, p});
    });
    // One row per store is expected here: a second one would replace the first, not add to it.
    read(stores, [](TStoreTotals &t, const QString &, const QString &v, const QString &p) {
        t.value = v;
        t.percent = p;
    });
}

// ---------------------------------------------------------------------------------------------

TRelFatVendasComDesconto::TRelFatVendasComDesconto(QWidget *owner)
    : TRelFatVendasDescontoBase(false, owner)
{
    setObjectName(QStringLiteral("RelFatVendasComDesconto"));
    setWindowTitle(QStringLiteral("Relatório de Vendas com Desconto"));
    FUseProcedure = true;
    FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(),
                                          QStringLiteral("PREL_FAT_VENDAS_COM_DESCONTO"));
    FQS_->SetSQL(SQL_FQS);
    struct Def
    {
        const char *name;
        TNFieldType type;
    };
    using T = TNFieldType;
    // The names must match the columns and aliases of SQL_FQS, because the layout finds its values
    // through them. Calculated columns such as TIPO_DESCONTO and PERC_DESCONTO are listed like the
    // stored ones.
    const Def defs[] = {{"RFAT_NUMERO_LOJA_UK", T::Integer},
                        {"RFAT_NUMERO_TRANSACAO_UK", T::Integer},
                        {"RFAT_NUMERO_PDV", T::Integer},
                        {"RFAT_NUMERO_IMPRESSORA", T::Integer},
                        {"RFAT_NUMERO_SERIE_IMPRESSORA", T::String},
                        {"RFAT_VALOR_LIQUIDO", T::Currency},
                        {"RFAT_VALOR_BRUTO", T::Currency},
                        {"RFAT_VALOR_DESCONTO", T::Currency},
                        {"RFAT_CONSUMIDOR_FK", T::Integer},
                        {"RFAT_NOME_CONSUMIDOR", T::String},
                        {"RFAT_VENDEDOR", T::Integer},
                        {"RFAT_CONDICAO_VENDA", T::Integer},
                        {"RFAT_CONDICAO_VENDA_NOME", T::String},
                        {"RFAT_DATA_HORA_TRANSACAO", T::DateTime},
                        {"RFAT_DATA", T::Date},
                        {"RFAT_USUARIO_FK", T::Integer},
                        {"RFAT_SUPERVISOR_FK", T::Integer},
                        {"RFAT_DESCRICAO", T::String},
                        {"RFAT_MOTIVO", T::String},
                        {"TIPO_DESCONTO", T::String},
                        {"PERC_DESCONTO", T::Currency},
                        {"CENTRO", T::String}};
    for (const Def &d : defs) {
        TNField *f = FQS_->AddField(QLatin1String(d.name), d.type, d.type == T::String ? 100 : 0);
        f->SetOrigin(QStringLiteral("RFAT_VENDAS_COM_DESCONTO.") + QLatin1String(d.name));
        // These formats are what DisplayText gives to the amounts in BuildLayout; the percentage
        // is declared as currency so that it also prints with two decimals.
        if (d.type == T::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        else if (d.type == T::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
    // The store comes first in the key, in line with the report's grouping by store; the
    // transaction number and its time follow within the store.
    FKO_->KeyList().Strings() = {QStringLiteral(
        "0=RFAT_VENDAS_COM_DESCONTO.RFAT_NUMERO_LOJA_UK:RFAT_VENDAS_COM_DESCONTO."
        "RFAT_NUMERO_TRANSACAO_UK:RFAT_VENDAS_COM_DESCONTO.RFAT_DATA_HORA_TRANSACAO")};
}

// Builds two condition texts for the procedure. The first can restrict by the columns of O (kind,
// operator, authoriser), the second by the merchandise; store, seller, customer and percentage go
// into both. Each clause starts with AND, so the texts can only follow an existing condition.
// Units 1 and 2 with seller 5 give: AND (TTRANSACAO.NUMERO_LOJA_UK IN(1,2)) AND
// TTRANSACAO.VENDEDOR IN (5).
void TRelFatVendasComDesconto::GetProcFilter(QString &text)
{
    TRelFatVendasDescontoBase::GetProcFilter(text);
    const QString and_ = QStringLiteral(" AND ");
    QString w1, w2;
    auto both = [&](const QString &clause) {
        w1 += and_ + clause;
        w2 += and_ + clause;
    };
    // Always added, even with "T", so the procedure is limited to the user's units. StoreList
    // brings the brackets of the list; the extra pair encloses the whole condition.
    both(QStringLiteral("(TTRANSACAO.NUMERO_LOJA_UK IN") + StoreList() + QLatin1Char(')'));
    if (Chosen(EDT_TIPO_SELECAO_VENDEDOR))
        both(QStringLiteral("TTRANSACAO.VENDEDOR IN (") + InList(DBS_VENDEDOR, false) +
             QLatin1Char(')'));
    // Quoted, since group and subgroup codes are strings, while the item code below is numeric and
    // goes in bare.
    if (Chosen(EDT_SELECAO_GRUPO_MERCADORIAS))
        w2 += and_ + QStringLiteral("TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK IN (") +
              InList(DBS_GRUPO_MERCADORIAS, true) + QLatin1Char(')');
    if (Chosen(EDT_SELECAO_SUBGRUPO_MERCADORIAS))
        w2 += and_ + QStringLiteral("TMER_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_FK IN (") +
              InList(DBS_SUBGRUPO_MERCADORIAS, true) + QLatin1Char(')');
    if (Chosen(EDT_SELECAO_MERCADORIA))
        w2 += and_ + QStringLiteral("TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK IN (") +
              InList(DBS_MERCADORIA, false) + QLatin1Char(')');
    if (Chosen(EDT_TIPO_SELECAO_CLIENTE))
        both(QStringLiteral("TTRANSACAO.CONSUMIDOR_FK IN (") + InList(DBS_CLIENTE, false) +
             QLatin1Char(')'));
    const QString kinds = KindList();
    // The kinds restrict only the first text, so the second is not narrowed by this choice.
    if (!kinds.isEmpty())
        w1 += and_ + QStringLiteral(" O.TIPO IN (") + kinds + QStringLiteral(") ");
    const QString percent = PercentClause();
    if (!percent.isEmpty())
        both(percent);
    if (Chosen(EDT_INFORMAR_AUTOR_DESCONTO))
        w1 += and_ + QStringLiteral("O.USUARIO_FK IN (") + InList(DBS_AUTOR_DESCONTO, false) +
              QLatin1Char(')');
    if (Chosen(EDT_INFORMAR_AUTORIZADOR_DESCONTO))
        w1 += and_ + QStringLiteral("O.SUPERVISOR_FK IN (") +
              InList(DBS_AUTORIZADOR_DESCONTO, false) + QLatin1Char(')');
    // Only the first text fits the single filter argument, so both are kept in members, and
    // SetProcParams takes them from there.
    FWhere1 = w1;
    FWhere2 = w2;
    text = w1;
}

// Relies on GetProcFilter having run just before, because it passes FWhere1 and FWhere2 and not
// the `filter` it receives. The dates go as the edits show them, day first.
void TRelFatVendasComDesconto::SetProcParams(const QString &filter)
{
    TRelFatVendasDescontoBase::SetProcParams(filter);
    FSP_->SetParam(QStringLiteral("PI_DATA_INICIAL"), EDT_DATA_INICIAL->Text().trimmed());
    FSP_->SetParam(QStringLiteral("PI_DATA_FINAL"), EDT_DATA_FINAL->Text().trimmed());
    FSP_->SetParam(QStringLiteral("PI_WHERE_PROCESS"), FWhere1);
    FSP_->SetParam(QStringLiteral("PI_WHERE_PROCESS2"), FWhere2);
    // Searches for the code with its quotes, so that only the whole code QX matches and not part
    // of another one. The procedure gets "S" when that kind is checked and "N" otherwise,
    // including when no kind is checked.
    FSP_->SetParam(QStringLiteral("PI_LISTA_MINHAQX"), KindList().contains(QLatin1String("'QX'"))
                                                           ? QStringLiteral("S")
                                                           : QStringLiteral("N"));
}

// Builds the filter, sets the parameters, executes and then reads, in that order, since each step
// uses what the one before it left behind. Returns what the detail query reports.
bool TRelFatVendasComDesconto::RunProcedure()
{
    QString filter;
    GetProcFilter(filter);
    SetProcParams(filter);
    try {
        FSP_->ExecProc();
    } catch (...) {
        // Gives the focus back to the panel before passing the error on unchanged, so the user can
        // correct the filters.
        FocusPanel();
        throw;
    }
    // The procedure reports its outcome in an output parameter. Only the exact text "Ok" counts as
    // success; another value, even an empty one, is raised as a validation message.
    const QString message = FSP_->ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
    RaiseValidationIf(message, message != QLatin1String("Ok"), nullptr);
    return ReadResult();
}

// Reads the totals before the detail query, so FTotals already belongs to this run when Confirm
// builds the layout.
bool TRelFatVendasComDesconto::ReadResult()
{
    LoadTotals(SQL_TOT_TIPO, SQL_TOT_AUTOR, SQL_TOT_CENTRO);
    return RunQuery();
}

// Calls the grandparent's Confirm directly, stepping over the one of TTPLReportSelectForm. When it
// reports nothing found, no report is built and the result is false.
bool TRelFatVendasComDesconto::Confirm()
{
    // The layout is the form's report: the template's text report is not printed.
    const bool found = TTPLCustomSelectForm::Confirm();
    if (!found)
        return false;
    // Only "B" leaves out the sales rows; another value prints them.
    BuildLayout(FQS_, EDT_LAYOUT->Text().trimmed() != QLatin1String("B"));
    // The preview works on the form's report member, so the report must stay unchanged while it is
    // open; showing it modally holds this method until it is closed.
    TNBandedPreview preview(*frxReport, this);
    preview.PdfTitle = windowTitle();
    preview.ShowModal();
    return true;
}
