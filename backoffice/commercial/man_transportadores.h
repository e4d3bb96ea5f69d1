#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_page_form.h"

class QLabel;
class TNDBEdit;
class TNDBGrid;
class TNFloatDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;

// The carriers of a store (one row per store and code; codes unique over all stores), the
// stores that hold each carrier (through PGER_CAD_TRANSPORTADOR) and the checks of its
// documents.
class TManTransportadores : public TTPLManPageForm
{
public:
    explicit TManTransportadores(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    void SetMode(quint8 mode) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // The edits of the document for the person type typed (search and type changes).
    void ApplyPersonType(bool clearValues);
    void ValidateDocumento(QWidget *edit);
    void ValidateInscricao(QWidget *edit);
    void ValidateCEP(QWidget *edit);
    void CEPRequestInfo(QWidget *edit);
    // Reopens the store list for the carrier on screen.
    void LoadUnidades();
    // Adds or removes the carrier in the current store of the list (browse only).
    void ToggleUnidade();
    // Runs PGER_CAD_TRANSPORTADOR for the current store row and commits; its PO_RESULT.
    QString CallCadTransportador(const QString &kind);

    TNKeyEdit *EDT_CONSULTA_TRANSPORTADOR;
    TNKeyProvider *KP_TRANSPORTADOR, *KP_CIDADE_CEP, *KP_CNPJ_CPF, *KP_INSCRICAO_ESTADUAL;
    TNQuery *QS_TRANSPORTADOR, *QS_CNPJ_CPF, *QS_INSCRICAO_ESTADUAL, *QRY_UNIDADES;
    TNDBEdit *EDT_TBAS_TRANSPORTADOR_PK, *EDT_TBAS_NOME, *EDT_TBAS_ENDERECO, *EDT_TBAS_BAIRRO,
        *EDT_TBAS_FONE_DDD, *EDT_TBAS_FONE_PREFIXO, *EDT_TBAS_FONE_FINAL, *EDT_TBAS_CONTATO,
        *EDT_TBAS_FORNECEDOR_FKN;
    TNKeyDBEdit *EDT_TBAS_CIDADE_CEP_FK, *EDT_TBAS_CNPJ_CPF, *EDT_TBAS_INSCR_ESTADUAL;
    TNTagDBEdit *EDT_TBAS_TIPO_PESSOA;
    QList<TNFloatDBEdit *> RateEdits;
    QLabel *LBL_TBAS_NOME, *LBL_TBAS_CNPJ_CPF;
    TNPanel *PNL_FORNECEDOR;
    QWidget *TAB_SECAO_B, *TAB_UNIDADES;
    TNDBGrid *GRid_Unidades;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int recordUnit() const;
    int carrierCode() const;
    bool documentChanged() const;
    QString FCepUF; // UF of the postal code last looked up
    bool FApplyingType = false;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
