#pragma once

#include "shell/templates/tpl_modal_data_form.h"

class TNDBGrid;
class TNPanel;
class TNQuery;
class QLabel;
class QPushButton;

// The establishment identifier of each store at each authorising network per card brand: the
// combinations of the chosen units, networks and brands are listed and the identifier is typed
// into the list; each change is written at once.
class TManCadTEFOperadoraXAutorizadora : public TTPLModalDataForm
{
public:
    explicit TManCadTEFOperadoraXAutorizadora(QWidget *owner = nullptr);

    void NFormCreate() override;

    // Reopens the combination list and its count.
    void LoadDados();
    // Writes the identifier of the posted list row.
    void GravarIdentificador(TNQuery &row);
    void BtnFecharClick();

    TNQuery *QRY_UNIDADES, *QRY_REDES_AUT, *QRY_OPERADORAS, *QRY_DADOS, *QRY_DADOS_ATUAIS;
    TNDBGrid *GRD_UNIDADES, *GRD_REDES_AUT, *GRD_OPERADORAS, *GRD_DADOS;
    QLabel *LBL_DADOS_SELECIONADOS;
    QPushButton *BtnFechar;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Toggles the current row of a selection grid of the kind (21, 22, 23).
    void toggle(TNDBGrid *grid, int kind);
};
