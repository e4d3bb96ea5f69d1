/*
 * Tests the report that compares a day's sales between the tills (PDV), the store's server
 * (SRV_PDV) and the central copy (CONCENTRADOR). Temporary Firebird databases play servers and
 * tills, closed or silent loopback ports play hosts that are down, and the central figures are
 * rows in the shell database. Most tests register stores and tills, call open() and confirm(),
 * then read the result table through rows() or the drawn report; the rule codes are also checked
 * by running the store query directly. The fixed clock and the day in Dia must agree, since the
 * form proposes the clock's date.
 */
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/kernel/nsecurity.h"
#include "core/report/nbandedreport.h"
#include "stores_pos/rel_dm_mapa_rede_pdv.h"
#include "stores_pos/rel_integracao_pdv.h"
#include "stores_pos/tests/storesposfixture.h"
#include "testsupport/storedb.h"
#include "testsupport/tcplisteners.h"
#include "testsupport/testenv.h"
#include "ui/apps/app_errh.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/prefs/nlogcontrol.h"
#include "ui/report/nbandedpreview.h"
#include "ui/report/tests/bandedfitcheck.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The quotes belong to the value, so it goes straight into SQL text. It must be the same day as
// the clock set in SetUp, or the form's default date finds no sales.
const QString Dia = QStringLiteral("'2026-03-10'");

// A loopback port that was free a moment ago and is closed now: a connect is refused at once.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port is 0, which asks the system to pick a free one; getsockname
    // then reads the number back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    // The address holds the port in network byte order, so it is turned round before use as a
    // number.
    return ntohs(a.sin_port);
}

// A coupon sale of `bruto` on `caixa` (fiscal machine = caixa).
void sale(StoreDb &db, int loja, int caixa, int cupom, const QString &bruto,
          const QString &status = QStringLiteral("MA"))
{
    // Writes an order and its coupon under the same store, number, till and serial, with the
    // amount on the coupon alone. For store 7, till 1 and coupon 101 the serial becomes 'S1', the
    // one dayClose builds for that till. The COMMIT makes the rows visible to the connections the
    // form opens later.
    db.isql(QStringLiteral(
                "INSERT INTO TPED_PEDIDO_VENDA (TPED_UNIDADE_FK_PK, TPED_NUMERO_PEDIDO_PK, "
                "TPED_CAIXA_FK_PK, TPED_SERIAL_ECF_PK, TPED_DATA_PEDIDO, TPED_TIPO_VENDA, "
                "TPED_STATUS_PEDIDO) VALUES (%1, %3, %2, 'S%2', %5, 'P', '%6');\n"
                "INSERT INTO TNOT_ECF (TNOT_UNIDADE_FK_PK, TNOT_NUMERO_CUPOM_PK, TNOT_CAIXA_FK_PK, "
                "TNOT_NUMERO_SERIE_PK, TNOT_DATA_EMISSAO, TNOT_NUMERO_MAQUINA_PK, "
                "TNOT_VALOR_BRUTO) VALUES (%1, %3, %2, 'S%2', %5, %2, %4);\nCOMMIT;\n")
                .arg(loja)
                .arg(caixa)
                .arg(cupom)
                .arg(bruto, Dia, status));
}

// The day-close of `caixa`'s machine: gross `bruto` and the 60A totals `items` (code, value).
void dayClose(StoreDb &db, int loja, int caixa, const QString &bruto,
              const QList<std::pair<QString, QString>> &items)
{
    // The serial and machine number follow the same pattern as in sale(), so both refer to one
    // machine. The surcharge is 0, and no cancellations or discounts are written.
    QString sql =
        QStringLiteral("INSERT INTO TFIS_REGISTRO60M (TFIS_UNIDADE_FK_PK, TFIS_DATA_EMISSAO_PK, "
                       "TFIS_NUMERO_SERIE_PK, TFIS_NUMERO_MAQUINA_PK, TFIS_CONTADOR_REDUCAO_Z, "
                       "TFIS_VENDA_BRUTA, TFIS_VALOR_ACRESCIMO, TFIS_DATA_EMISSAO_RZ) VALUES "
                       "(%1, %3, 'S%2', %2, 1, %4, 0, %3);\n")
            .arg(loja)
            .arg(caixa)
            .arg(Dia, bruto);
    // One 60A row per pair, under the same store, day and serial as the 60M row. An empty list
    // leaves a day-close without totals.
    for (const auto &[code, value] : items)
        sql += QStringLiteral("INSERT INTO TFIS_REGISTRO60A (TFIS_UNIDADE_FK_PK, "
                              "TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_SERIE_PK, "
                              "TFIS_SITUACAO_TRIBUTARIA_PK, TFIS_TOTALIZADOR_PARCIAL) VALUES "
                              "(%1, %3, 'S%2', '%4', %5);\n")
                   .arg(loja)
                   .arg(caixa)
                   .arg(Dia, code, value);
    // Header and items run as one script with a single COMMIT at the end.
    db.isql(sql + QStringLiteral("COMMIT;\n"));
}

// Sets up the clock, the shared data module and a user allowed in stores 3, 7 and 9. Tests add
// only the stores and tills they need, with store() and pdv().
class RelIntegracaoPdvTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Stops the clock at 18:00 on 10 March 2026, so the proposed date is the day that sale()
        // and dayClose() write.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 10), QTime(18, 0)); });
        // The data module is a global created without an owner, so TearDown has to delete it.
        CreateDM_MAPA_REDE_PDV(nullptr);
        // The module expects its password encrypted, so the plain test password is encrypted
        // before it is set.
        DM_MAPA_REDE_PDV->Password = NSecurity::EncryptString(TestEnv::fbPassword());
        MakeShellUser(702, QStringLiteral("senha"), {3, 7, 9});
        ASSERT_TRUE(LoginAs(702, 7));
        clean();
    }
    void TearDown() override
    {
        // The form goes before the data module, whose probe it uses during a run. The links go
        // before clean() but after the form, which may have reached databases through them.
        form.reset();
        delete DM_MAPA_REDE_PDV;
        for (const QString &link : std::as_const(links))
            QFile::remove(link);
        clean();
        // Takes the fixed time out again, so that it does not reach into later tests.
        Clock::setSource({});
        StoresPosFixture::TearDown();
    }
    // The rows of this test's stores 3, 7 and 9.
    static void clean()
    {
        // The items carry no store number and are found through their treducaoz row, so they must
        // be deleted before it.
        ShellSql(QStringLiteral(
            "DELETE FROM tloja_sap WHERE loja_zemora_uk IN (3, 7, 9); "
            "DELETE FROM tcxa_caixa WHERE tcxa_unidade_fk_pk IN (3, 7, 9); "
            "DELETE FROM ttransacao WHERE numero_loja_uk IN (3, 7, 9); "
            "DELETE FROM treducaoz_item WHERE numero_reducaoz_fk_uk IN (SELECT id_pk FROM "
            "treducaoz WHERE numero_loja_uk IN (3, 7, 9)); "
            "DELETE FROM treducaoz WHERE numero_loja_uk IN (3, 7, 9)"));
    }
    // One number serves as both key and store number. An empty host registers a store without a
    // server, so only the central copy is left to report.
    static void store(int loja, const QString &host)
    {
        ShellSql(QStringLiteral("INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, "
                                "host_servidor) VALUES (%1, %1, '%2')")
                     .arg(loja)
                     .arg(host));
    }
    static void pdv(int loja, int caixa, const QString &ip)
    {
        ShellSql(QStringLiteral("INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, "
                                "tcxa_nome, tcxa_ip) VALUES (%1, %2, 'CAIXA %2', '%3')")
                     .arg(loja)
                     .arg(caixa)
                     .arg(ip));
    }
    // A PDV's address within TCXA_IP's 40 characters: a short link to the database file.
    QString pdvPlace(const StoreDb &db)
    {
        // The process id keeps parallel runs apart and the list size keeps the tills of one test
        // apart.
        const QString link = QStringLiteral("/tmp/zp%1_%2.fdb").arg(::getpid()).arg(links.size());
        // QFile::link does not replace an existing file, so a link left over under the same name
        // has to go first.
        QFile::remove(link);
        EXPECT_TRUE(QFile::link(db.path(), link));
        links << link;
        return TestEnv::fbHost() + QLatin1Char(':') + link;
    }
    // A loopback address on which nothing listens: the store or till counts as OFFLINE at once,
    // without waiting for a time-out.
    static QString down() { return QStringLiteral("127.0.0.1/%1").arg(closedPort()); }
    // Leaves the form on panel 0, the selection. If the local parameters come up first, saving
    // them and opening a new form is enough, since the saved values are found by the second one.
    void open()
    {
        form = openRegistered<TRelIntPDV>(QStringLiteral("TRelIntPDV"));
        ASSERT_NE(form, nullptr);
        if (form->CurrentPanel() == 2) { // first use: no logo is a valid local parameter
            form->FLG_->SaveValues();
            form.reset();
            form = openRegistered<TRelIntPDV>(QStringLiteral("TRelIntPDV"));
        }
        ASSERT_EQ(form->CurrentPanel(), 0);
    }
    // Confirms the selection and answers the report question.
    void confirm(const QString &answer = QStringLiteral("Sim"))
    {
        presenter->answer(answer);
        click(form->FConfirmButton);
    }
    // The main table's rows as "store|LOCAL|pdv|STATUS|OBSERVACAO|COD_MSG", in its order.
    QStringList rows() const
    {
        QStringList out;
        TNQuery &q = *form->CDS_CONSISTENCIAS_;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (const char *name : {"numero_loja_uk", "LOCAL", "NUMERO_IMPRESSORA", "STATUS",
                                     "OBSERVACAO", "COD_MSG"})
                cells << q.FieldByName(QLatin1String(name))->AsString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QString observation(const QString &local, int caixa) const
    {
        TNQuery &q = *form->CDS_CONSISTENCIAS_;
        if (!q.Locate(QStringLiteral("LOCAL;NUMERO_IMPRESSORA"), QVariantList{local, caixa}))
            return QStringLiteral("<none>");
        return q.FieldByName(QStringLiteral("OBSERVACAO"))->AsString();
    }
    std::unique_ptr<TRelIntPDV> form;
    // Filled by pdvPlace(); TearDown removes each link.
    QStringList links;
};

} // namespace

TEST_F(RelIntegracaoPdvTest, ParsesStorePlaces)
{
    const TStorePlace a = ParseStorePlace(QStringLiteral("10.1.2.3"), QStringLiteral("/x.gdb"));
    EXPECT_EQ(a.host, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(a.port, 3050);
    EXPECT_EQ(a.path, QStringLiteral("/x.gdb"));
    const TStorePlace b =
        ParseStorePlace(QStringLiteral("srv/3051:/dados/y.fdb"), QStringLiteral("/x.gdb"));
    EXPECT_EQ(b.host, QStringLiteral("srv"));
    EXPECT_EQ(b.port, 3051);
    EXPECT_EQ(b.path, QStringLiteral("/dados/y.fdb"));
}

// Each place in its row, placeholders for what a place lacks, the report's order.
TEST_F(RelIntegracaoPdvTest, RowsOfEveryPlaceInReportOrder)
{
    StoreDb srv7, pdv1;
    // Server and till get the same sale and day-close, so the till's row is expected to read OK.
    for (StoreDb *db : {&srv7, &pdv1}) {
        sale(*db, 7, 1, 101, QStringLiteral("10"));
        dayClose(*db, 7, 1, QStringLiteral("10"), {{QStringLiteral("T18"), QStringLiteral("10")}});
    }
    store(7, srv7.connectionString());
    // Store 9 has a server that is down and no tills, store 7 one till that answers and one that
    // does not.
    store(9, down());
    pdv(7, 1, pdvPlace(pdv1));
    pdv(7, 2, down());
    open();
    EXPECT_EQ(form->EDT_TIPO_SELECAO_UNIDADE->Text(), QStringLiteral("T"));
    EXPECT_EQ(form->EDT_DATA_BASE->Text(), QStringLiteral("10/03/2026"));
    confirm();
    // Three rows per till of store 7, in the order till, server, central copy. The central tables
    // hold nothing here, so their rows are bare placeholders. Till 2 being down does not affect
    // its server row, which is ONLINE but without figures. Store 9 has no till to name and gets a
    // single row with number 0.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("7|PDV|1|ONLINE|OK|OK"),
                                   QStringLiteral("7|SRV_PDV|1|ONLINE|DIFERENÇA|OK"),
                                   QStringLiteral("7|CONCENTRADOR|1|ONLINE||"),
                                   QStringLiteral("7|PDV|2|OFFLINE||OK"),
                                   QStringLiteral("7|SRV_PDV|2|ONLINE||"),
                                   QStringLiteral("7|CONCENTRADOR|2|ONLINE||"),
                                   QStringLiteral("9|SRV_PDV|0|OFFLINE||")}));
    ASSERT_FALSE(presenter->records().isEmpty());
    EXPECT_EQ(presenter->records().last().className, QStringLiteral("TNBandedPreview"));

    // Page model: header texts, a group per store with the titles, status colours.
    const TNBandedReport &r = *form->FReport;
    QStringList all;
    QList<quint32> statusColors;
    for (int p = 0; p < r.PageCount(); ++p) {
        all += r.PageTexts(p);
        // Collects the colours in drawing order, so they line up one to one with the seven rows
        // above.
        for (const TPageItem &item : r.Pages()[p].items)
            if (item.text == QLatin1String("ONLINE") || item.text == QLatin1String("OFFLINE"))
                statusColors << item.color;
    }
    EXPECT_TRUE(all.contains(QStringLiteral("Relatório de Verificação de Integração PDV")));
    EXPECT_TRUE(all.contains(QStringLiteral("Centros Selecionados:  Todos")));
    EXPECT_TRUE(all.contains(QStringLiteral("Período Selecionado: 10/03/2026")));
    // Two stores make two groups, and each repeats the column titles.
    EXPECT_EQ(all.count(QStringLiteral("CENTRO")), 2);
    EXPECT_EQ(all.count(QStringLiteral("BRT. CUPOM")), 2);
    EXPECT_TRUE(all.contains(QStringLiteral("10,00")));
    // The fourth and seventh entries differ, matching the OFFLINE rows of till 2 and of store 9's
    // server.
    EXPECT_EQ(statusColors, (QList<quint32>{0x00FF00, 0x00FF00, 0x00FF00, 0x004242FF, 0x00FF00,
                                            0x00FF00, 0x004242FF}));
    // Rows: the server's "DIFERENÇA" with "OK" yellow, the others uncoloured.
    QList<quint32> rowColors;
    // In the data band the text "7" is the store cell, one per row of store 7. Index 0 is
    // therefore till 1's own row and index 1 its server row.
    for (const TPageItem &item : r.Pages()[0].items)
        if (item.band == QLatin1String("Dados") && item.text == QLatin1String("7"))
            rowColors << item.color;
    // value() returns 0 past the end of the list, so too few rows fail the comparison instead of
    // stopping the run.
    EXPECT_EQ(rowColors.value(1), 0x0000FFFFu);
    EXPECT_EQ(rowColors.value(0), 0xFFFFFFFFu);
}

// The rule code of the store query, first rule that holds.
TEST_F(RelIntegracaoPdvTest, StoreQueryRuleCodes)
{
    using Items = QList<std::pair<QString, QString>>;
    // Each case fills an empty database in its own way and names the code the query must return
    // for it.
    struct Case
    {
        const char *name;
        std::function<void(StoreDb &)> fill;
        const char *code;
    } cases[] = {
        {"matching day",
         [](StoreDb &db) {
             // Coupon 100, day-close 100 and items 100 agree, which gives "OK".
             sale(db, 7, 1, 1, QStringLiteral("100"));
             dayClose(db, 7, 1, QStringLiteral("100"), Items{{QStringLiteral("T18"), "100"}});
         },
         "OK"},
        {"sales without day-close", [](StoreDb &db) { sale(db, 7, 1, 1, "100"); }, "RZ"},
        {"differing cancellations",
         [](StoreDb &db) {
             sale(db, 7, 1, 1, QStringLiteral("100"));
             // The cancelled item belongs to coupon 1 of till 1, so store, machine and serial 'S1'
             // repeat what sale() wrote.
             db.isql(QStringLiteral(
                 "INSERT INTO TNOT_ITEM_CANCELADO (TNOT_UNIDADE_FK_PK, TNOT_CAIXA_FK_PK, "
                 "TNOT_NUMERO_MAQUINA_PK, TNOT_NUMERO_SERIE_PK, TNOT_DATA_EMISSAO_PK, "
                 "TNOT_NUMERO_CUPOM_PK, TNOT_SEQUENCIA_PK, TNOT_CODIGO_PRIMARIO_PK, "
                 "TNOT_CODIGO_SECUNDARIO_PK, TNOT_VALOR_TOTAL) VALUES "
                 "(7, 1, 1, 'S1', '2026-03-10', 1, 1, 5, 0, 5);\nCOMMIT;\n"));
             // Gross 105 is the sale of 100 plus the cancelled 5, and the items total 100. The
             // cancellation exists only on the coupon side, as dayClose() records none, hence
             // "CC".
             dayClose(db, 7, 1, QStringLiteral("105"), Items{{QStringLiteral("T18"), "100"}});
         },
         "CC"},
        {"day-close only, items differ from net",
         [](StoreDb &db) {
             // No coupons at all: gross 50 without deductions leaves a net of 50, while the items
             // add up to 40, so the code is "VI".
             dayClose(db, 7, 1, QStringLiteral("50"), Items{{QStringLiteral("T18"), "40"}});
         },
         "VI"},
        {"day-close only, items match net",
         [](StoreDb &db) {
             // The same day-close with items of 50 matches the net and gives "VL".
             dayClose(db, 7, 1, QStringLiteral("50"), Items{{QStringLiteral("T18"), "50"}});
         },
         "VL"},
    };
    for (const Case &c : cases) {
        // A new database for every case, so the query sees just the rows of that case and returns
        // exactly one.
        StoreDb db;
        c.fill(db);
        TNSession session;
        TStorePlace place = ParseStorePlace(db.connectionString(), QString());
        // Points the session at the place, using the module's own settings, so the query runs on
        // the same kind of connection as in the report but without the form.
        DM_MAPA_REDE_PDV->Target(session, place);
        session.Connect();
        TNQuery q(&session, TDM_MAPA_REDE_PDV::ConsistenciaSQL);
        q.SetParam(QStringLiteral("DATA_BASE"), QDate(2026, 3, 10));
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1) << c.name;
        // Trimmed, so that padding from a fixed-width result does not disturb the comparison.
        EXPECT_EQ(q.FieldByName(QStringLiteral("COD_MSG"))->AsString().trimmed(),
                  QLatin1String(c.code))
            << c.name;
        // The query is closed while its session is still connected.
        q.Close();
        session.Disconnect();
    }
}

// Whole-number comparison with the server, halves to even.
TEST_F(RelIntegracaoPdvTest, PdvComparedWithServerInWholeUnits)
{
    StoreDb srv, caixa;
    // Each side holds a single coupon whose amount the loop overwrites, so one form can serve all
    // the cases.
    sale(srv, 7, 1, 1, QStringLiteral("0"));
    sale(caixa, 7, 1, 1, QStringLiteral("0"));
    store(7, srv.connectionString());
    pdv(7, 1, pdvPlace(caixa));
    open();
    // Server amount, till amount, expected result. 10.30 rounds to 10 and matches, 10.60 rounds to
    // 11 and does not. The halves show the rule: 2.50 goes down to 2 and equals 2, while 3.50 goes
    // up to 4 and differs from 3.
    const char *const cases[][3] = {{"10.00", "10.30", "OK"},
                                    {"10.00", "10.60", "DIFERENÇA"},
                                    {"2.50", "2.00", "OK"},
                                    {"3.50", "3.00", "DIFERENÇA"}};
    for (const auto &c : cases) {
        srv.isql(QStringLiteral("UPDATE TNOT_ECF SET TNOT_VALOR_BRUTO = %1;\nCOMMIT;\n")
                     .arg(QLatin1String(c[0])));
        caixa.isql(QStringLiteral("UPDATE TNOT_ECF SET TNOT_VALOR_BRUTO = %1;\nCOMMIT;\n")
                       .arg(QLatin1String(c[1])));
        // Every confirm() reads both databases again; declining the report still leaves the rows
        // to look at.
        confirm(QStringLiteral("Não"));
        EXPECT_EQ(observation(QStringLiteral("PDV"), 1), QString::fromUtf8(c[2]))
            << c[0] << " / " << c[1];
    }
    // A PDV that answers but has nothing for the day: one row, "OK", no amounts.
    caixa.isql(QStringLiteral("DELETE FROM TNOT_ECF;\nDELETE FROM TPED_PEDIDO_VENDA;\nCOMMIT;\n"));
    confirm(QStringLiteral("Não"));
    TNQuery &q = *form->CDS_CONSISTENCIAS_;
    // Also places the query on the till's row, which the next three checks read.
    ASSERT_TRUE(q.Locate(QStringLiteral("LOCAL"), QStringLiteral("PDV")));
    EXPECT_EQ(q.FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("ONLINE"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("COD_MSG"))->AsString(), QStringLiteral("OK"));
    // No sale is shown as NULL, not as an amount of zero.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("BRUTO_CUPOM"))->IsNull());
}

// Covers, on one form after another, the choice of units, the logo file and a user with a single
// unit. Both stores are down, so each run finishes quickly with one OFFLINE row per store.
TEST_F(RelIntegracaoPdvTest, ChosenUnitsAndSelectionMessages)
{
    store(3, down());
    store(7, down());
    open();
    typeInto(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("S"));
    QTest::keyClick(form->EDT_TIPO_SELECAO_UNIDADE, Qt::Key_Tab);
    // Clicked directly and not through confirm(): the refusal comes in place of the report
    // question, so there is no answer to queue.
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhuma unidade de negócios foi selecionada."));
    // Return takes each typed unit into the selection before the next is typed.
    for (const char *unit : {"3", "7"}) {
        typeInto(form->EDT_UNIDADE, QLatin1String(unit));
        QTest::keyClick(form->EDT_UNIDADE, Qt::Key_Return);
    }
    confirm();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("3|SRV_PDV|0|OFFLINE||"),
                                   QStringLiteral("7|SRV_PDV|0|OFFLINE||")}));
    EXPECT_TRUE(
        form->FReport->PageTexts(0).contains(QStringLiteral("Centros Selecionados:  (3,7)")));

    // The path is checked when confirming, so a file that does not exist stops the run with a
    // message.
    form->EDT_IMAGEM->SetText(QStringLiteral("/nao/existe.bmp"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Arquivo não localizado! Verifique."));

    // The picture dialog fills the logo, printed in the page header.
    QTemporaryDir folder;
    const QString logo = folder.filePath(QStringLiteral("logo.bmp"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(logo));
    // The file name is queued before the button's handler runs, because the dialog takes its
    // result from the presenter.
    presenter->pushFileName(logo);
    form->EDT_IMAGEMButtonClick();
    ASSERT_EQ(presenter->fileRequests().size(), 1);
    const Zemora::FileDialogRequest request = presenter->fileRequests().first();
    EXPECT_EQ(request.caption, QStringLiteral("Selecione a imgem a ser impressa como logomarca."));
    EXPECT_EQ(request.directory, QStringLiteral("/"));
    EXPECT_EQ(request.filter, QStringLiteral("Bitmaps (*.bmp);;JPG(*.jpg)"));
    EXPECT_EQ(form->EDT_IMAGEM->Text(), logo);
    click(form->FSelectButton); // back from the local parameters
    confirm();
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    bool printed = false;
    // An image item carries the bytes of the file as they are on disk, so the logo is recognised
    // by comparing them whole.
    for (const TPageItem &item : form->FReport->Pages()[0].items)
        printed = printed || item.image == bytes;
    EXPECT_TRUE(printed);
    // Closed before the login changes, so that the next form is built for the new user.
    form.reset();

    // A user of a single unit does not choose units.
    MakeShellUser(703, QStringLiteral("senha"), {7});
    ASSERT_TRUE(LoginAs(703, 7));
    open();
    EXPECT_FALSE(form->PNL_TIPO_SELECAO_UNIDADE->isVisible());
}

// A host that never answers costs the probe's time-out, once for the store however many of its
// places are silent, the form disabled meanwhile; one whose port answers without being a
// database ends the run with the data-access error.
TEST_F(RelIntegracaoPdvTest, SilentAndRefusingHosts)
{
    // Accepts connections but never answers, so every place pointing at it can only end by
    // time-out.
    ServidorMudo mudo;
    // Server and PDVs silent: probed together, the store costs one time-out.
    const QString silent = QStringLiteral("127.0.0.1/%1").arg(mudo.port());
    store(7, silent);
    pdv(7, 1, silent);
    pdv(7, 2, silent);
    open();
    // Looked at on every pass of the events the wait processes.
    bool disabledMeanwhile = false;
    // The timer fires only if events are processed while the form waits, so it also shows that the
    // wait does not block the event loop. The form is the connection's context, which ends the
    // connection along with it.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, form.get(),
                     [&] { disabledMeanwhile = disabledMeanwhile || !form->isEnabled(); });
    look.start(20);
    const TRemoteProbe &probe = DM_MAPA_REDE_PDV->ClsRemote;
    EXPECT_EQ(probe.Timeout, 5000);
    // The counter runs on from one probe to the next, so only the difference belongs to this run.
    const int timeoutsBefore = probe.TimeoutsTaken();
    confirm(QStringLiteral("Não"));
    look.stop();
    // One time-out for the three silent places, never one each: counted, not timed.
    EXPECT_EQ(probe.TimeoutsTaken() - timeoutsBefore, 1);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(form->isEnabled());
    // A silent server gets one row for the store, listed with till 1, and none with till 2. The
    // tills and the central copy keep a row for each till.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("7|PDV|1|OFFLINE||OK"),
                                   QStringLiteral("7|SRV_PDV|1|OFFLINE||"),
                                   QStringLiteral("7|CONCENTRADOR|1|ONLINE||"),
                                   QStringLiteral("7|PDV|2|OFFLINE||OK"),
                                   QStringLiteral("7|CONCENTRADOR|2|ONLINE||")}));

    ServidorFechaLogo fecha;
    ShellSql(
        QStringLiteral("UPDATE tloja_sap SET host_servidor = '127.0.0.1/%1'").arg(fecha.port()));
    const qsizetype shown = presenter->records().size();
    QString error;
    // Reads the message while the error window is still up, through the handler given to the
    // presenter.
    presenter->push([&error](QWidget &w) {
        if (auto *header = dynamic_cast<TEHeader *>(&w))
            error = header->sttMessage->text();
    });
    click(form->FConfirmButton);
    // Shows that the connection was really made, so the error comes from the failed conversation
    // and not from a refused connect.
    EXPECT_GE(fecha.accepted(), 1);
    // Exactly one window more: the run ends with the error and neither the report question nor a
    // preview follows.
    ASSERT_EQ(presenter->records().size(), shown + 1);
    EXPECT_EQ(presenter->records().last().className, QStringLiteral("TEHeader"));
    EXPECT_FALSE(error.isEmpty());
    // The form must be enabled again on the failing path too, or the user could not go on.
    EXPECT_TRUE(form->isEnabled());
}

// The central copy alone (no server, no PDV with an address): its rule codes, unrounded, and
// the row colours they give; the PDF carries the title.
TEST_F(RelIntegracaoPdvTest, CentralRowsAndTheirColours)
{
    // Till 1 sells 10.004 and closes with 10.004; till 2 sells 5 and has no day-close, so it gets
    // "RZ". The sale of 7 on 11 March has to be left out: counted in, till 1 would reach 17.004
    // and no longer match its day-close.
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_impressora, numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, "
        "valor_bruto, valor_desconto, valor_acrescimo, valor_liquido) VALUES "
        "(943001, 7, 1, 1, 1, 'S1', '2026-03-10 09:00', 'P', 'N', 10.004, 0, 0, 10.004), "
        "(943002, 7, 2, 2, 2, 'S2', '2026-03-10 09:30', 'P', 'N', 5, 0, 0, 5), "
        "(943003, 7, 3, 1, 1, 'S1', '2026-03-11 09:00', 'P', 'N', 7, 0, 0, 7);"
        "INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk, "
        "numero_serie_impressora_uk, data_hora_movimento_uk, valor_acumulado, descontos_icms, "
        "acrescimos_icms, cancelamentos_icms) VALUES "
        "(943001, 7, 1, 1, 'S1', '2026-03-10 22:00', 10.004, 0, 0, 0);"
        "INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, sequencia_uk, valor_imposto) "
        "VALUES (943001, 943001, 1, 10.004)"));
    // An empty host means there is no server to ask, so only CONCENTRADOR rows appear.
    store(7, QString());
    open();
    // Leaving the last field confirms.
    presenter->answer(QStringLiteral("Sim"));
    // The run is started from the keyboard, so the answer is queued by hand above instead of
    // through confirm().
    form->EDT_DATA_BASE->setFocus();
    QTest::keyClick(form->EDT_DATA_BASE, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Leaving the field must start one run, not two, so the question may appear only once.
    EXPECT_EQ(texts().count(QStringLiteral("Os dados foram selecionados com sucesso. Confirma a "
                                           "geração do relatório agora ?")),
              1);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("7|CONCENTRADOR|1|ONLINE|OK|OK"),
                                   QStringLiteral("7|CONCENTRADOR|2|ONLINE|OK|RZ")}));
    QMap<QString, quint32> colours; // by PDV cell
    const TNBandedReport &r = *form->FReport;
    ASSERT_EQ(r.PageCount(), 1);
    // Amounts are printed with decimals, so a bare "1" or "2" in the data band is the till's
    // number.
    for (const TPageItem &item : r.Pages()[0].items)
        if (item.band == QLatin1String("Dados") &&
            (item.text == QLatin1String("1") || item.text == QLatin1String("2")))
            colours[item.text] = item.color;
    EXPECT_EQ(colours.value(QStringLiteral("1")), 0xFFFFFFFFu);
    // The row with code RZ is coloured although its observation reads OK, so the colour follows
    // the code as well.
    EXPECT_EQ(colours.value(QStringLiteral("2")), 0x004080FFu);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("mapa.pdf"));
    ASSERT_TRUE(ExportBandedPDF(r, file, form->windowTitle()));
    QProcess text;
    // Needs the pdftotext program on the machine. "-layout" keeps the columns in place and the
    // last "-" sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(10000));
    // The PDF's "fi" ligature read back as two letters.
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput())
                            .replace(QChar(0xFB01), QStringLiteral("fi"));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Relatório de Verificação de Integração PDV")))
        << pdf.toStdString();
}

// The widest figures the central tables hold, kept to the cent and drawn whole beside the day and
// the PDV: no column cuts a value and no title runs into the next.
TEST_F(RelIntegracaoPdvTest, WidestFiguresDrawnWhole)
{
    // Two sales of 99999999999.99 add up to 199999999999.98, the 'R' one included. The day-close
    // figure 99999999999999.99 is beyond what a double holds to the cent: at that size doubles are
    // 1/64 apart, so .99 would become .984375 and print as ",98".
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_impressora, numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, "
        "valor_bruto, valor_desconto, valor_acrescimo, valor_liquido) VALUES "
        "(943101, 7, 1, 9, 9, 'S9', '2026-03-10 09:00', 'P', 'N', 99999999999.99, "
        "99999999999.99, 99999999999.99, 99999999999.99), "
        "(943102, 7, 2, 9, 9, 'S9', '2026-03-10 09:10', 'R', 'N', 99999999999.99, 0, 0, "
        "99999999999.99);"
        "INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk, "
        "numero_serie_impressora_uk, data_hora_movimento_uk, valor_acumulado, descontos_icms, "
        "acrescimos_icms, cancelamentos_icms) VALUES (943101, 7, 9, 9, 'S9', "
        "'2026-03-10 22:00', 99999999999999.99, 99999999999999.99, 99999999999999.99, "
        "99999999999999.99);"
        "INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, sequencia_uk, valor_imposto) "
        "VALUES (943101, 943101, 1, 99999999999999.99)"));
    store(7, QString());
    open();
    confirm();
    const TNBandedReport &r = *form->FReport;
    ASSERT_GE(r.PageCount(), 1);
    // Searched as whole texts with a decimal comma, so a lost cent or a cut digit fails here.
    EXPECT_TRUE(r.PageTexts(0).contains(QStringLiteral("99999999999999,99")))
        << r.PageTexts(0).join(u'|').toStdString();
    EXPECT_TRUE(r.PageTexts(0).contains(QStringLiteral("199999999999,98")));
    EXPECT_TRUE(r.PageTexts(0).contains(QStringLiteral("10/03/2026")));
    // Looks for values that do not fit their cells, then for faults in the layout as a whole; the
    // entries found are printed on failure.
    const QStringList faults = BandedFitFaults(r);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    const QStringList layoutFaults = BandedLayoutFaults(r);
    EXPECT_TRUE(layoutFaults.isEmpty()) << layoutFaults.join(QLatin1Char('\n')).toStdString();

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("mapa.pdf"));
    ASSERT_TRUE(ExportBandedPDF(r, file, form->windowTitle()));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(10000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    // The day and the PDV stay two values.
    EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("10/03/2026\\s+9\\s"))))
        << pdf.toStdString();
    // The titles of neighbouring columns must have space between them in the PDF text; run
    // together, the pattern would not match.
    EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("BRT\\. CUPOM\\s+BRT\\. RZ"))))
        << pdf.toStdString();
}
