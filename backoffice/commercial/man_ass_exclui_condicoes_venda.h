#pragma once

#include "shell/templates/tpl_modal_data_form.h"

class QPushButton;
class TManCondicaoVendaClientes;
class TNDBGrid;
class TNEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;

// The candidate customers of a bulk association: single customers are taken off the list, then
// all that remain are linked to the chosen conditions of the store, or those links removed.
class TManAssExluiCondicoesVenda : public TTPLModalDataForm
{
public:
    explicit TManAssExluiCondicoesVenda(QWidget *owner = nullptr);

    void NFormShow() override;

    // Reopens the candidate list; false when it is empty.
    bool ReopenCandidates();
    void BTN_LIBERARClick();
    void BTN_EXCLUIRClick();
    void btnLocalizarClick();
    void BtnFecharClick();
    // Takes the candidate under the cursor off the list.
    void DeleteCandidate();

    TNQuery *QRY_ASSOC_EXCLUI;
    TNKeyProvider *KP_ASSOC_EXLUI;
    TNDBGrid *DBG_CLIENTE;
    TNPanel *PNL_BUSCA;
    TNEdit *EDT_LOCALIZA_NOME;
    QPushButton *BTN_LIBERAR, *BTN_EXCLUIR, *btnLocalizar, *BtnFechar;
    QStringList STR_EXLUI_CLIENTE_SELECAO;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TManCondicaoVendaClientes *master() const;
    // Links ("I") or unlinks ("X") the candidates after the question.
    void run(const QString &question, const QString &option, const QString &done, quint8 kind);
};
