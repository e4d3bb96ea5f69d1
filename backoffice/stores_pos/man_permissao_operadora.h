#pragma once

#include <optional>
#include <utility>

#include "shell/templates/tpl_data_form.h"

#include <QStringList>

class QLabel;
class TNDBGrid;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNSpeedButton;
class TNTagProvider;
class TNTagSelection;
struct TNUpdateSQL;

// Which services the PDVs of a store may sell per means of payment, with the amount above which
// a supervisor's password is asked. Rows are edited in the grid; each saved change is applied
// at once and written to the program's log file and to the audit. A store's whole set can be
// copied onto another store.
class TManPermissaoOperadora : public TTPLDataForm
{
public:
    explicit TManPermissaoOperadora(QWidget *owner = nullptr);
    ~TManPermissaoOperadora() override;

    void NFormCreate() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    void ApplyUnitFilter();
    void UpdateScreen();
    void LoadMultiplos();
    void BTN_GRAVARClick();
    void BTN_REPLICARClick();

    // The log file in ProgramDataPath(): the program's base name, ".log".
    static QString LogFileName();

    TNKeyProvider *FKeyUnit;
    TNQuery *QRY_UNIDADES, *QRY_PERMISSOES;
    TNKeyEdit *FEditUnit, *EDT_UNIT_REPL;
    TNPanel *PNL_REPLICAR, *PNL_TPAR_TIPO_PAGAMENTO;
    TNDBGrid *FGRD;
    TNSpeedButton *BTN_GRAVAR, *BTN_REPLICAR;
    TNTagProvider *TAG_VALORES_MULTIPLOS;
    TNTagSelection *EDT_TCXA_VALORES_MULTIPLOS;

private:
    void validateRow(TNQuery &q);
    void applyRow(TNQuery &q);
    QStringList currentValues(TNQuery &q) const;
    QString checkedMultiplos() const;
    QString replicationInsertText(int source, int target) const;
    // Fails when the log cannot be written: a change that cannot be logged is not saved.
    void checkLogWritable();
    void writeEvent(quint8 kind, const QString &text);

    TNUpdateSQL *FUpdate;
    QStringList FBefore; // unit, service, means, limit, enabled flag, multiples of the edited row
    bool FLoading = false;
    // The log line of the row being saved, written once the database took the change.
    std::optional<std::pair<quint8, QString>> FPendingEvent;
};
