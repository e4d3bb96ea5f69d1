#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_data_form.h"

class TNDBGrid;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;

// The MFE request key of each card network per business unit, edited in place in the grid;
// each posted change is written and committed at once.
class TManRedeUnidade : public TTPLDataForm
{
public:
    explicit TManRedeUnidade(QWidget *owner = nullptr);

    void NFormCreate() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    // Filters the grid to the network typed in the network edit (every row while it holds
    // none).
    void ApplyRedeFilter();
    void BTN_GRAVARClick();
    void BTN_REPLICARClick();
    void UpdateScreen();
    // Reopens the grid's query with its filter.
    void Reload();

    TNKeyEdit *EDT_REDE_CARTAO, *EDT_UNIDADE;
    TNKeyProvider *KP_REDE;
    TNQuery *QS_REDE, *QRY_CHAVES;
    TNDBGrid *FGRD;
    TNSpeedButton *BTN_GRAVAR, *BTN_REPLICAR;

private:
    void validateRow(TNQuery &q);
    int count(const QString &sql, const QVariantMap &params);

    TNUpdateSQL FUpdate;
};
