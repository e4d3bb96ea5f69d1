#pragma once

#include "shell/templates/tpl_modal_data_form.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class TNDateEdit;
class TNDBGrid;
class TNEdit;
class TNFloatEdit;
class TNPanel;
class TNQuery;
class TNStoredProc;

// Card instalment plans per unit and brand: a front end of one stored procedure, kept while the
// form is open, that holds the selections and the plan being edited and applies the change to
// the selected units, at once or from a later day.
class TManFatParcelamentoCartoes : public TTPLModalDataForm
{
public:
    explicit TManFatParcelamentoCartoes(QWidget *owner = nullptr);
    ~TManFatParcelamentoCartoes() override;

    void NFormCreate() override;

    // Runs one action; false (message shown) unless the procedure answered "OK".
    bool Executa(const QString &action, const QVariantMap &params = {});
    // Loads the plan of the current unit (action A).
    void CarregaPlano();
    // Sends a new value of the current brand (action B); the brand grid is reopened.
    void AlteraValor(int kind, const QVariant &value);
    void ToggleUnidade();
    void ToggleGrupo(TNDBGrid *grid);
    void ToggleBandeira();
    void BtnConfirmarClick();
    void BtnFecharClick();
    void Reabrir(TNQuery *query, const QString &keyField);
    // Shows the five in-place controls over the current brand row, or hides them.
    void PosicionaEditores(bool visible);

    TNQuery *QRY_UNIDADES, *QRY_BANDEIRAS, *QRY_REDES, *QRY_GRUPO_CADASTRO, *QRY_GRUPO_PRECO,
        *QRY_SELECIONADAS;
    TNDBGrid *GRD_UNIDADES, *GRD_BANDEIRAS, *GRD_REDES, *GRD_GRUPO_CADASTRO, *GRD_GRUPO_PRECO;
    QLabel *LBL_TOTAL_UNIDADES, *LBL_CONFIGURACAO, *LBL_HISTORICO;
    QCheckBox *CHK_AGENDADO;
    TNDateEdit *EDT_DATA_AGEND;
    TNEdit *EDT_HISTORICO;
    TNPanel *PNL_BANDEIRAS;
    // Up/down buttons of "Final" without and with interest.
    QToolButton *SPN_PARC_FIN_UP, *SPN_PARC_FIN_DOWN, *SPN_PARC_FIN_JUROS_UP,
        *SPN_PARC_FIN_JUROS_DOWN;
    TNFloatEdit *EDT_PARC_MIN, *EDT_PARC_MIN_JUROS, *EDT_TX_JUROS;
    QPushButton *BtnConfirmar, *BtnFechar;
    std::unique_ptr<TNStoredProc> SP_ALTERACAO_CARTAO;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void atualizaCabecalho();
    void atualizaTotal();
    void carregaEditores();
    // F2 or a double click on the current brand's cell `column`: into the number edit over it;
    // false when the column takes no typed value.
    bool editaNaCelula(int column);
    bool m_reopening = false;
};
