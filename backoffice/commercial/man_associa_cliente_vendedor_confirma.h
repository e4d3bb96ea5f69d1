#pragma once

#include "shell/templates/tpl_data_form.h"

class QLabel;
class QPushButton;

// A three-way question: "S" for the selected row, "T" for the whole grid, "C" to cancel.
class TManAssociaClienteVendedorConfirma : public TTPLDataForm
{
public:
    explicit TManAssociaClienteVendedorConfirma(QWidget *owner = nullptr);

    // Shows `text` modally; the letter of the button that closed it ("C" for any other close).
    QString Ask(const QString &text);

    QLabel *FLabelConfirma;
    QPushButton *BtnSelecionado, *BtnTodos, *BtnCancelar;

private:
    QString FAnswer;
};
