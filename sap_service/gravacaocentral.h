#pragma once

#include "sap_service/passoloja.h"
#include "sap_service/uutils.h"

#include <QList>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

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
// own). With the header among them the children take its key from the header's RETURNING, and
// the statement returns that key. One prepared statement per shape.
class LinhasVenda
{
public:
    // One row's values by the placeholder names of its single-row INSERT.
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

    // `sqls`: the single-row INSERT of each table, in the order of Tabela.
    LinhasVenda(const QSqlDatabase &db, const std::array<const char *, Tabelas> &sqls) : m_db(db)
    {
        static const char *const nomes[Tabelas] = {"cab",    "itens", "recebimentos",
                                                   "segcel", "nfce",  "cfesat"};
        for (int t = 0; t < Tabelas; ++t)
            m_tabelas[t] = Modelo(sqls[t], nomes[t], QChar(u'a' + t));
    }
    void adicionar(Tabela t, Linha &&l) { m_tabelas[t].linhas.append(std::move(l)); }
    void descartar()
    {
        for (Modelo &t : m_tabelas)
            t.linhas.clear();
    }
    // Inserts the rows added since the last call; with a header, returns its key, or kJaGravada.
    qlonglong gravar()
    {
        const bool comCabecalho = !m_tabelas[Cabecalho].linhas.isEmpty();
        std::vector<qsizetype> forma;
        qsizetype total = 0;
        for (const Modelo &t : m_tabelas) {
            forma.push_back(t.linhas.size());
            total += t.linhas.size();
        }
        if (total == 0)
            return 0;
        std::unique_ptr<QSqlQuery> &q = m_comandos[forma];
        if (!q)
            q = preparado(comCabecalho, total);
        for (const Modelo &t : m_tabelas)
            for (qsizetype n = 0; n < t.linhas.size(); ++n) {
                const QString sufixo = t.sufixo(n);
                const bool filho = comCabecalho && &t != &m_tabelas[Cabecalho];
                for (const auto &[nome, valor] : t.linhas[n].valores)
                    if (!filho || nome != kChave)
                        q->bindValue(nome + sufixo, valor);
            }
        descartar();
        if (!q->exec()) {
            const QSqlError erro = q->lastError();
            if (comCabecalho && erro.nativeErrorCode() == u"23505" &&
                erro.databaseText().contains(QLatin1String("ux_ttransacao_natural")))
                return kJaGravada; // another instance wrote the sale first
            throw EServico(erro.text().trimmed());
        }
        qlonglong id = 0;
        if (comCabecalho) {
            id = q->next() ? q->value(0).toLongLong() : kJaGravada; // no row: ON CONFLICT
        }
        q->finish();
        return id;
    }
    // gravar()'s result when the sale's natural key is already in TTRANSACAO.
    static constexpr qlonglong kJaGravada = -1;

private:
    // The children's placeholder of the header's key.
    static inline const QString kChave = QStringLiteral(":TRANSACAO");

    struct Modelo
    {
        Modelo() = default;
        Modelo(const char *sql, const char *nome, QChar marca)
            : nome(QString::fromLatin1(nome)), marca(marca)
        {
            const QString texto = QString::fromLatin1(sql);
            const qsizetype i = texto.indexOf(QLatin1String(" VALUES ("));
            inicio = texto.left(i + 8);
            valores = texto.mid(i + 8);
        }
        QString sufixo(qsizetype n) const { return u'_' + marca + QString::number(n); }
        QString sql(qsizetype linhas, bool chaveDoCabecalho) const
        {
            static const QRegularExpression marcador(QStringLiteral("(?<![:\\w])(:\\w+)"));
            static const QRegularExpression chave(QStringLiteral("(?<![:\\w]):TRANSACAO\\b"));
            QString modelo = valores;
            if (chaveDoCabecalho)
                modelo.replace(chave, QStringLiteral("(SELECT ID_PK FROM cab)"));
            QString fim;
            const qsizetype retorno = modelo.lastIndexOf(QLatin1String(" RETURNING "));
            if (retorno >= 0) {
                fim = modelo.mid(retorno);
                modelo.truncate(retorno);
            }
            QStringList lista;
            for (qsizetype n = 0; n < linhas; ++n)
                lista << QString(modelo).replace(marcador, QStringLiteral("\\1") + sufixo(n));
            return inicio + lista.join(QStringLiteral(", ")) + fim;
        }
        QString nome;
        QChar marca;
        QString inicio, valores;
        QList<Linha> linhas;
    };

    // The statement of the current shape: `total` rows, with or without a header.
    std::unique_ptr<QSqlQuery> preparado(bool comCabecalho, qsizetype total)
    {
        QStringList partes, nomes;
        for (const Modelo &t : m_tabelas)
            if (!t.linhas.isEmpty()) {
                partes << t.sql(t.linhas.size(), comCabecalho && &t != &m_tabelas[Cabecalho]);
                nomes << t.nome;
            }
        if (comCabecalho && total == 1) // a header alone: a sale already there is no error
            partes.last().replace(QLatin1String(" RETURNING "),
                                  QLatin1String(" ON CONFLICT DO NOTHING RETURNING "));
        QString sql;
        if (comCabecalho) {
            sql = QStringLiteral("SELECT ID_PK FROM cab");
        } else {
            sql = partes.takeLast();
            nomes.removeLast();
        }
        if (!partes.isEmpty()) {
            QStringList com;
            for (qsizetype n = 0; n < partes.size(); ++n)
                com << QStringLiteral("%1 AS (%2)").arg(nomes[n], partes[n]);
            sql = QStringLiteral("WITH ") + com.join(QStringLiteral(", ")) + u' ' + sql;
        }
        auto q = std::make_unique<QSqlQuery>(m_db);
        PassoLoja::preparar(*q, sql);
        return q;
    }

    QSqlDatabase m_db;
    Modelo m_tabelas[Tabelas];
    std::map<std::vector<qsizetype>, std::unique_ptr<QSqlQuery>> m_comandos;
};

} // namespace GravacaoCentral
