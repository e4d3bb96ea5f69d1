// The client's start-up code as main() runs it: what it wires, and the main window it opens.
#include "app/startup.h"
#include "commercial/rel_cnf_fornecedor.h"
#include "core/report/nreport.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/modules/tests/businessfixture.h"
#include "ui/report/npreview.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

class ClientStartupTest : public BusinessFixture
{
protected:
    void SetUp() override
    {
        // Reports start without the widgets side: only the start-up may install it.
        TNTextReport::setHost(nullptr);
        BusinessFixture::SetUp();
    }
    void RegisterForms(TFormRegistry &registry) override { ClientStartup::wire(registry); }
};

// Listagem de Fornecedor confirmed as a user confirms it: every question answered "Sim", the
// preview seen while it is shown.
TEST_F(ClientStartupTest, TextReportsShowTheirPreview)
{
    auto form = openRegistered<TRelCnfFornecedor>(QStringLiteral("TRelCnfFornecedor"));
    ASSERT_NE(form, nullptr);
    bool previewVisible = false;
    QString previewText;
    for (int i = 0; i < 4; ++i) {
        presenter->push([&](QWidget &w) {
            if (auto *preview = dynamic_cast<TNFPreview *>(&w)) {
                previewVisible = preview->isVisible();
                previewText = preview->FMemo->toPlainText();
                return;
            }
            for (QPushButton *b : w.findChildren<QPushButton *>()) {
                if (b->isVisible() && QString(b->text()).remove(u'&') == QLatin1String("Sim")) {
                    b->click();
                    return;
                }
            }
        });
    }
    click(form->FConfirmButton);
    EXPECT_TRUE(previewVisible) << texts().join(u'|').toStdString();
    EXPECT_TRUE(previewText.contains(QStringLiteral("LISTAGEM DE FORNECEDOR")))
        << previewText.toStdString();
}

// Maximised as shown; un-maximised (what a display without a window manager leaves it) it
// still covers the screen's work area rather than shrinking to its minimum size.
TEST_F(ClientStartupTest, MainWindowCoversTheWorkAreaMaximisedOrNot)
{
    TFormRegistry registry;
    ClientStartup::wire(registry);
    TMainForm window(&registry);
    window.AfterConstruction();
    window.show();
    const QRect area = window.screen()->availableGeometry();
    ASSERT_FALSE(area.isEmpty());
    // The window with its frame covers the work area.
    const auto covers = [&] { return window.frameGeometry().contains(area); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized() && covers(); }, 10000))
        << window.width() << "x" << window.height();
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized(); }, 10000));
    EXPECT_TRUE(covers()) << window.width() << "x" << window.height();
    window.OnClose = nullptr;
    window.OnCloseQuery = nullptr;
}

} // namespace
