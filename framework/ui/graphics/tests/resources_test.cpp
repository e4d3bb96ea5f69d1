/*
 * Checks the pictures and texts compiled in as resources, the loaders that read them, and the
 * frame animation built on them. One test scans the program sources for picture names and loads
 * each one found, so a misspelt or missing resource fails here and not in a running form. Another
 * runs the picture generator twice to show that its output is repeatable. The remaining tests
 * cover failed loads, which must leave their target as it was, and TNImageManager, which steps
 * through its frames by timer or by direct calls to Animate.
 */
#include "ui/graphics/nimage.h"
#include "ui/graphics/nimagemanager.h"
#include "ui/graphics/nresourcemanager.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Picture names written as string literals in the program sources (tests excluded).
QSet<QString> picturesNamedInSources()
{
    // The scan needs the root of the source tree from the environment, which the calling test
    // checks first.
    const QString top = qEnvironmentVariable("ZEMORA_SOURCE_DIR");
    // The name must fill the whole literal, from quote to quote, so names put together at run time
    // are not found. The raw string needs its own delimiter because the pattern itself contains a
    // closing parenthesis followed by a quote.
    static const QRegularExpression literal(QStringLiteral(
        R"re("((?:DLG|COM|APP_ICON|FX_ANIM|WIZ_ICON|TPL_MAIN_FORM_(?:HEADER|IMG|BTN))_[A-Z0-9_]+|APP_F[0-9]{1,2}|INI_DIALOG_SPLASH)")re"));
    QSet<QString> names;
    for (const char *folder : {"framework", "backoffice", "deploy"}) {
        QDirIterator it(top + u'/' + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Tests name pictures that must not exist, such as DLG_NO_SUCH_PICTURE below, and
            // these would fail the check.
            if (path.contains(QLatin1String("/tests/")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = literal.globalMatch(text);
            while (matches.hasNext())
                names.insert(matches.next().captured(1));
        }
    }
    return names;
}
} // namespace

TEST(Resources, EveryPictureTheCodeLoadsIsAResource)
{
    ASSERT_FALSE(qEnvironmentVariable("ZEMORA_SOURCE_DIR").isEmpty());
    QSet<QString> names = picturesNamedInSources();
    // The scan must see this area's own loads.
    ASSERT_TRUE(names.contains("TPL_MAIN_FORM_BTN_CLOSE"));
    ASSERT_TRUE(names.contains("APP_F12"));
    // These names have none of the prefixes the scan looks for, and the logo names come from
    // GetProductInfo, so both are added by hand.
    for (const char *frame : {"UP", "DN", "UL", "UR", "DL", "DR", "LF", "RT"})
        names.insert(QLatin1String(frame));
    const TProductResourceInfo logos = TNResourceManager::GetProductInfo("ZEMORARETAIL");
    names.insert(logos.piLogo1);
    names.insert(logos.piLogo2);
    for (const QString &name : std::as_const(names)) {
        QPixmap picture;
        EXPECT_TRUE(TNResourceManager::LoadPNG(name, picture)) << name.toStdString();
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
    }
}

// Every picture resource LoadBitmap reads (with the format its signature names) is the picture
// a probe of every format reads.
TEST(Resources, BitmapsReadAsTheirContentsSay)
{
    QDirIterator it(QStringLiteral(":/res"), QDir::Files);
    int pictures = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QImage probed = QImage::fromData(file.readAll());
        // The folder also holds resources such as text tables, which no image format recognises.
        if (probed.isNull())
            continue; // not a picture
        ++pictures;
        QPixmap picture;
        ASSERT_TRUE(TNResourceManager::LoadBitmap(it.fileName(), picture)) << path.toStdString();
        EXPECT_EQ(picture.toImage(), probed.convertToFormat(picture.toImage().format()))
            << path.toStdString();
    }
    // Without this the test would pass on an empty or missing resource folder, having compared
    // nothing.
    EXPECT_GT(pictures, 0);
}

TEST(Resources, RoundPanelCornersAreMagentaOutsideTheEdge)
{
    struct Case
    {
        const char *name;
        QPoint outer;
        QPoint inner;
    };
    // The pictures are 7 by 7, so indexes run from 0 to 6. For each corner the outer point is the
    // tip, such as (6, 0) for the upper right, and the inner one lies diagonally opposite.
    for (const Case &c : {Case{"UL", {0, 0}, {6, 6}}, Case{"UR", {6, 0}, {0, 6}},
                          Case{"DL", {0, 6}, {6, 0}}, Case{"DR", {6, 6}, {0, 0}}}) {
        QImage image;
        ASSERT_TRUE(TNResourceManager::LoadPNG(c.name, image)) << c.name;
        EXPECT_EQ(image.size(), QSize(7, 7));
        EXPECT_EQ(image.pixel(c.outer), qRgb(255, 0, 255)) << c.name;
        EXPECT_NE(image.pixel(c.inner), qRgb(255, 0, 255)) << c.name;
    }
}

namespace {
// Every picture of the build drawn by picgen into `folder`, with the allocator filling new memory
// with `garbage` (glibc's MALLOC_PERTURB_), so that a picture drawn on a buffer it never filled
// comes out different each time.
void drawPictures(const QString &folder, int garbage)
{
    QProcess picgen;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the current environment, so that the program still finds what it needs to
    // start.
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QString::number(garbage));
    picgen.setProcessEnvironment(env);
    picgen.start(QStringLiteral(ZEMORA_PICGEN),
                 QStringList{folder} + QStringLiteral(ZEMORA_PICTURE_NAMES).split(u' '));
    // An ASSERT in a helper leaves only the helper, and the test goes on. A failed run is then met
    // again as a null picture when the files are read. The wait is limited to two minutes.
    ASSERT_TRUE(picgen.waitForFinished(120000));
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    ASSERT_EQ(picgen.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(picgen.exitCode(), 0) << picgen.readAllStandardError().toStdString();
}
} // namespace

TEST(Resources, GeneratedPicturesDoNotDependOnWhatTheMemoryHeld)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    // Two different fill values are needed: pixels left unset would take on different contents in
    // the two runs and make the pictures unequal.
    drawPictures(first.path(), 0x5a);
    drawPictures(second.path(), 0xc3);
    const QStringList names = QStringLiteral(ZEMORA_PICTURE_NAMES).split(u' ');
    ASSERT_TRUE(names.contains(QStringLiteral("DLG_BORDER")));
    for (const QString &name : names) {
        const QImage a(first.filePath(name + QStringLiteral(".png")));
        const QImage b(second.filePath(name + QStringLiteral(".png")));
        ASSERT_FALSE(a.isNull()) << name.toStdString();
        // Both are brought to one format so that the comparison is about pixels. If only the
        // second picture is missing, this fails as well, because the first is known not to be
        // null.
        EXPECT_TRUE(a.convertToFormat(QImage::Format_ARGB32) ==
                    b.convertToFormat(QImage::Format_ARGB32))
            << name.toStdString() << " differs between two drawings";
    }

    // The dialogs' border strip, as drawn and as compiled in: white fading from alpha 60 at the
    // top to nothing at the bottom, the same across each row.
    QImage compiled;
    ASSERT_TRUE(TNResourceManager::LoadPNG(QStringLiteral("DLG_BORDER"), compiled));
    for (const QImage &border :
         {QImage(first.filePath(QStringLiteral("DLG_BORDER.png"))), compiled}) {
        const QImage strip = border.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(strip.size(), QSize(17, 48));
        struct Point
        {
            int y;
            int alpha;
        };
        // The alpha falls evenly over 48 rows: 60 at row 0, 60 * 24 / 48 = 30 at row 24, and 60 *
        // 1 / 48, about 1, at row 47. Columns 0, 8 and 16 are the left edge, middle and right
        // edge.
        for (const Point &p : {Point{0, 60}, Point{24, 30}, Point{47, 1}}) {
            for (int x : {0, 8, 16}) {
                const QColor c = strip.pixelColor(x, p.y);
                EXPECT_NEAR(c.alpha(), p.alpha, 2) << x << "," << p.y;
                // The tolerance of 2 lets the lowest row be fully transparent, and such a pixel
                // need not keep its white.
                if (c.alpha() > 0) {
                    EXPECT_EQ(c.red(), 255) << x << "," << p.y;
                    EXPECT_EQ(c.green(), 255) << x << "," << p.y;
                    EXPECT_EQ(c.blue(), 255) << x << "," << p.y;
                }
            }
        }
    }
}

TEST(Resources, LoadersReportFailureAndLeaveTheirOutputUnchanged)
{
    QPixmap picture(3, 3);
    picture.fill(Qt::red);
    // The cache key changes when a pixmap is altered or replaced, so an equal key later proves
    // that the failed loads did not touch it.
    const qint64 key = picture.cacheKey();
    EXPECT_FALSE(TNResourceManager::LoadPNG("DLG_NO_SUCH_PICTURE", picture));
    EXPECT_FALSE(TNResourceManager::LoadPNG("   ", picture));
    // A resource that is not a PNG.
    EXPECT_FALSE(TNResourceManager::LoadPNG("GRAPHICS_TEST_TABLE", picture));
    EXPECT_EQ(picture.cacheKey(), key);

    QStringList list{"kept"};
    EXPECT_FALSE(TNResourceManager::LoadTXT("NO_SUCH_TABLE", list));
    EXPECT_EQ(list, QStringList{"kept"});

    TNImage image;
    image.SetPicture(picture);
    EXPECT_FALSE(image.LoadPNGFromResourceName("DLG_NO_SUCH_PICTURE"));
    EXPECT_EQ(image.Picture().cacheKey(), key);
    // Resource names are found whatever their case; this one is upper case in the other tests'
    // style of naming.
    EXPECT_TRUE(image.LoadPNGFromResourceName("dlg_info"));
    EXPECT_EQ(image.Picture().size(), QSize(48, 48));
}

TEST(Resources, LoadTXTReadsLinesOfATextResource)
{
    QStringList list;
    ASSERT_TRUE(TNResourceManager::LoadTXT("graphics_test_table", list));
    // The loader does not interpret the text: backslash and n stay two characters, and a line
    // without an equals sign is kept.
    EXPECT_EQ(list, (QStringList{"SHeader=Iniciando", "SInfo=Linha 1\\nLinha 2", "sem igual"}));
}

TEST(Resources, ProductInfo)
{
    const TProductResourceInfo known = TNResourceManager::GetProductInfo("zemoraretail");
    EXPECT_FALSE(known.piLogo1.isEmpty());
    EXPECT_FALSE(known.piLogo2.isEmpty());
    const TProductResourceInfo unknown = TNResourceManager::GetProductInfo("OUTRO");
    EXPECT_TRUE(unknown.piLogo1.isEmpty());
    EXPECT_TRUE(unknown.piLogo2.isEmpty());
}

TEST(ImageManager, FramesAndFailedAppends)
{
    TNImageManager manager;
    EXPECT_EQ(manager.Index(), -1);
    EXPECT_EQ(manager.Get(), nullptr);
    // Starting without frames must have no effect, so that no timer runs on an empty list.
    manager.Start();
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_FALSE(manager.IsLast());

    // A failed append must not leave an empty frame behind; only the successful one below moves
    // the index from -1 to 0.
    EXPECT_FALSE(manager.AddPNGFromResourceName("FX_ANIM_9999"));
    EXPECT_EQ(manager.Count(), 0);
    ASSERT_TRUE(manager.AddPNGFromResourceName("FX_ANIM_0100"));
    EXPECT_EQ(manager.Index(), 0);
    EXPECT_EQ(manager.Get(1), nullptr);

    // One frame keeps showing frame 0.
    QList<int> shown;
    manager.OnAnimate = [&shown](TNImageManager *, int frame) { shown.append(frame); };
    manager.Animate();
    manager.Animate();
    EXPECT_EQ(shown, (QList<int>{0, 0}));
    EXPECT_TRUE(manager.IsLast());

    manager.Clear();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(manager.Index(), -1);
    // With no frames left OnAnimate is not called, so the list stays at the two entries from
    // before.
    manager.Animate();
    EXPECT_EQ(shown.size(), 2);
}

TEST(ImageManager, AnimationCyclesTheFramesInOrderAtItsInterval)
{
    TNImageManager manager;
    for (const char *frame : {"FX_ANIM_0100", "FX_ANIM_0101", "FX_ANIM_0102", "FX_ANIM_0103"})
        ASSERT_TRUE(manager.AddPNGFromResourceName(frame));
    EXPECT_EQ(manager.Interval(), 1000u);
    manager.SetInterval(25);
    QList<int> shown;
    QElapsedTimer clock;
    qint64 sixthAt = 0;
    // Stopping from inside the callback ends the run at exactly six frames, and it must be safe to
    // do so while the manager is calling.
    manager.OnAnimate = [&](TNImageManager *sender, int frame) {
        EXPECT_EQ(sender, &manager);
        shown.append(frame);
        if (shown.size() == 6) {
            sixthAt = clock.elapsed();
            manager.Stop();
        }
    };
    // The clock starts before the timer, so the measured time cannot come out shorter than the
    // timer's own.
    clock.start();
    manager.Start();
    EXPECT_TRUE(manager.IsRunning());
    // Waiting this way keeps the event loop running, without which the timer would never fire.
    // After frame 3 the order returns to 0, so six ticks give 0, 1, 2, 3, 0, 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 6; }, 30000));
    EXPECT_EQ(shown, (QList<int>{0, 1, 2, 3, 0, 1}));
    // The sixth frame is due six intervals after the start and a timer fires no earlier than it
    // is due (a coarse one up to 5 % early), however late a frame before it came: six of 25 ms,
    // where six of the default 1000 ms could not be under 5700 ms, ten times what six short
    // ones take on a loaded machine.
    EXPECT_GE(sixthAt, 6 * 25 * 95 / 100);
    EXPECT_LT(sixthAt, 6 * 1000 * 95 / 100);
    EXPECT_FALSE(manager.IsRunning());
}
