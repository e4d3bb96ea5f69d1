// Every register of the client walked over its demo set, loaded as scripts/run.sh loads it, by
// the demo's super user in the program's main window: opened through its menu item, the first
// record its search lists chosen and shown, edited and the edit cancelled, edited again and
// saved as shipped. The card, store and PDV forms whose road needs a whole demo record are
// walked to the save, checked with SQL.
#include "app/tests/demofixture.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
#include "stores_pos/man_difusao_pdv.h"
#include "stores_pos/man_estab_tef_oper_rede.h"
#include "stores_pos/man_loja_sap.h"
#include "stores_pos/man_param_serv_pdv_update.h"
#include "stores_pos/man_rede_cartao.h"
#include "stores_pos/par_faturamento_atacado.h"
#include "ui/browse/nbrowse.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include "testsupport/programfolderlock.h"

#include <QAbstractButton>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string>

namespace {

// The parameter is the class name of a form, and every widget is reached through that name alone,
// so one test body serves registers of different types.
class DemoWalkTest : public DemoFixture, public ::testing::WithParamInterface<std::string>
{
};

// A form that does not fit the walk (modal, no visible search panel, no key edit in it, no edit or
// cancel button) is skipped rather than failed. For the others each step needs the state left by
// the one before: a record shown, then editing, then back to the record.
TEST_P(DemoWalkTest, ShowsEditsCancelsAndSavesItsFirstDemoRecord)
{
    const QString className = QString::fromStdString(GetParam());
    // The entry may be null, so it is tested before its flags are read; openAsUser is then still
    // called with the null entry.
    const TMenuEntry *entry = MenuEntryOf(className);
    if (entry && (entry->Flags & mfModal))
        GTEST_SKIP() << "a modal window, not a register";
    openAsUser(className, entry);
    // A fatal assertion inside a helper returns from the helper alone, so the test has to look for
    // the failure itself and stop before it uses a form that did not open.
    if (HasFatalFailure())
        return;
    TNForm *task = window->FormOf(className);
    ASSERT_NE(task, nullptr) << "no open form of the class";
    // The widgets are found by object name, as the walk does not know the form's type. findChild
    // gives null when no child has the name, so renaming one of these three turns the walk into a
    // skip, not a failure.
    auto *panel = task->findChild<QWidget *>(QStringLiteral("FSearchPanel"));
    auto *editButton = task->findChild<QAbstractButton *>(QStringLiteral("FEditButton"));
    auto *cancelButton = task->findChild<QAbstractButton *>(QStringLiteral("FCancelButton"));
    if (!panel || !panel->isVisible() || panel->findChildren<TNKeyEdit *>().isEmpty() ||
        !editButton || !cancelButton)
        GTEST_SKIP() << "no search of records";

    // Marks the end of the presenter's list of windows shown so far; every check of the whole walk
    // counts from here, which keeps windows shown while the form opened out of it.
    const qsizetype before = presenter->records().size();
    QStringList key;
    QString failure;
    if (!searchFirstRecord(*panel, editButton, key, failure))
        FAIL() << failure.toStdString();
    const QString keyText = key.join(u'/');
    // Rereads the list on each call, so a later call also covers the earlier steps. TNFBrowse
    // windows are left out because the search may show one: with `before` at 3 and a TNFBrowse
    // followed by a message added since, the result holds the message alone.
    const auto others = [&] {
        QStringList shown;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = before; i < records.size(); ++i)
            if (records[i].className != QLatin1String("TNFBrowse"))
                shown << records[i].className + QStringLiteral(": ") + records[i].text;
        return shown;
    };
    ASSERT_TRUE(others().isEmpty())
        << "on searching " << keyText.toStdString() << ": " << others().join(u'|').toStdString();
    ASSERT_TRUE(shownAndEnabled(editButton))
        << "the record " << keyText.toStdString() << " cannot be edited";

    QTest::mouseClick(editButton, Qt::LeftButton);
    letEventsRun();
    ASSERT_TRUE(others().isEmpty())
        << "on editing " << keyText.toStdString() << ": " << others().join(u'|').toStdString();
    ASSERT_TRUE(shownAndEnabled(cancelButton)) << "not editing " << keyText.toStdString();

    // Cancelled (confirmed when the form asks): back to the record, nothing else shown.
    const qsizetype beforeCancel = presenter->records().size();
    // The answer is set before the click because QTest delivers the click at once: a question the
    // form asks is already up before mouseClick returns.
    presenter->answer(QStringLiteral("Sim"));
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    letEventsRun();
    // Read again after the save below, so this reference must follow the presenter's live list; a
    // copy taken here would miss the windows the save shows.
    const QList<Zemora::ModalRecord> &records = presenter->records();
    // A window is accepted here when it offers a "&Sim" button, that is, when it is a question; a
    // plain message after the cancel fails. The ampersand is part of the button's text, as Qt
    // marks the shortcut letter with it.
    for (qsizetype i = beforeCancel; i < records.size(); ++i)
        EXPECT_TRUE(records[i].buttons.contains(QStringLiteral("&Sim")))
            << "on cancelling: " << records[i].text.toStdString();
    // The disabled cancel button is the sign that editing has ended. As an expectation it does not
    // stop the test, so the save below is still tried.
    EXPECT_FALSE(cancelButton->isEnabled()) << "still editing after the cancel";

    // Edited again and saved as shipped (confirmed when the form asks): the demo record passes
    // its form's checks, the form says at most that it succeeded and shows the record again.
    // Left out: the users' register, whose edit is saved only with the password's confirmation
    // typed again.
    auto *applyButton = task->findChild<QAbstractButton *>(QStringLiteral("FApplyButton"));
    // A form without an apply button ends its walk with the cancel, and the checks at the end
    // still run for it.
    if (applyButton && className != QLatin1String("TManUsuarios")) {
        QTest::mouseClick(editButton, Qt::LeftButton);
        letEventsRun();
        ASSERT_TRUE(shownAndEnabled(applyButton)) << "not editing " << keyText.toStdString();
        const qsizetype beforeSave = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        QTest::mouseClick(applyButton, Qt::LeftButton);
        letEventsRun();
        // Beyond questions, a text is let through when it contains "sucesso" in lower case, since
        // the comparison is case-sensitive: "Processo concluído com sucesso." passes, any other
        // plain message fails.
        for (qsizetype i = beforeSave; i < records.size(); ++i)
            EXPECT_TRUE(records[i].buttons.contains(QStringLiteral("&Sim")) ||
                        records[i].text.contains(QStringLiteral("sucesso")))
                << "on saving " << keyText.toStdString() << ": " << records[i].text.toStdString();
        EXPECT_FALSE(cancelButton->isEnabled()) << "still editing after the save";
    }
    // Both checks come last and cover the walk as a whole: the error reports are counted from
    // `before`, so one raised while searching or cancelling fails the test here even if the later
    // steps went well.
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join(u'|').toStdString();
    EXPECT_TRUE(errorReports(before).isEmpty()) << errorReports(before).join(u'|').toStdString();
}

// The forms whose road needs a whole demo record, walked to the save through their menu items.
class DemoRoadTest : public DemoFixture
{
protected:
    // Opens the form through its menu entry and casts it to `F`; a form that is missing or of
    // another type gives null. A function that returns a value cannot use ASSERT, so the failure
    // is recorded here and each caller must stop on null itself.
    template <class F> F *open(const char *className)
    {
        const QString name = QLatin1String(className);
        openAsUser(name, MenuEntryOf(name));
        auto *form = dynamic_cast<F *>(window->FormOf(name));
        EXPECT_NE(form, nullptr) << className;
        return form;
    }
    // Types `text` over the content of `edit` and presses Return.
    void enter(QWidget *edit, const QString &text)
    {
        showActive(*window);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        letEventsRun();
    }
    // Clicks `button`, answering "Sim" to the question it asks.
    void confirmed(QAbstractButton *button)
    {
        // Has to come before the click: the question is asked while the click is being handled, so
        // an answer set afterwards would be too late for it.
        presenter->answer(QStringLiteral("Sim"));
        QTest::mouseClick(button, Qt::LeftButton);
        letEventsRun();
    }
    // The windows shown since `from` but the questions answered "Sim", as "header: text".
    QStringList messages(qsizetype from) const
    {
        // Questions are told from messages by their "&Sim" button. Unlike the walk's filter this
        // one does not look at the class, so a browse window without that button would be listed
        // too.
        QStringList shown;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = from; i < records.size(); ++i)
            if (!records[i].buttons.contains(QStringLiteral("&Sim")))
                shown << records[i].header + QStringLiteral(": ") + records[i].text;
        return shown;
    }
    // The label with this object name must exist in the form, as it is read without a test. Its
    // text is how these tests tell the modes apart: "Consultando" with a record shown, "Editando"
    // while it is edited.
    static QString status(const QWidget *form)
    {
        return named<QLabel>(form, "FStatusValueLabel")->text();
    }
    // Searches the record `key` typed into the search edit `edit`, edits it, lets `change` type
    // into it and saves it; true when it was saved with no other window shown.
    template <class F>
    bool editAndSave(F *form, QWidget *edit, const QString &key,
                     const std::function<void()> &change)
    {
        // Taken before the search, so that a window shown at any step, not just by the save, makes
        // the result false.
        const qsizetype before = presenter->records().size();
        // Back from the record shown to the search.
        auto *search = form->template findChild<QAbstractButton *>(QStringLiteral("FSearchButton"));
        // Needed when the same form is used for a second record, as with the two card networks:
        // the form then still shows the first. Where the button is absent, hidden or disabled the
        // step is passed over.
        if (search && search->isVisible() && search->isEnabled()) {
            QTest::mouseClick(search, Qt::LeftButton);
            letEventsRun();
        }
        enter(edit, key);
        EXPECT_EQ(status(form), QStringLiteral("Consultando")) << key.toStdString();
        QTest::mouseClick(named<QAbstractButton>(form, "FEditButton"), Qt::LeftButton);
        letEventsRun();
        EXPECT_EQ(status(form), QStringLiteral("Editando")) << key.toStdString();
        // Runs between entering edit mode and saving. It may type nothing and merely check what is
        // shown, in which case the record is saved unchanged.
        change();
        confirmed(named<QAbstractButton>(form, "FApplyButton"));
        EXPECT_EQ(messages(before), QStringList()) << key.toStdString();
        EXPECT_EQ(status(form), QStringLiteral("Consultando")) << key.toStdString();
        // Repeats the two final checks as a value for the caller. The expectations on the status
        // before and during the edit are recorded as failures but do not enter this result.
        return messages(before).isEmpty() && status(form) == QLatin1String("Consultando");
    }
};

TEST_F(DemoRoadTest, CardNetworksSaveAsShipped)
{
    auto *form = open<TManRedeCartao>("TManRedeCartao");
    ASSERT_NE(form, nullptr);
    // `row` is the stored record as the query below joins it, in the order name, NSU integration,
    // CNPJ, establishment; the network's name is cut from its first part.
    const struct
    {
        const char *code, *nsu, *row;
    } networks[] = {{"0101", "A", "REDE DEMO UM|A|11222333000181|01"},
                    {"0102", "B", "REDE DEMO DOIS|B|11444777000161|02"}};
    for (const auto &n : networks) {
        const QString code = QLatin1String(n.code);
        const QString name = QString::fromLatin1(n.row).section(u'|', 0, 0);
        // The save is the form's: it writes an audit entry naming the network.
        const auto audits = [&] {
            return ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_audit WHERE "
                                             "tsys_tipo = 'A' AND tsys_objeto = 'dados da rede "
                                             "de Cartão %1 - %2'")
                                  .arg(code, name))
                .toInt();
        };
        // The count is compared with its value before the save, since earlier saves of the same
        // network leave matching entries too: if 3 exist, exactly 4 must exist afterwards.
        const int audited = audits();
        EXPECT_TRUE(editAndSave(form, form->EDT_CONSULTA_REDE, code, [&] {
            // Checks that the edit shows the stored value before saving; a wrong value shown here
            // could otherwise be written back by the save.
            EXPECT_EQ(form->EDT_TTES_NSU_INTEGRACAO->Text(), QLatin1String(n.nsu));
        }));
        // Nothing was typed, so the row must equal the shipped one. Joining with || gives NULL as
        // soon as one column is NULL, so a match also shows that the save emptied none of the
        // four.
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT ttes_nome || '|' || ttes_nsu_integracao || "
                                            "'|' || ttes_cnpj || '|' || ttes_id_estabelecimento "
                                            "FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk = "
                                            "'%1'")
                                 .arg(code)),
                  QLatin1String(n.row));
        EXPECT_EQ(audits(), audited + 1) << n.code;
    }
}

TEST_F(DemoRoadTest, StoreTwoSavesItsBillingAndStoreSettings)
{
    // Billing and PDV parameters: the message edited, every other value as shipped.
    auto *billing = open<TParFaturamentoAtacado>("TParFaturamentoAtacado");
    ASSERT_NE(billing, nullptr);
    // Holds the select list together with its FROM and WHERE, so the query needs just "SELECT " in
    // front. The edited message comes first and is followed by the seven values that must survive
    // the save.
    const QString fields = QStringLiteral(
        "tpar_mensagem_rodape_cupom || '|' || tpar_cliente_padrao_aserv_fkn || '|' || "
        "tpar_vend_padrao_varejo_fkn || '|' || tpar_grupo_celular || '|' || tpar_cup_desc_min || "
        "'|' || tpar_codigo_cup_desc_fkn || '|' || tpar_cartao_parcelamento_fk || '|' || "
        "tpar_tipo_pagamento FROM tpar_faturamento_atacado WHERE tpar_unidade_fk_pk = 2");
    EXPECT_TRUE(
        editAndSave(billing, named<QWidget>(billing, "FEditUnit"), QStringLiteral("2"), [&] {
            typeInto(billing->Edit(QStringLiteral("TPAR_MENSAGEM_RODAPE_CUPOM")),
                     QStringLiteral("VOLTE SEMPRE"));
        }));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT ") + fields),
              QStringLiteral("VOLTE SEMPRE|10017|2|CEL|20.00|3|1|CT, DN"));

    // Its store row: the server's name edited; signed, in the diffusion, off the demo's service.
    auto *store = open<TManLojaSap>("TManLojaSap");
    ASSERT_NE(store, nullptr);
    // The store is searched by its unit number, 2, while the row's own key is 1002; the query
    // below therefore selects by loja_zemora_uk and reads the key back as its first value.
    EXPECT_TRUE(editAndSave(store, named<QWidget>(store, "FEditUnit"), QStringLiteral("2"), [&] {
        // The diffusion test reads this name from the table instead of expecting a fixed text, so
        // it holds whether this save has run before it or not.
        typeInto(store->EDT_NOME_SERVIDOR_PDV, QStringLiteral("SRV02"));
    }));
    // The last five flags are joined without a separator, which gives "NNNNN" when all of them are
    // off.
    EXPECT_EQ(
        ShellValue(QStringLiteral(
            "SELECT loja_sap_pk || '|' || nome_servidor_pdv || '|' || ativa_difusao || '|' || "
            "assinatura || '|' || nome_servico || '|' || ativa_transacao || ativa_reducaoz || "
            "ativa_vale || ativa_transacao_rfc || ativa_reducaoz_rfc FROM tloja_sap WHERE "
            "loja_zemora_uk = 2")),
        QStringLiteral("1002|SRV02|S|SRVLOJA02|Loja02|NNNNN"));
}

TEST_F(DemoRoadTest, TefEstablishmentsListTheAcceptedOperatorsAndTakeAnIdentifier)
{
    auto *form = open<TManCadTEFOperadoraXAutorizadora>("TManCadTEFOperadoraXAutorizadora");
    ASSERT_NE(form, nullptr);
    // This is the form's own dataset, not a copy: Locate moves the cursor that the grid steps
    // below depend on.
    TNQuery &rows = *form->QRY_DADOS;
    // Each store with each network's accepted operators: 0101 takes 1, 2 and 3, 0102 takes 1
    // and 2; store 2's establishment at 0101 for operator 1 is shown.
    ASSERT_TRUE(rows.Locate(QStringLiteral("UNIDADE;COD_REDE;COD_OPERADORA"),
                            QVariantList{2, QStringLiteral("0101"), 1}));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("TLNK_IDENTIFICADOR_ESTAB"))->AsString(),
              QStringLiteral("1020304050"));
    EXPECT_FALSE(rows.Locate(QStringLiteral("UNIDADE;COD_REDE;COD_OPERADORA"),
                             QVariantList{2, QStringLiteral("0102"), 3}));
    // Network 0101 contributes 3 operators and 0102 contributes 2, so each store adds 5 rows; 4
    // stores would give 20. IS DISTINCT FROM also counts stores whose type is NULL, which a plain
    // <> would drop.
    EXPECT_EQ(form->LBL_DADOS_SELECIONADOS->text(),
              QStringLiteral("Dados Selecionados: %1")
                  .arg(ShellValue(QStringLiteral("SELECT count(*) * 5 FROM tund_unidade WHERE "
                                                 "tund_tipo_unidade IS DISTINCT FROM 'D'"))));

    // The identifier typed into store 2's row of network 0102 and operator 2 is stored.
    const qsizetype before = presenter->records().size();
    // Puts the cursor on the row to edit, since the earlier searches moved it or found nothing;
    // the grid cell is then taken from the dataset's current row.
    ASSERT_TRUE(rows.Locate(QStringLiteral("UNIDADE;COD_REDE;COD_OPERADORA"),
                            QVariantList{2, QStringLiteral("0102"), 2}));
    showActive(*window);
    form->GRD_DADOS->setFocus();
    // Column 3 is the cell whose text ends up in tlnk_identificador_estab. A change in the order
    // of the grid's columns has to be followed here.
    form->GRD_DADOS->setCurrentIndex(form->GRD_DADOS->model()->index(rows.CurrentRow(), 3));
    // F2 opens the editor of the current cell, so focus and current index must be set first;
    // without an editor CellEditor() has nothing to type into and the test stops.
    QTest::keyClick(form->GRD_DADOS, Qt::Key_F2);
    QLineEdit *cell = form->GRD_DADOS->CellEditor();
    ASSERT_NE(cell, nullptr);
    cell->selectAll();
    QTest::keyClick(cell, Qt::Key_Delete);
    QTest::keyClicks(cell, QStringLiteral("2202"));
    // Return closes the editor and is the last input: no button is pressed, so the value must
    // reach the table from the grid itself.
    QTest::keyClick(cell, Qt::Key_Return);
    letEventsRun();
    EXPECT_EQ(messages(before), QStringList());
    // Of the rows listed for store 2, the shipped identifier and the new one are expected.
    // string_agg skips NULL, so a stored row without an identifier would not appear in the text.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tlnk_rede_autoriz_fk_pk || '/' || "
                                        "tlnk_operadora_cartao_fk_pk || '=' || "
                                        "tlnk_identificador_estab, ',' ORDER BY 1) FROM "
                                        "tlnk_unid_operadora_cartao WHERE tlnk_unidade_fk_pk = 2")),
              QStringLiteral("0101/1=1020304050,0102/2=2202"));
}

TEST_F(DemoRoadTest, PdvDatabaseUpdateIsPublishedToEveryStoreServerAndReleased)
{
    auto *form = open<TManParamServPdvUpdate>("TManParamServPdvUpdate");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->CurrentMode(), TManParamServPdvUpdate::Mode::Browse);
    ASSERT_TRUE(form->BtnNew->isEnabled());
    EXPECT_TRUE(form->BtnDeploy->isEnabled());

    // Removed with its content when the test ends, so the file has to be read by the form before
    // then; the waits below see to that.
    QTemporaryDir files;
    QFile gdb(files.filePath(QStringLiteral("DBUPDATE.GDB")));
    ASSERT_TRUE(gdb.open(QIODevice::WriteOnly));
    // Plain filler is enough here: what is checked afterwards is that the stored digest matches
    // the stored bytes.
    gdb.write(QByteArray(4096, 'u'));
    // Closing flushes the buffered bytes, so the form reads all 4096 of them from disk.
    gdb.close();
    const qsizetype before = presenter->records().size();
    QTest::mouseClick(form->BtnNew, Qt::LeftButton);
    letEventsRun();
    typeInto(form->EDT_FILE, gdb.fileName());
    confirmed(form->BtnSave);
    // Runs the event loop for up to 30 seconds. The form can still be enabled right after the
    // click, so that alone proves nothing; the message must have come too.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->isEnabled() && !messages(before).isEmpty(); }, 30000));
    EXPECT_EQ(messages(before), QStringList(QStringLiteral("CONCLUÍDO: Processo concluído com "
                                                           "sucesso.")));
    // One entry for each server row: its key, its status and whether the stored digest equals the
    // upper-case MD5 the database computes from the stored file. Publishing must leave "S" and
    // "true" in all three rows.
    const QString rows = QStringLiteral(
        "SELECT string_agg(tsys_export_parametro_pk || '|' || tsys_db_status || '|' || "
        "(tsys_dbupdate_md5 = upper(md5(tsys_dbupdate))), ',' ORDER BY 1) FROM "
        "tsys_export_parametro");
    EXPECT_EQ(ShellValue(rows), QStringLiteral("2|S|true,21|S|true,30|S|true"));

    // A fresh mark is needed: counted from `before`, the publishing message would end the next
    // wait at once and appear in the expected list as well.
    const qsizetype beforeRelease = presenter->records().size();
    confirmed(form->BtnDeploy);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->isEnabled() && !messages(beforeRelease).isEmpty(); }, 30000));
    EXPECT_EQ(messages(beforeRelease),
              QStringList(QStringLiteral("CONCLUÍDO: Processo concluído com sucesso.")));
    // The same query shows that the release turns the status from "S" to "N" and leaves file and
    // digest matching.
    EXPECT_EQ(ShellValue(rows), QStringLiteral("2|N|true,21|N|true,30|N|true"));
}

TEST_F(DemoRoadTest, DiffusionListsStoreTwoAndUploadsItsDump)
{
    // Declared before the scope guard and so destroyed after it, which keeps the folder locked
    // while the clean-up removes the dump.
    ProgramFolderLock programFolder; // the exporter writes the dump beside the program
    const auto cleanUp = [] {
        QDir(ExePath() + QStringLiteral("temploja")).removeRecursively();
        ShellSql(QStringLiteral("DELETE FROM tsys_export_dump_chamada"));
    };
    // Run once at the start too, since leftovers of an interrupted run would add rows to the call
    // table that is compared below.
    cleanUp();
    // A guard rather than a last statement, because a failed ASSERT returns from the middle of the
    // test.
    const auto cleanUpAfter = qScopeGuard(cleanUp);
    auto *form = open<TManDifusaoPdv>("TManDifusaoPdv");
    ASSERT_NE(form, nullptr);
    TNQuery &stores = *form->CDS_UNIDADES_SERV;
    ASSERT_EQ(stores.RecordCount(), 1);
    stores.First();
    const QString shown = stores.FieldByName(QStringLiteral("LOJA_ZEMORA"))->AsString() + u'|' +
                          stores.FieldByName(QStringLiteral("LOJA_SAP"))->AsString() + u'|' +
                          stores.FieldByName(QStringLiteral("FANTASIA"))->AsString() + u'|' +
                          stores.FieldByName(QStringLiteral("HOST_SERVIDOR"))->AsString();
    // The host is the store server's name, which the store register edits.
    EXPECT_EQ(shown, QStringLiteral("2|1002|LOJA CENTRO|") +
                         ShellValue(QStringLiteral("SELECT nome_servidor_pdv FROM tloja_sap "
                                                   "WHERE loja_zemora_uk = 2")))
        << shown.toStdString();

    const qsizetype before = presenter->records().size();
    showActive(*window);
    // visualRect gives viewport coordinates, so the click must go to the viewport and not to the
    // grid. Cell (0, 0) belongs to the single store, and clicking its centre sets the mark.
    const QRect mark = form->GRID_UNIDADES->visualRect(form->GRID_UNIDADES->model()->index(0, 0));
    QTest::mouseClick(form->GRID_UNIDADES->viewport(), Qt::LeftButton, {}, mark.center());
    EXPECT_EQ(stores.FieldByName(QStringLiteral("SELECIONADO"))->AsString(), QStringLiteral("S"));
    confirmed(form->FConfirmButton);
    EXPECT_EQ(messages(before), QStringList());
    // All rows of the call table are joined, so a second upload would show up after a ";" and fail
    // the comparison.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(pi_unidade || '|' || pi_opcao || '|' || "
                                        "pi_mensagem, ';') FROM tsys_export_dump_chamada")),
              QStringLiteral("2|C|Arquivo DUMP gerado com sucesso."));
    // The upload also takes the mark off the store again, so a further confirmation would need a
    // new selection.
    EXPECT_EQ(stores.FieldByName(QStringLiteral("SELECIONADO"))->AsString(), QStringLiteral("N"));
}

// Makes one test of each name RegisteredClasses() gives, so a form added there is walked without a
// change here. FormClassName forms the test's name, which GoogleTest requires to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Registered, DemoWalkTest, ::testing::ValuesIn(RegisteredClasses()),
                         FormClassName);

} // namespace
