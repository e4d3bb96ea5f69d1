// main() of widget test binaries: a QApplication (offscreen platform) around GoogleTest.
#include "testsupport/testenv.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// A test binary may define this to run under its program's own application class.
QApplication *createTestApplication(int &argc, char **argv) __attribute__((weak));

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::unique_ptr<QApplication> app(createTestApplication ? createTestApplication(argc, argv)
                                                            : new QApplication(argc, argv));
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    TestEnv::runExitHandlers();
    return rc;
}
