// The client on a real X display, started through the program's own start-up and driven with
// real key and mouse events; modal windows are the real ones, answered as they come up.
#include "app/tests/display/clientdisplay.h"

#include "core/kernel/backgroundworker.h"

namespace {

// The supplier road: login, the menu with the mouse, search, edit and save, a new supplier
// refused for its CNPJ and saved once corrected; pictures of each step kept.
TEST_F(ClientDisplayTest, SupplierRoadWithMouseAndKeys)
{
    Value(QStringLiteral("DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk = 501;"
                         "UPDATE tfor_fornecedor SET tfor_fantasia = 'ALFA' "
                         "WHERE tfor_fornecedor_pk = 100"));
    const QString othersSql = QStringLiteral(
        "SELECT md5(string_agg(t::text, '|' ORDER BY tfor_fornecedor_pk)) FROM tfor_fornecedor t "
        "WHERE tfor_fornecedor_pk NOT IN (100, 501)");
    const QString others = Value(othersSql);
    const auto supplier = [](int code) {
        return Value(QStringLiteral("SELECT tfor_nome_razao || '|' || tfor_fantasia || '|' || "
                                    "tfor_num_documento FROM tfor_fornecedor "
                                    "WHERE tfor_fornecedor_pk = %1")
                         .arg(code));
    };

    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), true);

    // "Gerência de Vendas" > "Cadastro Geral" > "Fornecedor", clicked.
    road.then(
        QStringLiteral("the menu bar"), [] { return true; },
        [] {
            auto *bar = Main()->findChild<QMenuBar *>(QStringLiteral("MainMenu"));
            QAction *group = Main()->MenuItem(QStringLiteral("MG_VAREJO_"));
            const QPoint at = bar->actionGeometry(group).center();
            QTest::mouseMove(bar, at);
            QTest::mouseClick(bar, Qt::LeftButton, {}, at);
        });
    const auto clickIn = [](const QString &menu, const QString &key) {
        auto *popup = Visible<QMenu>(menu);
        QAction *item = Main()->MenuItem(key);
        const QPoint at = popup->actionGeometry(item).center();
        QTest::mouseMove(popup, at);
        QTest::mouseClick(popup, Qt::LeftButton, {}, at);
    };
    road.then(
        QStringLiteral("\"Gerência de Vendas\" open"),
        [] { return Visible<QMenu>(QStringLiteral("MG_VAREJO_Menu")) != nullptr; },
        [clickIn] {
            clickIn(QStringLiteral("MG_VAREJO_Menu"), QStringLiteral("MG_CADASTRO_FAT_"));
        });
    road.then(
        QStringLiteral("\"Cadastro Geral\" open, drawn on the screen"),
        [] {
            auto *submenu = Visible<QMenu>(QStringLiteral("MG_CADASTRO_FAT_Menu"));
            if (!submenu)
                return false;
            // On the screen once the screen shows what the submenu draws.
            const QImage screen = Screens::grabScreen();
            return Screens::sameShare(screen.copy(submenu->geometry()), submenu->grab().toImage()) >
                       0.9 &&
                   Screens::keep(screen, QStringLiteral("menu"));
        },
        [clickIn] {
            clickIn(QStringLiteral("MG_CADASTRO_FAT_Menu"), QStringLiteral("MG_MAN_FORNECEDOR_"));
        });

    // The status panel is hidden while searching: the label's text is checked, not drawn.
    road.then(
        QStringLiteral("the supplier form \"Pesquisando\", drawn"),
        [this] {
            TManFornecedor *form = supplierForm(QStringLiteral("Pesquisando"));
            return form && shot(form, FocusedEdit(form), QStringLiteral("pesquisando"), QString());
        },
        [] {
            TManFornecedor *form = supplierForm();
            RoadDriver::typeOver(form->EDT_CONSULTA_FORNECEDOR, QStringLiteral("100"));
            QTest::keyClick(form->EDT_CONSULTA_FORNECEDOR, Qt::Key_Return);
        });
    road.then(
        QStringLiteral("supplier 100 \"Consultando\", drawn"),
        [this] {
            TManFornecedor *form = supplierForm(QStringLiteral("Consultando"));
            return form && form->EDT_TFOR_FANTASIA->text() == QLatin1String("ALFA") &&
                   shot(form, FocusedEdit(form), QStringLiteral("consultando"),
                        QStringLiteral("Consultando"));
        },
        [] { RoadDriver::click(supplierForm()->FEditButton); });
    road.then(
        QStringLiteral("\"Editando\""),
        [] { return supplierForm(QStringLiteral("Editando")) != nullptr; },
        [] {
            RoadDriver::typeOver(supplierForm()->EDT_TFOR_FANTASIA, QStringLiteral("ALFA NOVA"));
        });
    road.then(
        QStringLiteral("the new name typed, drawn"),
        [this] {
            TManFornecedor *form = supplierForm(QStringLiteral("Editando"));
            return form && form->EDT_TFOR_FANTASIA->text() == QLatin1String("ALFA NOVA") &&
                   shot(form, form->EDT_TFOR_FANTASIA, QStringLiteral("editando"),
                        QStringLiteral("Editando"));
        },
        [] { RoadDriver::click(supplierForm()->FApplyButton); });
    road.answer(QStringLiteral("Os dados estão corretos?"), QStringLiteral("Sim"));
    road.then(
        QStringLiteral("saved, back in \"Consultando\""),
        [] { return supplierForm(QStringLiteral("Consultando")) != nullptr; },
        [&] {
            EXPECT_EQ(supplier(100), QStringLiteral("DISTRIBUIDORA ALFA LTDA|ALFA NOVA|"
                                                    "11444777000161"));
            EXPECT_EQ(Value(othersSql), others) << "only the edited row changed";
            RoadDriver::click(supplierForm()->FNewButton);
        });

    // A new supplier: a wrong CNPJ refused, then corrected and saved.
    road.then(
        QStringLiteral("\"Incluindo\", drawn"),
        [this] {
            TManFornecedor *form = supplierForm(QStringLiteral("Incluindo"));
            return form && shot(form, FocusedEdit(form), QStringLiteral("incluindo"),
                                QStringLiteral("Incluindo"));
        },
        [] {
            TManFornecedor *form = supplierForm();
            RoadDriver::typeOver(form->EDT_TFOR_FORNECEDOR_PK, QStringLiteral("501"));
            RoadDriver::typeOver(form->EDT_TFOR_NOME_RAZAO, QStringLiteral("FORNECEDOR DELTA"));
            RoadDriver::typeOver(form->EDT_TFOR_FANTASIA, QStringLiteral("DELTA"));
            RoadDriver::typeOver(form->EDT_TFOR_NUM_DOCUMENTO, QStringLiteral("60701190000105"));
            RoadDriver::click(form->FApplyButton);
        });
    // The CNPJ is checked before the question.
    road.answer(QStringLiteral("CNPJ inválido!"), QStringLiteral("OK"));
    road.then(
        QStringLiteral("still \"Incluindo\", the CNPJ focused"),
        [] {
            TManFornecedor *form = supplierForm(QStringLiteral("Incluindo"));
            return form && form->EDT_TFOR_NUM_DOCUMENTO->hasFocus();
        },
        [&] {
            EXPECT_EQ(supplier(501), QString()) << "nothing written";
            TManFornecedor *form = supplierForm();
            RoadDriver::typeOver(form->EDT_TFOR_NUM_DOCUMENTO, QStringLiteral("33000167000101"));
            RoadDriver::click(form->FApplyButton);
        });
    road.answer(QStringLiteral("Os dados estão corretos?"), QStringLiteral("Sim"));
    road.then(
        QStringLiteral("the new supplier saved, \"Consultando\""),
        [] { return supplierForm(QStringLiteral("Consultando")) != nullptr; },
        [&] {
            EXPECT_EQ(supplier(501), QStringLiteral("FORNECEDOR DELTA|DELTA|33000167000101"));
            EXPECT_EQ(Value(othersSql), others);
        });
    closeSupplierForm();
    exitProgram();

    EXPECT_EQ(runClient(), 0);
    EXPECT_FALSE(road.failed()) << road.failure().toStdString() << "\nmodal windows: "
                                << road.modalTexts().join(u'|').toStdString();
    EXPECT_TRUE(road.finished());
}

// The user's session ended from outside while a supplier is being edited: the session watch
// shows "SESSÃO ENCERRADA" at its next check, the program's run ends, the edit is not written.
TEST_F(ClientDisplayTest, SessionEndedFromOutsideEndsTheProgram)
{
    Value(QStringLiteral("UPDATE tfor_fornecedor SET tfor_fantasia = 'BETA' "
                         "WHERE tfor_fornecedor_pk = 200"));
    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), false);
    editSupplier(QStringLiteral("200"));
    auto checks = std::make_shared<int>(0); // the watch's checks ended since the session's
    road.then(
        QStringLiteral("\"Editando\""),
        [] { return supplierForm(QStringLiteral("Editando")) != nullptr; },
        [&] {
            RoadDriver::typeOver(supplierForm()->EDT_TFOR_FANTASIA,
                                 QStringLiteral("BETA ALTERADO"));
            // Another login of the same user ends this one's session row.
            Value(QStringLiteral("UPDATE tsys_usuario_sessao SET tsys_ativo = 'N' "
                                 "WHERE tsys_usuario_fk = 999 AND tsys_ativo = 'S'"));
            TNEventManager &watch = DM_SYSTEM->Connection.SessionWatch();
            watch.OnFinish = [checks, finish = watch.OnFinish](TNEventManager &m) {
                ++*checks;
                finish(m);
            };
        });
    road.then(
        QStringLiteral("\"SESSÃO ENCERRADA\""),
        [&] {
            return RoadDriver::activeModal() && !road.modals().isEmpty() &&
                   road.modals().last().header == QStringLiteral("SESSÃO ENCERRADA");
        },
        [&] {
            // The first check that started after the row changed ended the session (one under
            // way meanwhile may have read the row before): counted, not timed.
            EXPECT_GE(*checks, 1);
            EXPECT_LE(*checks, 2);
            RoadDriver::click(RoadDriver::button(RoadDriver::activeModal(), QStringLiteral("OK")));
        });

    // The session watch's message ends the program's run: run() returns.
    runClient();
    EXPECT_FALSE(road.failed()) << road.failure().toStdString() << "\nmodal windows: "
                                << road.modalTexts().join(u'|').toStdString();
    EXPECT_TRUE(road.finished());
    EXPECT_EQ(Value(QStringLiteral("SELECT tfor_fantasia FROM tfor_fornecedor "
                                   "WHERE tfor_fornecedor_pk = 200")),
              QStringLiteral("BETA"));
}

// The central database restarted (its connections dropped, new ones refused) while a supplier
// is "Editando": "Gr&avar" reports the error through the program's handler and writes nothing;
// the form keeps its mode and the typed values; the session watch meanwhile finds no verdict.
// With the server back the second "Gr&avar" saves, and a report that fills the TEMP work
// table RSYS_SELECAO runs on the reconnected session.
TEST_F(ClientDisplayTest, DatabaseRestartWhileEditing)
{
    Value(QStringLiteral("UPDATE tfor_fornecedor SET tfor_fantasia = 'GAMA' "
                         "WHERE tfor_fornecedor_pk = 12345"));
    CutProxy proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    WriteInstallFolder(CentralDb::instance().name(), QStringLiteral("127.0.0.1"), proxy.port());
    const int reportsBefore = ErrorReportCount();
    int refusedAfterError = 0;

    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("2"), false);
    editSupplier(QStringLiteral("12345"));
    road.then(
        QStringLiteral("\"Editando\""),
        [] { return supplierForm(QStringLiteral("Editando")) != nullptr; },
        [&] {
            RoadDriver::typeOver(supplierForm()->EDT_TFOR_FANTASIA, QStringLiteral("GAMA NOVA"));
            proxy.cut();
            RoadDriver::click(supplierForm()->FApplyButton);
        });
    road.answer(QStringLiteral("Os dados estão corretos?"), QStringLiteral("Sim"));
    road.then(
        QStringLiteral("the error report"),
        [] { return dynamic_cast<TEHeader *>(RoadDriver::activeModal()) != nullptr; },
        [&] {
            EXPECT_GT(ErrorReportCount(), reportsBefore) << "report file written";
            refusedAfterError = proxy.refused();
            RoadDriver::click(dynamic_cast<TEHeader *>(RoadDriver::activeModal())->btnContinue);
        });
    road.then(QStringLiteral("still \"Editando\" with the typed name"), [] {
        TManFornecedor *form = supplierForm(QStringLiteral("Editando"));
        return form && form->EDT_TFOR_FANTASIA->text() == QLatin1String("GAMA NOVA");
    });
    // The session watch's next round meets the refusal: no verdict, the program goes on.
    road.then(QStringLiteral("the session watch refused a connection"),
              [&] { return proxy.refused() > refusedAfterError; });
    road.then(
        QStringLiteral("no verdict on the session"), [] { return true; },
        [&] {
            EXPECT_EQ(Value(QStringLiteral("SELECT tfor_fantasia FROM tfor_fornecedor "
                                           "WHERE tfor_fornecedor_pk = 12345")),
                      QStringLiteral("GAMA"))
                << "nothing half-saved";
            EXPECT_TRUE(supplierForm(QStringLiteral("Editando")));
            proxy.restore();
            RoadDriver::click(supplierForm()->FApplyButton);
        });
    road.answer(QStringLiteral("Os dados estão corretos?"), QStringLiteral("Sim"));
    road.then(
        QStringLiteral("saved, \"Consultando\""),
        [] { return supplierForm(QStringLiteral("Consultando")) != nullptr; },
        [&] {
            EXPECT_EQ(Value(QStringLiteral(
                          "SELECT string_agg(tfor_fantasia, ',') FROM tfor_fornecedor "
                          "WHERE tfor_fornecedor_pk = 12345 OR tfor_fantasia LIKE 'GAMA%'")),
                      QStringLiteral("GAMA NOVA"));
        });
    closeSupplierForm();
    // On the reconnected session a report that fills RSYS_SELECAO runs: the analysis of the
    // PDVs' operations of the last week, the discounts granted (layout 3) checked in its
    // parameters, shows them.
    walk(AnaliseOperacoesLastWeek());
    road.then(
        QStringLiteral("the selection in the session's work table"), [] { return true; },
        [] {
            TNSession &session = DM_SYSTEM->DBSession;
            EXPECT_EQ(SelectValue(session, QStringLiteral("RSYS_SELECAO"),
                                  QStringLiteral("RSYS_DATA_INI || '-' || RSYS_DATA_FIM"),
                                  QStringLiteral("RSYS_FLAG = 'DATA'")),
                      DaysAgo(7) + u'-' + DaysAgo(0));
            EXPECT_EQ(SelectCount(session, QStringLiteral("pg_class"),
                                  QStringLiteral("relname = 'rsys_selecao' AND "
                                                 "relpersistence = 't' AND "
                                                 "pg_table_is_visible(oid)")),
                      1);
        });
    exitProgram();

    EXPECT_EQ(runClient(), 0);
    EXPECT_FALSE(road.failed()) << road.failure().toStdString() << "\nmodal windows: "
                                << road.modalTexts().join(u'|').toStdString();
    EXPECT_TRUE(road.finished());
    EXPECT_GE(pages.value(QStringLiteral("TRelAnaliseCancelamentos"), 0), 1);
}

} // namespace
