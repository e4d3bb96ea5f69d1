#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;

// The supplier register: one supplier at a time (typed key, not scoped by store, no audit) and
// the bulk import of suppliers from a Windows-1252 text file.
class TManFornecedor : public TTPLManSingleForm
{
public:
    explicit TManFornecedor(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void BtnImportarClick();
    // The import of `fileName`: each data line checked as the record's edits check it, stored
    // (counted in `imported`) when it passes, else noted in `refused` ("Linha n (código c):
    // reason"). Raises on a line it cannot read (a code that is not a number); what it counted
    // until then stays.
    void ImportFile(const QString &fileName, int &imported, QStringList &refused);

    void ValidateCodigo(QWidget *edit);
    void ValidateDocumento(QWidget *edit);

    TNKeyEdit *EDT_CONSULTA_FORNECEDOR;
    TNKeyDBEdit *EDT_TFOR_FORNECEDOR_PK;
    TNDBEdit *EDT_TFOR_NOME_RAZAO, *EDT_TFOR_FANTASIA, *EDT_TFOR_NUM_DOCUMENTO;
    TNKeyProvider *KP_FORNECEDOR_, *KP_LOCALIZA_CHAVE;
    TNQuery *QS_FORNECEDOR_, *QS_LOCALIZA_CHAVE, *QS_CNPJ_;
    TNSpeedButton *BtnImportar;

private:
    bool inserting() const;
};
