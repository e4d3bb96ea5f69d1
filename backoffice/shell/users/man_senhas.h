#pragma once

#include "shell/templates/tpl_data_form.h"

class QMenuBar;
class QTreeWidget;
class TNTMConnect;

// The password kinds: the menu "Senhas" mirrored as a tree; Enter or a double-click runs the
// selected entry. Its entries name the columns TSYS_SN_OUTROS_MOV, TSYS_SN_OUTROS_MOV_CUST,
// TSYS_SN_ANALISE and TSYS_SN_EQUACAO_ESTOQUE and carry no further behaviour.
class TManSenhas : public TTPLDataForm
{
public:
    explicit TManSenhas(QWidget *owner = nullptr);

    void NFormCreate() override;

    QMenuBar *MNU_SENHAS;
    QTreeWidget *TreeView;
    TNTMConnect *FTMConnect;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
