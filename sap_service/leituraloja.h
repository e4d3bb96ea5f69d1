#pragma once

#include "core/common/ncurrency.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <memory>

class TConexaoBanco;
class TCursorFirebird;
class TSelecoesFirebird;

// The store side of the POS-data worker: the statements that read a store database (the pass's
// selection, the rows of its sales one stretch at a time or one sale at a time, the flags), the
// selection read in stretches, and the typed reading of a row's fields.
namespace LeituraLoja {

// The pass's selection (branches 1 to 7), in number order.
QString sqlTransacaoLoja();
// The items of one sale or, without the cancelled items, of a stretch of sales (`lote`).
QString sqlTransacaoItemLoja(bool lote = false);
// The payments of one sale or of a stretch of sales (`lote`; its rows also carry the columns of
// kSqlDadosTefLoja).
QString sqlRecebimentoLoja(bool lote = false);
// The final consumer of one sale or of a stretch of sales (`lote`).
QString sqlConsultaCliente(bool lote = false);
extern const char *const kSqlDadosTefLoja;
// 1 when any store row that the POS-data flows select in 'F' mode from the time :INICIO on may be
// pending (its flag 'N'): sales, cancellations, item cancellations, PDV data, NFC-e events,
// non-fiscal operations; else 0. A superset of what the flows' selections find.
extern const char *const kSqlPendentesLoja;
// The flags of a sale, of a cancellation, of an item cancellation.
extern const char *const kSqlAtualizaTransacao;
extern const char *const kSqlAtualizaCancelamento;
extern const char *const kSqlAtualizaItemCancelado;

// NULL of each type, as bound.
extern const QVariant kNuloTexto;
extern const QVariant kNuloInteiro;
extern const QVariant kNuloData;

// A field's value by name (the index of each name remembered per thread, checked at every use).
QVariant valorCampo(const QSqlRecord &r, const char *nome);
// Text as read, trailing blanks of CHAR columns cut; an empty text is NULL.
QVariant txt(const QSqlRecord &r, const char *campo);
QString str(const QSqlRecord &r, const char *campo);
// An integer or NULL; throws EServico when the field holds no integer.
QVariant inteiro(const QSqlRecord &r, const char *campo);
// NUMERIC columns of a dialect-1 database are doubles: held to four decimals.
TCurrency moeda(const QSqlRecord &r, const char *campo);
QVariant moedaVar(const QSqlRecord &r, const char *campo);
QVariant dataHora(const QSqlRecord &r, const char *campo);

// The number formed by the decimal digits of a text ("1-2/345" gives 12345; none gives 0).
std::int64_t somenteDigitos(const QString &texto);

// All rows of a query; the record layout read once per statement and kept in `layout`.
QVector<QSqlRecord> todasLinhas(QSqlQuery &q, QSqlRecord *layout = nullptr);
// All rows of the store selection `sql`, run on the statements `loja` keeps prepared (see
// TSelecoesFirebird). Throws EServico. Owning thread of the connection.
QVector<QSqlRecord> linhasLoja(TConexaoBanco &loja, const QString &sql,
                               const QList<std::pair<QString, QVariant>> &valores);
// The same on the prepared selections and the Qt connection of a store connection, from any
// thread while no other uses them; with `junto`, in the transaction of that open cursor.
QVector<QSqlRecord> linhasLoja(TSelecoesFirebird &selecoes, const QSqlDatabase &db,
                               const QString &sql,
                               const QList<std::pair<QString, QVariant>> &valores,
                               const TCursorFirebird *junto = nullptr);
// The first row of a query, or an empty record; the layout kept as in todasLinhas().
QSqlRecord primeiraLinha(QSqlQuery &q, QSqlRecord &layout);

// A stretch of the selection whose store rows are read together: at most this many sales, with
// numbers less than twice as far apart (the reads cover the whole range of numbers).
constexpr int kVendasLote = 500;

// A sale's key in the store tables as the detail reads compare it: numbers, the serial without
// trailing blanks, the day (whatever time its date columns hold).
QString chaveVenda(const QVariant &loja, const QVariant &numero, const QVariant &pdv,
                   const QVariant &serie, const QVariant &data);
// The key of a row read for a stretch of sales.
QString chaveVenda(const QSqlRecord &r);
// The key of a row of the selection of pending sales.
QString chaveVendaSelecionada(const QSqlRecord &linha);

// The pass's selection read from its open cursor one stretch at a time, in its order: at most
// kVendasLote sales (fewer in the first stretches, each twice the one before) of one store, with
// numbers less than twice as far apart (the stretch's store reads cover the whole range of
// numbers). Only the current stretch is held in memory.
class SelecaoLoja
{
public:
    explicit SelecaoLoja(std::unique_ptr<TCursorFirebird> cursor);
    ~SelecaoLoja();

    // The next stretch; empty at the end of the selection. Throws EServico on a fetch error.
    QVector<QSqlRecord> proximoTrecho();
    // The open cursor of the selection, whose snapshot the stretches' store reads share.
    const TCursorFirebird &cursor() const { return *m_cursor; }

private:
    bool ler();

    std::unique_ptr<TCursorFirebird> m_cursor;
    QSqlRecord m_seguinte; // the row read ahead: the first of the next stretch
    bool m_fim = false;
    // The first stretches are shorter, so the pass's first sales start early while the longer
    // ones are read ahead.
    int m_tamanho = kVendasLote / 5;
};

} // namespace LeituraLoja
