/*
 * Declares the form that edits one promotion record, with its two validators, its edits and the
 * query and key provider behind its search.
 */
#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDateDBEdit;
class TNDBEdit;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// The DOTZ loyalty promotions: typed code, point factor, extra bonus and validity.
class TManPromocaoDOTZ : public TTPLManSingleForm
{
public:
    explicit TManPromocaoDOTZ(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void ValidateCodigo(QWidget *edit);
    void ValidateDataFim(QWidget *edit);

    // The form's constructor creates the controls and lookup objects below and hands them Qt
    // parents, so nothing here needs deleting by hand.
    TNKeyEdit *EDT_CONSULTA_PROMOCAO;
    TNDBEdit *EDT_TMER_PROMOCAO_DOTZ_PK, *EDT_TMER_DESCRICAO, *EDT_TMER_BONIFICACAO_EXTRA,
        *EDT_TMER_QTDE_BONIFICAO_EXTRA;
    TNFloatDBEdit *EDT_TMER_FATOR_BONIFICACAO;
    TNDateDBEdit *EDT_TMER_DATA_INICIO, *EDT_TMER_DATA_FIM;
    TNKeyProvider *KP_PROMOCAO_;
    TNQuery *QRY_PROMOCAO_;
};
