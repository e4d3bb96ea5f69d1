#pragma once

#include "shell/templates/tpl_modal_data_form.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class TNDateEdit;
class TNDBGrid;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNStoredProc;

// Routes many card brands of many units to one acquiring network, at once or from a future
// day. The selections and the change are calls of one stored procedure kept while the form is
// open.
class TManFatRoteamentoBandeiras : public TTPLModalDataForm
{
public:
    explicit TManFatRoteamentoBandeiras(QWidget *owner = nullptr);
    ~TManFatRoteamentoBandeiras() override;

    void NFormCreate() override;

    // Runs one action; false (message shown) unless the procedure answered "OK".
    bool Executa(const QString &action, const QVariantMap &params = {});
    void ToggleUnidade();
    void ToggleBandeira();
    void BtnMarcaTodasClick();
    void BtnDesmarcaTodasClick();
    void BtnAlterarOperadoraClick();
    void BtnConfirmarClick();
    void BtnFecharClick();
    // Reopens a grid on its current row and refreshes both footers.
    void Reabrir(TNQuery *query, const QString &keyField);

    TNQuery *QRY_UNIDADES, *QRY_BANDEIRAS, *QRY_SELECIONADAS, *QS_OPERADORA;
    TNKeyProvider *KP_OPERADORA;
    TNDBGrid *GRD_UNIDADES, *GRD_BANDEIRAS;
    QLabel *LBL_TOTAL_UNIDADES, *LBL_TOTAL_BANDEIRAS;
    TNPanel *PNL_SEL_OPERADORA;
    TNKeyEdit *EDT_OPERADORA;
    QCheckBox *CHK_AGENDADO;
    TNDateEdit *EDT_DATA_AGEND;
    QPushButton *BtnMarcaTodas, *BtnDesmarcaTodas, *BtnAlterarOperadora, *BtnConfirmar, *BtnFechar;
    std::unique_ptr<TNStoredProc> SP_ATULI_OPERADORA;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void unidadeMudou();
    void atualizaTotais();
};
