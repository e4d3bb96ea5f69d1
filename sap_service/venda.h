#pragma once

#include "core/common/ncurrency.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>

// A sale as its store rows hold it, converted once: the values the pass decides on typed (amounts
// in TCurrency, held to four decimals), the columns it only copies as they are bound (texts
// without trailing blanks, empty texts and NULLs as NULL), by the placeholder names of the central
// INSERTs. What the central database adds (tax mapping, fiscal events, a registered customer's
// name) is the writer's.
struct RVenda
{
    using Colunas = QList<std::pair<QString, QVariant>>;

    struct Consumidor
    {
        QVariant nome, documento; // as read; the writer drops a document of eleven equal digits
        Colunas seguro;           // the phone-insurance columns (TTRANSACAO_CLIENTE_SEGCEL)
    };
    struct Item
    {
        QString situacao; // tax situation, trimmed
        TCurrency aliquota, valorTotal;
        Colunas colunas; // the others, net discount and surcharge included
    };
    struct Pagamento
    {
        int tipo = 0;
        TCurrency recebido, troco;
        Colunas colunas; // the others, card columns included
    };

    QVariant loja, numero, pdv; // integers
    QString serie;              // without trailing blanks
    QDate data;
    QTime hora;
    QString tipo, cancelada;
    QVariant nnf, consumidorFk; // integers or NULL
    QString chaveAcesso;
    TCurrency bruto, liquido;
    Colunas cabecalho; // the header's other columns
    std::optional<Consumidor> consumidor;
    QVector<Item> itens;
    QVector<Pagamento> pagamentos; // as written: change on its payment, the synthetic ones added
    TCurrency totalItens, totalRecebimentos;
    bool totalizadorXXX = false; // the last payment's totalizer is XXX

    bool cancelamentoItem() const { return tipo == u"IC" || tipo == u"IN"; }
    // An NFC-e issued in offline contingency (its access key's emission type is 9).
    bool contingencia() const { return chaveAcesso.mid(34, 1) == u"9"; }
};

// The card-terminal row of a payment of the sale (by its sequence), or an empty record.
using TLeituraTef = std::function<QSqlRecord(const QVariant &sequencia)>;

// The sale of a selection row with its store rows (final consumers, items, payments); throws
// EServico for a value that does not convert (an integer column holding something else).
RVenda converterVenda(const QSqlRecord &linha, const QVector<QSqlRecord> &consumidores,
                      const QVector<QSqlRecord> &itens, const QVector<QSqlRecord> &recebimentos,
                      const TLeituraTef &tef);
