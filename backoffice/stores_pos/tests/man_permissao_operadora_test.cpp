/*
 * Drives the grid in which each unit's services get a means of payment, a limit, an enabled flag
 * and a multiple, through the same keys and buttons a user would press. The tests compare four
 * things after each step: the messages shown, the dataset's state, the stored rows, and the two
 * records of a change, the log file and the audit table. SetUp() seeds two rows for unit 1 and
 * three for unit 2, and the expected strings depend on exactly that start. open() comes before any
 * grid work, and the cell helpers act on whatever row goTo() made current.
 */
#include "core/db/ndataset.h"
#include "shell/modules/dm_system.h"
#include "stores_pos/man_permissao_operadora.h"
#include "stores_pos/tests/storesposfixture.h"
#include "testsupport/testroles.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ntagselection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString SPixExiste =
    QStringLiteral("Já existe um registro de Pix Saque para a unidade selecionada.");

class ManPermissaoOperadoraTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The log is appended to across saves, so lines of an earlier test would spoil the counts.
        removeLog();
        // Unit 1 already has an enabled Pix withdrawal with multiple 20, which the check for a
        // second one relies on. Unit 2 shares no service with unit 1, so after a replication its
        // rows can only have come from the copy.
        ShellSql(QStringLiteral(
            "DELETE FROM tcxa_operadora_meio_pgto; TRUNCATE tsys_usuario_audit;"
            "INSERT INTO tcxa_operadora_meio_pgto VALUES "
            "(1, '@TROCOPREMIADO', 'A', 100, 'S', NULL), (1, '@PIXSAQUE', 'I', 50, 'S', '20'),"
            "(2, '@DOTZ', 'E', 10, 'S', NULL), (2, '@GIFT', 'B', 20, 'N', NULL),"
            "(2, '@SEGURO', 'C', 30, 'S', NULL)"));
    }
    void TearDown() override
    {
        form.reset();
        // Only some tests create the trigger and rename the user, hence IF EXISTS and a plain
        // reset of the name. The trigger has to go before the function it uses, as PostgreSQL
        // refuses to drop a function that a trigger still depends on.
        ShellSql(QStringLiteral("DELETE FROM tcxa_operadora_meio_pgto;"
                                "DROP TRIGGER IF EXISTS ttst_recusa_copia ON "
                                "tcxa_operadora_meio_pgto;"
                                "DROP FUNCTION IF EXISTS ftst_recusa_copia();"
                                "UPDATE tsys_usuario SET tsys_nome = 'USUARIO 701' WHERE "
                                "tsys_usuario_pk = 701"));
        removeLog();
        StoresPosFixture::TearDown();
    }
    void open()
    {
        form = openRegistered<TManPermissaoOperadora>(QStringLiteral("TManPermissaoOperadora"));
        ASSERT_NE(form, nullptr);
        showActive(*form);
    }
    // Handles both shapes the path can have: normally a file, but a directory after the test that
    // blocks the log.
    static void removeLog()
    {
        const QString name = TManPermissaoOperadora::LogFileName();
        QDir(name).removeRecursively();
        QFile::remove(name);
    }
    static QStringList logLines()
    {
        QFile log(TManPermissaoOperadora::LogFileName());
        // No log file yet means no lines, so tests can count before the first save.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // Splitting at the line feed leaves a carriage return at the end of a line where one was
        // written. The expected text of a changed row includes it.
        QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        // Each line starts with the date and time.
        static const QRegularExpression stamp(
            QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d : "));
        for (QString &line : lines) {
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            // The stamp is cut off after its format was checked, so tests can compare whole lines
            // without knowing the time.
            line.remove(stamp);
        }
        return lines;
    }
    // Rows come sorted by service and means, whatever the order of insertion. A dash stands for a
    // null multiple inside a row, and for the whole result when the unit has no rows.
    static QString rows(int unit)
    {
        return ShellValue(
            QStringLiteral("SELECT coalesce(string_agg(tcxa_operadora_fk || ':' || "
                           "tcxa_meio_pagamento || ':' || tcxa_valor_limite || ':' || "
                           "tcxa_habilitado || ':' || coalesce(tcxa_valores_multiplos, '-'), ',' "
                           "ORDER BY tcxa_operadora_fk, tcxa_meio_pagamento), '-') FROM "
                           "tcxa_operadora_meio_pgto WHERE tcxa_unidade_fk_pk = %1")
                .arg(unit));
    }
    // Entries appear in the order they were written, parted by #. The text comes from tsys_objeto,
    // or from tsys_historico where that is null; an empty table gives a dash.
    static QString audits()
    {
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tsys_tipo || '|' || coalesce(tsys_modulo, '') || '|' || "
            "coalesce(tsys_objeto, tsys_historico), '#' ORDER BY tsys_usuario_audit_pk), '-') "
            "FROM tsys_usuario_audit"));
    }
    // Both numbers count from 0, while RecNo() counts from 1, so callers subtract one. Column 1 is
    // the service, 2 the means and 3 the limit.
    void goTo(int row, int column)
    {
        form->FGRD->setFocus();
        form->FGRD->setCurrentIndex(form->FGRD->model()->index(row, column));
    }
    // A new row below the last one, typed cell by cell from the service on; Enter posts it.
    void typeNewRow(const QStringList &values, const QList<int> &multiples = {})
    {
        // Key_Down appends only from the last row, so the unit must already show at least one.
        goTo(form->FGRD->model()->rowCount() - 1, 1);
        QTest::keyClick(form->FGRD, Qt::Key_Down);
        // Without a new row the keys that follow would overwrite the existing one.
        ASSERT_EQ(form->QRY_PERMISSOES->State(), TNDataSetState::Insert);
        typeCells(values, multiples);
    }
    void typeCells(const QStringList &values, const QList<int> &multiples = {})
    {
        // Tab goes between values only, so typing starts in the current cell and a single value
        // changes just that cell. An empty string types nothing and leaves its cell blank.
        for (int i = 0; i < values.size(); ++i) {
            if (i)
                QTest::keyClick(form->FGRD, Qt::Key_Tab);
            QTest::keyClicks(form->FGRD, values.at(i));
        }
        // The multiples come after the cells, because their panel opens only once the row is known
        // to be a Pix withdrawal.
        for (int index : multiples)
            form->EDT_TCXA_VALORES_MULTIPLOS->SetChecked(index, true);
        QTest::keyClick(form->FGRD, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TManPermissaoOperadora> form;
};

} // namespace

TEST_F(ManPermissaoOperadoraTest, SaveChecksAndTheStoredValues)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Permissões para Vendas de Serviços "));
    EXPECT_EQ(form->FEditUnit->Text(), QStringLiteral("1"));
    EXPECT_EQ(form->FGRD->model()->rowCount(), 2);
    // An empty unit must empty the grid rather than show the rows of every unit.
    form->FEditUnit->SetText(QString());
    EXPECT_EQ(form->FGRD->model()->rowCount(), 0) << "no unit, no rows";
    form->FEditUnit->SetText(QStringLiteral("1"));
    // The two buttons exclude each other: replication is open while browsing, saving while a row
    // is being edited.
    EXPECT_TRUE(form->BTN_REPLICAR->isEnabled());
    EXPECT_FALSE(form->BTN_GRAVAR->isEnabled());

    // Each refused case breaks one rule and keeps the rest valid, so the message can be tied to
    // that rule. The saved case comes last, as it adds a row to the unit.
    const struct
    {
        const char *what;
        QStringList values;
        QList<int> multiples;
        QString message; // empty: saved
    } cases[] = {
        {"means outside A to I",
         {"@GIFT", "J", "10", "S"},
         {},
         QStringLiteral("Meios de Pagamento disponíveis: A-Dinheiro, B-Débito, C-Crédito, "
                        "D-Rotativo, E-Dotz, F-Vale compras, G-Marketplace, H-Carteira Digital, "
                        "I - Pix.")},
        {"limit 0",
         {"@GIFT", "B", "0", "S"},
         {},
         QStringLiteral("O limite para solicitar senha precisa ser maior que ZERO.")},
        {"enabled flag",
         {"@GIFT", "B", "10", "X"},
         {},
         QStringLiteral("Informar na opção Habilitado os valores S-Sim ou N-Não.")},
        {"no service", {"", "B", "10", "S"}, {}, QStringLiteral("Informar o nome da Operadora.")},
        {"two multiples",
         {"@pixsaque", "A", "10", "S"},
         {0, 1},
         QStringLiteral("Selecione apenas um valor de múltiplo que será usado como valor "
                        "mínimo de saque.")},
        {"no multiple",
         {"@pixsaque", "A", "10", "S"},
         {},
         QStringLiteral("Selecionar o múltiplo para validação.")},
        {"a second enabled Pix withdrawal", {"@pixsaque", "A", "10", "S"}, {2}, SPixExiste},
        {"typed in lower case", {"@gift", "c", "15", "n"}, {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The number of messages so far is also the index of the next one.
        const int shown = presenter->records().size();
        typeNewRow(c.values, c.multiples);
        if (c.message.isEmpty()) {
            EXPECT_EQ(presenter->records().size(), shown) << texts().join('|').toStdString();
            EXPECT_EQ(form->QRY_PERMISSOES->State(), TNDataSetState::Browse);
        } else {
            // value() gives an empty string when no message came, so the case fails with a
            // readable difference instead of reading past the list.
            EXPECT_EQ(texts().value(shown), c.message);
            EXPECT_TRUE(form->QRY_PERMISSOES->IsEditing()) << "the row stays";
            EXPECT_TRUE(form->BTN_GRAVAR->isEnabled());
            EXPECT_FALSE(form->BTN_REPLICAR->isEnabled());
            QTest::keyClick(form->FGRD, Qt::Key_Escape);
        }
    }
    // Only the last case was stored: @gift, c and n arrive in upper case and 15 as 15.00. None of
    // the refused rows left a trace.
    EXPECT_EQ(rows(1), QStringLiteral("@GIFT:C:15.00:N:-,@PIXSAQUE:I:50.00:S:20,"
                                      "@TROCOPREMIADO:A:100.00:S:-"));

    // The multiples show while the current row is a Pix withdrawal, also one being typed.
    goTo(form->FGRD->model()->rowCount() - 1, 1);
    QTest::keyClick(form->FGRD, Qt::Key_Down);
    EXPECT_FALSE(form->PNL_TPAR_TIPO_PAGAMENTO->isEnabled());
    QTest::keyClicks(form->FGRD, QStringLiteral("@pixsaque"));
    // The service counts once Tab has left the cell, so the panel is checked after it.
    QTest::keyClick(form->FGRD, Qt::Key_Tab);
    EXPECT_TRUE(form->PNL_TPAR_TIPO_PAGAMENTO->isEnabled());
    QTest::keyClick(form->FGRD, Qt::Key_Escape);
    ASSERT_TRUE(form->QRY_PERMISSOES->Locate(QStringLiteral("TCXA_OPERADORA_FK"),
                                             QStringLiteral("@TROCOPREMIADO")));
    EXPECT_FALSE(form->PNL_TPAR_TIPO_PAGAMENTO->isEnabled());

    // The stored Pix withdrawal stays editable: its multiple moved from 20 to 50.
    ASSERT_TRUE(form->QRY_PERMISSOES->Locate(QStringLiteral("TCXA_OPERADORA_FK"),
                                             QStringLiteral("@PIXSAQUE")));
    EXPECT_TRUE(form->PNL_TPAR_TIPO_PAGAMENTO->isEnabled());
    // Index 1 stands for the stored 20, index 2 for 50.
    EXPECT_TRUE(form->EDT_TCXA_VALORES_MULTIPLOS->Checked(1));
    // SetChecked() is called from code, so the dataset is put into edit mode first. The row is
    // itself the unit's enabled Pix withdrawal, and the save passes only if the check for a second
    // one does not count the row being saved.
    form->QRY_PERMISSOES->Edit();
    form->EDT_TCXA_VALORES_MULTIPLOS->SetChecked(1, false);
    form->EDT_TCXA_VALORES_MULTIPLOS->SetChecked(2, true);
    click(form->BTN_GRAVAR);
    EXPECT_EQ(form->QRY_PERMISSOES->State(), TNDataSetState::Browse);
    EXPECT_EQ(rows(1), QStringLiteral("@GIFT:C:15.00:N:-,@PIXSAQUE:I:50.00:S:50,"
                                      "@TROCOPREMIADO:A:100.00:S:-"));
}

TEST_F(ManPermissaoOperadoraTest, EachSavedChangeIsLoggedAndAudited)
{
    // The log goes to the client's log folder, made when missing; nothing is written beside the
    // program, whose folder may be read-only.
    ASSERT_TRUE(QDir(DM_SYSTEM->LogFolder()).removeRecursively());
    // A file from an earlier run would make the check for its absence fail, so it is removed
    // first.
    const QString besideProgram = QCoreApplication::applicationFilePath() + QStringLiteral(".log");
    QFile::remove(besideProgram);
    open();
    // The limit of the prize-change row.
    ASSERT_TRUE(form->QRY_PERMISSOES->Locate(QStringLiteral("TCXA_OPERADORA_FK"),
                                             QStringLiteral("@TROCOPREMIADO")));
    // The row is found by its service, not by a fixed position, and the record number is turned
    // into a grid row.
    goTo(form->QRY_PERMISSOES->RecNo() - 1, 3);
    typeCells({QStringLiteral("150")});
    EXPECT_EQ(rows(1), QStringLiteral("@PIXSAQUE:I:50.00:S:20,@TROCOPREMIADO:A:150.00:S:-"));
    // Both bracketed lists read means, limit, flag, multiple. The blank before the closing bracket
    // is the empty multiple, and the limit appears as 100, without the decimals it has in the
    // table.
    const QString changed =
        QStringLiteral("USUARIO 701 alterou a permissão @TROCOPREMIADO(A) na unidade 1 de (A, "
                       "100, S, ) para (A, 150, S, )\r");
    EXPECT_EQ(logLines(), QStringList{changed});
    // The audit holds the same sentence as the log, without the carriage return.
    EXPECT_EQ(audits(), QStringLiteral("A|Configurações|") + changed.trimmed());
    EXPECT_TRUE(QFile::exists(
        QDir(DM_SYSTEM->LogFolder())
            .filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                      QStringLiteral(".log"))));
    EXPECT_FALSE(QFile::exists(besideProgram));

    // A new row: one inclusion line with its values, no change line.
    ShellSql(QStringLiteral("TRUNCATE tsys_usuario_audit"));
    typeNewRow(
        {QStringLiteral("@DOTZ"), QStringLiteral("E"), QStringLiteral("25"), QStringLiteral("S")});
    ASSERT_EQ(form->QRY_PERMISSOES->State(), TNDataSetState::Browse)
        << texts().join('|').toStdString();
    const QString included =
        QStringLiteral("USUARIO 701 incluiu a permissão @DOTZ(E) na unidade 1 (E, 25, S, )");
    // The new line follows the earlier one, so the log is appended to and not rewritten. The audit
    // table was emptied above and holds only the inclusion.
    EXPECT_EQ(logLines(), (QStringList{changed, included}));
    EXPECT_EQ(audits(), QStringLiteral("I|Configurações|") + included);
    EXPECT_EQ(rows(1), QStringLiteral("@DOTZ:E:25.00:S:-,@PIXSAQUE:I:50.00:S:20,"
                                      "@TROCOPREMIADO:A:150.00:S:-"));
    // Asked as the client's role, which sees the state of its own sessions.
    EXPECT_EQ(TestRoles::psqlAs(TestRoles::appUser(), TestRoles::appPassword(),
                                QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state "
                                               "= 'idle in transaction' AND datname = "
                                               "current_database()"))
                  .trimmed(),
              QByteArray("0"))
        << "each saved row is committed";

    // A close request while a row is edited cancels the row and keeps the form.
    goTo(0, 3);
    QTest::keyClicks(form->FGRD, QStringLiteral("999"));
    ASSERT_TRUE(form->QRY_PERMISSOES->IsEditing());
    // Starts as true, so the form itself must have refused the close.
    bool canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(form->QRY_PERMISSOES->State(), TNDataSetState::Browse);
    EXPECT_EQ(rows(1), QStringLiteral("@DOTZ:E:25.00:S:-,@PIXSAQUE:I:50.00:S:20,"
                                      "@TROCOPREMIADO:A:150.00:S:-"));
}

TEST_F(ManPermissaoOperadoraTest, AnUnwritableLogRefusesTheSave)
{
    open();
    // A directory in the log's place makes opening it as a file fail whatever rights the test runs
    // with, which a read-only file would not do for an administrator.
    ASSERT_TRUE(QDir().mkpath(TManPermissaoOperadora::LogFileName()));
    goTo(0, 3);
    int shown = presenter->records().size();
    typeCells({QStringLiteral("77")});
    EXPECT_GT(presenter->records().size(), shown) << "the file error is shown";
    EXPECT_TRUE(form->QRY_PERMISSOES->IsEditing());
    QTest::keyClick(form->FGRD, Qt::Key_Escape);
    // Counted afresh: the edit has already added messages, and the new row must bring its own.
    shown = presenter->records().size();
    typeNewRow(
        {QStringLiteral("@DOTZ"), QStringLiteral("E"), QStringLiteral("25"), QStringLiteral("S")});
    EXPECT_GT(presenter->records().size(), shown);
    EXPECT_TRUE(form->QRY_PERMISSOES->IsEditing());
    QTest::keyClick(form->FGRD, Qt::Key_Escape);
    // Neither the changed limit nor the new row was stored, so a change that cannot be logged is
    // not made at all.
    EXPECT_EQ(rows(1), QStringLiteral("@PIXSAQUE:I:50.00:S:20,@TROCOPREMIADO:A:100.00:S:-"));
    EXPECT_EQ(audits(), QStringLiteral("-"));
}

TEST_F(ManPermissaoOperadoraTest, ReplicationReplacesTheTargetsRowsOrNothing)
{
    // A name with a quote reaches the statements as a value.
    ShellSql(QStringLiteral(
        "UPDATE tsys_usuario SET tsys_nome = 'ANA D''AVILA' WHERE tsys_usuario_pk = 701"));
    // The login follows the renaming and precedes the form, so the session carries the new name
    // that the audit texts below are compared with.
    ASSERT_TRUE(LoginAs(701, 1));
    open();
    // The form shows unit 1, so this asks for a copy of the unit onto itself, which is refused.
    typeInto(form->EDT_UNIT_REPL, QStringLiteral("1"));
    click(form->BTN_REPLICAR);
    EXPECT_EQ(texts().last(), QStringLiteral("Selecionar unidades de negócios diferentes para "
                                             "replicar as permissões!"));

    // A failing copy leaves the target as it was.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION ftst_recusa_copia() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'recusado'; END $$;"
        "CREATE TRIGGER ttst_recusa_copia BEFORE INSERT ON tcxa_operadora_meio_pgto FOR EACH "
        "ROW WHEN (NEW.tcxa_unidade_fk_pk = 2) EXECUTE FUNCTION ftst_recusa_copia()"));
    // The trigger refuses inserts for unit 2 only, so the copy can fail after the target's old
    // rows were removed. The saved text shows whether they came back.
    const QString before = rows(2);
    typeInto(form->EDT_UNIT_REPL, QStringLiteral("2"));
    const int shown = presenter->records().size();
    click(form->BTN_REPLICAR);
    EXPECT_GT(presenter->records().size(), shown) << "the database error is shown";
    EXPECT_EQ(rows(2), before);
    // The records of the removal have to vanish together with the removal itself.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_audit WHERE tsys_tipo "
                                        "= 'E'")),
              QStringLiteral("0"));

    ShellSql(QStringLiteral("DROP TRIGGER ttst_recusa_copia ON tcxa_operadora_meio_pgto;"
                            "TRUNCATE tsys_usuario_audit"));
    // Clears what the earlier attempts may have written, so the counts below belong to this one
    // run.
    removeLog();
    // The target typed earlier is still 2, so the same request now runs through.
    click(form->BTN_REPLICAR);
    // Unit 2 ends with exactly the two rows of unit 1; its own @DOTZ, @GIFT and @SEGURO are gone,
    // not merged.
    EXPECT_EQ(rows(2), rows(1));
    EXPECT_EQ(rows(2), QStringLiteral("@PIXSAQUE:I:50.00:S:20,@TROCOPREMIADO:A:100.00:S:-"));
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(tsys_tipo || ':' || n, ',' ORDER BY tsys_tipo) FROM (SELECT "
                  "tsys_tipo, count(*) AS n FROM tsys_usuario_audit GROUP BY tsys_tipo) c")),
              QStringLiteral("E:3,I:3"));
    // The filter picks one of the three removals. Here the limit keeps its decimals (20.00),
    // unlike the text of a single saved row, and a null multiple again leaves a blank before the
    // bracket.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tsys_historico || '|' || tsys_nome || '|' || tsys_modulo FROM "
                  "tsys_usuario_audit WHERE tsys_tipo = 'E' AND tsys_historico LIKE '%@GIFT%'")),
              QStringLiteral("USUÀRIO: ANA D'AVILA EXCLUIU A PERMISSÃO @GIFT(B, 20.00, N, ) DA "
                             "UNIDADE: 2|ANA D'AVILA|Configurações"));
    // The record is filed under unit 2, the target, although the user is logged in to unit 1.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tsys_unidade_fk || '|' || tsys_historico FROM tsys_usuario_audit WHERE "
                  "tsys_tipo = 'I' AND tsys_historico LIKE '%@PIXSAQUE%'")),
              QStringLiteral("2|USUÀRIO: ANA D'AVILA INCLUIU A PERMISSÃO @PIXSAQUE(I, 50.00, S, "
                             "20) NA UNIDADE: 2"));
    // The log file gets one line for the whole replication, not one per row as the audit does.
    EXPECT_EQ(logLines().size(), 1);
    // Changing the unit reads the table again; the three rows seeded for unit 2 would show as 3.
    form->FEditUnit->SetText(QStringLiteral("2"));
    EXPECT_EQ(form->FGRD->model()->rowCount(), 2) << "the grid reads the copied rows";
}

// A row the database refuses is logged nowhere (log file and audit); a row it takes, once.
TEST_F(ManPermissaoOperadoraTest, OnlyAStoredChangeIsLogged)
{
    // The trigger fires only when the limit becomes 77, so the same row can be refused with 77 and
    // stored with 150. The code 23514 makes the failure look like a violated check constraint.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION ftst_recusa_copia() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'limite recusado' USING ERRCODE = '23514'; END $$;"
        "CREATE TRIGGER ttst_recusa_copia BEFORE UPDATE ON tcxa_operadora_meio_pgto FOR EACH ROW "
        "WHEN (NEW.tcxa_valor_limite = 77) EXECUTE FUNCTION ftst_recusa_copia()"));
    open();
    // Looks the row up each time, because the @DOTZ row stored by an earlier case can shift its
    // position.
    const auto editLimit = [this](const QString &limit) {
        ASSERT_TRUE(form->QRY_PERMISSOES->Locate(QStringLiteral("TCXA_OPERADORA_FK"),
                                                 QStringLiteral("@TROCOPREMIADO")));
        goTo(form->QRY_PERMISSOES->RecNo() - 1, 3);
        typeCells({limit});
    };
    const auto auditCount = [] {
        return ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_audit")).toInt();
    };
    // Both ways of saving, a new row and an edited one, are tried refused and then stored. The
    // cases run in order on one form, so a refused row that lingered would disturb the next.
    const struct
    {
        const char *name;
        std::function<void()> save;
        bool stored;
    } cases[] = {
        {"a new row of a service and means the unit has",
         [&] {
             // Unit 1 already has @TROCOPREMIADO with means A. The limit of 25 differs, so the
             // refusal comes from the repeated service and means.
             typeNewRow({QStringLiteral("@TROCOPREMIADO"), QStringLiteral("A"),
                         QStringLiteral("25"), QStringLiteral("S")});
         },
         false},
        {"an edited limit the database refuses", [&] { editLimit(QStringLiteral("77")); }, false},
        {"a new row",
         [&] {
             typeNewRow({QStringLiteral("@DOTZ"), QStringLiteral("E"), QStringLiteral("25"),
                         QStringLiteral("S")});
         },
         true},
        {"an edited limit", [&] { editLimit(QStringLiteral("150")); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts and rows are taken anew before each case, as the cases that are stored add to
        // them.
        const qsizetype lines = logLines().size();
        const int audited = auditCount();
        const QString stored = rows(1);
        c.save();
        // A refused row stays in edit mode and a stored one returns to browsing, so the state must
        // be the opposite of c.stored.
        EXPECT_EQ(form->QRY_PERMISSOES->IsEditing(), !c.stored) << texts().join('|').toStdString();
        EXPECT_EQ(rows(1) != stored, c.stored);
        // One line in each place for a stored row and none for a refused one. A line written
        // before the database had its say would show here as one too many.
        EXPECT_EQ(logLines().size(), lines + (c.stored ? 1 : 0));
        EXPECT_EQ(auditCount(), audited + (c.stored ? 1 : 0));
        // A refused row is given up: Escape leaves the cell's editor, then the row.
        if (!c.stored) {
            QTest::keyClick(form->FGRD, Qt::Key_Escape);
            QTest::keyClick(form->FGRD, Qt::Key_Escape);
        }
        EXPECT_FALSE(form->QRY_PERMISSOES->IsEditing());
        // A refused change still held by the dataset could be sent again along with the next save,
        // so giving up the row must clear it as well.
        EXPECT_FALSE(form->QRY_PERMISSOES->UpdatesPending()) << "a given-up row stays pending";
    }
}
