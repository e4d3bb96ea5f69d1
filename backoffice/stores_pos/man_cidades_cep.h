#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;

// The postal codes (CEP) of cities and streets: a street's CEP points to the CEP of its city,
// a city's CEP to itself.
class TManCidadesCep : public TTPLManForm
{
public:
    explicit TManCidadesCep(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void SetMode(quint8 mode) override;
    void BeforeApply(TNQuery *dataSet) override;

    void ValidateCep(QWidget *edit);
    // Leaving the origin: checked, and its city's name copied into the record.
    void ValidateOrigem(QWidget *edit);
    // Filled, eight digits, a city CEP of the typed state.
    void CheckOrigem(QWidget *edit);
    // The origin panel only for a street's CEP.
    void ShowOrigem();
    void PrintButtonClick();

    TNKeyEdit *EDT_CONSULTA_CIDADE_CEP;
    TNKeyDBEdit *EDT_TLOC_CIDADE_CEP_PK, *EDT_TLOC_UF_FK, *EDT_TLOC_CEP_CIDADE_ORIGEM;
    TNTagDBEdit *EDT_TLOC_TIPO;
    TNDBEdit *EDT_TLOC_NOME, *EDT_TLOC_CODIGO_IBGE;
    TNPanel *PNL_ORIGEM;
    TNKeyProvider *KP_CIDADE_CEP, *KP_UF, *KP_CEP_ORIGEM;
    TNQuery *QS_CIDADE_CEP, *QS_UF, *QS_CEP_ORIGEM, *QS_CIDADE;

private:
    bool inserting() const;
    QString kind() const;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
