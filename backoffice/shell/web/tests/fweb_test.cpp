// The web form as the main window's web button opens it, on local pages with scripts.
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/sys_framework.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/web/fweb.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"
#include "ui/zemoraui.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

// Under the program's application class, with what the program sets before creating it.
QApplication *createTestApplication(int &argc, char **argv)
{
    TFWEB::PrepareEngine();
    auto *app = new ZemoraApplication(argc, argv);
    ZemoraUi::applyApplicationDefaults(*app);
    return app;
}

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class WebFormTest : public ShellFixture
{
protected:
    // A page whose title only its script sets.
    static QString writePage(const QTemporaryDir &dir, const QString &name, const QString &title)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<html><body><p>%1</p><script>document.title = '%1' + ':' + "
                                  "(20 + 22);</script></body></html>")
                       .arg(title)
                       .toUtf8());
        return path;
    }
    static void typeAddress(TFWEB &web, const QString &address)
    {
        QLineEdit *edit = web.cbURL->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, address);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static int occurrences(const QComboBox &combo, const QString &text)
    {
        int n = 0;
        for (int i = 0; i < combo.count(); ++i)
            n += combo.itemText(i) == text ? 1 : 0;
        return n;
    }
};

TEST_F(WebFormTest, LocalPagesWithScriptsLoadAndTheirAddressesAreListedOnce)
{
    TFormRegistry registry;
    RegisterWebForm(registry);
    TMainForm window(&registry);
    window.AfterConstruction();
    window.show();
    QTest::mouseClick(window.btnWeb, Qt::LeftButton);
    auto *web = dynamic_cast<TFWEB *>(window.FormOf(QStringLiteral("TFWEB")));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->windowTitle(), QStringLiteral("Acesso à Internet / Intranet"));
    EXPECT_EQ(TFrameWork::TaskIcon(web), 7);
    // The installation's start page is opened first (this one has none: the engine's error page
    // completes it all the same).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return web->Address().endsWith(QStringLiteral("/web/offline/index.htm")); }, 60000))
        << web->Address().toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return occurrences(*web->cbURL, TFWEB::StartPage()) == 1; }, 60000));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = writePage(dir, QStringLiteral("primeira.htm"), QStringLiteral("um"));
    const QString second = writePage(dir, QStringLiteral("segunda.htm"), QStringLiteral("dois"));
    QSignalSpy loads(web->IExplorer, &QWebEngineView::loadFinished);

    typeAddress(*web, first);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return web->IExplorer->title() == QLatin1String("um:42"); }, 60000))
        << web->IExplorer->title().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loads.isEmpty(); }, 60000));
    EXPECT_EQ(web->Status(), QStringLiteral("Concluido."));
    EXPECT_EQ(web->cbURL->currentText(), first);
    EXPECT_EQ(web->Address(), QUrl::fromLocalFile(first).toString());

    // The same address again: loaded again, still listed once.
    loads.clear();
    typeAddress(*web, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loads.isEmpty(); }, 60000));
    EXPECT_EQ(occurrences(*web->cbURL, first), 1);

    // A second address typed: the page changes, both addresses are listed.
    typeAddress(*web, second);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return web->IExplorer->title() == QLatin1String("dois:42"); }, 60000))
        << web->IExplorer->title().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return occurrences(*web->cbURL, second) == 1; }, 60000));
    EXPECT_EQ(web->cbURL->currentText(), second);
    EXPECT_EQ(web->Status(), QStringLiteral("Concluido."));
    EXPECT_EQ(occurrences(*web->cbURL, first), 1);
    EXPECT_EQ(occurrences(*web->cbURL, second), 1);

    // A double click on the address opens what it shows.
    web->cbURL->setCurrentText(first);
    QTest::mouseDClick(web->cbURL->lineEdit(), Qt::LeftButton);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return web->IExplorer->title() == QLatin1String("um:42"); }, 60000))
        << web->IExplorer->title().toStdString();
    window.OnClose = nullptr;
    window.OnCloseQuery = nullptr;
}

} // namespace
