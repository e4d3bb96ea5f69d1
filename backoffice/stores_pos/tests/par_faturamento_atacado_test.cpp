/*
 * Drives the TParFaturamentoAtacado form with simulated typing and clicks, then reads
 * tpar_faturamento_atacado back to see what was really stored. For every test the fixture rebuilds
 * unit 1's row with known values and opens the form on top of it. A test first searches a unit,
 * which brings the form to "Consultando", and then uses the edit button to reach "Editando".
 * Answers to questions are queued on the presenter before the click that raises the question, and
 * the messages shown are read afterwards through texts().
 */
#include "core/db/ndataset.h"
#include "stores_pos/par_faturamento_atacado.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ntagselection.h"

#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Holds one open form over a prepared row of unit 1. Tests may change that row freely, because
// restore() runs both before and after each of them.
class ParFaturamentoAtacadoTest : public StoresPosFixture
{
protected:
    // The database is prepared before the form is opened. restore() comes ahead of the inserts so
    // that files 900 and 901 or network '123' left by an interrupted run are gone before they are
    // added again.
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        restore();
        // Gives unit 1 distinctive values, both in columns the form shows and in ones it does not,
        // such as tpar_tipo_carga 'X' and tpar_modelo_pedido_venda 'MOD1', so that an overwritten
        // column is noticed. The minimum coupon value 10 and the image 900 belong together: the
        // refusal in the first test depends on the value staying when the image is removed.
        ShellSql(QStringLiteral(
            "INSERT INTO tpdv_utilits_files (tpdv_codigo, tpdv_unidade, tpdv_sequencia, "
            "tpdv_extensao, tpdv_ativo, tpdv_descricao) VALUES (900, 1, 1, '.bmp', 'S', "
            "'CUPOM'), (901, 1, 1, '.wav', 'S', 'BEEP');"
            "INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, ttes_nome) VALUES ('123', "
            "'REDE A');"
            "UPDATE ttes_cartao_credito SET ttes_operadora_cartao_fkn = 7 WHERE "
            "ttes_unidade_fk_pk = 1 AND ttes_cartao_credito_pk = 1;"
            "UPDATE tpar_faturamento_atacado SET tpar_perc_desc_maximo_caixa = 5, "
            "tpar_valor_desc_maximo_caixa = 10, tpar_cliente_padrao_aserv_fkn = 10026, "
            "tpar_vend_padrao_varejo_fkn = 1, tpar_emite_leiturax_troca_peri = 'N', "
            "tpar_dias_tolerancia_caixa = 3, tpar_alerta_quant_merc_varejo = 10, "
            "tpar_mensagem_rodape_cupom = 'OBRIGADO', tpar_segunda_via_sangria = 'N', "
            "tpar_tipo_pagamento = 'CT, DN', tpar_dias_venc_recarga = 5, "
            "tpar_dias_venc_receber_ibi = 5, tpar_dias_venc_pagar_ibi = 5, "
            "tpar_ident_consumidor_ecf = 'A', tpar_tipo_codmerc_ecf = 'A', tpar_cup_desc_min = "
            "10, tpar_grupo_celular = 'CEL', tpar_vlr_ident_consumidor = 100, "
            "tpar_envia_pis_cofins_nfce = 'N', tpar_usa_cartao_senha_sup = 'N', "
            "tpar_codigo_cup_desc_fkn = 900, tpar_exporta_esphera = 'N', "
            "tpar_rede_cartao_presente = '123', tpar_cartao_parcelamento_fk = 1, "
            "tpar_permite_multi_pagamento = 'N', tpar_exibe_qrcode_pinpad = 'N', "
            "tpar_utiliza_monitoracao = 'N', tpar_tempo_envio_monitoracao = 15, "
            "tpar_valida_imei_proxy = 'N', tpar_cliente_consumidor_fkn = 10035, tpar_tipo_carga "
            "= 'X', tpar_percent_classe_a = 12.5, tpar_modelo_pedido_venda = 'MOD1' WHERE "
            "tpar_unidade_fk_pk = 1"));
        form = openRegistered<TParFaturamentoAtacado>(QStringLiteral("TParFaturamentoAtacado"));
        // A fatal failure in SetUp skips the test body, so the tests use `form` without checking
        // it.
        ASSERT_NE(form, nullptr);
    }
    // The form goes first, so that none is open over rows that restore() deletes and inserts
    // again.
    void TearDown() override
    {
        form.reset();
        restore();
        StoresPosFixture::TearDown();
    }
    // The catalogue as the other tests of this binary know it, without units 7 to 9.
    static void restore()
    {
        DropUnits(QStringLiteral("7, 8, 9"));
        // Unit 1's row is deleted and inserted rather than updated, so each column not named here
        // returns to its database default. The parameter row also goes before file 900 and network
        // '123', which it refers to.
        ShellSql(QStringLiteral(
            "DELETE FROM tpar_faturamento_atacado WHERE tpar_unidade_fk_pk IN (1, 7, 8, 9);"
            "INSERT INTO tpar_faturamento_atacado (tpar_unidade_fk_pk, tpar_data_faturamento, "
            "tpar_tipo_pagamento, tpar_usa_cartao_senha_sup) VALUES (1, DATE '2026-03-02', "
            "'CT;DN', 'N');"
            "DELETE FROM tpdv_utilits_files WHERE tpdv_codigo IN (900, 901);"
            "DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk = '123';"
            "UPDATE ttes_cartao_credito SET ttes_operadora_cartao_fkn = NULL WHERE "
            "ttes_unidade_fk_pk = 1 AND ttes_cartao_credito_pk = 1"));
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Gives null when the column's control is not a TNLineEdit. The callers use the result
    // directly, so pass only columns edited in a line edit.
    TNLineEdit *edit(const char *column) const
    {
        return dynamic_cast<TNLineEdit *>(form->Edit(QLatin1String(column)));
    }
    // Types the unit and presses Return as a user would. The events are processed before returning
    // so that work queued by the key press is done when the caller reads status().
    void search(int unit)
    {
        showActive(*form);
        typeInto(form->FEditUnit, QString::number(unit));
        QTest::keyClick(form->FEditUnit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The answer has to be queued before the click, because the question comes up while the click
    // is still being handled.
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // `columns` is pasted in as an SQL expression, so a concatenation or count(*) works as well as
    // a column name. One NULL makes a whole `||` chain NULL, so wrap a column that may be empty in
    // coalesce.
    static QString value(const char *columns, int unit = 1)
    {
        return ShellValue(QStringLiteral("SELECT %1 FROM tpar_faturamento_atacado WHERE "
                                         "tpar_unidade_fk_pk = %2")
                              .arg(QLatin1String(columns))
                              .arg(unit));
    }
    std::unique_ptr<TParFaturamentoAtacado> form;
};

} // namespace

// Follows one row through search, edit and save, then checks both the changed columns and the
// untouched ones. The second half edits the saved row again and provokes a refusal.
TEST_F(ParFaturamentoAtacadoTest, SavingPageAKeepsTheColumnsTheFormDoesNotShow)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Manutenção de Parâmetros de Faturamento"));
    search(1);
    ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join('|').toStdString();
    QListWidget *kinds = form->EDT_TPAR_TIPO_PAGAMENTO->CheckList();
    QStringList checked;
    // The seeded text 'CT, DN' must come back as exactly two ticked entries; collecting all ticked
    // captions also catches an entry ticked by mistake.
    for (int i = 0; i < kinds->count(); ++i)
        if (form->EDT_TPAR_TIPO_PAGAMENTO->Checked(i))
            checked << kinds->item(i)->text();
    EXPECT_EQ(checked,
              (QStringList{QStringLiteral("CT - Cartão"), QStringLiteral("DN - Dinheiro")}));
    // While browsing, the list can be read but not changed; it becomes enabled with "Editando"
    // below.
    EXPECT_FALSE(form->EDT_TPAR_TIPO_PAGAMENTO->isEnabled());
    EXPECT_FALSE(form->PNL_TEMPO_ENVIO_MONITORACAO->isEnabled());

    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_TRUE(form->EDT_TPAR_TIPO_PAGAMENTO->isEnabled());
    typeInto(edit("TPAR_MENSAGEM_RODAPE_CUPOM"), QStringLiteral("VOLTE SEMPRE"));
    // The letter is dropped as it is typed, so "12a" leaves "12" and the save below stores 12.
    typeInto(edit("TPAR_LIMITE_MIN_CANC_NFCE"), QStringLiteral("12a"));
    EXPECT_EQ(edit("TPAR_LIMITE_MIN_CANC_NFCE")->Text(), QStringLiteral("12"));
    // The monitoring interval shows only with monitoring on; collapsed, it keeps its value.
    typeInto(edit("TPAR_UTILIZA_MONITORACAO"), QStringLiteral("S"));
    EXPECT_TRUE(form->PNL_TEMPO_ENVIO_MONITORACAO->isEnabled());
    typeInto(edit("TPAR_UTILIZA_MONITORACAO"), QStringLiteral("N"));
    EXPECT_FALSE(form->PNL_TEMPO_ENVIO_MONITORACAO->isEnabled());
    // The entry is ticked by its position, so this depends on the order of the list. The stored
    // "CT, DN, PI" checked below shows that position 21 is still Pix.
    form->EDT_TPAR_TIPO_PAGAMENTO->SetChecked(21, true); // PI - Pix
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join('|').toStdString();
    // The 15 is the seeded interval, still there after monitoring was switched on and off again.
    // The payment codes are written back in list order, joined by a comma and a space.
    EXPECT_EQ(value("tpar_mensagem_rodape_cupom || '|' || tpar_limite_min_canc_nfce || '|' || "
                    "tpar_tipo_pagamento || '|' || tpar_tempo_envio_monitoracao"),
              QStringLiteral("VOLTE SEMPRE|12|CT, DN, PI|15"));
    // None of these were typed by the test: the first four come from SetUp and the date from
    // restore(). The seeded 12.5 reads back as 12.50 because the column keeps two decimals.
    EXPECT_EQ(value("tpar_cliente_consumidor_fkn || '|' || tpar_tipo_carga || '|' || "
                    "tpar_percent_classe_a || '|' || tpar_modelo_pedido_venda || '|' || "
                    "tpar_data_faturamento"),
              QStringLiteral("10035|X|12.50|MOD1|2026-03-02"))
        << "hidden and back-office columns unchanged";

    // A minimum coupon value without its image is refused on the image, on page A.
    click(form->FEditButton);
    // The second page is brought up first, so that index 0 at the end is a page change made by the
    // form and not the place where the user already was.
    form->FPageControl->setCurrentIndex(1);
    TNLineEdit *image = edit("TPAR_CODIGO_CUP_DESC_FKN");
    image->setFocus();
    image->selectAll();
    // With the whole text selected, one Delete empties the field. The minimum value 10 stays,
    // which is the combination the form refuses.
    QTest::keyClick(image, Qt::Key_Delete);
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("Ao informar o valor do cupom desconto é obrigatório "
                                             "selecionar o arquivo referente a imagem do cupom. "));
    EXPECT_EQ(form->FPageControl->currentIndex(), 0);
    EXPECT_EQ(form->focusWidget(), image);
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    // The refusal happens before anything is written: the table still holds image 900 although the
    // field on screen is empty.
    EXPECT_EQ(value("tpar_codigo_cup_desc_fkn"), QStringLiteral("900"));
}

// Adds three stores that have no parameter row, declines the copy once, then accepts it and
// compares the new rows with the source row.
TEST_F(ParFaturamentoAtacadoTest, CopyGivesEachStoreWithoutParametersTheShownRow)
{
    // The stores are added before the search, so the count in the button's caption already
    // includes them: 7, 8 and 9 give " - 3".
    ShellSql(QStringLiteral("INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, "
                            "tund_fantasia) VALUES (7, 'LOJA 7', 'LOJA 7'), (8, 'LOJA 8', "
                            "'LOJA 8'), (9, 'LOJA 9', 'LOJA 9')"));
    search(1);
    ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join('|').toStdString();
    EXPECT_EQ(form->btnReplicar->text(), QStringLiteral("Replicar &Parâmetros - 3"));
    EXPECT_TRUE(form->btnReplicar->isEnabled());
    click(form->FEditButton);
    EXPECT_FALSE(form->btnReplicar->isEnabled()) << "only while browsing";
    // Cancelling the edit asks a question too. Answering "Sim" brings the form back to browsing,
    // where the copy button can be used again.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);

    presenter->answer(QStringLiteral("Não"));
    click(form->btnReplicar);
    EXPECT_EQ(texts().last(), QStringLiteral("Confirma o cadastro dos parâmetros da(s) nova(s) "
                                             "Loja(s) com base na Loja selecionada?"));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Confirma"));
    // count(*) returns a row even when nothing matches, so "0" proves that declining inserted
    // nothing for store 7.
    EXPECT_EQ(value("count(*)", 7), QStringLiteral("0"));

    presenter->answer(QStringLiteral("Sim"));
    click(form->btnReplicar);
    // Equal to the source but for the key and the page-B columns from the network on.
    const QString notCopied = QStringLiteral(
        "- 'tpar_unidade_fk_pk' - 'tpar_rede_cartao_presente' - 'tpar_cartao_parcelamento_fk' - "
        "'tpar_permite_multi_pagamento' - 'tpar_exibe_qrcode_pinpad' - 'tpar_upc_sem_vlr_face' - "
        "'tpar_utiliza_monitoracao' - 'tpar_tempo_envio_monitoracao' - 'tpar_valida_imei_proxy' - "
        "'tpar_venda_imei_solic_aut' - 'tpar_venda_imei_falha'");
    // Turns both rows into jsonb, takes the listed keys out and compares the rest as a whole, so a
    // column added to the table later is covered without touching this query. A good copy reads
    // "7:true:<null>:<null>": equal to unit 1 in the rest, with network and interval empty
    // although unit 1 holds '123' and 15.
    EXPECT_EQ(
        ShellValue(
            QStringLiteral(
                "SELECT string_agg(n.tpar_unidade_fk_pk || ':' || ((to_jsonb(n) %1) = "
                "(to_jsonb(o) %1)) || ':' || coalesce(n.tpar_rede_cartao_presente, '<null>') || "
                "':' || coalesce(n.tpar_tempo_envio_monitoracao::text, '<null>'), ',' ORDER BY "
                "n.tpar_unidade_fk_pk) FROM tpar_faturamento_atacado n, "
                "tpar_faturamento_atacado o WHERE o.tpar_unidade_fk_pk = 1 AND "
                "n.tpar_unidade_fk_pk IN (7, 8, 9)")
                .arg(notCopied)),
        QStringLiteral("7:true:<null>:<null>,8:true:<null>:<null>,9:true:<null>:<null>"));
    // A direct look at two copied values, since the comparison above would also be true if both
    // rows had lost them. tpar_tipo_carga is a column the form does not show.
    EXPECT_EQ(value("tpar_mensagem_rodape_cupom || '|' || tpar_tipo_carga", 8),
              QStringLiteral("OBRIGADO|X"));
    // With no store left to fill, the count disappears from the caption and the button stays
    // disabled, even while browsing.
    EXPECT_EQ(form->btnReplicar->text(), QStringLiteral("Replicar &Parâmetros"));
    EXPECT_FALSE(form->btnReplicar->isEnabled());
}

// A row whose "Realiza Leitura X" is empty, edited: Gravar shows one message per click, wherever
// the user stands (in that field, further down its page or on the other page), and puts the
// focus on that field.
TEST_F(ParFaturamentoAtacadoTest, OneMessagePerApplyWithAnEmptyRequiredField)
{
    // SetUp has already opened a form, but the loop opens a new one and searches again for each
    // case, so every case reads the NULL.
    ShellSql(QStringLiteral("UPDATE tpar_faturamento_atacado SET tpar_emite_leiturax_troca_peri "
                            "= NULL WHERE tpar_unidade_fk_pk = 1"));
    const QString required = QStringLiteral("O preenchimento deste campo é obrigatório.");
    // Each case says where the user stands when Gravar is clicked. `focused` must be on page
    // `page`, because the field is reached with a real mouse click.
    const struct
    {
        int page;
        const char *focused;
        // Handed to the presenter before the form opens; when true, the keyboard is given back to
        // the form after a message, which could set off a second check of the field being left.
        bool reactivates;
    } cases[] = {
        {0, "TPAR_EMITE_LEITURAX_TROCA_PERI", false}, {0, "TPAR_MENSAGEM_RODAPE_CUPOM", false},
        {0, "TPAR_MENSAGEM_RODAPE_CUPOM", true},      {0, "TPAR_CODIGO_CUP_DESC_FKN", true},
        {1, "TPAR_REDE_CARTAO_PRESENTE", false},      {1, "TPAR_REDE_CARTAO_PRESENTE", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.focused) + (c.reactivates ? ", keyboard handed back" : ""));
        presenter->SetReactivates(c.reactivates);
        // Destroys the old form first. A plain assignment would build the new form while the old
        // one was still alive.
        form.reset();
        form = openRegistered<TParFaturamentoAtacado>(QStringLiteral("TParFaturamentoAtacado"));
        search(1);
        ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join('|').toStdString();
        click(form->FEditButton);
        ASSERT_EQ(status(), QStringLiteral("Editando"));
        TNLineEdit *readingX = edit("TPAR_EMITE_LEITURAX_TROCA_PERI");
        // Confirms the starting point: the NULL column shows as an empty field.
        ASSERT_EQ(readingX->Text(), QString());
        QTabBar *tabs = form->FPageControl->tabBar();
        // A mouse click on the tab, not setCurrentIndex, so that focus moves as it does for a user
        // and any check made on leaving a field has its chance to run.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.page).center());
        ASSERT_EQ(form->FPageControl->currentIndex(), c.page);
        TNLineEdit *focused = edit(c.focused);
        QTest::mouseClick(focused, Qt::LeftButton);
        ASSERT_TRUE(focused->hasFocus()) << texts().join('|').toStdString();
        // The first round starts from the case's own field, the second from the required field,
        // where the first round left the focus. Both must behave alike.
        for (int round = 0; round < 2; ++round) {
            const qsizetype before = texts().size();
            click(form->FApplyButton);
            QCoreApplication::processEvents();
            // mid(before) keeps just the messages added by this click. Comparing with a
            // one-element list rules out silence as well as a repeated message, and the events
            // processed above let a late one arrive first.
            EXPECT_EQ(texts().mid(before), QStringList{required}) << round;
            EXPECT_EQ(form->focusWidget(), readingX) << round;
            EXPECT_EQ(form->FPageControl->currentIndex(), 0) << round;
            EXPECT_EQ(status(), QStringLiteral("Editando"));
        }
    }
    // After all the refused saves the column is still NULL; coalesce turns that into a visible
    // "-".
    EXPECT_EQ(value("coalesce(tpar_emite_leiturax_troca_peri, '-')"), QStringLiteral("-"));
}
