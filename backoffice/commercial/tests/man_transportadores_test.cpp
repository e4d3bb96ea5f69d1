/*
 * Drives the carrier maintenance form with typed text and button clicks, then checks its status
 * label, its messages and the database rows. SetUp trims the tables and opens the form; insert()
 * goes through New, fill() and the apply button and returns the last message, empty when the
 * record was accepted. ShellValue and carriers() then read what was stored. The answer to a
 * question is handed to the presenter before the click that raises it. A refused record leaves the
 * form in "Incluindo", so a test has to correct it or call cancel() before the next insert().
 */
#include "commercial/man_transportadores.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

namespace {

// The form shows this same text for a repeated CNPJ and for a repeated registration, although the
// wording speaks of a code.
const QString SUnique = QStringLiteral("O código informado já existe. Informe outro código.");

// The defaults make a record that the form accepts, so a test changes just the field it is about.
// Two default carriers in one unit collide on the document but not on "ISENTO".
struct Carrier
{
    QString name = QStringLiteral("TRANSPORTES OMEGA");
    QString cep = QStringLiteral("01310100"); // SP
    QString type = QStringLiteral("J");
    QString document = QStringLiteral("33000167000101");
    QString registration = QStringLiteral("ISENTO");
};

class ManTransportadoresTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // Carrier 7 is the one row the expected lists count on, besides those a test adds. The
        // audit table is emptied as well, since the tests compare its whole content and rows of
        // earlier runs would show up there.
        ShellSql(QStringLiteral("DELETE FROM tbas_transportador WHERE tbas_transportador_pk <> 7;"
                                "TRUNCATE tsys_usuario_audit"));
        open();
    }
    void TearDown() override
    {
        // The form goes first, while what the base fixture has set up is still in place.
        form.reset();
        CommercialFixture::TearDown();
    }
    void open()
    {
        // Without this reset the new form would be built while the old one still exists, because
        // the assignment below evaluates its right side first.
        form.reset();
        form = openRegistered<TManTransportadores>(QStringLiteral("TManTransportadores"));
        ASSERT_NE(form, nullptr);
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void fill(const Carrier &c)
    {
        typeInto(form->EDT_TBAS_NOME, c.name);
        typeInto(form->EDT_TBAS_ENDERECO, QStringLiteral("RUA B 20"));
        typeInto(form->EDT_TBAS_BAIRRO, QStringLiteral("CENTRO"));
        typeInto(form->EDT_TBAS_CIDADE_CEP_FK, c.cep);
        typeInto(form->EDT_TBAS_FONE_DDD, QStringLiteral("11"));
        typeInto(form->EDT_TBAS_FONE_PREFIXO, QStringLiteral("5555"));
        typeInto(form->EDT_TBAS_FONE_FINAL, QStringLiteral("1234"));
        typeInto(form->EDT_TBAS_CONTATO, QStringLiteral("ANA"));
        // The type has to come before the document: changing it on an open record empties the
        // document edit and changes its mask, so a CPF typed earlier would be lost.
        typeInto(form->EDT_TBAS_TIPO_PESSOA, c.type);
        typeInto(form->EDT_TBAS_CNPJ_CPF, c.document);
        typeInto(form->EDT_TBAS_INSCR_ESTADUAL, c.registration);
    }
    // New, the carrier's data, "Gr&avar" answered "Sim"; the last message shown besides the
    // question, if any.
    QString insert(const Carrier &c)
    {
        // Messages of earlier steps stay in the presenter's records. Remembering their number here
        // lets mid(shown) below return just those raised by this insert.
        const qsizetype shown = presenter->records().size();
        click(form->FNewButton);
        fill(c);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        QStringList shownNow = texts().mid(shown);
        // The confirmation question is no verdict on the data. With it removed, an accepted record
        // leaves an empty list, and a refused one leaves its validation message last.
        shownNow.removeAll(QStringLiteral("Os dados estão corretos?"));
        return shownNow.isEmpty() ? QString() : shownNow.last();
    }
    void cancel()
    {
        // Cancelling asks for confirmation too, so "Sim" is set first. The refusal loop relies on
        // this to get out of "Incluindo" before the next New.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FCancelButton);
    }
    QString carriers() const
    {
        // Gives one entry per row, as unit:code:name:document:registration:freight:advalorem,
        // sorted by unit and code so that the text can be compared whole. In SQL a null joined
        // with || makes the entry null and string_agg skips it, so a row with a null column would
        // be missing from the text.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tbas_unidade_fk_pk || ':' || tbas_transportador_pk || ':' || "
            "tbas_nome || ':' || tbas_cnpj_cpf || ':' || tbas_inscr_estadual || ':' || "
            "tbas_taxa_frete || ':' || tbas_taxa_advaloren, ',' ORDER BY tbas_unidade_fk_pk, "
            "tbas_transportador_pk) "
            "FROM tbas_transportador"));
    }
    std::unique_ptr<TManTransportadores> form;
};

} // namespace

// Follows one carrier through a refused insert, the corrected insert, an edit and a delete, and
// checks after the steps which audit rows exist.
TEST_F(ManTransportadoresTest, InsertChecksCodeOverAllStoresAndAudit)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Manutenção de Transportadores"));
    // Unit 1 has 7 as its highest code, while this row puts 40 in unit 2. The new carrier must
    // therefore get 41 and not 8, which shows that the next code is taken over all units. Being
    // inserted by SQL, the row leaves nothing in the audit table.
    ShellSql(QStringLiteral("INSERT INTO tbas_transportador (tbas_unidade_fk_pk, "
                            "tbas_transportador_pk, tbas_nome, tbas_cnpj_cpf, tbas_inscr_estadual, "
                            "tbas_taxa_frete, tbas_taxa_advaloren) VALUES (2, 40, 'OUTRA LOJA', "
                            "'X', 'Y', 1, 2)"));
    Carrier bad;
    // Differs from the valid default in the last check digit alone, 02 instead of 01.
    bad.document = QStringLiteral("33000167000102");
    EXPECT_EQ(insert(bad), QStringLiteral("CNPJ inválido!"));
    // The refusal keeps the record open with the focus on the faulty edit, so retyping the
    // document is enough and the other fields keep their values for the second apply.
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(form->focusWidget(), form->EDT_TBAS_CNPJ_CPF);
    typeInto(form->EDT_TBAS_CNPJ_CPF, Carrier().document);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // The two rates of carrier 41 are stored as 0.0000 although the test types none. The row of
    // unit 2 stands unchanged beside it.
    EXPECT_EQ(carriers(), QStringLiteral("1:7:TRANSPORTES DELTA:04252011000110:ISENTO:0.0000:0."
                                         "0000,1:41:TRANSPORTES OMEGA:33000167000101:ISENTO:0."
                                         "0000:0.0000,2:40:OUTRA LOJA:X:Y:1.0000:2.0000"));
    // Rows are sorted by time, and ctid, the physical place of a row in the table, settles the
    // order of rows with an equal time.
    auto audit = [] {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_tipo || ',' || tsys_codigo || ',' || tsys_objeto || ',' || "
            "tsys_modulo, ';' ORDER BY tsys_data_hora, ctid) FROM tsys_usuario_audit"));
    };
    // There is a single row: the apply that was refused for its CNPJ has left no trace.
    EXPECT_EQ(audit(), QStringLiteral("I,41,MANUTENÇÃO DE TRANSPORTADORES,Controle"));
    // Pages: the stores only in browse, the rates never.
    EXPECT_TRUE(form->FPageControl->isTabVisible(form->FPageControl->indexOf(form->TAB_UNIDADES)));
    EXPECT_FALSE(form->FPageControl->isTabVisible(form->FPageControl->indexOf(form->TAB_SECAO_B)));

    click(form->FEditButton);
    // During an edit the store page is hidden; it was visible in browse just above.
    EXPECT_FALSE(form->FPageControl->isTabVisible(form->FPageControl->indexOf(form->TAB_UNIDADES)));
    typeInto(form->EDT_TBAS_CONTATO, QStringLiteral("BIA"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // After the delete no record is left to show, so the form goes back to searching and not to
    // "Consultando".
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    // Insert, change and delete are logged as I, A and E, in that order and with the same code 41.
    EXPECT_EQ(audit(), QStringLiteral("I,41,MANUTENÇÃO DE TRANSPORTADORES,Controle;A,41,MANUTENÇÃO "
                                      "DE TRANSPORTADORES,Controle;E,41,MANUTENÇÃO DE "
                                      "TRANSPORTADORES,Controle"));
}

// "&Novo" shows no message before a key is typed and leaves the focus in the record; a text
// stops at its column.
TEST_F(ManTransportadoresTest, NewShowsNoMessageAndTextsStopAtTheirColumns)
{
    const qsizetype shown = presenter->records().size();
    click(form->FNewButton);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(texts().mid(shown), QStringList());
    QWidget *focus = QApplication::focusWidget();
    // Has to stop the test here, since the failure text below reads the name of the focused widget
    // through this pointer.
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(form->FScrollBox0->widget()->isAncestorOf(focus))
        << focus->objectName().toStdString();
    // 200 characters go in and 20 stay. The name edit below keeps 35 in the same way, so the
    // surplus is dropped while typing and not refused on apply.
    typeInto(form->EDT_TBAS_BAIRRO, QString(200, u'B'));
    EXPECT_EQ(form->EDT_TBAS_BAIRRO->Text(), QString(20, u'B'));
    typeInto(form->EDT_TBAS_NOME, QString(200, u'N'));
    EXPECT_EQ(form->EDT_TBAS_NOME->Text(), QString(35, u'N'));
}

TEST_F(ManTransportadoresTest, DocumentAndRegistrationRules)
{
    // This carrier is the stored record that the duplicate cases run into. It has a real
    // registration because "ISENTO" may repeat and could not cause a collision.
    Carrier first;
    first.registration = QStringLiteral("110042490114"); // valid in SP
    ASSERT_EQ(insert(first), QString());
    ASSERT_EQ(status(), QStringLiteral("Consultando"));

    struct Case
    {
        const char *what;
        Carrier carrier;
        QString message;
    };
    // Repeats the document of the first carrier but has "ISENTO" as registration, so the document
    // alone can cause the refusal.
    Carrier sameDocument;
    Carrier sameRegistration;
    // A valid document that is not stored yet leaves the repeated registration as the sole fault.
    sameRegistration.document = QStringLiteral("11444777000161");
    sameRegistration.registration = first.registration;
    Carrier wrongRegistration = sameRegistration;
    // The last digit is 5 instead of 4. The number is then no longer a duplicate, so what is
    // tested is the check for the state that belongs to the CEP.
    wrongRegistration.registration = QStringLiteral("110042490115");
    Carrier person;
    person.type = QStringLiteral("F");
    person.document = QStringLiteral("52998224725");
    Carrier badPerson = person;
    badPerson.document = QStringLiteral("52998224726");
    Carrier unknownCep;
    // The document is new and valid, so the message can come from nothing but the postal code.
    unknownCep.document = QStringLiteral("11444777000161");
    unknownCep.cep = QStringLiteral("99999999");
    // A case carries a single fault, so the expected message does not depend on the order in which
    // the form runs its checks.
    const Case cases[] = {
        {"an unknown postal code", unknownCep,
         QStringLiteral("O código informado não foi cadastrado.")},
        {"its CNPJ again in the store", sameDocument, SUnique},
        {"its registration again in the store", sameRegistration, SUnique},
        {"a wrong SP registration with an SP CEP", wrongRegistration,
         QStringLiteral("Inscrição Estadual inválida para a UF atual.")},
        {"a wrong CPF", badPerson, QStringLiteral("CPF inválido!")},
    };
    // The refused record is still open at the end of a pass; cancel() closes it so that the next
    // New starts from an empty one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(insert(c.carrier), c.message);
        EXPECT_EQ(status(), QStringLiteral("Incluindo"));
        cancel();
    }
    // "ISENTO" twice, and a natural person.
    EXPECT_EQ(insert(person), QString());
    Carrier exempt;
    exempt.document = QStringLiteral("11444777000161");
    EXPECT_EQ(insert(exempt), QString());
    // The four are carrier 7, the first one, the natural person and the exempt one. The five
    // refused records have added nothing.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tbas_transportador WHERE "
                                        "tbas_unidade_fk_pk = 1")),
              QStringLiteral("4"));

    // The same CNPJ is accepted when logged in at unit 2.
    form.reset();
    // The form is dropped before the login and opened again after it, so that it works for unit 2
    // from the start.
    ASSERT_TRUE(LoginAs(701, 2));
    open();
    EXPECT_EQ(insert(sameDocument), QString());
    // Unit 1 has this CNPJ too. The descending order puts the highest unit first, so "2" proves
    // that the second row was stored under the unit of the login.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tbas_unidade_fk_pk FROM tbas_transportador WHERE "
                                        "tbas_cnpj_cpf = '33000167000101' ORDER BY 1 DESC "
                                        "LIMIT 1")),
              QStringLiteral("2"));
}

// The document typed with or without its punctuation, digits or letters, is taken whole and
// stored as its bare characters.
TEST_F(ManTransportadoresTest, DocumentTypedFormattedOrAlphanumericIsTakenWhole)
{
    struct Case
    {
        QString type, typed, stored;
    };
    // The second document is typed in lower case and expected in upper case, so letters are
    // converted as well as freed of punctuation.
    const Case cases[] = {
        {QStringLiteral("J"), QStringLiteral("11.444.777/0001-61"),
         QStringLiteral("11444777000161")},
        {QStringLiteral("J"), QStringLiteral("12.abc.345/01de-35"),
         QStringLiteral("12ABC34501DE35")},
        {QStringLiteral("J"), QStringLiteral("33000167000101"), QStringLiteral("33000167000101")},
        {QStringLiteral("F"), QStringLiteral("529.982.247-25"), QStringLiteral("52998224725")},
    };
    // The records pile up in one unit. This works because the four documents differ and the shared
    // "ISENTO" does not count as a duplicate.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Carrier carrier;
        carrier.type = c.type;
        carrier.document = c.typed;
        EXPECT_EQ(insert(carrier), QString());
        EXPECT_EQ(status(), QStringLiteral("Consultando"));
        // The code comes from the form, which shows the new record after the insert, so the query
        // reads exactly the row just stored.
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tbas_cnpj_cpf FROM tbas_transportador WHERE "
                                            "tbas_transportador_pk = ") +
                             form->EDT_TBAS_TRANSPORTADOR_PK->Text()),
                  c.stored);
    }
}

TEST_F(ManTransportadoresTest, PersonTypeChangeWhileEditingAndStoreToggle)
{
    ASSERT_EQ(insert(Carrier()), QString());
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    const QString code = form->EDT_TBAS_TRANSPORTADOR_PK->Text();

    click(form->FEditButton);
    typeInto(form->EDT_TBAS_TIPO_PESSOA, QStringLiteral("F"));
    // A CNPJ makes no sense for a natural person, so the change to "F" empties the document, while
    // the registration keeps its value.
    EXPECT_EQ(form->EDT_TBAS_CNPJ_CPF->Text(), QString());
    EXPECT_EQ(form->EDT_TBAS_INSCR_ESTADUAL->Text(), QStringLiteral("ISENTO"));
    EXPECT_EQ(form->LBL_TBAS_CNPJ_CPF->text(), QStringLiteral("CPF"));
    EXPECT_EQ(form->LBL_TBAS_NOME->text(), QStringLiteral("Nome"));
    // The mask has eleven digit places, grouped as in 529.982.247-25.
    EXPECT_EQ(form->EDT_TBAS_CNPJ_CPF->EditMask(), QStringLiteral("999.999.999-99;0; "));
    typeInto(form->EDT_TBAS_CNPJ_CPF, QStringLiteral("52998224725"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    // Type and document are joined into one text, "F" plus the eleven digits, so one comparison
    // covers both columns.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tbas_tipo_pessoa || tbas_cnpj_cpf FROM "
                                        "tbas_transportador WHERE tbas_transportador_pk = ") +
                         code),
              QStringLiteral("F52998224725"));

    // Store 2 (second row of the list) added, then removed.
    form->FPageControl->setCurrentWidget(form->TAB_UNIDADES);
    auto units = [&code] {
        return ShellValue(QStringLiteral("SELECT string_agg(tbas_unidade_fk_pk::text, ',' ORDER "
                                         "BY 1) FROM tbas_transportador WHERE "
                                         "tbas_transportador_pk = ") +
                          code);
    };
    // The same cell is clicked twice: the first click links the carrier to store 2, giving "1,2",
    // and the second takes the link away, leaving "1". Its place is worked out anew in each pass.
    for (const QString &expected : {QStringLiteral("1,2"), QStringLiteral("1")}) {
        const QRect cell =
            form->GRid_Unidades->visualRect(form->GRid_Unidades->model()->index(1, 0));
        QTest::mouseClick(form->GRid_Unidades->viewport(), Qt::LeftButton, {}, cell.center());
        // Lets whatever the click has queued run before the database is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(units(), expected);
    }
}

TEST_F(ManTransportadoresTest, StoreListSortedByTheClickedTitleAlsoAfterAToggle)
{
    ASSERT_EQ(insert(Carrier()), QString());
    const QString code = form->EDT_TBAS_TRANSPORTADOR_PK->Text();
    form->FPageControl->setCurrentWidget(form->TAB_UNIDADES);
    QCoreApplication::processEvents();
    // Walks the dataset and not the grid, so it shows the order of the underlying rows. It leaves
    // the dataset past its last row, so a later step must not count on the current row.
    auto column = [this](const char *name) {
        QStringList values;
        for (form->QRY_UNIDADES->First(); !form->QRY_UNIDADES->Eof(); form->QRY_UNIDADES->Next())
            values << form->QRY_UNIDADES->FieldByName(QLatin1String(name))->AsString();
        return values.join(QLatin1Char(','));
    };
    auto clickTitle = [this](int section) {
        QHeaderView *header = form->GRid_Unidades->horizontalHeader();
        // Aims at the middle of the title, away from the edges, where a press would start resizing
        // the column. The viewport position already allows for scrolling.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    clickTitle(2); // "Fantasia": LOJA CENTRO (2) before MATRIZ (1)
    // This is the reverse of the order by code, so it cannot come about without the sort.
    EXPECT_EQ(column("COD"), QStringLiteral("2,1"));

    // The first row is store 2: toggling it adds the carrier there, and the reloaded list keeps
    // the order.
    const QRect cell = form->GRid_Unidades->visualRect(form->GRid_Unidades->model()->index(0, 0));
    QTest::mouseClick(form->GRid_Unidades->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tbas_unidade_fk_pk::text, ',' ORDER "
                                        "BY 1) FROM tbas_transportador WHERE "
                                        "tbas_transportador_pk = ") +
                         code),
              QStringLiteral("1,2"));
    EXPECT_EQ(column("COD"), QStringLiteral("2,1"));
    // Both rows are marked now, so the list has really been read again after the toggle.
    EXPECT_EQ(column("ATIVO"), QStringLiteral("[X],[X]"));

    clickTitle(1); // "Unidade"
    EXPECT_EQ(column("COD"), QStringLiteral("1,2"));
}
