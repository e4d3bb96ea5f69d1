#pragma once

#include "sap_service/passoloja.h"
#include "sap_service/uutils.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// The central side of the POS-data worker: the statements of the central database and the rows
// of one sale written in one statement.
namespace GravacaoCentral {

extern const char *const kSqlConsultaTransacao;
extern const char *const kSqlConsultaTransacaoLote;
extern const char *const kSqlChaveNatural;
extern const char *const kSqlTransacaoOracle;
extern const char *const kSqlTransacaoItemOracle;
extern const char *const kSqlItemImposto;
extern const char *const kSqlRecebimentoOracle;
extern const char *const kSqlEventoNFCeOracle2;
extern const char *const kSqlTransacaoNFCeOracle;
extern const char *const kSqlEventoNFCeLote;
extern const char *const kSqlTransacaoSatOracle2;
extern const char *const kSqlEventoSatLote;
extern const char *const kSqlTransacaoCFESATOracle;
extern const char *const kSqlDadosClienteSeguroOracle;
extern const char *const kSqlConsultaClienteOracle;

// The rows of one sale written by one statement: each table's single-row INSERT repeated as a
// multi-row VALUES list (rows in the order added, so each table's keys are drawn in that order),
// the tables joined in a WITH clause, atomic by itself (one round trip, no transaction of its
// own). A sale whose values would pass the server's limit of parameters per statement sends
// the columns of its tables of several rows as arrays instead (INSERT ... SELECT FROM unnest),
// one parameter per column whatever the number of rows. With the header among them the children
// take its key from the header's RETURNING, and the statement returns that key. One prepared
// statement per shape, sent through libpq on the connection's own handle with positional
// parameters. enviar() does not wait for the answer, so the caller can prepare the next sale
// meanwhile; concluir() collects it, and must be called before anything else runs on the
// connection.
class LinhasVenda
{
public:
    // One row's values by the placeholder names of its single-row INSERT (a name bound twice
    // keeps the last value).
    struct Linha
    {
        QList<std::pair<QString, QVariant>> valores;
        void bindValue(const QString &nome, const QVariant &valor)
        {
            valores.append({nome, valor});
        }
    };
    // The tables, the header first.
    enum Tabela { Cabecalho, Item, Recebimento, ClienteSeguro, NFCe, CFeSAT, Tabelas };

    // `sqls`: the single-row INSERT of each table, in the order of Tabela. Each answer of the
    // server is waited for `limite` at most; then the connection is dropped and the call throws.
    LinhasVenda(const QSqlDatabase &db, const std::array<const char *, Tabelas> &sqls,
                std::chrono::milliseconds limite);
    ~LinhasVenda();
    LinhasVenda(const LinhasVenda &) = delete;
    LinhasVenda &operator=(const LinhasVenda &) = delete;

    void adicionar(Tabela t, Linha &&l)
    {
        m_tabelas[t].linhas.append(std::move(l));
        m_montado = nullptr;
    }
    void descartar()
    {
        for (Modelo &t : m_tabelas)
            t.linhas.clear();
        m_montado = nullptr;
    }
    // Sends the rows added since the last call (none: nothing is sent) and returns without
    // waiting; a statement sent before must have been concluded. Throws EServico.
    void enviar();
    // Converts the values of the rows added for enviar() ahead, while a statement sent before is
    // still running (nothing goes to the connection); adding rows afterwards undoes it.
    void montar();
    // Whether a statement was sent and not concluded.
    bool pendente() const { return m_pendente; }
    // Waits for the answer of the statement sent: with a header, its key or kJaGravada; 0 when
    // nothing is pending. Throws EServico with the server's message.
    qlonglong concluir();
    // enviar() and concluir().
    qlonglong gravar()
    {
        enviar();
        return concluir();
    }
    // gravar()'s result when the sale's natural key is already in TTRANSACAO.
    static constexpr qlonglong kJaGravada = -1;

private:
    // A table's single-row INSERT cut at its placeholders.
    struct Modelo
    {
        Modelo() = default;
        Modelo(const char *sql, const char *nome);
        QString nome;
        QString inicio, fim; // before the row's values and after them (RETURNING ...)
        QStringList trechos; // the row's text between placeholders (one more than `marcas`)
        QVector<int> marcas; // each placeholder's slot
        QHash<QString, int> posicoes;
        QStringList nomesPosicoes; // each slot's name
        // The slot of the value at each index of the last row bound: the rows of a table are
        // built the same way each time, so this avoids most lookups by name.
        mutable std::vector<int> palpites;
        int posicao(qsizetype i, const QString &nomeValor) const;
        int chave = -1; // the slot of the header's key in a child row
        QString tabela;
        QStringList colunas; // each slot's column, for the entry of a value it cannot hold
        // Throws EServico when `valor`, for `slot`, is a text with a NUL: the central columns
        // cannot hold one, and libpq would cut the text there.
        void recusarNulo(const QVariant &valor, int slot) const;
        QList<Linha> linhas;
    };
    // A prepared shape: its name and, per table, the parameter of each row's slot (-1: unused).
    // With `lista[t]`, table t's parameters are per slot (arrays of the rows' values).
    struct Comando
    {
        QByteArray nome;
        std::vector<int> parametros[Tabelas];
        bool lista[Tabelas] = {};
        int total = 0;
    };

    Comando preparar(bool comCabecalho, const bool (&lista)[Tabelas]);
    // The type of each slot's value in table t's single-row INSERT, as the server infers it.
    const QStringList &tiposColunas(int t);
    pg_conn *conexao() const;
    // Sends with `enviar` and returns the last result, each answer waited for m_limite at most.
    pg_result *executar(pg_conn *pg, const std::function<int()> &enviar);
    void liberar(pg_conn *pg);

    QSqlDatabase m_db;
    std::chrono::milliseconds m_limite;
    Modelo m_tabelas[Tabelas];
    std::map<std::vector<qsizetype>, Comando> m_comandos;
    bool m_pendente = false;
    const Comando *m_montado = nullptr; // montar() done for this shape
    std::vector<qsizetype> m_forma;     // rows per table; -1: the table's columns go as arrays
    QStringList m_tipos[Tabelas];       // tiposColunas(), once per table
    bool m_pendenteCabecalho = false;
    // Reused between sales.
    std::vector<const QVariant *> m_valores;
    std::vector<QByteArray> m_textos;
    std::vector<const char *> m_ponteiros;
};

} // namespace GravacaoCentral
