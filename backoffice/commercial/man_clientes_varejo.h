#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_page_form.h"

class QLabel;
class TManClientesVarejoUnidade;
class TNDBEdit;
class TNDateDBEdit;
class TNEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagEdit;
class TNTagSelection;

// The retail customers of a unit: the customer row, its link row in the unit (payment types)
// and, for a new customer, its code, its default link and condition rows in the login's unit and
// the replication to the units of the unit's group.
class TManClientesVarejo : public TTPLManPageForm
{
public:
    explicit TManClientesVarejo(QWidget *owner = nullptr);

    void NFormCreate() override;
    void AfterCreate() override;
    void BeforeSaveParams() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    void SetMode(quint8 mode) override;
    void ExecuteAction(quint8 action) override;
    bool ValidateCustomKey(bool checkDigit, TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void ApplyPersonType();
    void ApplyBillingAddress();
    void ApplyLayout();
    void ValidateDocumento(QWidget *edit);
    void ValidateInscricao(QWidget *edit);
    // Ticks the payment types whose id occurs in the link row's text.
    void LoadPaymentTypes();
    void BtnUnidadeClick();
    void BtnAtivarClick();

    TNKeyEdit *EDT_CONSULTA_CLIENTE;
    TNKeyProvider *KP_CLIENTE, *KP_CIDADE_CEP, *KP_INSC_ESTADUAL;
    TNQuery *QS_CLIENTE, *QS_DOCUMENTO, *QS_INSC_ESTADUAL, *FQM_UNIDADE_;
    TNDBEdit *EDT_TCLI_CLIENTE_PK, *EDT_TCLI_NUM_DOCUMENTO, *EDT_TCLI_NOME_RAZAO,
        *EDT_TCLI_NOME_FANTASIA, *EDT_TCLI_ENDERECO, *EDT_TCLI_BAIRRO, *EDT_TCLI_PONTO_REFERENCIA,
        *EDT_TCLI_ENDERECO_COBRANCA, *EDT_TCLI_BAIRRO_COBRANCA, *EDT_TCLI_FONE1_DDD,
        *EDT_TCLI_FONE1_PREFIXO, *EDT_TCLI_FONE1_FINAL, *EDT_TCLI_FONE2_DDD,
        *EDT_TCLI_FONE2_PREFIXO, *EDT_TCLI_FONE2_FINAL, *EDT_TCLI_EMAIL;
    TNKeyDBEdit *EDT_TCLI_CEP, *EDT_TCLI_CEP_COBRANCA, *EDT_TCLI_INSCRICAO_ESTADUAL;
    TNTagDBEdit *EDT_TCLI_TIPO_PESSOA, *EDT_TCLI_EMITE_DUPLICATA;
    TNTagEdit *EDT_ENDERECO_COBRANCA, *EDT_CUSTOM_TELEFONE_SEC, *EDT_CUSTOM_EMAIL;
    TNDateDBEdit *EDT_TCLI_DATA_CADASTRAMENTO, *EDT_TCLI_DATA_FUNDACAO;
    TNTagSelection *EDT_TLNK_TIPO_PAGAMENTO;
    QLabel *LBL_TCLI_NUM_DOCUMENTO, *LBL_TCLI_NOME_RAZAO, *LBL_TCLI_NOME_FANTASIA,
        *LBL_TCLI_DATA_FUNDACAO;
    TNPanel *PNL_COBRANCA, *PNL_FONE2, *PNL_EMAIL, *PNL_PONTO_REFERENCIA;
    QWidget *TAB_SECAO_B;
    TNSpeedButton *btnUnidade, *BTNATIVAR_DESATIVAR;
    TManClientesVarejoUnidade *FUnidadeForm = nullptr;

private:
    int currentUnit();
    qint64 customerCode() const;
    bool inserting() const;
    // The statements applied with the customer: default rows of a new customer, payment types.
    void buildPostSQL();
    // Runs the replication of a new customer; false when it failed.
    bool replicate(int unit, qint64 code);

    QDateTime FCreated;        // registration-date default
    bool FWasInsert = false;   // the last post was an insert
    QString FDocumentAccepted; // repeated document accepted since the last toolbar action
    bool FBrowseOnUnits = false;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
