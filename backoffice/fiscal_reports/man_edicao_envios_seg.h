#pragma once

#include "shell/templates/tpl_data_form.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class TNEdit;
class TNPanel;
class TNSpeedButton;
class TNQuery;
class TNField;

// Where an insurer field code lives: the column the insurer was sent and the correction writes,
// the row that holds it and how its value is typed and checked.
struct TSeguradoraCampo
{
    enum TRow { Item, Customer, Receipt, Transaction, Goods };
    enum TKind {
        Text,    // free text, not empty
        Free,    // free text, not checked
        Decimal, // digits and comma, above zero
        Whole    // digits, above zero
    };
    QString Code;
    TRow Row;
    QString Column; // without its table
    TKind Kind;
};

// The table of the row that holds a field.
QString SeguradoraTabela(TSeguradoraCampo::TRow row);
// The field codes the monitor shows and the correction edits; nullptr for any other code.
const TSeguradoraCampo *FindSeguradoraCampo(const QString &code);
// Every such code.
const QList<TSeguradoraCampo> &SeguradoraCampos();

// The correction of an item the insurer rejected: one row per error slot, the new values
// written into the columns of their field codes and the item set to be sent again ('RP'), all
// in one transaction.
class TManEdicaoEnviosSeg : public TTPLDataForm
{
public:
    explicit TManEdicaoEnviosSeg(QWidget *owner = nullptr);
    ~TManEdicaoEnviosSeg() override;

    // `texts`: the four field names, the four field codes and the four sent values.
    void OpenCorrection(const QString &itemId, const QStringList &texts);
    // Prepares the rows without showing the form.
    void PrepareCorrection(const QString &itemId, const QStringList &texts);
    void btnBtnGravarClick();

    QLabel *LBL_TBAS_NOME_CAMPO[4];
    TNEdit *EDT_NOME_CAMPO[4];
    TNPanel *FButtonsPanel;
    TNSpeedButton *btnBtnGravar;

private:
    // Writes row `index`'s value; false when its lookup found no row to change.
    bool saveRow(int index);
    // The column row `index` writes, as the server declares it (nullptr: no column).
    const TNField *columnOf(int index) const;

    QString FItemID;
    QString FCodes[4];
    QString FNames[4];
    QString FInitial[4];
    // An empty result of each row's column: its type, size, precision and scale bound the edit.
    std::unique_ptr<TNQuery> FColumns[4];
};
