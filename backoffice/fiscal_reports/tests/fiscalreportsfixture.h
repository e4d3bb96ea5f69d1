#pragma once

#include "fiscal_reports/fiscal_reports.h"
#include "shell/modules/tests/businessfixture.h"

// Day-closes of the fiscal tests, loaded again before each test: unit 1 without rates, unit 2
// with ICMS 18 (its state) and ISS 5; printer "BE0123" no. 1 of unit 1 (PDV 1) with day-closes on
// 01/03/2024 (COO 1-100, CRZ 10, CRO 1, gross 100, GT 1.000,00; totalizers 1700 60, F 30, CANC 10)
// and 03/03/2024 (COO 201-300, CRZ 12, CRO 1, gross 300, GT 1.300,00; 1700 200, 0712 100), its
// coupons of 02/03/2024; unit 1 sends day-closes to SAP. The SAP day-close tables start empty.
inline const QString FiscalDayCloseData = QStringLiteral(R"SQL(
DELETE FROM treducaoz_item; DELETE FROM treducaoz;
DELETE FROM tfis_registro60a; DELETE FROM tfis_registro60m; DELETE FROM tnot_ecf;
DELETE FROM tbas_aliquota_icms; DELETE FROM tcxa_caixa WHERE tcxa_unidade_fk_pk IN (1, 2);
UPDATE tund_unidade SET tund_cidade_cep_fk = '01000000' WHERE tund_unidade_pk IN (1, 2);
UPDATE tpar_faturamento_atacado SET tpar_aliquota_imposto_serv = CASE tpar_unidade_fk_pk
    WHEN 2 THEN 5 ELSE 0 END WHERE tpar_unidade_fk_pk IN (1, 2);
INSERT INTO tbas_aliquota_icms VALUES (2, 'VM', 'EC', 'SP', 'SP', 'T', 18),
    (2, 'VM', 'EC', 'SP', 'RJ', 'T', 12), (2, 'VM', 'EC', 'RJ', 'RJ', 'T', 20);
UPDATE tloja_sap SET ativa_reducaoz_rfc = 'S' WHERE loja_zemora_uk = 1;
INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_nome) VALUES (1, 1, 'CAIXA 01');
INSERT INTO tfis_registro60m (tfis_unidade_fk_pk, tfis_data_emissao_pk, tfis_numero_serie_pk,
    tfis_numero_maquina_pk, tfis_contador_reducao_z, tfis_caixa_fk, tfis_contador_reinicio,
    tfis_primeiro_documento, tfis_ultimo_documento, tfis_venda_bruta, tfis_valor_totalizador,
    tfis_valor_acrescimo, tfis_valor_sangria, tfis_valor_suprimento, tfis_integrada,
    tfis_data_integracao)
VALUES (1, DATE '2024-03-01', 'BE0123', 1, 10, 1, 1, 1, 100, 100, 1000, 0, 0, 0, 'S',
        '01/03/2024 23:00:00'),
       (1, DATE '2024-03-03', 'BE0123', 1, 12, 1, 1, 201, 300, 300, 1300, 0, 0, 0, 'N', NULL);
INSERT INTO tfis_registro60a VALUES (1, DATE '2024-03-01', 'BE0123', 10, '1700', 60, 'T'),
    (1, DATE '2024-03-01', 'BE0123', 10, 'F', 30, 'T'),
    (1, DATE '2024-03-01', 'BE0123', 10, 'CANC', 10, 'T'),
    (1, DATE '2024-03-03', 'BE0123', 12, '1700', 200, 'T'),
    (1, DATE '2024-03-03', 'BE0123', 12, '0712', 100, 'T');
INSERT INTO tnot_ecf (tnot_unidade_fk_pk, tnot_data_emissao, tnot_numero_serie_pk,
    tnot_numero_maquina_pk, tnot_numero_cupom_pk, tnot_caixa_fk_pk)
VALUES (1, DATE '2024-03-02', 'BE0123', 1, 101, 1), (1, DATE '2024-03-02', 'BE0123', 1, 102, 1);
)SQL");

// The fixture of the fiscal_reports tests, opening the forms of RegisterFiscalReportsForms.
class FiscalReportsFixture : public BusinessFixture
{
protected:
    void SetUp() override
    {
        BusinessFixture::SetUp();
        ShellSql(FiscalDayCloseData);
    }
    void RegisterForms(TFormRegistry &registry) override { RegisterFiscalReportsForms(registry); }
};
