#pragma once

#include "shell/templates/tpl_data_form.h"

class QLabel;
class QPushButton;
class TNDBGrid;
class TNQuery;
class TTPLCustomForm;

// Switches a customer active or inactive per unit: toggles in a copy of its link rows, written
// together by "Gr&avar".
class TManClienteAtivacao : public TTPLDataForm
{
public:
    explicit TManClienteAtivacao(QWidget *owner = nullptr);

    void QueryClose(QObject *sender, bool &canClose) override;

    // Loads the customer's link rows; false when it has none.
    bool Load(const QString &code);
    void Toggle();
    void SetAll(const QString &value);
    void BtnGravarClick();
    bool Dirty() const { return FDirty; }

    QLabel *LBL_CLIENTE_CODIGO_B, *LBL_CLIENTE_RAZAO_B;
    TNQuery *CDS_ATIVO_;
    TNDBGrid *GRID_ATIVACAO_;
    QPushButton *BtnGravar, *BtnAtivarTodos, *BtnDesativarTodos;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRow(const QString &value);
    QString FCodigo;
    bool FDirty = false;
};

// The activation dialog of the customer `code`, modal under `owner`; without link rows only the
// message "Cliente não relacionado a nenhuma unidade !".
void ExecuteClienteAtivacao(const QString &code, TTPLCustomForm *owner);
