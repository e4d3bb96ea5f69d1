#pragma once

#include "shell/modules/tests/shellfixture.h"

#include <QString>
#include <QStringList>

class QAbstractButton;
class QWidget;

// The fixture of the commercial tests: the shell fixture with the test catalogue loaded, and
// user 701 of units 1 and 2 logged in at unit 1.
class CommercialFixture : public ShellFixture
{
protected:
    void SetUp() override;

    // The texts of the modal windows shown so far.
    QStringList texts() const;
    static void showActive(QWidget &form);
    static void click(QAbstractButton *button);
    // Focuses `edit` and types `text` over its content.
    static void typeInto(QWidget *edit, const QString &text);
};
