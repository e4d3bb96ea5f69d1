/*
 * Runs two report-selection templates against a database through small listing forms and checks
 * the banded report that comes out. A listing form gives its base template a query, a key list and
 * a data band; Confirm() then asks its question, which a queued presenter answer settles, and
 * fills FReport, whose pages and data rows the tests read. The presenter's answers must therefore
 * be queued before Confirm() is called. The fixture inserts the users for the first two tests,
 * while the last one builds its own table of amounts.
 */
#include "core/db/ndataset.h"
#include "core/report/nbandedreport.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_report_select_form_fast_rep_ex.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/helpers/nprocsui.h"
#include "ui/report/tests/bandedfitcheck.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {
const QString SQuestion = QStringLiteral(
    "Os dados foram selecionados com sucesso. Confirma a geração do relatório agora ?");

// Filter text handed to ListingEx forms. It is a global because a form made by NewForm takes no
// filter argument, so a test sets it before creating the form and TearDown clears it for the next
// test.
QString gFilter;

// Banded listings of the test users ZU01..ZU30.
template <class Base> struct UserListing : Base
{
    // Base is a template parameter, so its inherited members are found only through this->.
    explicit UserListing(QWidget *owner = nullptr) : Base(owner)
    {
        this->setWindowTitle(QStringLiteral("Listagem de Usuários"));
        this->FQS_->SetSQL(QStringLiteral("SELECT TSYS_USUARIO_PK, TSYS_NOME FROM TSYS_USUARIO"));
        this->FKO_->KeyList().Strings() = {QStringLiteral("0=TSYS_USUARIO.TSYS_NOME")};
        this->FDataBand->memos = {{QRectF(0, 0, 80, 5), QStringLiteral("[TSYS_NOME]")}};
        this->FDataBand->height = 12; // a few pages for 30 rows
    }
    // Keeps users already in the table out of the listing unless their name starts with ZU, so the
    // tests can count on exactly 30 rows.
    void GetWhereClause(QString &text) override
    {
        text = QStringLiteral("(TSYS_USUARIO.TSYS_NOME LIKE 'ZU%')");
    }
};

// Adds a filter text to the listing, read from gFilter whenever the template asks for it, not when
// the form is built.
struct ListingEx : UserListing<TTPLReportSelectFormFastRepEx>
{
    using UserListing::UserListing;
    void GetFilterText(QString &text) override { text = gFilter; }
};

class TemplateFastRep : public ShellFixture
{
protected:
    // Builds one VALUES list for 30 users. The first tuple has no leading comma: i = 1 gives
    // (9001, 1, 'ZU01') and i = 2 gives ,(9002, 1, 'ZU02'). The zero padding makes the names sort
    // as text in numeric order.
    void SetUp() override
    {
        ShellFixture::SetUp();
        QString rows;
        for (int i = 1; i <= 30; ++i)
            rows += QStringLiteral("%1(%2, 1, 'ZU%3')")
                        .arg(i == 1 ? QString() : QStringLiteral(","))
                        .arg(9000 + i)
                        .arg(i, 2, 10, QLatin1Char('0'));
        // The delete comes first so that rows left by an earlier test or run do not collide with
        // the same keys.
        ShellSql(QStringLiteral("DELETE FROM tsys_usuario WHERE tsys_usuario_pk BETWEEN 9001 AND "
                                "9030; INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, "
                                "tsys_nome) VALUES ") +
                 rows + QLatin1Char(';'));
    }
    void TearDown() override
    {
        // gFilter and Wait outlive a single test, so both are reset here before the fixture itself
        // is taken down.
        gFilter.clear();
        Wait.Hide();
        ShellFixture::TearDown();
    }
    static QStringList allTexts(const TNBandedReport &r, int page) { return r.PageTexts(page); }
};
} // namespace

TEST_F(TemplateFastRep, ConfirmPreparesAndPreviewsTheReport)
{
    std::unique_ptr<UserListing<TTPLReportSelectFormFastRep>> form(
        NewForm<UserListing<TTPLReportSelectFormFastRep>>());
    EXPECT_EQ(form->FConfirmButton->text(), QStringLiteral("Confirm&ar"));
    int previewPages = 0;
    presenter->answer(QStringLiteral("Sim"));
    // Runs on the preview window while Confirm() is still in progress. The page total is what
    // follows the slash in the label, so a text such as "1 / 3" yields 3; it is compared with the
    // report's own count afterwards.
    presenter->push([&](QWidget &window) {
        previewPages = window.findChild<QLabel *>(QStringLiteral("FPageLabel"))
                           ->text()
                           .section(QLatin1Char('/'), 1)
                           .trimmed()
                           .toInt();
    });
    EXPECT_TRUE(form->Confirm());
    // Stops the test here if a window is missing, since the next lines index the first two
    // records.
    ASSERT_GE(presenter->records().size(), 2);
    EXPECT_EQ(presenter->records()[0].text, SQuestion);
    EXPECT_EQ(presenter->records()[0].header, QStringLiteral("Pronto para gerar o relatório"));
    EXPECT_EQ(presenter->records()[1].objectName, QStringLiteral("NBandedPreview"));
    EXPECT_EQ(Wait.Window()->txtInfo->text(),
              QStringLiteral("Obtendo  os dados a partir do servidor..."));
    EXPECT_EQ(form->FPdfTitle, QStringLiteral("Listagem de Usuários"));

    const TNBandedReport &r = *form->FReport;
    const int n = r.PageCount();
    // With a single page the checks on first and last page would prove little, so more than one is
    // required.
    ASSERT_GT(n, 1);
    EXPECT_EQ(previewPages, n);
    EXPECT_TRUE(r.PageTexts(0).contains(QStringLiteral("- Listagem de Usuários -")));
    for (int p = 0; p < n; ++p)
        EXPECT_TRUE(r.PageTexts(p).contains(QStringLiteral("%1 / %2").arg(p + 1).arg(n)));
    EXPECT_TRUE(r.PageTexts(n - 1).contains(QStringLiteral("Quantidade de registro(s):")));
    // PageTexts returns a string list, so contains() matches a whole text: the count must stand
    // alone as "30", not as part of a longer text.
    EXPECT_TRUE(r.PageTexts(n - 1).contains(QStringLiteral("30")));
    EXPECT_EQ(r.DataRows().first(), QStringList{QStringLiteral("ZU01")});
    EXPECT_EQ(r.DataRows().size(), 30);
}

TEST_F(TemplateFastRep, ExFilterBandOnPageOneOnlyAndNeverBlank)
{
    struct Case
    {
        QString filter;
        bool shown;
    };
    // The second filter is two spaces rather than an empty string, so the case shows that blank
    // text counts as no filter.
    for (const Case &c :
         {Case{QStringLiteral("Usuários ZU"), true}, Case{QStringLiteral("  "), false}}) {
        SCOPED_TRACE(c.filter.toStdString());
        gFilter = c.filter;
        // A QPointer, not an owning pointer, because closing the form destroys it; the pointer
        // turns null when that happens.
        QPointer<ListingEx> form = NewForm<ListingEx>();
        presenter->answer(QStringLiteral("Sim"));
        EXPECT_TRUE(form->Confirm());
        const TNBandedReport &r = *form->FReport;
        ASSERT_GT(r.PageCount(), 1);
        int filterItems = 0;
        for (int p = 0; p < r.PageCount(); ++p) {
            for (const TPageItem &item : r.Pages()[p].items) {
                if (item.band == QLatin1String("Filtros")) {
                    ++filterItems;
                    EXPECT_EQ(p, 0);
                    EXPECT_EQ(item.text, c.filter);
                }
            }
            EXPECT_TRUE(r.PageTexts(p).contains(
                QStringLiteral("Página: %1 / %2").arg(p + 1).arg(r.PageCount())));
        }
        // Together with the page check in the loop, this means one item on page one for a real
        // filter and no item at all for a blank one.
        EXPECT_EQ(filterItems, c.shown ? 1 : 0);
        TInstanceUserInfo info;
        form->GetInstanceUserInfo(info);
        EXPECT_TRUE(r.PageTexts(0).contains(QString::number(info.UnitID) + QLatin1Char('-') +
                                            info.UnitTradeName));
        // Closing frees the form.
        form->close();
        // A deferred delete waits for the event loop, which does not run here, so it is delivered
        // by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
        // The expectation above does not stop the test, so a form that survived is deleted here
        // instead of leaking into the next case.
        if (form)
            delete form.data();
    }
}

namespace {
// Banded listings of dated amounts over several pages, the widest amount numeric(15,2) holds in
// one row.
template <class Base> struct AmountListing : Base
{
    explicit AmountListing(QWidget *owner = nullptr) : Base(owner)
    {
        this->setWindowTitle(QStringLiteral("Lançamentos do Período"));
        this->FQS_->SetSQL(QStringLiteral(
            "SELECT TTST_LANCAMENTO_PK, TTST_DATA, TTST_VALOR FROM TTST_LANCAMENTO"));
        this->FKO_->KeyList().Strings() = {QStringLiteral("0=TTST_LANCAMENTO.TTST_LANCAMENTO_PK")};
        // A local copy of the query pointer lets the handler capture it by value, without
        // capturing the form.
        TNQuery *rows = this->FQS_;
        TReportMemo amount{QRectF(30, 0, 30, 5), QStringLiteral("[TTST_VALOR]")};
        amount.onText = [rows] {
            return rows->FieldByName(QStringLiteral("TTST_VALOR"))->DisplayText();
        };
        amount.fit = TReportFit::Shrink;
        this->FDataBand->memos = {{QRectF(0, 0, 25, 5), QStringLiteral("[TTST_DATA]")}, amount};
    }
    // Sets the amount's display format once the base has prepared the report. The amount memo
    // prints DisplayText(), so this format decides the grouping and the two decimals seen in the
    // data rows.
    void PrepareReport() override
    {
        Base::PrepareReport();
        this->FQS_->FieldByName(QStringLiteral("TTST_VALOR"))
            ->SetDisplayFormat(QStringLiteral(",0.00"));
    }
};
} // namespace

// The default layouts of both templates (the page header's date, time and page numbers, the row
// count, a filter band without a filter) over a listing of several pages: every text drawn whole,
// and every date, time, page number, count and amount room for its widest value.
TEST_F(TemplateFastRep, DefaultLayoutsFitTheirWidestValues)
{
    // The table may remain from an earlier run, so it is emptied before the keys 1 to 150 are
    // inserted again. The dates stay within 1 to 28 December 2026, as n % 28 runs from 0 to 27.
    // Row 7 then gets 13 digits before the decimal point and 2 after, the full 15 of the column,
    // with a minus sign on top.
    ShellSql(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ttst_lancamento (ttst_lancamento_pk integer PRIMARY KEY, "
        "ttst_data date, ttst_valor numeric(15,2));"
        "TRUNCATE ttst_lancamento;"
        "INSERT INTO ttst_lancamento SELECT n, DATE '2026-12-01' + n % 28, n * 1.25 FROM "
        "generate_series(1, 150) AS n;"
        "UPDATE ttst_lancamento SET ttst_valor = -9999999999999.99 WHERE ttst_lancamento_pk = 7;"));
    std::unique_ptr<TTPLReportSelectFormFastRep> forms[] = {
        std::unique_ptr<TTPLReportSelectFormFastRep>(
            NewForm<AmountListing<TTPLReportSelectFormFastRep>>()),
        std::unique_ptr<TTPLReportSelectFormFastRep>(
            NewForm<AmountListing<TTPLReportSelectFormFastRepEx>>())};
    for (const auto &form : forms) {
        SCOPED_TRACE(form->objectName().toStdString());
        // The unique_ptr owns the form, so closing must not delete it as well.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        presenter->answer(QStringLiteral("Sim"));
        ASSERT_TRUE(form->Confirm());
        const TNBandedReport &r = *form->FReport;
        ASSERT_GT(r.PageCount(), 2);
        ASSERT_EQ(r.DataRows().size(), 150);
        // Index 6 is key 7: 1 December plus 7 days is the 8th, beside the widest amount written in
        // full.
        EXPECT_EQ(r.DataRows().at(6), (QStringList{QStringLiteral("08/12/2026"),
                                                   QStringLiteral("-9.999.999.999.999,99")}));
        // These forms supply no filter, so the raw placeholder must not be printed in its place.
        EXPECT_FALSE(r.PageTexts(0).contains(QStringLiteral("[Filtro0]")));
        const QStringList faults = BandedFitFaults(r);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList layoutFaults = BandedLayoutFaults(r);
        EXPECT_TRUE(layoutFaults.isEmpty()) << layoutFaults.join(QLatin1Char('\n')).toStdString();
    }
}
