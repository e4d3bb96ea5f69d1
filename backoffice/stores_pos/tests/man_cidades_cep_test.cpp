/*
 * Tests the maintenance form for city and street CEPs and the listing printed from the same table.
 * The first two tests type into the form, apply and compare the stored row, covering the length of
 * a CEP, its uniqueness and the link from a street to its city. The third prints the table to a
 * file twice, first complete and then for two chosen CEPs, and picks the detail lines out of it.
 * SetUp reduces the table to five known CEPs, on which the expected lines and the refusals depend.
 */
#include "core/db/ndataset.h"
#include "core/report/nreport.h"
#include "core/report/tests/reportfixture.h"
#include "stores_pos/man_cidades_cep.h"
#include "stores_pos/rel_cnf_cidade_cep.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbselection.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Shared by the CEP itself and by its city of origin, which are both held to eight digits.
const QString SOitoDigitos = QStringLiteral("O CEP precisa ter oito dígitos.");

class ManCidadesCepTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Besides the reduction to five rows, 01310100 is set back to a street whose origin is
        // 01000000, the values that the first test expects to find unchanged.
        ShellSql(
            QStringLiteral("DELETE FROM tloc_cidade_cep WHERE tloc_cidade_cep_pk NOT IN "
                           "('01000000', '13000000', '01310100', '20000000', '20040020');"
                           "UPDATE tloc_cidade_cep SET tloc_tipo = 'LO', tloc_cep_cidade_origem "
                           "= '01000000' WHERE tloc_cidade_cep_pk = '01310100'"));
        form = openRegistered<TManCidadesCep>(QStringLiteral("TManCidadesCep"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        // 13010100 is the one CEP that these tests insert.
        ShellSql(
            QStringLiteral("DELETE FROM tloc_cidade_cep WHERE tloc_cidade_cep_pk = '13010100'"));
        StoresPosFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(const QString &cep)
    {
        // A form that still shows a record goes back to state 0 before the CEP is typed.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_CIDADE_CEP, cep);
        // Return starts the search; the events are then processed so that the caller finds it
        // finished.
        QTest::keyClick(form->EDT_CONSULTA_CIDADE_CEP, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        // The answer is prepared before the click that brings up the question.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    static QString row(const QString &cep)
    {
        // Joins name, state, type and origin, as in "SAO PAULO|SP|LO|01000000". A CEP that isn't
        // stored gives an empty string.
        return ShellValue(QStringLiteral("SELECT tloc_nome || '|' || tloc_uf_fk || '|' || "
                                         "tloc_tipo || '|' || tloc_cep_cidade_origem FROM "
                                         "tloc_cidade_cep WHERE tloc_cidade_cep_pk = '%1'")
                              .arg(cep));
    }
    std::unique_ptr<TManCidadesCep> form;
};

// The detail lines (those starting with a CEP) of the printed file; `text` the whole file.
QStringList printed(const QString &file, QString &text)
{
    // A file that can't be opened gives an empty list and leaves the text as it was.
    QFile out(file);
    if (!out.open(QIODevice::ReadOnly))
        return {};
    text = QString::fromLatin1(out.readAll());
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        // A CEP is printed as "13000-000", with the dash at index 5 and a digit in front. The
        // length is tested first, so at() stays in range; the closing line starts with a dash and
        // is left out.
        if (line.size() > 9 && line.at(5) == QLatin1Char('-') && line.at(0).isDigit())
            lines << line.trimmed();
    }
    return lines;
}

} // namespace

TEST_F(ManCidadesCepTest, SevenDigitsAreRefusedInInsertAndEdit)
{
    // An unknown CEP leaves the form in search.
    search(QStringLiteral("99999999"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));

    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    typeInto(form->EDT_TLOC_CIDADE_CEP_PK, QStringLiteral("0131020"));
    // The CEP is checked on leaving its edit: seven digits are refused and the focus returns.
    QTest::keyClick(form->EDT_TLOC_CIDADE_CEP_PK, Qt::Key_Tab);
    EXPECT_EQ(texts().last(), SOitoDigitos);
    EXPECT_EQ(form->focusWidget(), form->EDT_TLOC_CIDADE_CEP_PK);
    // Eight digits pass the length check and reach the next one, which finds the CEP already
    // stored.
    typeInto(form->EDT_TLOC_CIDADE_CEP_PK, QStringLiteral("01000000"));
    QTest::keyClick(form->EDT_TLOC_CIDADE_CEP_PK, Qt::Key_Tab);
    EXPECT_EQ(texts().last(),
              QStringLiteral("O código informado já existe. Informe outro código."));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);

    // Editing a street CEP: its origin with seven digits.
    search(QStringLiteral("01310100"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // A street has an origin to edit, so its panel is enabled.
    EXPECT_TRUE(form->PNL_ORIGEM->isEnabled());
    click(form->FEditButton);
    typeInto(form->EDT_TLOC_CEP_CIDADE_ORIGEM, QStringLiteral("0100000"));
    // The focus is still in the origin edit, so here it is the apply that has to catch the seven
    // digits.
    apply();
    EXPECT_EQ(texts().last(), SOitoDigitos);
    EXPECT_EQ(form->focusWidget(), form->EDT_TLOC_CEP_CIDADE_ORIGEM);
    // The refused edit hasn't touched the stored row.
    EXPECT_EQ(row(QStringLiteral("01310100")), QStringLiteral("SAO PAULO|SP|LO|01000000"));
}

TEST_F(ManCidadesCepTest, StreetNeedsItsCityAndACityIsItsOwnOrigin)
{
    click(form->FNewButton);
    typeInto(form->EDT_TLOC_CIDADE_CEP_PK, QStringLiteral("13010100"));
    // Type and state are typed in lower case and stored in capitals.
    typeInto(form->EDT_TLOC_TIPO, QStringLiteral("lo"));
    EXPECT_TRUE(form->PNL_ORIGEM->isEnabled());
    // The state is entered before the origin, because the origin is looked up within it.
    typeInto(form->EDT_TLOC_UF_FK, QStringLiteral("sp"));
    typeInto(form->EDT_TLOC_NOME, QStringLiteral("OSASCO"));
    // The origin must be a city CEP of the state; choosing one copies its city name.
    typeInto(form->EDT_TLOC_CEP_CIDADE_ORIGEM, QStringLiteral("20000000"));
    // 20000000 is a stored CEP but not a city of SP, so it is refused as not registered.
    QTest::keyClick(form->EDT_TLOC_CEP_CIDADE_ORIGEM, Qt::Key_Tab);
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    typeInto(form->EDT_TLOC_CEP_CIDADE_ORIGEM, QStringLiteral("13000000"));
    QTest::keyClick(form->EDT_TLOC_CEP_CIDADE_ORIGEM, Qt::Key_Tab);
    // The name typed before is replaced by the city of the accepted origin.
    EXPECT_EQ(form->EDT_TLOC_NOME->Text(), QStringLiteral("CAMPINAS"));

    // A name without a city CEP in the state.
    typeInto(form->EDT_TLOC_NOME, QStringLiteral("OSASCO"));
    // Moving the focus takes it out of the name edit before the apply.
    form->EDT_TLOC_CIDADE_CEP_PK->setFocus();
    apply();
    // The origin is still a valid one, but the name has been changed to a city that SP doesn't
    // have, so the pair is refused at the state edit.
    EXPECT_EQ(texts().last(), QStringLiteral("Não existe a cidade para o Estado selecionado"));
    EXPECT_EQ(form->focusWidget(), form->EDT_TLOC_UF_FK);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(row(QStringLiteral("13010100")), QString());

    typeInto(form->EDT_TLOC_NOME, QStringLiteral("CAMPINAS"));
    form->EDT_TLOC_CIDADE_CEP_PK->setFocus();
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(row(QStringLiteral("13010100")), QStringLiteral("CAMPINAS|SP|LO|13000000"));

    // Turned into a city CEP, it becomes its own origin.
    click(form->FEditButton);
    // A city needs no other origin: the panel is disabled, and on saving the origin changes from
    // 13000000 to the CEP itself, 13010100.
    typeInto(form->EDT_TLOC_TIPO, QStringLiteral("CI"));
    EXPECT_FALSE(form->PNL_ORIGEM->isEnabled());
    form->EDT_TLOC_NOME->setFocus();
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(row(QStringLiteral("13010100")), QStringLiteral("CAMPINAS|SP|CI|13010100"));
}

TEST_F(ManCidadesCepTest, ListingByNameOrSelection)
{
    // The host answers the print dialog in place of a user and must outlive both printings.
    RecordingHost host;
    TNTextReport::setHost(&host);
    // The form is created directly here, not through openRegistered, so AfterConstruction is
    // called by hand before it is shown.
    std::unique_ptr<TRelCnfCidadeCEP> report(new TRelCnfCidadeCEP);
    report->AfterConstruction();
    showActive(*report);
    const QString file = dir.filePath(QStringLiteral("cep.prn"));
    // The dialog is confirmed by the host with destination 1 and a file name, which sends the
    // report into that file.
    report->FReport->PrintTarget = ptDialog;
    host.answer = true;
    host.confirmDialog = true;
    host.dialogInfo.destination = 1;
    host.dialogInfo.outputFile = file;
    // The defaults are "T", which lists every CEP, and "B", the order by name.
    EXPECT_EQ(named<TNTagEdit>(report, "EDT_TIPO_SELECAO")->Text(), QStringLiteral("T"));
    EXPECT_EQ(report->EDT_ORDEM->Text(), QStringLiteral("B"));

    presenter->answer(QStringLiteral("Sim"));
    EXPECT_TRUE(report->Confirm());
    QString text;
    const QStringList lines = printed(file, text);
    // After the CEP and two blanks, CAMPINAS and its 24 blanks fill 32 columns up to the state;
    // the type text and its 6 blanks fill 24 up to the origin.
    const QString campinas = QStringLiteral("13000-000  CAMPINAS") + QString(24, QLatin1Char(' ')) +
                             QStringLiteral("SP  CI - CEP da cidade") +
                             QString(6, QLatin1Char(' ')) + QStringLiteral("13000-000");
    // The five lines are the five CEPs kept by SetUp. By name CAMPINAS comes first, a CEP
    // beginning with 20 second and SAO PAULO last.
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines.at(0), campinas);
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("20")));
    EXPECT_TRUE(lines.at(4).contains(QStringLiteral("SAO PAULO")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ordem: Por Nome")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("RELATORIO DE CONFERENCIA DO CADASTRO DE MUNICIPIOS")));
    EXPECT_TRUE(text.contains(QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-'))));

    // "S" without a CEP listed is refused on the CEP input.
    typeInto(named<TNTagEdit>(report, "EDT_TIPO_SELECAO"), QStringLiteral("S"));
    // The CEP input belongs to selection "S", which enables its panel.
    EXPECT_TRUE(named<TNPanel>(report, "PNL_MUNICIPIOS")->isEnabled());
    click(report->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum Município foi selecionado."));
    EXPECT_EQ(report->focusWidget(), named<TNKeyEdit>(report, "EDT_CIDADE_CEP"));

    // Two listed CEPs by code.
    for (const QString &cep : {QStringLiteral("20040020"), QStringLiteral("01000000")}) {
        typeInto(named<TNKeyEdit>(report, "EDT_CIDADE_CEP"), cep);
        // Tab takes each CEP into the selection.
        QTest::keyClick(named<TNKeyEdit>(report, "EDT_CIDADE_CEP"), Qt::Key_Tab);
    }
    // The CEPs were typed with the higher one first; order "A" has to print them by code,
    // 01000-000 before 20040-020.
    typeInto(report->EDT_ORDEM, QStringLiteral("A"));
    presenter->answer(QStringLiteral("Sim"));
    EXPECT_TRUE(report->Confirm());
    // Both printings use the same file name. Two lines instead of seven show that the second
    // report replaced the first.
    const QStringList selected = printed(file, text);
    ASSERT_EQ(selected.size(), 2) << text.toStdString();
    EXPECT_TRUE(selected.at(0).startsWith(QStringLiteral("01000-000  SAO PAULO")));
    EXPECT_TRUE(selected.at(1).startsWith(QStringLiteral("20040-020  RIO DE JANEIRO")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ordem: Por Codigo")));
    // The static pointer is cleared before the local host goes out of scope.
    TNTextReport::setHost(nullptr);
}
