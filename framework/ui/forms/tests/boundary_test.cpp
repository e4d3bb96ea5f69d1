#include "core/silentabort.h"
#include "ui/forms/exceptionboundary.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

// This binary runs under the framework's application class, so every widget test here goes
// through the real exception boundary.
QApplication *createTestApplication(int &argc, char **argv)
{
    return new ZemoraApplication(argc, argv);
}

namespace {
struct HandlerScope
{
    QStringList messages;
    Zemora::ExceptionHandler previous;
    HandlerScope()
    {
        previous = Zemora::setExceptionHandler(
            [this](std::exception_ptr e) { messages.append(Zemora::exceptionMessage(e)); });
    }
    ~HandlerScope() { Zemora::setExceptionHandler(previous); }
};
} // namespace

TEST(ExceptionBoundary, ClickHandlerExceptionsReachTheHandlerButTheSilentAbortDoesNot)
{
    HandlerScope scope;
    QWidget window;
    auto *failing = new QPushButton(QStringLiteral("falha"), &window);
    auto *aborting = new QPushButton(QStringLiteral("aborta"), &window);
    aborting->move(0, 40);
    int afterAbort = 0;
    QObject::connect(failing, &QPushButton::clicked,
                     [] { throw std::runtime_error("Tabela não encontrada."); });
    QObject::connect(aborting, &QPushButton::clicked, [&] {
        Abort();
        ++afterAbort;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(aborting, Qt::LeftButton);
    EXPECT_TRUE(scope.messages.isEmpty());
    EXPECT_EQ(afterAbort, 0);

    QTest::mouseClick(failing, Qt::LeftButton);
    EXPECT_EQ(scope.messages, QStringList{QStringLiteral("Tabela não encontrada.")});

    // The application goes on: the button still works after both exceptions.
    QTest::mouseClick(failing, Qt::LeftButton);
    EXPECT_EQ(scope.messages.size(), 2);
}
