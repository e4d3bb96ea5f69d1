// The client's start-up code as main() runs it: what it wires, and the main window it opens.
#include "app/startup.h"
#include "commercial/rel_cnf_fornecedor.h"
#include "core/report/nreport.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/modules/tests/businessfixture.h"
#include "ui/report/npreview.h"

#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Whether the web engine's library is mapped into this process.
bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Read before main(), when the libraries the program links are loaded and nothing else is.
const bool webEngineMappedAtStart = webEngineMapped();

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

// The start-up leaves the web engine out; the web form brings it, with the OpenGL context its
// views share, when the form is first created through the program's wiring.
TEST_F(ClientStartupTest, WebFormLoadsTheEngineWhenFirstCreated)
{
    EXPECT_FALSE(webEngineMappedAtStart);
    auto form = openRegistered<TNForm>(QStringLiteral("TFWEB"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("FWEB"));
    auto *view = form->findChild<QWidget *>(QStringLiteral("IExplorer"));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->metaObject()->className(), "QWebEngineView");
    EXPECT_TRUE(webEngineMapped());
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized() && covers(); }, 30000))
        << window.width() << "x" << window.height();
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized(); }, 30000));
    EXPECT_TRUE(covers()) << window.width() << "x" << window.height();
    window.OnClose = nullptr;
    window.OnCloseQuery = nullptr;
}

} // namespace
