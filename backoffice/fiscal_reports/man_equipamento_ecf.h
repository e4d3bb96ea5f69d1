#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_form.h"

class TNDateDBEdit;
class TNDBEdit;
class TNDBGrid;
class TNEdit;
class TNFloatDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;

// The fiscal printers (ECF) of the company with their tax totalizers, kept in memory while a
// printer is open and written again, all of them, with the printer.
class TManEquipamentoECF : public TTPLManSingleForm
{
public:
    explicit TManEquipamentoECF(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SetMode(quint8 mode) override;
    void SearchRecord() override;
    void BeforeApply(TNQuery *dataSet) override;

    void LoadTotalizers();
    // Grid keys.
    void InsertTotalizer();
    void EditTotalizer();
    void DeleteTotalizer();
    // The rate panel's closing stop left; `all`: the rate checks run before the last key's
    // action.
    void FinishTotalizer(bool all);
    void CheckRates();
    void ValidateHour(QWidget *edit);
    void ValidateType(QWidget *edit);
    void ValidateOrderNumber(QWidget *edit);

    TNKeyEdit *EDT_CONSULTA_EQUIP_ECF_;
    TNPanel *PNL_CODIGO, *PNL_TOTALIZADORES, *PNL_MANUT_TOTALIZADOR;
    TNDBEdit *EDT_TFIS_EQUIPAMENTO_ECF_PK, *EDT_TFIS_NUMERO_SERIE, *EDT_TFIS_INDICATIVO_MF_ADIC,
        *EDT_TFIS_TIPO, *EDT_TFIS_COO_TROCA_APL, *EDT_TFIS_VERSAO_FIRMWARE, *EDT_TFIS_HORA_VERSAO,
        *EDT_TFIS_VERSAO_BIBL, *EDT_TFIS_NUMERO_ORDEM, *EDT_TFIS_HORA_CADASTRO;
    TNKeyDBEdit *EDT_TFIS_MODELO_FK;
    TNEdit *EDT_MARCA;
    TNDateDBEdit *EDT_TFIS_DATA_VERSAO, *EDT_TFIS_DATA_CADASTRO;
    TNTagDBEdit *EDT_TFIS_ISSQN;
    TNDBGrid *FGrid;
    TNDBEdit *EDT_TOT_INDICE;
    TNFloatDBEdit *EDT_TOT_ALIQUOTA_ICMS, *EDT_TOT_ALIQUOTA_ISS;
    TNKeyProvider *KP_EQUIP_ECF, *KP_MODELO;
    TNQuery *QS_EQUIP_ECF, *QS_MODELO, *QRY_TOTALIZADORES_, *CDS_TOTALIZADORES_;

private:
    void renumber();
    void buildPostStatements();
    bool FRowOpen = false; // a row opened in the grid, checked when posted
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
