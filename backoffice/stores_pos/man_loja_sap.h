#pragma once

#include "shell/templates/tpl_man_page_form.h"

class TNDateDBEdit;
class TNDBEdit;
class TNTagDBEdit;
class TNTagProvider;

// The SAP link settings of a store (one row of TLOJA_SAP per business unit), read by the SAP
// integration service, the PDV network map and the data diffusion.
class TManLojaSap : public TTPLManPageForm
{
public:
    explicit TManLojaSap(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ExecuteAction(quint8 action) override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;

    TNTagProvider *TAG_TIPO_EXTRACAO;
    TNDBEdit *EDT_LOJA_SAP_PK, *EDT_HOST_SERVIDOR, *EDT_NOME_SERVIDOR_PDV, *EDT_DIRETORIO_ARQUIVOS,
        *EDT_DIRETORIO_SERVIDOR_PDV, *EDT_ASSINATURA;
    TNTagDBEdit *EDT_ATIVA_TRANSACAO, *EDT_ATIVA_REDUCAOZ, *EDT_ATIVA_VALE,
        *EDT_ATIVA_TRANSACAO_RFC, *EDT_ATIVA_REDUCAOZ_RFC, *EDT_ATIVA_DIFUSAO, *EDT_TIPO_EXTRACAO;
    TNDateDBEdit *EDT_DATA_INICIO;
};
