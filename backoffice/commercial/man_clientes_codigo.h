#pragma once

#include "shell/templates/tpl_custom_id_form.h"

class TNQuery;

// The code of a new customer: a base code of up to nine digits within the company's range,
// followed by its check digit; the next free base code can be suggested.
class TManClientesCodigo : public TTPLCustomIDForm
{
public:
    explicit TManClientesCodigo(QWidget *owner = nullptr);

    void ValidateCode() override;
    void FAutoButtonClick();
    void OkClick();
    // The full code: the base code followed by its check digit.
    QString FullCode() const;

    QPushButton *FAutoButton;
    TNQuery *QRY_FAIXA_CODIGO;
};

// Asks the code of the new customer in `query` (the dialog shows its name) and writes it into
// TCLI_CLIENTE_PK; false when the dialog was cancelled.
bool AskCustomerCode(bool checkDigit, TNQuery *query, QWidget *owner = nullptr);
