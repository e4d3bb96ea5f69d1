#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_page_form.h"

class QLabel;
class TManPromocaoCartao;
class TManPromocaoItens;
class TNDateDBEdit;
class TNDBEdit;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagEdit;
class TNTagProvider;

// The price and discount promotions of a store (codes unique over all stores): the header on two
// pages, its cards saved in the same transaction, its goods in a form of their own, and the
// links to every customer and condition of the store made after each save.
class TManPromocao : public TTPLManPageForm
{
public:
    explicit TManPromocao(QWidget *owner = nullptr);
    ~TManPromocao() override;

    void NFormCreate() override;
    void AfterCreate() override;
    void SearchRecord() override;
    void SetMode(quint8 mode) override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Button handlers.
    void BtnMercadoriasClick();
    void BtnCartoesClick();
    void BtnCasadaClick();
    void BtnCascataClick();
    void BtnClientesClick();
    void BtnCondicaoClick();
    void BtnUnidadesClick();
    void BtnReplicaClick();

    // Refuses a period that meets the period of another card promotion of the store.
    void CheckCardPeriod();
    // The promotion holds cards (in the card form, else in the database).
    bool HasCards();

    TNTagProvider *TAG_TIPO_PROMOCAO, *TAG_TIPO_SELECAO;
    TNQuery *QRY_PROMOCAO, *QRY_EXISTE_PROM, *QRY_PROM_CAR;
    TNKeyProvider *KP_PROMOCAO;
    TNKeyEdit *EDT_CONSULTA_PROMOCAO;
    TNDBEdit *EDT_TPED_PROMOCAO_PK, *EDT_TPED_NOME;
    TNDateDBEdit *EDT_TPED_DATA_INICIAL, *EDT_TPED_DATA_FINAL;
    TNFloatDBEdit *EDT_TPED_UNIDADES_MINIMA_PEDIDO, *EDT_TPED_VALOR_MINIMO_PEDIDO;
    TNTagDBEdit *EDT_TPED_VARIACOES_COND_VENDA, *EDT_TPED_PAGAMENTO_PREMIACAO,
        *EDT_TPED_TODAS_CONDICOES_VENDA, *EDT_TPED_TODOS_CLIENTES, *EDT_TPED_TIPO_PROMOCAO,
        *EDT_TPED_DISPENSA_RESSARC_SUBST, *EDT_TPED_TIPO_SELECAO, *EDT_TPED_PRECO_CADASTRO,
        *EDT_TPED_DESC_PROMO_GRP_PRAZO;
    QList<TNTagDBEdit *> ChannelEdits; // page B, in the table's order
    TNTagEdit *EDT_INFORMAR_PRECO_VENDA;
    TNSpeedButton *BtnMercadorias, *BtnClientes, *BtnCondicao, *BtnCartoes, *BtnCasada, *BtnCascata,
        *BtnUnidades, *BtnReplica;
    QWidget *TAB_PAGINA_B;

    TManPromocaoCartao *FCartao = nullptr;
    TManPromocaoItens *FItens = nullptr;
    TTPLCustomForm *FCasada = nullptr;
    TTPLCustomForm *FCascata = nullptr;

private:
    void showRegisteredModal(const QString &className, TTPLCustomForm *&reference);
    void callMovVenPromocao();
    int recordUnit() const;
    QString code() const;
    bool FNewRecord = false;
    QString FDeletedCode, FDeletedName; // audit of a deletion
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
