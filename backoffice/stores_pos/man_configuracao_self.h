#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

#include <QColor>

class QPushButton;
class TNDBEdit;
class TNDBGrid;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// A colour as the PDV programs read it: the name of a standard colour, else "$" and the value's
// eight upper-case hexadecimal digits (00BBGGRR).
QString SelfColorText(const QColor &color);

// The colour and image configurations of the self-checkout and self-service PDV screens
// (TPAR_SELF_CHECKOUT) and the stores each one is assigned to (TPAR_SELF_UNIDADES).
class TManConfiguracaoSelf : public TTPLManForm
{
public:
    explicit TManConfiguracaoSelf(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void SetMode(quint8 mode) override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Opens the colour dialog for `edit` and puts the chosen colour's text into it.
    void ChooseColor(TNDBEdit *edit);
    // Reads the store list again for the shown configuration, keeping the current store.
    void LoadUnidades();
    // Ticks or unticks the current store.
    void ToggleUnidade();
    void MarkAll(bool mark);

    TNKeyEdit *EDT_CONSULTA_CONF_SELF;
    TNKeyProvider *KP_CONF_SELF, *KP_IMAGEM;
    TNQuery *QS_CONF_SELF, *QS_IMAGEM, *QRY_UNIDADES;
    TNDBEdit *EDT_TPAR_SELFCHECKOUT_PARAMS_PK, *EDT_TPAR_DESCRICAO;
    TNDBEdit *EDT_TPAR_COR_DEFAULT_1, *EDT_TPAR_COR_DEFAULT_2, *EDT_TPAR_COR_DEFAULT_3,
        *EDT_TPAR_AS_COR_DEFAULT_1, *EDT_TPAR_AS_COR_DEFAULT_2, *EDT_TPAR_AS_COR_FONT_1,
        *EDT_TPAR_AS_COR_FONT_2;
    TNKeyDBEdit *EDT_TPAR_LOGO_CLIENTE_1_FK, *EDT_TPAR_LOGO_CLIENTE_2_FK,
        *EDT_TPAR_IMG_AGRADECIMENTO_FK, *EDT_TPAR_LOGO_EMPRESA_FK, *EDT_TPAR_AS_IMG_FUNDO_FK,
        *EDT_TPAR_AS_IMG_FUNDO_2_FK, *EDT_TPAR_AS_IMG_MERCADORIA_FK;
    QWidget *PNL_UNIDADES;
    TNDBGrid *GRID_UNIDADES;
    QPushButton *BTN_MARCAR_TODOS, *BTN_DESMARCAR_TODOS;

private:
    int configuration() const;
    // Runs one link statement; its failure is not reported.
    void link(bool insert, int unit);
    // The configuration other than the shown one that holds `unit`, 0 when none.
    int otherConfiguration(int unit);
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
