/*
 * Prepares a logged-in shell for form tests and drives widgets with simulated mouse and key input,
 * processing pending events after showing and clicking so that checks see the effect.
 */
#include "shell/modules/tests/businessfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

void BusinessFixture::SetUp()
{
    ShellFixture::SetUp();
    LoadCatalogo();
    MakeShellUser(701, QStringLiteral("senha"), {1, 2});
    ASSERT_TRUE(LoginAs(701, 1));
}

QStringList BusinessFixture::texts() const
{
    QStringList list;
    for (const Zemora::ModalRecord &r : presenter->records())
        list << r.text;
    return list;
}

void BusinessFixture::showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

void BusinessFixture::click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

void BusinessFixture::typeInto(QWidget *edit, const QString &text)
{
    edit->setFocus();
    // Only a line edit has its content selected, and so replaced; other widgets just receive the
    // keys.
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        line->selectAll();
    QTest::keyClicks(edit, text);
}
