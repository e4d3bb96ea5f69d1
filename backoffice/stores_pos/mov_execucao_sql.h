#pragma once

#include "shell/templates/tpl_modal_custom_form.h"

#include <QHash>
#include <QStringList>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class TNDBGrid;
class TNMemo;
class TNQuery;
class TNQueryExportWizard;
class TNSpeedButton;
class TReadOnlyRunner;

// The refusal message for an SQL text (upper-cased, plain substrings); empty when it may run.
QString ScreenCommand(const QString &sql);

// The SQL command tool: runs a stored command granted to the user with the values of its
// variables on a read-only connection, shows the rows for sorting, formatting and aligning, and
// exports them.
class TMovExecucaoSQL : public TTPLModalCustomForm
{
public:
    explicit TMovExecucaoSQL(QWidget *owner = nullptr);
    ~TMovExecucaoSQL() override;

    void NFormShow() override;

    void FConfirmClick();
    void FLoadClick();
    void FHelpClick();
    void FSQLClick();
    void FExportExcelClick();
    void FExportTextoClick();
    // Loads a command as the picker hands it over.
    void LoadCommand(const QString &sql, const QString &title, const QString &observation,
                     const QString &block);
    // The popup of a column title (the result holds rows).
    void ShowColumnMenu(int column);
    void SortColumn(int column);
    void FormatColumn(int column, const QString &format, bool remove);
    void AlignColumn(int column, Qt::Alignment alignment);

    TNSpeedButton *FConfirm, *FLoad, *FHelp, *FSQL, *FExportExcel, *FExportTexto;
    QLabel *FTitle;
    TNMemo *MemoSQL, *EDT_OBSERVACAO;
    TNPanel *PNL_FORMATO;
    TNDBGrid *gridResult;
    QLabel *FStatusPanel;
    QMenu *FColumnMenu;
    TNQuery *FExecute = nullptr;    // the rows shown
    TNQuery *FExecuteSQL = nullptr; // the rows of the export wizard
    TNQueryExportWizard *QEXP_EXECUT;
    QString FBlock;
    QStringList FSortIndexes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void newResult();
    void dropSortIndexes();
    void updateConfirm();
    TReadOnlyRunner &runner();
    // Opens `target` on FRunSQL with FRunValues behind the wait window; false when cancelled or
    // failed (`error` then holds the text).
    bool openRows(TNQuery &target, QString &error);
    QString FCurrentIndex;
    QString FRunSQL; // the last text run and its values
    QHash<QString, QString> FRunValues;
    int FMenuColumn = -1;
    std::unique_ptr<TReadOnlyRunner> FRunner;
};
