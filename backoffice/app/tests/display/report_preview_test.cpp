// Every report form the menu reaches, confirmed on the demo data as the super user: its preview
// (text or banded) shows at least one page and closes; the forms close with Esc.
#include "app/tests/display/clientdisplay.h"

namespace {

class ReportPreviewTest : public ClientDisplayTest
{
protected:
    // Runs the client through `cases` as the super user; every report's pages.
    void run(const QList<ReportCase> &cases)
    {
        const int reportsBefore = ErrorReportCount();
        login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), false);
        for (const ReportCase &c : cases) {
            walk(c);
            if (HasFatalFailure())
                return;
        }
        exitProgram();
        EXPECT_EQ(runClient(), 0);
        EXPECT_FALSE(road.failed())
            << road.failure().toStdString()
            << "\nmodal windows: " << road.modalTexts().join(u'|').toStdString();
        EXPECT_TRUE(road.finished());
        for (const ReportCase &c : cases)
            EXPECT_GE(pages.value(c.report, 0), 1) << c.report.toStdString();
        EXPECT_EQ(ErrorReportCount(), reportsBefore) << "errors reported";
    }
};

// The listings of the commercial registers.
TEST_F(ReportPreviewTest, CommercialReports)
{
    run({
        {QStringLiteral("TRelCnfFornecedor"), QStringLiteral("MG_MAN_FORNECEDOR_"), {}},
        {QStringLiteral("TRelCnfCliente"), QStringLiteral("MG_MAN_CLIENTES_VAREJO_"), {}},
        {QStringLiteral("TRelCnfCondVenda"), QStringLiteral("MG_MAN_CONDICAO_VENDA_"), {}},
        // The promotions of the year.
        {QStringLiteral("TRelCnfPromocaoDotz"), QStringLiteral("MG_MAN_PROMOCAO_DOTZ"),
         [](TNForm *form) {
             TypeInto(form, "EDT_DATA_INICIAL", QStringLiteral("01/01/2026"));
             TypeInto(form, "EDT_DATA_FINAL", QStringLiteral("31/12/2026"));
         }},
    });
}

// The listings of stores, PDVs, cards and users, and the PDV network map of yesterday (store 2's
// server and PDV answer nowhere in the demo: OFFLINE beside the central figures).
TEST_F(ReportPreviewTest, StoresPosReports)
{
    run({
        {QStringLiteral("TRelIntPDV"), QStringLiteral("MG_RelatriodeMapadeRede1_"),
         [](TNForm *form) { TypeInto(form, "EDT_DATA_BASE", DaysAgo(1)); }},
        {QStringLiteral("TRelCnfCartaoCredito"), QStringLiteral("MG_MAN_CARTAO_CREDITO_"), {}},
        {QStringLiteral("TRelCnfPosControleProdutoGrupo"),
         QStringLiteral("MG_MAN_POS_CONTROLE_PRODUTO_GRUPO_"),
         {}},
        {QStringLiteral("TRelCnfPosControleProdutoTipo"),
         QStringLiteral("MG_MAN_POS_CONTROLE_PRODUTO_TIPO_"),
         {}},
        {QStringLiteral("TRelCnfPosControleUnidadeTipo"),
         QStringLiteral("MG_MAN_POS_CONTROLE_UNIDADE_TIPO_"),
         {}},
        {QStringLiteral("TRelCnfGrupoUnidades"), QStringLiteral("MG_MAN_GRUPO_UNIDADES_"), {}},
        {QStringLiteral("TRelCnfUsuarios"), QStringLiteral("MG_MAN_USUARIOS_"), {}},
        {QStringLiteral("TRelCnfCidadeCEP"), QStringLiteral("MG_MAN_CIDADES_CEP_"), {}},
    });
}

// The fiscal listings and the sales reports, over the demo's last week of store 2, and the
// ticket of yesterday's phone insurance (coupon 9018 of store 2's printer 1).
TEST_F(ReportPreviewTest, FiscalReports)
{
    const auto lastWeek = [](TNForm *form) {
        TypeInto(form, "EDT_DATA_INICIAL", DaysAgo(7));
        TypeInto(form, "EDT_DATA_FINAL", DaysAgo(0));
    };
    const auto store2LastWeek = [lastWeek](TNForm *form) {
        TypeInto(form, "FEditUnit", QStringLiteral("2"));
        lastWeek(form);
    };
    run({
        {QStringLiteral("TRelCnfEquipamentoECF"), QStringLiteral("MG_MAN_EQUIPAMENTO_ECF_"), {}},
        {QStringLiteral("TRelCNFRegistro60M"), QStringLiteral("MG_MAN_REGISTRO60M_"),
         store2LastWeek},
        {QStringLiteral("TRelFatVendasComDesconto"), QStringLiteral("MG_REL_FAT_VENDAS_DESCONTO_"),
         lastWeek},
        {QStringLiteral("TRelFatVendasComDescontoSumarizado"),
         QStringLiteral("MG_REL_FAT_VENDAS_DESCONTO_SUMARIZADO_"), lastWeek},
        {QStringLiteral("TRelFisNfceSequencia"), QStringLiteral("MG_REL_FIS_NFCE_SEQUENCIA_"),
         store2LastWeek},
        // The discounts granted (layout 3), checked in its parameters.
        AnaliseOperacoesLastWeek(),
        {QStringLiteral("TRelBilheteSeguro"), QStringLiteral("MG_MAN_BILHETE_SEGURO"),
         [](TNForm *form) {
             TypeInto(form, "FEditUnit", QStringLiteral("2"));
             TypeInto(form, "EDT_DATA_EMISSAO", DaysAgo(1));
             TypeInto(form, "EDT_NUMERO_ECF", QStringLiteral("1"));
             TypeInto(form, "EDT_CONSULTA_COO", QStringLiteral("9018"));
         }},
    });
}

} // namespace
