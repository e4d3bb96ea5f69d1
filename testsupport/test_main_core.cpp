// main() of core test binaries: a QCoreApplication around GoogleTest.
#include "testsupport/testenv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    TestEnv::runExitHandlers();
    return rc;
}
