#include "core/db/ndataset.h"
#include "core/report/nbandedreport.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_report_select_form_fast_rep_ex.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {
const QString SQuestion = QStringLiteral(
    "Os dados foram selecionados com sucesso. Confirma a geração do relatório agora ?");

QString gFilter;

// Banded listings of the test users ZU01..ZU30.
template <class Base> struct UserListing : Base
{
    explicit UserListing(QWidget *owner = nullptr) : Base(owner)
    {
        this->setWindowTitle(QStringLiteral("Listagem de Usuários"));
        this->FQS_->SetSQL(QStringLiteral("SELECT TSYS_USUARIO_PK, TSYS_NOME FROM TSYS_USUARIO"));
        this->FKO_->KeyList().Strings() = {QStringLiteral("0=TSYS_USUARIO.TSYS_NOME")};
        this->FDataBand->memos = {{QRectF(0, 0, 80, 5), QStringLiteral("[TSYS_NOME]")}};
        this->FDataBand->height = 12; // a few pages for 30 rows
    }
    void GetWhereClause(QString &text) override
    {
        text = QStringLiteral("(TSYS_USUARIO.TSYS_NOME LIKE 'ZU%')");
    }
};

struct ListingEx : UserListing<TTPLReportSelectFormFastRepEx>
{
    using UserListing::UserListing;
    void GetFilterText(QString &text) override { text = gFilter; }
};

class TemplateFastRep : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QString rows;
        for (int i = 1; i <= 30; ++i)
            rows += QStringLiteral("%1(%2, 1, 'ZU%3')")
                        .arg(i == 1 ? QString() : QStringLiteral(","))
                        .arg(9000 + i)
                        .arg(i, 2, 10, QLatin1Char('0'));
        ShellSql(QStringLiteral("DELETE FROM tsys_usuario WHERE tsys_usuario_pk BETWEEN 9001 AND "
                                "9030; INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, "
                                "tsys_nome) VALUES ") +
                 rows + QLatin1Char(';'));
    }
    void TearDown() override
    {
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
    presenter->push([&](QWidget &window) {
        previewPages = window.findChild<QLabel *>(QStringLiteral("FPageLabel"))
                           ->text()
                           .section(QLatin1Char('/'), 1)
                           .trimmed()
                           .toInt();
    });
    EXPECT_TRUE(form->Confirm());
    ASSERT_GE(presenter->records().size(), 2);
    EXPECT_EQ(presenter->records()[0].text, SQuestion);
    EXPECT_EQ(presenter->records()[0].header, QStringLiteral("Pronto para gerar o relatório"));
    EXPECT_EQ(presenter->records()[1].objectName, QStringLiteral("NBandedPreview"));
    EXPECT_EQ(Wait.Window()->txtInfo->text(),
              QStringLiteral("Obtendo  os dados a partir do servidor..."));
    EXPECT_EQ(form->FPdfTitle, QStringLiteral("Listagem de Usuários"));

    const TNBandedReport &r = *form->FReport;
    const int n = r.PageCount();
    ASSERT_GT(n, 1);
    EXPECT_EQ(previewPages, n);
    EXPECT_TRUE(r.PageTexts(0).contains(QStringLiteral("- Listagem de Usuários -")));
    for (int p = 0; p < n; ++p)
        EXPECT_TRUE(r.PageTexts(p).contains(QStringLiteral("%1 / %2").arg(p + 1).arg(n)));
    EXPECT_TRUE(r.PageTexts(n - 1).contains(QStringLiteral("Quantidade de registro(s):")));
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
    for (const Case &c :
         {Case{QStringLiteral("Usuários ZU"), true}, Case{QStringLiteral("  "), false}}) {
        SCOPED_TRACE(c.filter.toStdString());
        gFilter = c.filter;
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
        EXPECT_EQ(filterItems, c.shown ? 1 : 0);
        TInstanceUserInfo info;
        form->GetInstanceUserInfo(info);
        EXPECT_TRUE(r.PageTexts(0).contains(QString::number(info.UnitID) + QLatin1Char('-') +
                                            info.UnitTradeName));
        // Closing frees the form.
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
        if (form)
            delete form.data();
    }
}
