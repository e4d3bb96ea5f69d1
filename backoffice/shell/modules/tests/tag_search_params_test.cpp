/*
 * Runs the shared modules DM_TAG, DM_SEARCH and DM_PARAMS against the test database and checks the
 * code lists, the billing panel, the postal code lookup and the goods code text. The three group
 * names are aliases of ShellFixture, so the tests share one setup and differ only in the name they
 * are reported under. A test that needs particular rows puts them in with ShellSql, calls the
 * module, and reads the outcome from a query, an edit or a panel. Several tests depend on the
 * order of their steps, because the modules' queries keep their parameters and open state between
 * calls.
 */
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_tag.h"

#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/grids/ntagselection.h"

#include <QFrame>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using TagModule = ShellFixture;

// Compares the module's lists with a fixed table by position, so a list that is added, removed or
// created in another place shows up here as well as a changed caption or size.
TEST_F(TagModule, ThirtyListsInOrderWithTheirCaptionsAndSizes)
{
    struct Expected
    {
        const char *name;
        const char *caption;
        int count;
    };
    // The row order is the order in which the providers are created as children of DM_TAG. A new
    // list needs its row at the same place, not at the end. Captions are compared character by
    // character, including the trailing space some of them have.
    const QList<Expected> expected = {
        {"TAG_TUNI_TIPO", "Tipo de Unidade de Negócio", 7},
        {"TAG_UF", "Unidades Federativas", 27},
        {"TAG_SEXO", "Sexo", 2},
        {"TAG_EST_CIVIL", "Estado Civil", 4},
        {"TAG_SIM_NAO", "Sim/Não? ", 2},
        {"TAG_TIPO_PESSOA", "Pessoa Física ou Jurídica", 2},
        {"TAG_TLOC_TIPO", "Tipo de Localização", 2},
        {"TAG_TFOR_TIPO_COMPRA", "Selecione o tipo de compra", 2},
        {"TAG_PERIODO_ANALISE_COMPRA", "Período de análise de Compras", 2},
        {"TAG_CLASSES_FISCAIS", "Classes Fiscais", 11},
        {"TAG_TIPO_SELECAO_M", "Tipo de Seleção", 2},
        {"TAG_TIPO_SELECAO_F", "Tipo de Seleção", 2},
        {"TAG_TIPO_COBRANCA", "Consulta de Tipos de Cobrança", 2},
        {"TAG_FATOR_PADRAO", "Fator Padrão", 2},
        {"TAG_TIPO_ENDERECAMENTO", "Consulta de Tipos de Endereçamento da Mercadoria no Estoque",
         3},
        {"TAG_TIPO_DEMANDA_MERC", "Tipos de Demanda", 2},
        {"TAG_DIAS_SEMANA", "Dias da Semana", 7},
        {"TAG_VALOR_MIN_COND_VENDA", "Ciritério do Valor Mínimo Para Pedido", 2},
        {"TAG_CONCEITO_CLIENTE_COND_VENDA", "Conceitos do Cliente", 5},
        {"TAG_TIPOS_MOVIMENTACAO", "Tipos de Movimentação", 48},
        {"TAG_NATUREZA_MOVIMENTACAO", "Natureza da Movimentação", 2},
        {"TAG_SIM_NAO_OMIT", "Sim / Não / Omitido", 3},
        {"TAG_TIPO_VENDA_PADRAO", "Tipos de Venda", 3},
        {"TAG_CRITERIO_ACRES_PRAZO_COND_VENDA", "Critérios Para Acréscimo de Prazo ", 4},
        {"TAG_TIPO_BLOQUEIO", "Tipos Bloqueio", 7},
        {"TAG_TIPO_PRAZO_COND_VENDA", "Tipos de Prazos Para Venda", 8},
        {"TAG_PISCOF", "PIS/COFINS antecipado", 2},
        {"TAG_TIPO_PAGAMENTO", "Formas de Pagamento", 22},
        {"TAG_TIPO_NOTA_TEMP", "Tipo da Nota Extra-Venda", 19},
        {"TAG_ORIGEM_VENDA", "Seleção da Origem da Venda", 9},
    };
    // An empty name matches every provider, and findChildren returns direct children in the order
    // they were added to the parent, which is what makes the comparison by index meaningful.
    const QList<TNTagProvider *> providers =
        DM_TAG->findChildren<TNTagProvider *>(QString(), Qt::FindDirectChildrenOnly);
    // A fatal check, because the loop below indexes providers with the positions of expected and
    // would run past the end of a shorter list.
    ASSERT_EQ(providers.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const TNTagProvider *p = providers[i];
        EXPECT_EQ(p->objectName(), QString::fromLatin1(expected[i].name));
        // Captions hold accented letters and are decoded as UTF-8; the object names are plain
        // ASCII, so Latin-1 is enough for them.
        EXPECT_EQ(p->Caption(), QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(p->TagList().Count(), expected[i].count);
        // The first separator has to start right where the code ends: in "S - Sim" the code has
        // length 1 and " - " is found at index 1. A line without a separator gives -1 and fails.
        for (const QString &line : p->TagList().Strings()) // "code - text", a valid code
            EXPECT_TRUE(TNTag::IsValidId(TNTag::ExtractId(line)) &&
                        line.indexOf(QStringLiteral(" - ")) == TNTag::ExtractId(line).size())
                << line.toStdString();
    }
    EXPECT_EQ(DM_TAG->TAG_PISCOF->TagList().Strings(),
              (QStringList{QStringLiteral("S - Sim"), QStringLiteral("N - Não")}));
    // This text differs by one letter from the TV line of the movement list, and the next test
    // expects the two lines to be different.
    EXPECT_TRUE(DM_TAG->TAG_TIPO_NOTA_TEMP->TagList().Strings().contains(
        QStringLiteral("TV - Retorno de Valilhame ou Sacaria")));
    // Index 5 is the sixth line, so this fixes its position too; the space at its end is part of
    // the text.
    EXPECT_EQ(DM_TAG->TAG_TIPO_PRAZO_COND_VENDA->TagList().Strings().at(5),
              QStringLiteral("DI - Prazo Diferenciado "));
}

// The movement list and the extra-sale note list have codes in common. A text changed in one of
// them must be changed in the other too, except for the two codes named below.
TEST_F(TagModule, MovementKindsShareTheExtraSaleNoteTexts)
{
    // Joining the codes into one string checks all 48 and their order in a single comparison.
    QStringList ids;
    for (const QString &line : DM_TAG->TAG_TIPOS_MOVIMENTACAO->TagList().Strings())
        ids << TNTag::ExtractId(line);
    EXPECT_EQ(ids.join(QLatin1Char(',')),
              QStringLiteral("DC,DF,OS,OE,TS,VM,RE,RS,BO,VI,EV,TV,MV,DV,NE,VF,RF,RA,RG,EG,EA,RB,"
                             "RC,RM,RT,RP,RO,SP,IM,CO,EC,VO,RX,CS,ET,SV,SC,RR,RD,EP,EB,EM,DE,BE,PS,"
                             "RI,TI,TE"));
    const TNTag &moves = DM_TAG->TAG_TIPOS_MOVIMENTACAO->TagList();
    const TNTag &notes = DM_TAG->TAG_TIPO_NOTA_TEMP->TagList();
    for (const QString &note : notes.Strings()) {
        const QString id = TNTag::ExtractId(note);
        // FindEntry fills this with the whole line, code included, so it can be compared directly
        // with the note's line. Codes that the movement list lacks are skipped.
        QString move;
        if (!moves.FindEntry(id, move))
            continue;
        // BO and TV are worded differently in the two lists, and the test fails if somebody makes
        // them equal.
        if (id == QLatin1String("BO") || id == QLatin1String("TV"))
            EXPECT_NE(move, note);
        else
            EXPECT_EQ(move, note);
    }
    // Samples of full texts, among them the movement list's own wording of BO and TV, which the
    // loop above only proves to be different from the notes.
    for (const char *line :
         {"BO - Bonificação, Doação ou Brinde - Saída", "TV - Retorno de Vasilhame ou Sacaria",
          "VF - Remessa para Venda Fora (em veículo)",
          "SP - Lançamento Efetuado a Título de Baixa de Estoque Decorrente de Perda, Roubo ou "
          "Deterioração",
          "RR - Ressarcimento ICMS RET p/ Substituição Tributária",
          "TE - Transferência de Estoque - Entrada"})
        EXPECT_TRUE(moves.Strings().contains(QString::fromUtf8(line))) << line;
}

// Follows one panel from the unit's stored payment codes to its place beside the selection list,
// then checks repeated and refused calls.
TEST_F(TagModule, BillingDefinitionsListTheUnitsPaymentKinds)
{
    // Four codes are stored but the panel is expected to show three lines: CT, DN and IM appear
    // with their texts, and TR is left out.
    ShellSql(QStringLiteral("UPDATE tpar_faturamento_atacado SET tpar_tipo_pagamento = "
                            "'CT;TR;DN;IM' WHERE tpar_unidade_fk_pk = 1"));
    QWidget host;
    host.resize(600, 300);
    // The host owns the selection list and, as its parent, the panels created below, so leaving
    // the test destroys them all.
    auto *selection = new TNTagSelection(&host);
    selection->setGeometry(20, 30, 150, 100);

    // A blank unit gives no panel and no error, while the unit with spaces around it in the next
    // call is accepted as 1.
    EXPECT_EQ(DM_TAG->ShowBillingDefinitions(selection, QStringLiteral("  ")), nullptr);
    QFrame *panel = DM_TAG->ShowBillingDefinitions(selection, QStringLiteral(" 1 "));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &host);
    // The list ends at 20 + 150 = 170 and the panel starts 10 pixels further, at 180. Top and
    // width are the list's own; the height is 300, not the list's 100.
    EXPECT_EQ(panel->geometry(), QRect(180, 30, 150, 300));
    // It follows the list when the layout moves or widens it, never standing over it.
    host.show();
    // Now 40 + 250 + 10 gives x = 300, and the width grows to 250. Qt holds back move and resize
    // events for a hidden widget, so the host has to be shown before this. The geometry is read at
    // once, without running the event loop, so the panel must follow during the call.
    selection->setGeometry(40, 30, 250, 100);
    EXPECT_EQ(panel->geometry(), QRect(300, 30, 250, 300));
    EXPECT_EQ(panel->lineWidth(), 2);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(Qt::white));
    auto *title = panel->findChild<QLabel *>(QStringLiteral("lblTitle"));
    auto *list = panel->findChild<QLabel *>(QStringLiteral("lblDefinitions"));
    // Stops the test here if a label is missing, since both pointers are dereferenced below.
    ASSERT_TRUE(title && list);
    EXPECT_EQ(title->text(), QStringLiteral("Definições do Faturamento:"));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(list->text().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("CT - Cartão"), QStringLiteral("DN - Dinheiro"),
                           QStringLiteral("IM - Imposto")}));

    // A second call builds another panel and does not reuse or remove the first; whoever wants
    // only one has to delete the old one.
    QFrame *second = DM_TAG->ShowBillingDefinitions(selection, QStringLiteral("1"));
    EXPECT_NE(second, panel);
    EXPECT_EQ(host.findChildren<QFrame *>(QStringLiteral("BillingDefinitions")).size(), 2);

    // The unit text reaches SQL only as an integer.
    try {
        // Text that is not a number has to raise an error quoting the text as given. Coming back
        // normally counts as a failure.
        DM_TAG->ShowBillingDefinitions(selection, QStringLiteral("1 OR 1=1"));
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("1 OR 1=1")));
    }
    // Still two, so the refused call left no panel behind in the host.
    EXPECT_EQ(host.findChildren<QFrame *>(QStringLiteral("BillingDefinitions")).size(), 2);
}

using SearchModule = ShellFixture;

// Checks the lookup called directly and then through an edit's callback, with a known and an
// unknown code each time.
TEST_F(SearchModule, PostalCodeCompletionFillsOrClearsTheEditsInfo)
{
    // Country, state and city go in by turns so that each row can refer to the one before it. Rows
    // already present are kept as they are.
    ShellSql(QStringLiteral(
        "INSERT INTO tloc_pais VALUES ('BR', 'BRASIL') ON CONFLICT DO NOTHING;"
        "INSERT INTO tloc_uf VALUES ('SP', 'SÃO PAULO', 'BR') ON CONFLICT DO NOTHING;"
        "INSERT INTO tloc_cidade_cep (tloc_cidade_cep_pk, tloc_nome, tloc_uf_fk, tloc_tipo) "
        "VALUES ('01001000', 'SAO PAULO', 'SP', 'CI') ON CONFLICT DO NOTHING"));
    TInfoCidadeCEP info;
    // The code is stored as eight digits, yet it is found when given with a hyphen, and CEP in the
    // result has the hyphen.
    EXPECT_TRUE(DM_SEARCH->CompleteCEP(QStringLiteral("01001-000"), info));
    EXPECT_EQ(info.CEP, QStringLiteral("01001-000"));
    EXPECT_EQ(info.Cidade + QLatin1Char('|') + info.UF + QLatin1Char('|') + info.Pais,
              QStringLiteral("SAO PAULO|SP|BRASIL"));
    EXPECT_FALSE(DM_SEARCH->CompleteCEP(QStringLiteral("99999999"), info));

    TNKeyEdit edit;
    edit.OnRequestInfo = [](QWidget *sender) { DM_SEARCH->CEPRequestInfo(sender); };
    edit.SetText(QStringLiteral("01001000"));
    EXPECT_EQ(edit.GetInfoText(), QStringLiteral("SAO PAULO,SP,BRASIL"));
    // The unknown code comes after the known one on purpose: an empty info text now proves that
    // the earlier city was cleared.
    edit.SetText(QStringLiteral("99999999"));
    EXPECT_EQ(edit.GetInfoText(), QString());
}

TEST_F(SearchModule, LookupsAreNamedChildrenAndOpenNothingWhenCreated)
{
    QStringList names;
    // The search is recursive, so the 16 counted below include queries nested deeper. This loop
    // has to run before the queries further down are opened.
    for (const TNQuery *q : DM_SEARCH->findChildren<TNQuery *>()) {
        names << q->objectName();
        EXPECT_FALSE(q->Active()) << q->objectName().toStdString();
    }
    EXPECT_EQ(names.size(), 16);
    EXPECT_TRUE(names.contains(QStringLiteral("QRY_USUARIO_EX_")));

    // The special-access row of a user in a unit.
    ShellSql(QStringLiteral("INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk, tsys_caixa, tsys_cod_cartao_sup_uk) "
                            "VALUES (700, 1, 'S', 123456)"));
    TNQuery &ex = *DM_SEARCH->QRY_USUARIO_EX_;
    // Both parameters are set before Open, as they select the single row of user 700 in unit 1.
    ex.SetParam(QStringLiteral("TSYS_UNIDADE_FK_PK"), 1);
    ex.SetParam(QStringLiteral("TSYS_USUARIO_FK_PK"), 700);
    ex.Open();
    EXPECT_EQ(ex.RecordCount(), 1);
    EXPECT_EQ(ex.FieldByName(QStringLiteral("TSYS_CAIXA"))->AsString(), QStringLiteral("S"));
    EXPECT_EQ(ex.FieldCount(), 14);

    // The units of a user, with their labels.
    TNQuery &units = *DM_SEARCH->QRY_USUARIO_UNIDADE;
    // User 700 is expected to belong to exactly one unit; linking that user to another would break
    // the count below.
    units.SetParam(QStringLiteral("TLNK_USUARIO_FK"), 700);
    units.Open();
    EXPECT_EQ(units.RecordCount(), 1);
    EXPECT_EQ(units.FieldByName(QStringLiteral("TLNK_UNIDADE_FK"))->DisplayLabel(),
              QStringLiteral("Código"));
    EXPECT_EQ(units.FieldByName(QStringLiteral("TUND_RAZAO_SOCIAL"))->AsString(),
              QStringLiteral("ZEMORA COMERCIO DE VAREJO LTDA"));
    // The parameter queries must still be closed after the lookups above have been opened.
    EXPECT_FALSE(DM_PARAMS->QRY_GERAL_EMPRESA_->Active());
    EXPECT_FALSE(DM_PARAMS->QRY_FATURAMENTO_ATACADO_->Active());
}

using ParamsModule = ShellFixture;

// The arguments are the goods code, the secondary code and the unit whose parameter decides
// whether the secondary code is shown.
TEST_F(ParamsModule, GoodsCodeByTheUnitsSecondaryCodeParameter)
{
    MakeShellUser(703, QStringLiteral("teste3"), {5});
    // An upsert, so unit 5 ends up with 'N' even if it already had a row with another value.
    ShellSql(
        QStringLiteral("INSERT INTO tpar_geral_empresa VALUES (5, 'N') "
                       "ON CONFLICT (tpar_unidade_fk_pk) DO UPDATE SET tpar_usa_codigo_sec = 'N'"));
    TNQuery &q = *DM_PARAMS->QRY_GERAL_EMPRESA_;
    const QString unitParam = QStringLiteral("TPAR_UNIDADE_FK_PK");

    // Closed before: left open for the unit asked.
    EXPECT_EQ(FormatMercCode(1234, 5, 5), QStringLiteral("1234"));
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.ParamValue(unitParam).toInt(), 5);
    // Unit 1 shows both codes, joined by a point. This call finds the query open for unit 5 and
    // needs the parameter of another unit.
    EXPECT_EQ(FormatMercCode(1234, 5, 1), QStringLiteral("1234.5"));
    // Open for another unit before: reopened for it afterwards.
    EXPECT_EQ(q.ParamValue(unitParam).toInt(), 5);
    EXPECT_TRUE(q.Active());
    // Reading the field shows that unit 5's row was really loaded again, not just its parameter
    // put back.
    EXPECT_EQ(q.FieldByName(QStringLiteral("TPAR_USA_CODIGO_SEC"))->AsString(),
              QStringLiteral("N"));
    // A unit without parameters shows both codes.
    EXPECT_EQ(FormatMercCode(7, 0, 999), QStringLiteral("7.0"));
}

} // namespace

// Nothing opens the query here, so the first Locate has to open it and still find its fields.
TEST_F(SearchModule, PostalCodeKeyProviderWorksFromItsFirstOpening)
{
    ShellSql(QStringLiteral(
        "INSERT INTO tloc_pais VALUES ('BR', 'BRASIL') ON CONFLICT DO NOTHING;"
        "INSERT INTO tloc_uf VALUES ('SP', 'SÃO PAULO', 'BR') ON CONFLICT DO NOTHING;"
        "INSERT INTO tloc_cidade_cep (tloc_cidade_cep_pk, tloc_nome, tloc_uf_fk, tloc_tipo) "
        "VALUES ('01001000', 'SAO PAULO', 'SP', 'CI'), ('13000000', 'CAMPINAS', 'SP', 'CI') "
        "ON CONFLICT DO NOTHING"));
    TNKeyProvider provider;
    provider.SetQuery(DM_SEARCH->QRY_CIDADE_CEP);
    // Each entry pairs a position with a table and field; the assignment replaces the whole list.
    provider.KeyList().Strings() = {QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK"),
                                    QStringLiteral("1=TLOC_CIDADE_CEP.TLOC_NOME")};
    provider.SearchField = QStringLiteral("TLOC_CIDADE_CEP_PK");
    provider.InfoField = QStringLiteral("TLOC_NOME");
    // After a successful Locate the query stands on the row found, which is why the city name can
    // be read from it next.
    EXPECT_TRUE(provider.Locate(QStringLiteral("13000000")));
    EXPECT_EQ(DM_SEARCH->QRY_CIDADE_CEP->FieldByName(QStringLiteral("TLOC_NOME"))->AsString(),
              QStringLiteral("CAMPINAS"));
    EXPECT_FALSE(provider.Locate(QStringLiteral("99999999")));
}
