#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QFrame;
class TDM_SYSTEM;
class TNTagProvider;
class TNTagSelection;

// The tag data module: the shared code lists that forms bind by name, and the billing
// definitions panel of the cash-register form.
class TDM_TAG : public QObject
{
public:
    explicit TDM_TAG(TDM_SYSTEM &system, QObject *owner = nullptr);
    ~TDM_TAG() override;

    TNTagProvider *TAG_TUNI_TIPO;
    TNTagProvider *TAG_UF;
    TNTagProvider *TAG_SEXO;
    TNTagProvider *TAG_EST_CIVIL;
    TNTagProvider *TAG_SIM_NAO;
    TNTagProvider *TAG_TIPO_PESSOA;
    TNTagProvider *TAG_TLOC_TIPO;
    TNTagProvider *TAG_TFOR_TIPO_COMPRA;
    TNTagProvider *TAG_PERIODO_ANALISE_COMPRA;
    TNTagProvider *TAG_CLASSES_FISCAIS;
    TNTagProvider *TAG_TIPO_SELECAO_M;
    TNTagProvider *TAG_TIPO_SELECAO_F;
    TNTagProvider *TAG_TIPO_COBRANCA;
    TNTagProvider *TAG_FATOR_PADRAO;
    TNTagProvider *TAG_TIPO_ENDERECAMENTO;
    TNTagProvider *TAG_TIPO_DEMANDA_MERC;
    TNTagProvider *TAG_DIAS_SEMANA;
    TNTagProvider *TAG_VALOR_MIN_COND_VENDA;
    TNTagProvider *TAG_CONCEITO_CLIENTE_COND_VENDA;
    TNTagProvider *TAG_TIPOS_MOVIMENTACAO;
    TNTagProvider *TAG_NATUREZA_MOVIMENTACAO;
    TNTagProvider *TAG_SIM_NAO_OMIT;
    TNTagProvider *TAG_TIPO_VENDA_PADRAO;
    TNTagProvider *TAG_CRITERIO_ACRES_PRAZO_COND_VENDA;
    TNTagProvider *TAG_TIPO_BLOQUEIO;
    TNTagProvider *TAG_TIPO_PRAZO_COND_VENDA;
    TNTagProvider *TAG_PISCOF;
    TNTagProvider *TAG_TIPO_PAGAMENTO;
    TNTagProvider *TAG_TIPO_NOTA_TEMP;
    TNTagProvider *TAG_ORIGEM_VENDA;

    // Beside the selection, on its parent, a new panel listing the payment kinds of the unit's
    // billing parameters. Nothing for a blank unit text; a unit text that is not an integer
    // raises. The panel belongs to this module.
    QFrame *ShowBillingDefinitions(TNTagSelection *selection, const QString &unitText);

private:
    TNTagProvider *provider(const char *name, const QString &caption, const QStringList &lines);

    TDM_SYSTEM &m_system;
    QList<QPointer<QFrame>> m_panels;
};

extern TDM_TAG *DM_TAG;
