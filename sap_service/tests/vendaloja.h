#pragma once

#include <QDate>
#include <QString>
#include <QVector>

class StoreDb;

// Writes one sale of any kind into a store database: header, fiscal coupon, items, payments with
// card data, cash movement, final consumer, cancellation rows.
struct VendaLoja
{
    struct Item
    {
        int sequencia = 1;
        int codigo = 1000;
        double quantidade = 1;
        double preco = 0;
        QString situacao = QStringLiteral("T");
        double aliquota = 0;
        QString ean = QStringLiteral("7891234567890");
    };
    struct Pagamento
    {
        int sequencia = 1;
        int tipo = 1;
        double valor = 0;
        QString totalizador;
        QString banco, agencia, conta, nomeTerceiro, observacao;
        QString tefNsu, tefRede; // card-terminal data
    };

    int loja = 21;
    int numero = 1;
    int pdv = 2;
    QString serie = QStringLiteral("SER001");
    QDate data = QDate::currentDate();
    QString hora = QStringLiteral("10:11:12");
    QString observacao = QStringLiteral("obs");
    QString tipo = QStringLiteral("P");
    int maquina = 3;
    double bruto = 0, liquido = 0, desconto = 0, acrescimo = 0;
    QString integrado = QStringLiteral("N");
    int nnf = 0;
    QString chave;
    QString nsu;
    int cliente = 0;
    bool cancelada = false; // adds the TPED_PEDIDOS_CANCELADOS row
    QString integradoCancelamento = QStringLiteral("N");
    double troco = 0;
    int origemTroco = 0;
    bool consumidor = false;
    QString documentoConsumidor = QStringLiteral("12345678901");
    QVector<Item> itens;
    QVector<Pagamento> pagamentos;
    QVector<Item> itensCancelados; // TNOT_ITEM_CANCELADO rows

    // A coupon whose single item and cash payment match `valor`.
    static VendaLoja cupom(int numero, double valor, const QString &tipo = QStringLiteral("P"));

    QString sql() const;
    void gravar(StoreDb &db) const;
    static void gravar(StoreDb &db, const QVector<VendaLoja> &vendas); // one isql run
};
