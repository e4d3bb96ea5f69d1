// main() of widget test binaries: a QApplication (offscreen platform) around GoogleTest.
#include "testsupport/testenv.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A test binary may define this to run under its program's own application class.
QApplication *createTestApplication(int &argc, char **argv) __attribute__((weak));

namespace {

// Every test starts with no mouse button held. A press that closes its window (a double click
// that chooses and closes, say) leaves its release nowhere on the offscreen platform, where a
// display would send it to the window below; a later test's moves would then start no hover.
class ReleaseHeldMouseButtons : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        const Qt::MouseButtons held = QGuiApplication::mouseButtons();
        if (held == Qt::NoButton)
            return;
        QWidget below;
        below.setGeometry(0, 0, 8, 8);
        below.show();
        if (!QTest::qWaitForWindowExposed(&below))
            return;
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (held & button)
                QTest::mouseRelease(&below, button);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::unique_ptr<QApplication> app(createTestApplication ? createTestApplication(argc, argv)
                                                            : new QApplication(argc, argv));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseHeldMouseButtons);
    const int rc = RUN_ALL_TESTS();
    TestEnv::runExitHandlers();
    return rc;
}
