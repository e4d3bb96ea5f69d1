#pragma once

#include "ui/apps/app_base.h"

#include <QDate>
#include <QTableWidget>

class QLabel;
class QTimer;
class TNSysConnection;
class TNTileImageButton;

// The schedule grid: Enter commits the cell being edited and moves to the next row (from the
// last back to the first); every Enter, in a cell editor or not, reports OnEnter.
class TScheGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    std::function<void()> OnEnter;
    bool EnterPending = false; // Enter was pressed in the cell editor
    bool Editing() const { return state() == EditingState; }
    // Writes the text of the open cell editor into its cell and closes it.
    void CommitEditor();
    // Closes the open cell editor without writing its text.
    void DiscardEditor();

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    QWidget *OpenEditor() const;
    void keyPressEvent(QKeyEvent *event) override;
};

// The day schedule: half-hour notes from 07:00 to 21:30 of one user and day, stored in
// TSYS_USUARIO_AGENDA through PSYS_GRAVA_AGENDA as lines "NNN<note>" separated by CR.
class TScheForm : public TAppBaseForm
{
public:
    explicit TScheForm(QWidget *owner = nullptr);
    ~TScheForm() override;

    // Shows the day of the connection's user modally.
    void Open(TNSysConnection &connection, const QDate &date);
    // Stores the day; true when the procedure answered "T".
    bool SaveDay();
    void SaveAndMark();

    QDate Day() const { return FDay; }
    bool Modified() const { return FModified; }

    // The stored text of 30 notes (rows 1 to 30): empty when all are blank.
    static QString EncodeDay(const QStringList &notes);
    // The notes of rows 1 to 30 of a stored text.
    static QStringList DecodeDay(const QString &text);

    QLabel *lblDate;
    TScheGrid *FGrid;
    TNTileImageButton *FTodayButton;
    TNTileImageButton *FPrevButton;
    TNTileImageButton *FNextButton;
    QTimer *Timer;

    static constexpr int RowCount = 30;

protected:
    void LoadTexts() override;
    void CloseAction() override;
    void KeyAction(int key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent *event) override;

private:
    void ShowDay();
    void LoadDay();
    void BuildTimeColumn();
    void MoveTo(const QDate &day);

    TNSysConnection *FConnection = nullptr;
    QDate FDay;
    bool FModified = false;
    bool FLoading = false;
};

void ExecuteSchedule(TNSysConnection &connection, const QDate &date);
