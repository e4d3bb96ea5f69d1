/*
 * Exercises the supplier form: typed inserts and edits, searches, refused deletions and the import
 * of a text file. Test suppliers use codes 500 to 999, which the fixture clears, while suppliers
 * outside that range are expected to exist beforehand and to stay unchanged. The tests share a
 * pattern: remember how many messages were shown, queue the reply or file name, click, then
 * compare the new messages and the stored rows. The import test builds its files byte by byte and
 * compares the closing report with one assembled by a local helper.
 */
#include "commercial/commercial.h"
#include "commercial/man_fornecedor.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "shell/main/formregistry.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <ostream>

// GoogleTest finds this through argument-dependent lookup, which is why it sits in the global
// namespace next to QString. It makes a failed comparison print readable UTF-8 text in quotes, so
// blanks at either end can be seen. man_fabricante_beneficio_test.cpp declares it too and relies
// on this definition.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString SUnique = QStringLiteral("O código informado já existe. Informe outro código.");
const QString SCannotDelete =
    QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");
// First line of the import's report, which is shown even when no supplier was stored.
const QString SFinalizada = QStringLiteral("Importação finalizada!");
// Comes as a second message, after the report, when a code that is not a number stops the import.
const QString SFormato =
    QStringLiteral("Arquivo não corresponde ao formato esperado ou informações já existem.");

class ManFornecedorTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // Links are deleted before the suppliers they point to. The range 500 to 999 covers the
        // codes stored by these tests and leaves out 100, 200 and 12345, which the tests expect to
        // find.
        ShellSql(QStringLiteral("DELETE FROM tlnk_fornecedor_unidade WHERE tlnk_fornecedor_fk_pk "
                                ">= 500 AND tlnk_fornecedor_fk_pk < 1000;"
                                "DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk >= 500 "
                                "AND tfor_fornecedor_pk < 1000; TRUNCATE tsys_usuario_audit"));
        form = openRegistered<TManFornecedor>(QStringLiteral("TManFornecedor"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        CommercialFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Returns to state 0 first if a record is open, because the query edit belongs to the
    // searching state. It makes no check itself, so it serves searches that must fail as well as
    // those that must succeed.
    void search(const QString &code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_FORNECEDOR, code);
        QTest::keyClick(form->EDT_CONSULTA_FORNECEDOR, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Reads name, trade name and document straight from the table, for example
    // "X|Y|33000167000101", so a test can tell a saved record from one that is just displayed.
    QString supplier(int code) const
    {
        return ShellValue(QStringLiteral("SELECT tfor_nome_razao || '|' || tfor_fantasia || '|' "
                                         "|| tfor_num_documento FROM tfor_fornecedor "
                                         "WHERE tfor_fornecedor_pk = %1")
                              .arg(code));
    }
    // Each call gets a new name (f1.txt, f2.txt and so on) in the temporary directory. The file is
    // opened without text mode so that the mixed line endings of the import cases are written
    // exactly as given. The QFile closes on return, which flushes the bytes before the form reads
    // them.
    QString writeFile(const QByteArray &bytes)
    {
        const QString name = files.filePath(QStringLiteral("f%1.txt").arg(++fileCount));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
    std::unique_ptr<TManFornecedor> form;
    QTemporaryDir files;
    int fileCount = 0;
};

QByteArray header()
{
    QByteArray h;
    for (int i = 1; i <= 8; ++i)
        h += "CABECALHO " + QByteArray::number(i) + "|x|\r\n";
    return h;
}

} // namespace

TEST_F(ManFornecedorTest, InsertChecksInOrderAndNoAudit)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Fornecedor"));
    EXPECT_EQ(form->KP_FORNECEDOR_->Caption, QStringLiteral("Consulta de Forncedor"));
    EXPECT_EQ(form->EDT_CONSULTA_FORNECEDOR->MaxLength(), 10);
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_TRUE(form->EDT_TFOR_FORNECEDOR_PK->isEnabled()) << "the code is typed";

    struct Case
    {
        QString code, name, fantasy, document, message;
    };
    // Each case gets past the check that stopped the one before. Code 100 is already taken; 501 is
    // free but its document ends in 5 where the check digits require 04; the last document is
    // valid but belongs to an existing supplier.
    const Case cases[] = {
        {QStringLiteral("100"), QStringLiteral("X"), QStringLiteral("Y"),
         QStringLiteral("60701190000104"), SUnique},
        {QStringLiteral("501"), QStringLiteral("x"), QStringLiteral("y"),
         QStringLiteral("60701190000105"), QStringLiteral("CNPJ inválido!")},
        {QStringLiteral("501"), QStringLiteral("x"), QStringLiteral("y"),
         QStringLiteral("11444777000161"), QStringLiteral("CNPJ já cadastrado!")},
    };
    for (const Case &c : cases) {
        typeInto(form->EDT_TFOR_FORNECEDOR_PK, c.code);
        typeInto(form->EDT_TFOR_NOME_RAZAO, c.name);
        typeInto(form->EDT_TFOR_FANTASIA, c.fantasy);
        typeInto(form->EDT_TFOR_NUM_DOCUMENTO, c.document);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        EXPECT_EQ(texts().last(), c.message) << c.code.toStdString();
        // A refusal keeps the insert open, so the next case simply retypes the edits without
        // clicking the new button again.
        EXPECT_EQ(status(), QStringLiteral("Incluindo"));
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tfor_fornecedor WHERE "
                                            "tfor_fornecedor_pk >= 500 AND "
                                            "tfor_fornecedor_pk < 1000")),
                  QStringLiteral("0"));
    }
    // After the last refusal the focus is on the document, the edit to be corrected.
    EXPECT_EQ(form->focusWidget(), form->EDT_TFOR_NUM_DOCUMENTO);

    // The other edits still hold the values of the last case, so correcting the document alone is
    // enough to save code 501.
    typeInto(form->EDT_TFOR_NUM_DOCUMENTO, QStringLiteral("33000167000101"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(supplier(501), QStringLiteral("X|Y|33000167000101")) << "upper case";

    // Editing does not compare the document with the other suppliers.
    click(form->FEditButton);
    // The same document that was refused during the insert above is accepted here.
    typeInto(form->EDT_TFOR_NUM_DOCUMENTO, QStringLiteral("11444777000161"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(supplier(501), QStringLiteral("X|Y|11444777000161"));
    // Neither the insert nor the edit, both of which succeeded, wrote an audit row.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_audit")),
              QStringLiteral("0"));
}

// Typing beyond a column's length stops at it, and the record saves.
TEST_F(ManFornecedorTest, TextsStopAtTheirColumnsAndSave)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    typeInto(form->EDT_TFOR_FORNECEDOR_PK, QStringLiteral("502"));
    const struct
    {
        TNDBEdit *edit;
        int column; // varchar(n)
    } columns[] = {{form->EDT_TFOR_NOME_RAZAO, 50}, {form->EDT_TFOR_FANTASIA, 30}};
    for (const auto &t : columns) {
        // Of the 200 letters typed, 50 stay in the name and 30 in the trade name. The letter is
        // upper case so that case conversion cannot affect the comparison.
        typeInto(t.edit, QString(200, u'R'));
        EXPECT_EQ(t.edit->Text(), QString(t.column, u'R')) << t.edit->objectName().toStdString();
    }
    typeInto(form->EDT_TFOR_NUM_DOCUMENTO, QStringLiteral("33000167000101"));
    // Messages before this point are left out of the comparison below, which then proves that
    // saving raised the confirmation question and nothing else.
    const qsizetype shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(texts().mid(shown), QStringList{QStringLiteral("Os dados estão corretos?")});
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(supplier(502), QString(50, u'R') + QStringLiteral("|") + QString(30, u'R') +
                                 QStringLiteral("|33000167000101"));
}

// A CNPJ is taken with or without its punctuation and stored as its 14 characters.
TEST_F(ManFornecedorTest, DocumentTypedWithOrWithoutPunctuation)
{
    const struct
    {
        int code;
        QString typed, stored;
    } cases[] = {
        {503, QStringLiteral("12.ABC.345/01DE-35"), QStringLiteral("12ABC34501DE35")},
        {504, QStringLiteral("12abc34501de35"), QStringLiteral("12ABC34501DE35")},
        {505, QStringLiteral("33.000.167/0001-01"), QStringLiteral("33000167000101")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The first two cases store the same document, 12ABC34501DE35. Without this cleanup the
        // second would be refused as a repeated CNPJ.
        ShellSql(QStringLiteral("DELETE FROM tfor_fornecedor WHERE tfor_num_documento IN "
                                "('12ABC34501DE35', '33000167000101')"));
        // From the second case on, the form still shows the supplier saved in the previous round.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        click(form->FNewButton);
        ASSERT_EQ(status(), QStringLiteral("Incluindo"));
        typeInto(form->EDT_TFOR_FORNECEDOR_PK, QString::number(c.code));
        typeInto(form->EDT_TFOR_NOME_RAZAO, QStringLiteral("X"));
        typeInto(form->EDT_TFOR_FANTASIA, QStringLiteral("Y"));
        typeInto(form->EDT_TFOR_NUM_DOCUMENTO, c.typed);
        // The punctuation is gone and the letters are upper case in the edit already, before
        // anything is saved.
        EXPECT_EQ(form->EDT_TFOR_NUM_DOCUMENTO->Text(), c.stored);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        EXPECT_EQ(status(), QStringLiteral("Consultando"));
        EXPECT_EQ(supplier(c.code), QStringLiteral("X|Y|") + c.stored);
    }
}

// Covers opening a record by code, a deletion refused after the user confirmed it, and the state
// left by a search that finds nothing.
TEST_F(ManFornecedorTest, FiveDigitCodeOpensAndAReferencedSupplierIsNotDeleted)
{
    search(QStringLiteral("12345"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TFOR_NOME_RAZAO->Text(), QStringLiteral("COMERCIAL GAMA LTDA"));

    search(QStringLiteral("200")); // a carrier points to it
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(texts().last(), SCannotDelete);
    // The supplier must still be there unchanged, not merely reported as kept.
    EXPECT_EQ(supplier(200), QStringLiteral("INDUSTRIA BETA SA|BETA|04252011000110"));

    // A failed search leaves the form searching, with the code typed, not on an empty record.
    search(QStringLiteral("999"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    EXPECT_EQ(form->GetState(), 0);
    EXPECT_FALSE(form->FQM_->Active());
    EXPECT_TRUE(form->FSearchPanel->isVisible());
    EXPECT_FALSE(form->FDeleteButton->isEnabled());
    EXPECT_FALSE(form->FEditButton->isEnabled());
    EXPECT_EQ(form->EDT_CONSULTA_FORNECEDOR->Text(), QStringLiteral("999"));
    // The form has to recover from the failed search without being reopened.
    search(QStringLiteral("12345"));
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
}

// Novo, filled, Gravar, the supplier linked to a unit, Excluir, Sim: refused, and the form shows
// that supplier (not an empty record, nor the one searched before), whose Editar + Gravar writes
// it.
TEST_F(ManFornecedorTest, RefusedDeleteOfANewSupplierShowsThatSupplier)
{
    // The two cases differ in what the form had loaded before the insert: nothing, or another
    // supplier. After the refused deletion the form must not fall back to either of those.
    const struct
    {
        const char *what;
        QString searched; // empty: nothing searched first
        int code;
        QString document;
    } cases[] = {
        {"nothing searched", QString(), 511, QStringLiteral("33000167000101")},
        {"after a search for supplier 12345", QStringLiteral("12345"), 512,
         QStringLiteral("11222333000181")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty text converts to 0, and in that case the value is not used. Otherwise it is the
        // row that must be identical at the end.
        const QString searchedBefore = supplier(c.searched.toInt());
        if (!c.searched.isEmpty()) {
            search(c.searched);
            ASSERT_EQ(status(), QStringLiteral("Consultando"));
        }
        showActive(*form);
        click(form->FNewButton);
        ASSERT_EQ(status(), QStringLiteral("Incluindo"));
        typeInto(form->EDT_TFOR_FORNECEDOR_PK, QString::number(c.code));
        typeInto(form->EDT_TFOR_NOME_RAZAO, QStringLiteral("NOVO FORNECEDOR"));
        typeInto(form->EDT_TFOR_FANTASIA, QStringLiteral("NOVO"));
        typeInto(form->EDT_TFOR_NUM_DOCUMENTO, c.document);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join(u'|').toStdString();
        // The link is written directly to the table after the save, so the form learns of it
        // through the refused deletion.
        ShellSql(QStringLiteral("INSERT INTO tlnk_fornecedor_unidade (tlnk_fornecedor_fk_pk, "
                                "tlnk_unidade_fk_pk) VALUES (%1, 2)")
                     .arg(c.code));

        showActive(*form);
        const qsizetype shown = texts().size();
        presenter->answer(QStringLiteral("Sim"));
        click(form->FDeleteButton);
        // Two new messages are expected: the confirmation question, then the refusal.
        EXPECT_EQ(texts().size(), shown + 2) << texts().mid(shown).join(u'|').toStdString();
        EXPECT_EQ(texts().last(), SCannotDelete) << "after the question";
        EXPECT_EQ(status(), QStringLiteral("Consultando"));
        // Code and name are compared because the status alone would read the same with an empty or
        // a different record displayed.
        EXPECT_EQ(form->EDT_TFOR_FORNECEDOR_PK->Text(), QString::number(c.code));
        EXPECT_EQ(form->EDT_TFOR_NOME_RAZAO->Text(), QStringLiteral("NOVO FORNECEDOR"));

        const qsizetype before = texts().size();
        click(form->FEditButton);
        ASSERT_EQ(status(), QStringLiteral("Editando"))
            << texts().mid(before).join(u'|').toStdString();
        // Saving a change shows which row the form really points to: the new supplier must receive
        // it, and the one searched earlier must not.
        typeInto(form->EDT_TFOR_FANTASIA, QStringLiteral("ALTERADO"));
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        EXPECT_EQ(status(), QStringLiteral("Consultando"))
            << texts().mid(before).join(u'|').toStdString();
        EXPECT_EQ(supplier(c.code), QStringLiteral("NOVO FORNECEDOR|ALTERADO|") + c.document);
        if (!c.searched.isEmpty()) {
            EXPECT_EQ(supplier(c.searched.toInt()), searchedBefore)
                << "the searched supplier is left as it was";
        }
    }
}

// The import's closing report: how many suppliers were stored and each line left out.
QString report(int imported, const QStringList &refused = {})
{
    // The refused section appears only when there are refusals, and its count comes from the list
    // itself. For one stored and one refused supplier the text has four lines: the closing line,
    // the count of 1 imported, the count of 1 refused, and the refused line with its reason.
    QString text = SFinalizada + QStringLiteral("\nFornecedores importados: %1.").arg(imported);
    if (!refused.isEmpty())
        text +=
            QStringLiteral("\nLinhas recusadas: %1.\n").arg(refused.size()) + refused.join(u'\n');
    return text;
}

// Each data line is checked as the record's edits check it: stored when it passes, else named
// in the report with its reason; a code that is not a number ends the import.
TEST_F(ManFornecedorTest, Import)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QStringList messages;
        QStringList rows; // suppliers 500-999 afterwards
    };
    const QByteArray longName(60, 'N');
    // One character over the 30 that the trade name holds.
    const QByteArray longFantasy(31, 'F');
    const Case cases[] = {
        {"lines after the header, a repeated code, then a bad code",
         header() + "|501|ACME LTDA|ACME|11222333000181|\r\n|501|OUTRA|O|1|\n"
                    "|abc|X|Y|Z|\r|502|B|B|1|\r\n",
         {report(1, {QStringLiteral("Linha 10 (código 501): Código já cadastrado.")}), SFormato},
         {QStringLiteral("501|ACME LTDA|ACME|11222333000181")}},
        {"only the header", header(), {report(0)}, {}},
        {"a quote in the code", header() + "|1'1|X|Y|Z|\r\n", {report(0), SFormato}, {}},
        {"a line without bars ends the walk; Windows-1252, quotes and blanks kept",
         header() + "|503| JO\xC3O  D'ARC  |S\xC3O|33.000.167/0001-01|\nFIM\n|504|X|Y|Z|\n",
         {report(1)},
         {QStringLiteral("503|JOÃO  D'ARC|SÃO|33000167000101")}},
        {"an invalid CNPJ, texts longer than their columns, an empty field, a repeated CNPJ",
         header() + "|505|NOME|F|11222333000180|\n|506|" + longName +
             "|F|11222333000181|\n|507|NOME|" + longFantasy +
             "|11222333000181|\n|508|NOME||11222333000181|\n|509|NOME|F|11.222.333/0001-81|\n"
             "|510|NOME|G|11222333000181|\n|12345678901|NOME|F|11222333000181|\n"
             "|511|NOME|F|12.abc.345/01de-35|\n",
         {report(2, {QStringLiteral("Linha 9 (código 505): CNPJ inválido!"),
                     QStringLiteral("Linha 10 (código 506): Razão Social com mais de 50 "
                                    "caracteres."),
                     QStringLiteral("Linha 11 (código 507): Fantasia com mais de 30 caracteres."),
                     QStringLiteral("Linha 12 (código 508): Fantasia: O preenchimento deste "
                                    "campo é obrigatório."),
                     QStringLiteral("Linha 14 (código 510): CNPJ já cadastrado!"),
                     QStringLiteral("Linha 15 (código 12345678901): Código com mais de 10 "
                                    "dígitos.")})},
         {QStringLiteral("509|NOME|F|11222333000181"),
          QStringLiteral("511|NOME|F|12ABC34501DE35")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first and last cases use the same CNPJ, so suppliers stored by one case must not be
        // there for the next.
        ShellSql(QStringLiteral("DELETE FROM tlnk_fornecedor_unidade WHERE tlnk_fornecedor_fk_pk "
                                ">= 500 AND tlnk_fornecedor_fk_pk < 1000;"
                                "DELETE FROM tfor_fornecedor WHERE tfor_fornecedor_pk >= 500 "
                                "AND tfor_fornecedor_pk < 1000"));
        const qsizetype shown = presenter->records().size();
        // Queued before the click, because the import handler asks for the file name while it
        // runs.
        presenter->pushFileName(writeFile(c.body));
        click(form->BtnImportar);
        EXPECT_EQ(texts().mid(shown), c.messages) << texts().mid(shown).join(u'|').toStdString();
        // No rows makes string_agg null, which has to read back as the empty text that joining an
        // empty list gives.
        EXPECT_EQ(ShellValue(QStringLiteral(
                      "SELECT string_agg(tfor_fornecedor_pk || '|' || tfor_nome_razao || '|' || "
                      "tfor_fantasia || '|' || tfor_num_documento, ';' ORDER BY 1) FROM "
                      "tfor_fornecedor WHERE tfor_fornecedor_pk >= 500 AND "
                      "tfor_fornecedor_pk < 1000")),
                  c.rows.join(QLatin1Char(';')));
    }
    // Suppliers 509 and 511 remain from the last case; the other three lie outside the range
    // cleared above.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tfor_fornecedor")),
              QStringLiteral("5"))
        << "nothing else changed";

    // Cancelling the file dialog ends the handler silently.
    const qsizetype shown = presenter->records().size();
    // An empty name is what a cancelled file dialog returns.
    presenter->pushFileName(QString());
    click(form->BtnImportar);
    EXPECT_EQ(presenter->records().size(), shown);
}
