/*
 * Runs the monitor of items sent to the insurer, and the correction form opened from it, against a
 * real test database. Each test starts from three seeded sales, adjusts rows with SQL, opens the
 * monitor and drives it with key presses, then compares captions, recorded message boxes and the
 * stored rows. Since the correction form is modal, whatever must happen inside it is queued on the
 * presenter before Enter is pressed on the grid. An item's status column links the steps: a
 * rejected item that is corrected leaves the first tab because its status changes.
 */
#include "core/db/ndataset.h"
#include "fiscal_reports/man_edicao_envios_seg.h"
#include "fiscal_reports/man_monitoracao_envios_seg.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "fiscal_reports/tests/seguros_testutil.h"
#include "shell/modules/dm_system.h"
#include "ui/edits/nctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QAbstractItemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Expected whenever a rejected field still holds the value that was sent. It is not enough to
// change one of them: each correctable slot of the item has to differ before saving goes further.
const QString SCorrigir =
    QStringLiteral("Existe(m) campo(s) com erro(s) que precisa(m) ser(em) corrigido(s).");
const QString SSucesso = QStringLiteral("Edição realizada com sucesso.");

class ManMonitoracaoEnviosSegTest : public FiscalReportsFixture
{
protected:
    // The base fixture is set up first because the inserts below need its database. The truncation
    // cascades to the tables whose foreign keys point at these, so the sales and items inserted
    // next are the only ones and the expected id lists can be exact.
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        ShellSql(QStringLiteral(
            "TRUNCATE ttransacao, tbas_erro_seguradora_campo, tbas_erro_seguradora_msg CASCADE;"
            "INSERT INTO tbas_erro_seguradora_campo VALUES ('007', 'NOME DO SEGURADO'), "
            "('029', 'PARCELA'), ('035', 'VALOR DO BEM'), ('034', 'REFERENCIA');"
            "INSERT INTO tbas_erro_seguradora_msg VALUES ('E1', 'CAMPO INVALIDO'), "
            "('E2', 'CAMPO OBRIGATORIO')"));
        // Sale 1 (15 days ago) has a rejected item; sale 2 (16 days ago) too; sale 3 (today)
        // one whose codes cannot be corrected, one to send again and one sent.
        InsertSale(1, QStringLiteral("GE"), 1, QStringLiteral("CURRENT_DATE - 15"));
        // One day past the 15-day limit, so item 21 is the negative case. It is rejected and
        // carries the same error codes as item 11, which leaves the age of its sale as the reason
        // for its absence from the first tab.
        InsertSale(2, QStringLiteral("SC"), 1, QStringLiteral("CURRENT_DATE - 16"));
        InsertSale(3, QStringLiteral("SC"), 2, QStringLiteral("LOCALTIMESTAMP"));
        // The first two arguments are the item id and its sale, the last is the status that picks
        // the tab: ER goes to the problems to solve, RP to the items to send again, EX to the sent
        // ones.
        InsertItem(11, 1, 1, QStringLiteral("12.34"), QStringLiteral("ER"));
        InsertItem(21, 2, 2, QStringLiteral("12.34"), QStringLiteral("ER"));
        InsertItem(31, 3, 3, QStringLiteral("12.34"), QStringLiteral("ER"));
        InsertItem(32, 3, 4, QStringLiteral("12.34"), QStringLiteral("RP"));
        InsertItem(33, 3, 5, QStringLiteral("12.34"), QStringLiteral("EX"));
        // The four slots cover different cases. On items 11 and 21, slot 1 has a known field and
        // message, slot 2 has field 999, which is not in the lookup, slot 3 has 000, meaning no
        // error, and slot 4 has the product value. Item 31 holds just 000, 021 and 050, so the
        // correction has nothing to offer for it.
        ShellSql(QStringLiteral(
            "UPDATE ttransacao_item SET ret_campo_1 = '007', ret_erro_1 = 'E1', ret_campo_2 = "
            "'999', ret_erro_2 = 'E2', ret_campo_3 = '000', ret_campo_4 = '035', ret_erro_4 = "
            "'E2' WHERE id_pk IN (11, 21);"
            "UPDATE ttransacao_item SET ret_campo_1 = '000', ret_campo_2 = '021', ret_campo_3 = "
            "'050', ret_campo_4 = '000' WHERE id_pk = 31;"
            "UPDATE ttransacao_item SET ret_campo_1 = '035', ret_erro_1 = 'E2' WHERE id_pk = 32"));
    }
    // The form goes before the base fixture takes down what the form works on. The trigger is
    // dropped here as well, with IF EXISTS, so that a test which ends early cannot leave it
    // failing the item updates of the tests after it.
    void TearDown() override
    {
        form.reset();
        ShellSql(QStringLiteral("DROP TRIGGER IF EXISTS tg_falha ON ttransacao_item"));
        FiscalReportsFixture::TearDown();
    }
    void open()
    {
        form = openRegistered<TManMonitoracaoEnviosSeg>(QStringLiteral("TManMonitoracaoEnviosSeg"));
        ASSERT_NE(form, nullptr);
    }
    // The item ids of the rows, sorted (the queries set no order).
    QString items(TNQuery *query) const
    {
        // Walks the query to its end and puts it back on the first row. The ids are sorted as
        // text, which equals numeric order here because they all have two digits. Repeated ids are
        // kept, so an item joined to two receipts appears twice.
        QStringList ids;
        for (query->First(); !query->Eof(); query->Next())
            ids << query->FieldByName(QStringLiteral("ID_ITEM"))->AsString();
        query->First();
        ids.sort();
        return ids.join(QLatin1Char(','));
    }
    void enterOn(qlonglong item)
    {
        // The query and the grid share the current row, so locating the item selects what Enter
        // acts on. If the modal form opens, it runs and closes within the key press or the event
        // processing after it, which is why callbacks and answers must be queued before this call.
        ASSERT_TRUE(form->FQS_->Locate(QStringLiteral("ID_ITEM"), item));
        form->GRID_PROBLEMAS_A_RESOLVER_->setFocus();
        QTest::keyClick(form->GRID_PROBLEMAS_A_RESOLVER_, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Enter on `item`'s first row; the correction form gets `edit`, then "Gr&avar" with `answer`
    // to the question.
    void correct(qlonglong item, const std::function<void(TManEdicaoEnviosSeg &)> &edit,
                 const QString &answer = QStringLiteral("Sim"))
    {
        // The callback waits on the presenter until the correction window appears. It records the
        // four rows first, so shownRows holds what the form offered and not what the edit typed,
        // then applies the edit and saves. The answer is queued second because the question comes
        // after the save click.
        presenter->push([this, edit](QWidget &window) {
            auto &correction = dynamic_cast<TManEdicaoEnviosSeg &>(window);
            shownRows.clear();
            for (int i = 0; i < 4; ++i)
                shownRows << correction.LBL_TBAS_NOME_CAMPO[i]->text() + QLatin1Char('=') +
                                 correction.EDT_NOME_CAMPO[i]->Text();
            edit(correction);
            click(correction.btnBtnGravar);
        });
        presenter->answer(answer);
        enterOn(item);
    }
    QString item(qlonglong id, const QString &column) const
    {
        // The column goes into the SQL as plain text, so it must be a column name or expression
        // written in the test. A null status reads as empty, but a null column would make the
        // whole concatenation null and the result would lose its status part too.
        return ShellValue(QStringLiteral("SELECT %1 || '|' || coalesce(exportacao, '') FROM "
                                         "ttransacao_item WHERE id_pk = %2")
                              .arg(column)
                              .arg(id));
    }
    std::unique_ptr<TManMonitoracaoEnviosSeg> form;
    // Filled anew by each run of correct() as "title=value" lines, one for each slot, taken before
    // the edit is applied.
    QStringList shownRows;
};

} // namespace

TEST_F(ManMonitoracaoEnviosSegTest, TabsOverFifteenDaysAndTheErrorBoxes)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Monitoração de Envio para Seguradora"));
    // The limit includes the fifteenth day: item 11 was sold exactly 15 days ago and stays, item
    // 21 sold 16 days ago does not. Items 32 and 33 are recent but have another status.
    EXPECT_EQ(items(form->FQS_), QStringLiteral("11,31")) << "16 days ago is out";
    ASSERT_TRUE(form->FQS_->Locate(QStringLiteral("ID_ITEM"), 11));
    QStringList boxes;
    for (int i = 0; i < 4; ++i)
        boxes << form->GRP_ERRO[i]->title() + QLatin1Char(':') + form->LBL_CAMPO[i]->text() +
                     QLatin1Char('/') + form->LBL_MENSAGEM[i]->text() + QLatin1Char('/') +
                     form->LBL_ENVIADO[i]->text();
    // Slot II has no field name because 999 is not in the lookup, yet its message is still found
    // and the sent value reads as unavailable. Slot III holds code 000 and stays blank, keeping
    // just its title.
    EXPECT_EQ(boxes,
              (QStringList{QStringLiteral("Erro I:NOME DO SEGURADO/CAMPO INVALIDO/JOÃO DA SILVA"),
                           QStringLiteral("Erro II:/CAMPO OBRIGATORIO/INDISPONIVEL"),
                           QStringLiteral("Erro III://"),
                           QStringLiteral("Erro IV:VALOR DO BEM/CAMPO OBRIGATORIO/1500")}));

    // Codes the correction does not offer, or no error: nothing to edit.
    enterOn(31);
    // Compares the whole list of texts, not the last one. A correction form that opened would add
    // an empty text of its own, so this also proves that only the message appeared.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Não é possível editar os erros. ")});
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Erro"));

    // Tab 1 lists what waits to be sent again and tab 2 what was sent. Each has its own query, so
    // the first tab's rows play no part from here on.
    form->PGC_ENVIOS->setCurrentIndex(1);
    EXPECT_EQ(items(form->QRY_A_ENVIAR), QStringLiteral("32"));
    EXPECT_EQ(form->QRY_A_ENVIAR->FieldByName(QStringLiteral("NOME_CAMPO_1"))->AsString(),
              QStringLiteral("VALOR DO BEM"));
    form->PGC_ENVIOS->setCurrentIndex(2);
    EXPECT_EQ(items(form->QRY_ENVIADOS), QStringLiteral("33"));
    // A tab shown again reads the table again.
    ShellSql(QStringLiteral("UPDATE ttransacao_item SET exportacao = 'ES' WHERE id_pk = 32"));
    // The tab control reports a change only when the index differs. Tab 2 is already current, so
    // the test has to go to tab 1 and back to make the query run again. Item 32 then shows up as
    // sent, since ES counts as sent just as EX does.
    form->PGC_ENVIOS->setCurrentIndex(1);
    form->PGC_ENVIOS->setCurrentIndex(2);
    EXPECT_EQ(items(form->QRY_ENVIADOS), QStringLiteral("32,33"));
}

TEST_F(ManMonitoracaoEnviosSegTest, CorrectionChecksAndWritesBoundValues)
{
    open();
    // Unchanged: nothing written.
    correct(11, [](TManEdicaoEnviosSeg &) {});
    // Slots without a known field fall back to their number as title. The two placeholder texts
    // tell apart a field that cannot be found (999) and a slot with no error (000); neither counts
    // as a value waiting for correction.
    EXPECT_EQ(shownRows, (QStringList{QStringLiteral("NOME DO SEGURADO=JOÃO DA SILVA"),
                                      QStringLiteral("Erro II=INDISPONIVEL"),
                                      QStringLiteral("Erro III=SEM ERRO"),
                                      QStringLiteral("VALOR DO BEM=1500")}));
    EXPECT_EQ(texts().last(), SCorrigir);
    // The amount has four decimals in the table, and the part after the bar is the status. ER
    // means the item is still rejected, so the refused save touched neither.
    EXPECT_EQ(item(11, QStringLiteral("segcel_valor_produto")), QStringLiteral("1500.0000|ER"));

    // Only the name changed: the value still waits.
    correct(11, [](TManEdicaoEnviosSeg &f) { typeInto(f.EDT_NOME_CAMPO[0], QStringLiteral("X")); });
    // Slot 4, the product value, still holds the 1500 that was rejected, so the save is refused
    // with the same message although slot 1 changed.
    EXPECT_EQ(texts().last(), SCorrigir);

    // Zero refused; the decimal filter keeps letters out.
    correct(11, [](TManEdicaoEnviosSeg &f) {
        // The name has to change too, or the save would stop at the unchanged-field message and
        // never reach the check on the amount. The edit drops the letter of "0a" as it is typed,
        // so what gets refused is a plain zero.
        typeInto(f.EDT_NOME_CAMPO[0], QStringLiteral("x"));
        typeInto(f.EDT_NOME_CAMPO[3], QStringLiteral("0a"));
        EXPECT_EQ(f.EDT_NOME_CAMPO[3]->Text(), QStringLiteral("0"));
    });
    EXPECT_EQ(texts().last(),
              QStringLiteral("O valor informado precisa ser um número maior que zero."));

    // "No" to the question writes nothing.
    const qsizetype before = texts().size();
    correct(
        11,
        [](TManEdicaoEnviosSeg &f) {
            // The apostrophe would end a string literal if the value were pasted into the
            // statement, so a successful save with this name shows that it travels as a parameter.
            // The comma in 12,5 is the decimal separator.
            TypeText(f.EDT_NOME_CAMPO[0], QStringLiteral("d'ávila"));
            typeInto(f.EDT_NOME_CAMPO[3], QStringLiteral("12,5"));
        },
        QStringLiteral("Não"));
    // Looks only at the texts added since the previous step. The correction form itself is
    // recorded with an empty text, followed by the question that was answered with No.
    EXPECT_EQ(texts().mid(before),
              (QStringList{QString(), QStringLiteral("Os dados estão corretos? ")}))
        << "the correction form, then its question";
    EXPECT_EQ(item(11, QStringLiteral("segcel_valor_produto")), QStringLiteral("1500.0000|ER"));

    correct(11, [](TManEdicaoEnviosSeg &f) {
        TypeText(f.EDT_NOME_CAMPO[0], QStringLiteral("d'ávila"));
        typeInto(f.EDT_NOME_CAMPO[3], QStringLiteral("12,5"));
    });
    EXPECT_EQ(texts().last(), SSucesso);
    // 12,5 is stored as 12.5000, and the status moves from ER to RP in the same save, which queues
    // the item for sending again.
    EXPECT_EQ(item(11, QStringLiteral("segcel_valor_produto")), QStringLiteral("12.5000|RP"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT nome FROM ttransacao_cliente_segcel WHERE "
                                        "transacao_fk_uk = 1")),
              QStringLiteral("D'ÁVILA"));
    // Item 11 is now RP and no longer belongs to the first tab. The form was not reopened, so the
    // list must have been refreshed after the correction closed.
    EXPECT_EQ(items(form->FQS_), QStringLiteral("31")) << "the monitor reads again";
}

TEST_F(ManMonitoracaoEnviosSegTest, CorrectionIsOneTransaction)
{
    // Slot 1 now points at the instalment, which is stored on the sale's receipts and not on the
    // item, so a correction writes to two tables. The second receipt gets id 5, below the existing
    // 10, which lets the checks tell which of the two rows was chosen.
    ShellSql(QStringLiteral(
        "UPDATE ttransacao_item SET ret_campo_1 = '029', ret_campo_4 = '000' WHERE id_pk = 11;"
        "INSERT INTO ttransacao_recebimentos (id_pk, transacao_fk_uk, numero_recebimento_uk, "
        "numero_parcela, tipo_recebimento) VALUES (5, 1, 2, 1, 7)"));
    open();
    EXPECT_EQ(items(form->FQS_), QStringLiteral("11,11,31")) << "one row per receipt";

    // A failure of the second statement leaves the first unwritten.
    ShellSql(QStringLiteral(
        "CREATE OR REPLACE FUNCTION tg_falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'falha forcada'; END $$;"
        "CREATE TRIGGER tg_falha BEFORE UPDATE ON ttransacao_item FOR EACH ROW EXECUTE "
        "FUNCTION tg_falha()"));
    correct(11, [](TManEdicaoEnviosSeg &f) { typeInto(f.EDT_NOME_CAMPO[0], QStringLiteral("3")); });
    // Pins only that success is not reported, since the trigger's error can reach the user in
    // another wording. The proof is in the tables: both receipts keep instalment 1 and the item
    // stays ER, although the receipt was updated before the item update failed.
    EXPECT_NE(texts().last(), SSucesso);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(id_pk || ':' || numero_parcela, ',' "
                                        "ORDER BY id_pk) FROM ttransacao_recebimentos WHERE "
                                        "transacao_fk_uk = 1")),
              QStringLiteral("5:1,10:1"));
    EXPECT_EQ(item(11, QStringLiteral("id_pk")), QStringLiteral("11|ER"));
    // Without the trigger the very same correction has to go through, which shows that the forced
    // failure was the sole obstacle.
    ShellSql(QStringLiteral("DROP TRIGGER tg_falha ON ttransacao_item"));

    // Only the first receipt changes.
    correct(11, [](TManEdicaoEnviosSeg &f) { typeInto(f.EDT_NOME_CAMPO[0], QStringLiteral("3")); });
    EXPECT_EQ(texts().last(), SSucesso);
    // Receipt 5 takes the typed 3 and receipt 10 keeps its 1, even though the monitor showed a row
    // for each of them.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(id_pk || ':' || numero_parcela, ',' "
                                        "ORDER BY id_pk) FROM ttransacao_recebimentos WHERE "
                                        "transacao_fk_uk = 1")),
              QStringLiteral("5:3,10:1"));
    EXPECT_EQ(item(11, QStringLiteral("id_pk")), QStringLiteral("11|RP"));
}

TEST_F(ManMonitoracaoEnviosSegTest, CorrectionWhoseRowWentAwayWritesNothing)
{
    // The goods reference is written first, then the customer's row is missing.
    ShellSql(QStringLiteral("UPDATE ttransacao_item SET ret_campo_1 = '034', ret_campo_4 = '007' "
                            "WHERE id_pk = 11"));
    open();
    // The deletion happens inside the callback, after the form has loaded its values and just
    // before correct() clicks save. The form therefore still shows a customer whose row no longer
    // exists when the update runs.
    correct(11, [](TManEdicaoEnviosSeg &f) {
        typeInto(f.EDT_NOME_CAMPO[0], QStringLiteral("REF-9"));
        typeInto(f.EDT_NOME_CAMPO[3], QStringLiteral("MARIA"));
        // Another connection deletes the customer row meanwhile.
        ShellSql(QStringLiteral("DELETE FROM ttransacao_cliente_segcel WHERE transacao_fk_uk = 1"));
    });
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi encontrado o registro do campo NOME DO "
                                             "SEGURADO. Nenhuma alteração foi gravada."));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Edição"));
    EXPECT_EQ(item(11, QStringLiteral("id_pk")), QStringLiteral("11|ER"));
    // The reference was updated to REF-9 before the missing customer row was noticed. Reading
    // SMF-128 here shows that this first write was rolled back with the rest.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tmer_referencia FROM tmer_mercadoria WHERE "
                                        "tmer_codigo_pri_pk = 2001 AND tmer_codigo_sec_pk = 0")),
              QStringLiteral("SMF-128"));
}

TEST_F(ManMonitoracaoEnviosSegTest, EachAmountUnderItsOwnTitle)
{
    open();
    // Item 11: the ticket (the item's value) 12,34 for a product of 1.500,00.
    ASSERT_TRUE(form->FQS_->Locate(QStringLiteral("ID_ITEM"), 11));
    QCoreApplication::processEvents();
    QAbstractItemModel *model = form->GRID_PROBLEMAS_A_RESOLVER_->model();
    const int row = form->GRID_PROBLEMAS_A_RESOLVER_->currentIndex().row();
    ASSERT_GE(row, 0);
    // Keyed by column title, so the check does not depend on the order of the columns. Two columns
    // with the same title would overwrite each other in the map.
    QMap<QString, QString> shown;
    for (int c = 0; c < model->columnCount(); ++c)
        shown.insert(model->headerData(c, Qt::Horizontal).toString(),
                     model->index(row, c).data().toString());
    EXPECT_EQ(shown.value(QStringLiteral("Valor do Bilhete")), QStringLiteral("12,34"));
    EXPECT_EQ(shown.value(QStringLiteral("Valor do Produto")), QStringLiteral("1.500,00"));
}

// A slot without a field code shows nothing; the widest field name (100 characters) and message
// (255) of the lookups keep the boxes alike and every caption whole, the texts wrapped and
// scrollable in their boxes.
TEST_F(ManMonitoracaoEnviosSegTest, EmptySlotsEmptyAndLongTextsScroll)
{
    const QString name =
        QStringLiteral("DATA DE NASCIMENTO DO SEGURADO PRINCIPAL CONFORME DOCUMENTO "
                       "DE IDENTIFICACAO APRESENTADO NO ATO XYZW");
    // The phrase has 45 characters, so six copies make 270 and the cut leaves 255. The cut falls
    // just after a space, so the comparison with the label further down also needs that trailing
    // space to survive.
    const QString message = QString(QStringLiteral("O VALOR INFORMADO NAO CONFERE COM O CADASTRO "))
                                .repeated(6)
                                .left(255);
    ASSERT_EQ(name.size(), 100);
    // Slot 3 gets a null code, unlike the 000 used by the other tests. Slot 2 now shares field 035
    // and message E2 with slot 4, so two of the four boxes carry the long texts while the others
    // stay short or empty.
    ShellSql(QStringLiteral("UPDATE tbas_erro_seguradora_campo SET tbas_campo = '%1' WHERE "
                            "tbas_id_pk = '035';"
                            "UPDATE tbas_erro_seguradora_msg SET tbas_msg = '%2' WHERE tbas_id_pk "
                            "= 'E2';"
                            "UPDATE ttransacao_item SET ret_campo_3 = NULL, ret_campo_2 = '035' "
                            "WHERE id_pk = 11")
                 .arg(name, message));
    open();
    // Sizes mean something only after the window has been laid out, so the form gets a fixed size
    // and is shown before anything is measured.
    form->resize(1024, 700);
    showActive(*form);
    ASSERT_TRUE(form->FQS_->Locate(QStringLiteral("ID_ITEM"), 11));
    EXPECT_EQ(form->LBL_ENVIADO[2]->text(), QString());
    EXPECT_EQ(form->LBL_CAMPO[1]->text(), name);
    EXPECT_EQ(form->LBL_MENSAGEM[1]->text(), message);
    QTRY_VERIFY_WITH_TIMEOUT(form->GRP_ERRO[1]->isVisible(), 30000);
    QCoreApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The boxes alike.
        EXPECT_LE(qAbs(form->GRP_ERRO[i]->width() - form->GRP_ERRO[0]->width()), 2);
        // The captions whole.
        auto *layout = static_cast<QFormLayout *>(form->GRP_ERRO[i]->layout());
        for (int row = 0; row < layout->rowCount(); ++row) {
            auto *caption =
                qobject_cast<QLabel *>(layout->itemAt(row, QFormLayout::LabelRole)->widget());
            ASSERT_NE(caption, nullptr);
            // A label narrower than the advance of its text would cut the caption, so the width is
            // compared with the font's own measure and not with a fixed number.
            EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
                << caption->text().toStdString();
        }
    }
    // The long message wraps within its box and scrolls to its end.
    auto *scroll =
        qobject_cast<QScrollArea *>(form->LBL_MENSAGEM[1]->parentWidget()->parentWidget());
    // A scroll area's content is a child of its viewport, hence the two steps up from the label.
    // The cast gives null if the label is ever placed differently.
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(form->LBL_MENSAGEM[1]->width(), scroll->viewport()->width());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The scroll range is the content height less the viewport height: a label 300 high in a
    // viewport of 80 scrolls by 220. Viewport plus maximum within the label's height means that
    // the end of the range is the end of the text.
    EXPECT_GE(form->LBL_MENSAGEM[1]->height(),
              scroll->viewport()->height() + scroll->verticalScrollBar()->maximum());
}

// The correction's edits are bound to no field, yet take the limits of the columns they write:
// a number column takes digits only and no more than it holds; a text column no more
// characters than its size. What the column still cannot hold is the edit's message, nothing
// written and no error box; what fits is stored in the column's own type.
TEST_F(ManMonitoracaoEnviosSegTest, CorrectionEditsTakeTheLimitsOfTheirColumns)
{
    ShellSql(QStringLiteral("INSERT INTO tbas_erro_seguradora_campo VALUES ('010', 'CEP'), "
                            "('014', 'UF'), ('025', 'PRAZO')"));
    struct Case
    {
        const char *code;
        QString typed, shown, message, column, stored;
    };
    // A null string marks a case in which nothing may be written. The checks test isNull(), so an
    // empty but non-null string would be taken as an expected stored value.
    const QString unchanged; // the stored value is checked against the one before
    // The first two are refused: eleven nines are cut to ten by the edit and still exceed the
    // column, and the amount has too many integer digits. The other two are stored: 04538-133
    // loses its hyphen while typed and its leading zero in the number column, and rjx becomes RJ
    // by upper-casing and the two-character limit.
    const Case cases[] = {
        {"025", QStringLiteral("99999999999"), QStringLiteral("9999999999"),
         QStringLiteral("O valor informado em \"PRAZO\" é maior do que o campo comporta."),
         QStringLiteral("(SELECT garantia_prazo FROM ttransacao_item WHERE id_pk = 11)"),
         unchanged},
        {"035", QStringLiteral("123456789012,5"), QStringLiteral("123456789012,5"),
         QStringLiteral("O valor informado em \"VALOR DO BEM\" é maior do que o campo comporta."),
         QStringLiteral("(SELECT segcel_valor_produto FROM ttransacao_item WHERE id_pk = 11)"),
         unchanged},
        {"010", QStringLiteral("04538-133"), QStringLiteral("04538133"), SSucesso,
         QStringLiteral("(SELECT cep FROM ttransacao_cliente_segcel WHERE transacao_fk_uk = 1)"),
         QStringLiteral("4538133")},
        {"014", QStringLiteral("rjx"), QStringLiteral("RJ"), SSucesso,
         QStringLiteral("(SELECT uf FROM ttransacao_cliente_segcel WHERE transacao_fk_uk = 1)"),
         QStringLiteral("RJ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Puts the item back to rejected with slot 1 as its one correctable field. This is needed
        // on each round, because a case that succeeds leaves the item as RP and it would be
        // missing from the list.
        ShellSql(QStringLiteral("UPDATE ttransacao_item SET exportacao = 'ER', ret_campo_1 = "
                                "'%1', ret_erro_1 = 'E1', ret_campo_4 = '000' WHERE id_pk = 11")
                     .arg(QLatin1String(c.code)));
        const QString before = ShellValue(QStringLiteral("SELECT %1::text").arg(c.column));
        open();
        const qsizetype from = presenter->records().size();
        QString shown;
        correct(11, [&](TManEdicaoEnviosSeg &f) {
            typeInto(f.EDT_NOME_CAMPO[0], c.typed);
            shown = f.EDT_NOME_CAMPO[0]->Text();
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(texts().last(), c.message);
        // Scans only the boxes shown since this case began. The refusal must come from the form's
        // own check before the statement runs; a database error would bring up the error box and
        // fail here.
        for (qsizetype i = from; i < presenter->records().size(); ++i) {
            const Zemora::ModalRecord &r = presenter->records()[i];
            EXPECT_TRUE(r.className != QLatin1String("TEHeader") && r.text != System().SErrLog)
                << "error box: " << r.text.toStdString();
        }
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT %1::text").arg(c.column)),
                  c.stored.isNull() ? before : c.stored);
        EXPECT_EQ(item(11, QStringLiteral("id_pk")),
                  c.stored.isNull() ? QStringLiteral("11|ER") : QStringLiteral("11|RP"));
        // Closes the monitor before the next round changes the item, so that the next open() reads
        // the new code from the start.
        form.reset();
    }
}

// The sent values read as they were sent: the widest insured's name and complementary
// description, and an amount, each whole in its "Enviado" box.
TEST_F(ManMonitoracaoEnviosSegTest, SentValuesShownWhole)
{
    // Padded with W, a wide letter, up to 100 characters, so the name fills its column and takes a
    // lot of room on screen.
    const QString name = QStringLiteral("MARIA JOSÉ DA CONCEIÇÃO ÂNGELO BRAGANÇA DE ASSU ")
                             .leftJustified(100, QLatin1Char('W'));
    // 199 characters of repeated text and a final Z make 200. The distinct last letter makes a cut
    // at the end visible in a failed comparison.
    const QString description =
        QStringLiteral("APARELHO CELULAR COM CAPA E PELICULA ").repeated(6).left(199) +
        QLatin1Char('Z');
    ShellSql(QStringLiteral("INSERT INTO tbas_erro_seguradora_campo VALUES ('019', 'DESCRICAO');"
                            "UPDATE ttransacao_cliente_segcel SET nome = '%1' WHERE "
                            "transacao_fk_uk = 1;"
                            "UPDATE ttransacao_item SET descr_complementar = '%2', "
                            "segcel_valor_produto = 12345678901.23, ret_campo_2 = '019', "
                            "ret_erro_2 = 'E1', ret_campo_3 = '035', ret_erro_3 = 'E2' "
                            "WHERE id_pk = 11")
                 .arg(name, description));
    open();
    ASSERT_TRUE(form->FQS_->Locate(QStringLiteral("ID_ITEM"), 11));
    EXPECT_EQ(form->LBL_ENVIADO[0]->text(), name);
    EXPECT_EQ(form->LBL_ENVIADO[1]->text(), description);
    // The amount is shown with a decimal comma and no thousands separators, unlike the grid's
    // 1.500,00.
    EXPECT_EQ(form->LBL_ENVIADO[2]->text(), QStringLiteral("12345678901,23"));
}
