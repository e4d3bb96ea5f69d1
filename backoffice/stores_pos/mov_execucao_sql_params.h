#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class TNDBGrid;
class TNQuery;

// The values of a command's variables: one row per variable, each proposed from the values
// remembered in "ParamsUser.Ini" of the current folder and described by the command's comment
// block; a confirmed run remembers every value under its upper-case name.
class TMovExecucaoSQLParams : public QDialog
{
public:
    // `commentBlock`: the command's comment block, whose lines describe the variables.
    TMovExecucaoSQLParams(QWidget *owner, const QString &commentBlock);

    // Shows the dialog for `names` (query order); true when confirmed, with `pairs` the lines
    // NAME=value in row order.
    bool Execute(const QStringList &names, QStringList &pairs);

    void FConfirmClick();
    void FClearClick();
    // The description of `name` in the comment block (the last matching line).
    QString Description(const QString &name) const;

    TNQuery *FParams;
    TNDBGrid *FGridParams;
    QLabel *PNL_INFO;
    QPushButton *FConfirm, *FClear;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showInfo();
    QString remembered(const QString &name) const;

    QStringList FBlock;
    QStringList FRemembered; // the lines of ParamsUser.Ini
    QStringList FPairs;
    bool FFilling = false;
};

// The remembered values' file in the current folder.
QString ParamsUserFileName();
