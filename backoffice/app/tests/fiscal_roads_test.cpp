// The roads of the fiscal printers and of the day-close register, opened from their menu items
// by the demo's super user and walked through clicks and keys, their totalizer rows typed in
// their grids through the grid's own keys; every step checked with SQL, nowhere an unexpected
// error.
#include "app/tests/recordroad.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "fiscal_reports/man_equipamento_ecf.h"
#include "fiscal_reports/man_registro60m.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbgrids.h"

#include "testsupport/centraldb.h"

#include <QDate>
#include <QLineEdit>

namespace {

const QString SCannotDelete =
    QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");

class FiscalRoadTest : public RoadFixture
{
protected:
    // Typed and left with Tab.
    void enter(QWidget *edit, const QString &text)
    {
        retype(edit, text);
        press(edit, Qt::Key_Tab);
    }
    void press(QWidget *w, Qt::Key key)
    {
        QTest::keyClick(w, key);
        letEventsRun();
    }
    // A click on the grid's first row and `key` pressed where the focus then is (the grid, or
    // the edit of a row the click could not leave).
    void gridKey(TNDBGrid *grid, Qt::Key key)
    {
        EXPECT_TRUE(Reach(grid));
        if (!QApplication::activeWindow())
            showActive(*window);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        letEventsRun();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        press(focus, key);
    }
    // The messages shown since `from`, their texts only.
    QStringList said(qsizetype from) const
    {
        QStringList texts;
        for (const QString &m : messages(from))
            texts << m.section(QStringLiteral(": "), 1);
        return texts;
    }
    static QString today(int days = 0)
    {
        return QDate::currentDate().addDays(days).toString(u"ddMMyyyy");
    }
    static QString isoDay(int days = 0)
    {
        return QDate::currentDate().addDays(days).toString(Qt::ISODate);
    }
};

// Fiscal printer: Novo, the printer's fields and its totalizer rows typed in the grid (a
// duplicate rate and an empty row refused, the last row saved while still being typed),
// Gravar; Editar of one field; Excluir while its totalizer rows refer to it (refused, the same
// printer shown, which Editar then changes); Excluir once they are gone. Its key is automatic:
// there is no duplicate key to type.
TEST_F(FiscalRoadTest, FiscalPrinterIsCreatedEditedRefusedAndDeleted)
{
    auto *f = openForm<TManEquipamentoECF>(QStringLiteral("TManEquipamentoECF"));
    ASSERT_NE(f, nullptr);
    const ManForm m = ManForm::Of(f);
    cleanUps << QStringLiteral("DELETE FROM tfis_equipamento_ecf_tot WHERE "
                               "tfis_equipamento_ecf_fk_pk IN (SELECT tfis_equipamento_ecf_pk "
                               "FROM tfis_equipamento_ecf WHERE tfis_numero_serie LIKE 'RD%')")
             << QStringLiteral(
                    "DELETE FROM tfis_equipamento_ecf WHERE tfis_numero_serie LIKE 'RD%'");
    const QString printers = QStringLiteral("SELECT count(*) FROM tfis_equipamento_ecf");
    const QString before = ShellValue(printers);

    qsizetype from = presenter->records().size();
    click(m.newButton);
    ASSERT_EQ(m.status(), QStringLiteral("Incluindo"));
    const std::pair<QWidget *, QString> fields[] = {
        {f->EDT_TFIS_NUMERO_SERIE, QStringLiteral("rd0001road")},
        {f->EDT_TFIS_INDICATIVO_MF_ADIC, QStringLiteral("b")},
        {f->EDT_TFIS_TIPO, QStringLiteral("ecf-pdv")},
        {f->EDT_TFIS_MODELO_FK, QStringLiteral("2")},
        {f->EDT_TFIS_COO_TROCA_APL, QStringLiteral("123456")},
        {f->EDT_TFIS_VERSAO_FIRMWARE, QStringLiteral("01.02.03")},
        {f->EDT_TFIS_DATA_VERSAO, QStringLiteral("04032025")},
        {f->EDT_TFIS_HORA_VERSAO, QStringLiteral("101112")},
        {f->EDT_TFIS_ISSQN, QStringLiteral("s")},
        {f->EDT_TFIS_VERSAO_BIBL, QStringLiteral("010203")},
        {f->EDT_TFIS_NUMERO_ORDEM, QStringLiteral("7")},
        {f->EDT_TFIS_DATA_CADASTRO, today()},
        {f->EDT_TFIS_HORA_CADASTRO, QStringLiteral("080910")}};
    for (const auto &[edit, text] : fields)
        enter(edit, text);
    noUnexpectedError(from, QStringLiteral("Novo"));
    EXPECT_TRUE(said(from).isEmpty()) << said(from).join(u'|').toStdString();

    // The rows: Insert, the rates typed, Tab past the last one.
    const auto typeRow = [&](const QString &icms, const QString &iss) {
        retype(f->EDT_TOT_ALIQUOTA_ICMS, icms);
        press(f->EDT_TOT_ALIQUOTA_ICMS, Qt::Key_Tab);
        retype(f->EDT_TOT_ALIQUOTA_ISS, iss);
        press(f->EDT_TOT_ALIQUOTA_ISS, Qt::Key_Tab);
    };
    gridKey(f->FGrid, Qt::Key_Insert);
    ASSERT_TRUE(f->PNL_MANUT_TOTALIZADOR->isVisible());
    typeRow(QStringLiteral("18"), QStringLiteral("0"));
    EXPECT_FALSE(f->PNL_MANUT_TOTALIZADOR->isVisible());
    // The same ICMS rate again: refused on leaving the row, the row still open.
    gridKey(f->FGrid, Qt::Key_Insert);
    from = presenter->records().size();
    typeRow(QStringLiteral("18"), QStringLiteral("0"));
    EXPECT_EQ(said(from), QStringList{QStringLiteral(
                              "Alíquota já Cadastrada, não pode haver duplicidade de alíquotas.")});
    EXPECT_TRUE(f->CDS_TOTALIZADORES_->IsEditing());
    typeRow(QStringLiteral("0"), QStringLiteral("5"));
    EXPECT_FALSE(f->PNL_MANUT_TOTALIZADOR->isVisible());
    // Insert, then a click on the grid's first row and Insert: the open row holds no rate, and
    // leaving it is refused as its last stop refuses it; it stays open.
    gridKey(f->FGrid, Qt::Key_Insert);
    from = presenter->records().size();
    gridKey(f->FGrid, Qt::Key_Insert);
    const QString refusedRow =
        QStringLiteral("A informação de alíquota é obrigatória, uma delas deve-se informado.");
    const QStringList inserting = said(from);
    EXPECT_EQ(inserting, QStringList{refusedRow}) << "the open row left unchecked";
    EXPECT_TRUE(f->CDS_TOTALIZADORES_->IsEditing());
    // Gravar with that row still open: refused the same way, nothing stored.
    from = presenter->records().size();
    click(m.applyButton);
    noUnexpectedError(from, QStringLiteral("Gravar with an empty row"));
    EXPECT_TRUE(said(from).contains(refusedRow)) << said(from).join(u'|').toStdString();
    EXPECT_EQ(m.status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(ShellValue(printers), before);
    // The open row's rate typed and not left: Gravar takes it.
    retype(f->EDT_TOT_ALIQUOTA_ICMS, QStringLiteral("7"));
    from = presenter->records().size();
    click(m.applyButton);
    noUnexpectedError(from, QStringLiteral("Novo, Gravar"));
    ASSERT_EQ(m.status(), QStringLiteral("Consultando")) << said(from).join(u'|').toStdString();
    const QString key = f->FQM_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK"))->AsString();
    ASSERT_FALSE(key.isEmpty());
    const QString where = QStringLiteral("tfis_equipamento_ecf_pk = ") + key;
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT concat_ws('|', tfis_numero_serie, "
                                  "tfis_indicativo_mf_adic, tfis_tipo, tfis_modelo_fk, "
                                  "tfis_coo_troca_apl, tfis_versao_firmware, tfis_data_versao, "
                                  "tfis_hora_versao, tfis_issqn, tfis_versao_bibl, "
                                  "tfis_numero_ordem, tfis_data_cadastro, tfis_hora_cadastro) "
                                  "FROM tfis_equipamento_ecf WHERE ") +
                   where),
        QStringLiteral("RD0001ROAD|B|ECF-PDV|2|123456|01.02.03|2025-03-04|10:11:12|S|01.02.03|7|") +
            isoDay() + QStringLiteral("|08:09:10"));
    const QString totalizers =
        QStringLiteral("SELECT string_agg(tfis_indice_totalizador_ukn || ':' || "
                       "tfis_aliquota_icms || '/' || tfis_aliquota_iss, ' ' ORDER BY "
                       "tfis_indice_totalizador_ukn) FROM tfis_equipamento_ecf_tot WHERE "
                       "tfis_equipamento_ecf_fk_pk = ") +
        key;
    EXPECT_EQ(ShellValue(totalizers), QStringLiteral("1:18.00/0.00 2:0.00/5.00 3:7.00/0.00"))
        << "shown on the second Insert: " << inserting.join(u'|').toStdString();
    const QString row = QStringLiteral("SELECT (to_jsonb(t) - %1)::text FROM "
                                       "tfis_equipamento_ecf t WHERE ") +
                        where;

    // Editar of one field, Gravar: that column alone changes, the rows stay.
    const auto editSerial = [&](const QString &serial, const QString &step) {
        const qsizetype editing = presenter->records().size();
        click(m.editButton);
        ASSERT_EQ(m.status(), QStringLiteral("Editando")) << step.toStdString();
        const QString rest = ShellValue(row.arg(QStringLiteral("'tfis_numero_serie'")));
        enter(f->EDT_TFIS_NUMERO_SERIE, serial);
        click(m.applyButton);
        noUnexpectedError(editing, step);
        EXPECT_EQ(m.status(), QStringLiteral("Consultando"))
            << step.toStdString() << ": " << said(editing).join(u'|').toStdString();
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tfis_numero_serie FROM tfis_equipamento_ecf "
                                            "WHERE ") +
                             where),
                  serial.toUpper())
            << step.toStdString();
        EXPECT_EQ(ShellValue(row.arg(QStringLiteral("'tfis_numero_serie'"))), rest)
            << step.toStdString();
        EXPECT_EQ(ShellValue(totalizers), QStringLiteral("1:18.00/0.00 2:0.00/5.00 3:7.00/0.00"))
            << step.toStdString();
    };
    editSerial(QStringLiteral("rd0001edit"), QStringLiteral("Editar"));

    // Excluir while its totalizer rows refer to it: refused, the same printer shown.
    from = presenter->records().size();
    click(m.deleteButton);
    noUnexpectedError(from, QStringLiteral("Excluir in use"));
    EXPECT_EQ(said(from), QStringList{SCannotDelete});
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT count(*) FROM tfis_equipamento_ecf WHERE ") + where),
        QStringLiteral("1"));
    EXPECT_EQ(ShellValue(totalizers), QStringLiteral("1:18.00/0.00 2:0.00/5.00 3:7.00/0.00"));
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(f->FQM_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK"))->AsString(), key)
        << "another printer shown after the refusal";
    editSerial(QStringLiteral("rd0001uso"), QStringLiteral("Editar after the refused delete"));

    // Excluir once its rows are gone: deleted.
    ShellSql(QStringLiteral("DELETE FROM tfis_equipamento_ecf_tot WHERE "
                            "tfis_equipamento_ecf_fk_pk = ") +
             key);
    from = presenter->records().size();
    click(m.deleteButton);
    noUnexpectedError(from, QStringLiteral("Excluir"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT count(*) FROM tfis_equipamento_ecf WHERE ") + where),
        QStringLiteral("0"))
        << said(from).join(u'|').toStdString();
    EXPECT_EQ(ShellValue(printers), before);
}

// Day-close register: Novo of today's day-close of the store's printer, its fields and its
// totalizer rows typed in the grid (a row left without its amount refused, the save refused
// until the rows sum to the gross sale, the last amount saved while still being typed), Gravar
// writes its SAP copy (the register itself is never written, so the new day-close is not
// searched or edited again); Novo of the same day-close again, refused; Editar of a day-close of
// the register, one field; Excluir of it once sent to the SINTEGRA (the refusal the form's delete
// makes: no table refers to a day-close's SAP copy but its own items, which the delete removes),
// the same day-close shown, which Editar then changes; Excluir once it is not sent: its SAP copy
// deleted; Editar of another day-close moving it to another unit.
TEST_F(FiscalRoadTest, DayCloseIsTypedEditedRefusedAndDeleted)
{
    auto *f = openForm<TManRegistro60M>(QStringLiteral("TManRegistro60M"));
    ASSERT_NE(f, nullptr);
    const ManForm m = ManForm::Of(f);
    const QString serial = QStringLiteral("BE0201000000000001");
    // The SAP copy of the store's day-close `days` ago.
    const auto sapOf = [&](int days) {
        return QStringLiteral("numero_serie_impressora_uk = '%1' AND "
                              "data_hora_movimento_uk::date = CURRENT_DATE - %2")
            .arg(serial)
            .arg(days);
    };
    const auto registerOf = [&](int days) {
        return QStringLiteral("tfis_numero_serie_pk = '%1' AND tfis_data_emissao_pk = "
                              "CURRENT_DATE - %2")
            .arg(serial)
            .arg(days);
    };
    // The demo's copies of the day-closes walked, put back as they were.
    for (int days : {7, 6}) {
        const QString id =
            ShellValue(QStringLiteral("SELECT id_pk FROM treducaoz WHERE ") + sapOf(days));
        ASSERT_FALSE(id.isEmpty()) << days;
        const QString row = ShellValue(
            QStringLiteral("SELECT to_jsonb(t)::text FROM treducaoz t WHERE id_pk = ") + id);
        cleanUps << QStringLiteral("DELETE FROM treducaoz_item WHERE numero_reducaoz_fk_uk = ") + id
                 << QStringLiteral("DELETE FROM treducaoz WHERE id_pk = ") + id
                 << QStringLiteral("INSERT INTO treducaoz SELECT * FROM "
                                   "jsonb_populate_record(NULL::treducaoz, %1::jsonb)")
                        .arg(Quoted(row));
    }
    cleanUps << QStringLiteral("DELETE FROM treducaoz_item WHERE numero_reducaoz_fk_uk IN "
                               "(SELECT id_pk FROM treducaoz WHERE ") +
                    sapOf(0) + u')'
             << QStringLiteral("DELETE FROM treducaoz WHERE ") + sapOf(0);
    // Whether the walked day-close was sent, as an SQL literal.
    const QString notSent =
        ShellValue(QStringLiteral("SELECT coalesce(quote_literal(tfis_exportada), 'NULL') FROM "
                                  "tfis_registro60m WHERE ") +
                   registerOf(7));
    ASSERT_FALSE(notSent.isEmpty());
    ASSERT_NE(notSent, QStringLiteral("'S'"));
    cleanUps
        << QStringLiteral("UPDATE tfis_registro60m SET tfis_exportada = %1 WHERE ").arg(notSent) +
               registerOf(7);
    const QString sapRows = QStringLiteral("SELECT count(*) FROM treducaoz");
    const QString registerRows = QStringLiteral("SELECT count(*) FROM tfis_registro60m");
    const QString sapBefore = ShellValue(sapRows), registerBefore = ShellValue(registerRows);

    TNQuery &t = *f->CDS_TOTALIZADORES_;
    const auto rowsOf = [&t](const QString &code) {
        QList<int> rows;
        const int at = t.FieldByName(QStringLiteral("TOT_DESC_PK"))->Index();
        for (int row = 0; row < t.RecordCount(); ++row)
            if (t.RowValue(row, at).toString() == code)
                rows << row;
        return rows;
    };
    // Enter on the row of `code`, reached from the first with the arrow keys, the amount typed
    // and, when `leave`, left with Enter.
    const auto amend = [&](const QString &code, const QString &amount, bool leave) {
        const QList<int> rows = rowsOf(code);
        ASSERT_EQ(rows.size(), 1) << code.toStdString();
        gridKey(f->FGrid, Qt::Key_Home);
        for (int i = 0; i < rows.first(); ++i)
            press(f->FGrid, Qt::Key_Down);
        press(f->FGrid, Qt::Key_Return);
        ASSERT_TRUE(f->EDT_TOT_VALOR->hasFocus()) << code.toStdString();
        retype(f->EDT_TOT_VALOR, amount);
        if (leave)
            press(f->EDT_TOT_VALOR, Qt::Key_Return);
    };
    const auto typeHeader = [&] {
        enter(f->EDT_TFIS_DATA_EMISSAO_PK, today());
        enter(f->EDT_TFIS_NUMERO_SERIE_PK, serial);
        enter(f->EDT_TFIS_NUMERO_MAQUINA_PK, QStringLiteral("1"));
        enter(f->EDT_TFIS_CAIXA_FK, QStringLiteral("9"));
        enter(f->EDT_TFIS_CONTADOR_REDUCAO_Z, QStringLiteral("100"));
    };

    qsizetype from = presenter->records().size();
    click(m.newButton);
    ASSERT_EQ(m.status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(f->EDT_TFIS_UNIDADE_FK_PK->text().trimmed(), QString::number(DemoStore));
    typeHeader();
    // Yesterday's day-close gives the counters to go on from.
    EXPECT_EQ(f->EDT_TFIS_PRIMEIRO_DOCUMENTO->text().trimmed(), QStringLiteral("4990"));
    enter(f->EDT_TFIS_PRIMEIRO_DOCUMENTO, QStringLiteral("4991"));
    enter(f->EDT_TFIS_ULTIMO_DOCUMENTO, QStringLiteral("5030"));
    enter(f->EDT_TFIS_VENDA_BRUTA, QStringLiteral("1000"));
    enter(f->EDT_TFIS_VALOR_ACRESCIMO, QStringLiteral("3"));
    enter(f->EDT_TFIS_VALOR_SANGRIA, QStringLiteral("20"));
    enter(f->EDT_TFIS_VALOR_SUPRIMENTO, QStringLiteral("50"));
    noUnexpectedError(from, QStringLiteral("Novo"));
    EXPECT_TRUE(said(from).isEmpty()) << said(from).join(u'|').toStdString();
    EXPECT_EQ(f->EDT_TFIS_VALOR_TOTALIZADOR->text().trimmed(), QStringLiteral("504.750,00"));

    // Insert (the list's first totalizer), the grid clicked again, Insert: the open row has no
    // amount and is refused, not added.
    gridKey(f->FGrid, Qt::Key_Insert);
    ASSERT_TRUE(f->PNL_MANUT_TOTALIZADOR->isVisible());
    from = presenter->records().size();
    gridKey(f->FGrid, Qt::Key_Insert);
    EXPECT_FALSE(said(from).isEmpty()) << "a row without its amount taken";
    press(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(rowsOf(QStringLiteral("CANC")).size(), 1) << "a second CANC row";
    EXPECT_FALSE(t.IsEditing());

    amend(QStringLiteral("F"), QStringLiteral("300"), true);
    // An amount of 0 typed and the grid clicked: refused, Esc gives the row back as it was.
    amend(QStringLiteral("F"), QStringLiteral("0"), false);
    from = presenter->records().size();
    gridKey(f->FGrid, Qt::Key_Escape);
    EXPECT_FALSE(said(from).isEmpty()) << "an amount of 0 posted by a click on the grid";
    amend(QStringLiteral("CANC"), QStringLiteral("100"), true);
    from = presenter->records().size();
    click(m.applyButton);
    noUnexpectedError(from, QStringLiteral("Gravar, the rows short of the gross sale"));
    EXPECT_EQ(said(from),
              QStringList{QStringLiteral("Soma dos Totalizadores diferente da Venda Bruta.")});
    EXPECT_EQ(m.status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(ShellValue(sapRows), sapBefore);
    // The last amount typed and not left: Gravar takes it.
    amend(QStringLiteral("I"), QStringLiteral("600"), false);
    from = presenter->records().size();
    click(m.applyButton);
    noUnexpectedError(from, QStringLiteral("Novo, Gravar"));
    ASSERT_EQ(m.status(), QStringLiteral("Consultando")) << said(from).join(u'|').toStdString();
    const QString id = ShellValue(QStringLiteral("SELECT id_pk FROM treducaoz WHERE ") + sapOf(0));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(ShellValue(
                  QStringLiteral("SELECT concat_ws('|', numero_loja_uk, numero_pdv_uk, "
                                 "numero_impressora_uk, numero_serie_impressora_uk, "
                                 "data_hora_movimento_uk::time, coo, coo_inicial, coo_final, "
                                 "gt_inicial, gt_final, contador_reducao_z, cro, valor_acumulado, "
                                 "descontos_icms, acrescimos_icms, cancelamentos_icms, sangria, "
                                 "suprimento, integrado, digitada) FROM treducaoz WHERE id_pk = ") +
                  id),
              QStringLiteral("2|9|1|") + serial +
                  QStringLiteral("|23:59:59|5031|4991|5030|503750.0000|504750.0000|100|1|"
                                 "1000.0000|0.0000|3.0000|100.0000|20.0000|50.0000|N|S"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(concat_ws('|', coo_uk, sequencia_uk, "
                                        "codigo_imposto_sap, aliquota, direito_fiscal, "
                                        "situacao_tributaria, valor_imposto), ' ; ' ORDER BY "
                                        "sequencia_uk) FROM treducaoz_item WHERE "
                                        "numero_reducaoz_fk_uk = ") +
                         id),
              QStringLiteral("5031|1|ICM3|0.0000|IC6|6|300.0000 ; "
                             "5031|2|ICM3|0.0000|IC4|4|600.0000"));
    EXPECT_EQ(ShellValue(registerRows), registerBefore) << "the register is never written";

    // The same day-close again: refused where its counter is left and at Gravar, the values
    // kept, nothing written.
    const QString sapAfter = ShellValue(sapRows);
    from = presenter->records().size();
    click(m.newButton);
    typeHeader();
    click(m.applyButton);
    noUnexpectedError(from, QStringLiteral("duplicate key"));
    const QStringList refusals = said(from);
    EXPECT_GE(refusals.size(), 2) << "the counter left and Gravar";
    EXPECT_EQ(refusals.count(QStringLiteral("Lançamento já Cadastrado.")), refusals.size())
        << refusals.join(u'|').toStdString();
    EXPECT_EQ(m.status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(f->EDT_TFIS_NUMERO_SERIE_PK->text(), serial);
    EXPECT_EQ(f->EDT_TFIS_CONTADOR_REDUCAO_Z->text().trimmed(), QStringLiteral("100"));
    EXPECT_EQ(ShellValue(sapRows), sapAfter);
    saying = true;
    click(m.cancelButton);

    // A day-close of the register searched as its user searches it.
    const auto search = [&](int days) {
        if (f->FSearchButton->isVisible() && f->FSearchButton->isEnabled())
            click(f->FSearchButton);
        retype(f->FEditUnit, QString::number(DemoStore));
        retype(f->EDT_DATA_EMISSAO_INI_, today(-days));
        retype(f->EDT_DATA_EMISSAO_FIN_, today(-days));
        retype(f->EDT_NUM_MAQUINA, serial);
        press(f->EDT_NUM_MAQUINA, Qt::Key_Return);
        ASSERT_EQ(m.status(), QStringLiteral("Consultando"));
        ASSERT_EQ(f->FQM_->FieldByName(QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"))->AsInteger(),
                  100 - days);
    };
    // Editar, `edit` given `text`, Gravar: its SAP copy rewritten under the same key with that
    // column changed and the rest as it was, but for what every save writes anew.
    const auto editCopy = [&](int days, QWidget *edit, const QString &text, const QString &column,
                              const QString &stored, const QString &step) {
        const QString copy =
            ShellValue(QStringLiteral("SELECT id_pk FROM treducaoz WHERE ") + sapOf(days));
        const QString row =
            QStringLiteral("SELECT (to_jsonb(t) - '%1' - 'data_hora_gravacao' - 'integrado' - "
                           "'data_hora_movimento_uk' - 'digitada')::text FROM treducaoz t "
                           "WHERE id_pk = ")
                .arg(column) +
            copy;
        const QString rest = ShellValue(row);
        const qsizetype editing = presenter->records().size();
        click(m.editButton);
        ASSERT_EQ(m.status(), QStringLiteral("Editando")) << step.toStdString();
        enter(edit, text);
        click(m.applyButton);
        noUnexpectedError(editing, step);
        EXPECT_EQ(m.status(), QStringLiteral("Consultando"))
            << step.toStdString() << ": " << said(editing).join(u'|').toStdString();
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT %1 || '|' || integrado || '|' || "
                                            "data_hora_movimento_uk::time FROM treducaoz WHERE "
                                            "id_pk = ")
                                 .arg(column) +
                             copy),
                  stored + QStringLiteral("|N|23:59:59"))
            << step.toStdString();
        EXPECT_EQ(ShellValue(row), rest) << step.toStdString();
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) || '|' || sum(valor_imposto) FROM "
                                            "treducaoz_item WHERE numero_reducaoz_fk_uk = ") +
                             copy),
                  QStringLiteral("3|") +
                      ShellValue(QStringLiteral("SELECT valor_acumulado FROM treducaoz WHERE "
                                                "id_pk = ") +
                                 copy))
            << step.toStdString();
    };

    // Sent to the SINTEGRA: Excluir refused, the same day-close shown; Editar changes it.
    ShellSql(QStringLiteral("UPDATE tfis_registro60m SET tfis_exportada = 'S' WHERE ") +
             registerOf(7));
    search(7);
    if (HasFatalFailure())
        return;
    editCopy(7, f->EDT_TFIS_VALOR_SANGRIA, QStringLiteral("15"), QStringLiteral("sangria"),
             QStringLiteral("15.0000"), QStringLiteral("Editar"));
    from = presenter->records().size();
    click(m.deleteButton);
    noUnexpectedError(from, QStringLiteral("Excluir of a sent day-close"));
    EXPECT_EQ(said(from), QStringList{QStringLiteral("Não é possível excluir este registro pois o "
                                                     "mesmo já foi enviado para o SINTEGRA.")});
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM treducaoz WHERE ") + sapOf(7)),
              QStringLiteral("1"));
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(f->FQM_->FieldByName(QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"))->AsInteger(), 93)
        << "another day-close shown after the refusal";
    editCopy(7, f->EDT_TFIS_VALOR_SUPRIMENTO, QStringLiteral("8"), QStringLiteral("suprimento"),
             QStringLiteral("8.0000"), QStringLiteral("Editar after the refused delete"));

    // Not sent: Excluir deletes its SAP copy; the register keeps the day-close.
    ShellSql(QStringLiteral("UPDATE tfis_registro60m SET tfis_exportada = %1 WHERE ").arg(notSent) +
             registerOf(7));
    search(7);
    if (HasFatalFailure())
        return;
    from = presenter->records().size();
    click(m.deleteButton);
    noUnexpectedError(from, QStringLiteral("Excluir"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM treducaoz WHERE ") + sapOf(7)),
              QStringLiteral("0"))
        << said(from).join(u'|').toStdString();
    EXPECT_EQ(ShellValue(registerRows), registerBefore);

    // Another day-close moved to another unit: its SAP copy follows under the same key.
    search(6);
    if (HasFatalFailure())
        return;
    editCopy(6, f->EDT_TFIS_UNIDADE_FK_PK, QStringLiteral("3"), QStringLiteral("numero_loja_uk"),
             QStringLiteral("3"), QStringLiteral("Editar of the unit"));

    // Searched again, the day-close shows the register's unit, under which it has no SAP copy:
    // Excluir is refused, the copy kept and no deletion noted.
    search(6);
    if (HasFatalFailure())
        return;
    const QString audits = QStringLiteral("SELECT count(*) FROM tsys_usuario_audit");
    const QString audited = ShellValue(audits);
    from = presenter->records().size();
    click(m.deleteButton);
    noUnexpectedError(from, QStringLiteral("Excluir without a SAP copy"));
    EXPECT_EQ(said(from), QStringList{QStringLiteral(
                              "Esta Redução Z não foi encontrada nas tabelas de integração com o "
                              "SAP. Nenhuma alteração foi gravada.")});
    EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT numero_loja_uk FROM treducaoz WHERE ") + sapOf(6)),
              QStringLiteral("3"));
    EXPECT_EQ(ShellValue(audits), audited);
}

} // namespace
