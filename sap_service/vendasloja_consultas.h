#pragma once

// The statements and the store-side stretch of the sales copy, shared by its units.
#include "sap_service/vendasloja.h"

#include "core/clock.h"
#include "sap_service/avisofalha.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/leituraloja.h"
#include "sap_service/passoloja.h"
#include "sap_service/uutils.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <future>
#include <memory>
#include <optional>
#include <utility>

// Internal to the sales copy's units, which read these names unqualified.
using namespace GravacaoCentral;
using namespace LeituraLoja;
using namespace PassoLoja;

// A sale's natural key in the central table as the existence test compares it.
inline QString chaveCentral(const QVariant &loja, const QVariant &numero, const QVariant &pdv,
                            const QString &serie, const QDate &data)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(loja.toLongLong())
        .arg(numero.toLongLong())
        .arg(pdv.toLongLong())
        .arg(serie.trimmed(), data.toString(Qt::ISODate));
}

// The key of a central event of a stretch as its sale's own read compares it (numbers, texts as
// they are, the day); empty when a part is NULL or empty, which that read never matches.
inline QString chaveEvento(std::initializer_list<QVariant> partes)
{
    QStringList texto;
    for (const QVariant &v : partes) {
        if (v.isNull())
            return QString();
        texto << (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime
                      ? v.toDate().toString(Qt::ISODate)
                      : v.toString());
        if (texto.last().isEmpty())
            return QString();
    }
    return texto.join(u'|');
}

// The store side of a stretch of the selection: its rows and their store rows by sale key.
struct TVendasLoja::TrechoLoja
{
    QVector<QSqlRecord> linhas;     // empty at the end of the selection
    std::exception_ptr erroSelecao; // the selection's fetch failed
    Faixa faixa;
    bool linhasLidas = false; // else each sale reads its own rows
    QHash<QString, QVector<QSqlRecord>> itens, recebimentos, clientes;
    QHash<QString, QSqlRecord> tef;
};

// The statements of one pass, each prepared once (those of single sales when first used).
struct TVendasLoja::Consultas
{
    Consultas(const QSqlDatabase &loja, const QSqlDatabase &central,
              std::chrono::milliseconds limiteCentral)
        : qryConsultaTransacao(central, QString::fromLatin1(kSqlConsultaTransacao)),
          qryTransacaoItemImposto(central, QString::fromLatin1(kSqlItemImposto)),
          qryEventoNFCeOracle2(central, QString::fromLatin1(kSqlEventoNFCeOracle2)),
          qryTransacaoSatOracle2(central, QString::fromLatin1(kSqlTransacaoSatOracle2)),
          qryConsultaClienteOracle(central, QString::fromLatin1(kSqlConsultaClienteOracle)),
          qryChaveNatural(central, QString::fromLatin1(kSqlChaveNatural)),
          linhasVenda(central,
                      {kSqlTransacaoOracle, kSqlTransacaoItemOracle, kSqlRecebimentoOracle,
                       kSqlDadosClienteSeguroOracle, kSqlTransacaoNFCeOracle,
                       kSqlTransacaoCFESATOracle},
                      limiteCentral),
          retorno(loja)
    {
    }

    // A statement prepared when first used: most of them serve only the sales that the
    // stretch's reads leave out.
    class Adiada
    {
    public:
        Adiada(const QSqlDatabase &db, QString sql) : m_db(db), m_sql(std::move(sql)) {}
        QSqlQuery &operator()()
        {
            if (!m_q) {
                auto q = std::make_unique<QSqlQuery>(m_db);
                preparar(*q, m_sql);
                m_q = std::move(q);
            }
            return *m_q;
        }

    private:
        QSqlDatabase m_db;
        QString m_sql;
        std::unique_ptr<QSqlQuery> m_q;
    };

    Adiada qryConsultaTransacao, qryTransacaoItemImposto, qryEventoNFCeOracle2,
        qryTransacaoSatOracle2, qryConsultaClienteOracle, qryChaveNatural;
    // The current stretch's store rows, by sale key (carregarLote); a sale outside `vendasLote`
    // reads its own rows.
    QSet<QString> vendasLote;
    QHash<QString, QVector<QSqlRecord>> itensLote, recebimentosLote, clientesLote;
    // First card-terminal row of each payment, by sale key + "|" + payment sequence.
    QHash<QString, QSqlRecord> tefLote;
    // The stretch's existence test (carregarLote): the central sales found, by natural key, with
    // their type and cancelled flag; sales written since then ask the central database again.
    std::unique_ptr<QSqlQuery> qryConsultaTransacaoLote;
    bool centralLoteLido = false;
    struct VendaCentral
    {
        QString tipo, cancelada, hora;
        QVariant bruto, liquido, id;
    };
    QHash<QString, QList<VendaCentral>> centralLote;
    QSet<QString> escritasLote;
    // The stretch's central NFC-e and SAT events (carregarLote), by the key their reads compare;
    // a sale left waiting by them reads its own.
    std::unique_ptr<QSqlQuery> qryNFCeLote, qrySatLote;
    bool eventosLoteLidos = false;
    QHash<QString, QVector<QSqlRecord>> nfceLote, satLote;
    // The times of day of the stretch's sales, by identity (their day, kind and cancellation).
    QHash<QString, QStringList> horasIdentidade;
    // The tax mapping of each (situation, rate) met in the pass.
    QHash<QString, QSqlRecord> impostos;
    // The central rows of the current sale.
    LinhasVenda linhasVenda;
    // The sale whose rows were sent and not yet answered, and the one answered last whose flag
    // is not queued yet.
    struct Enviada
    {
        QSqlRecord linha;
        QString tipo, prefixoDiagnostico, tipoAtual;
    };
    std::optional<Enviada> enviada, confirmada;
    // Store flags of the settled sales; declared after the statements, so they commit before
    // the reads close.
    LoteLoja retorno;
    // The next stretch read on the store connection (lerTrecho) while this one's sales go to the
    // central database: while it runs, nothing else uses the store connection. Declared last, so
    // it ends before the flags are written.
    std::future<TrechoLoja> seguinte;
    std::optional<TrechoLoja> lido; // its result, once it ended

    // Waits for the next stretch's read, if one runs: the store connection is free afterwards.
    void liberarLoja()
    {
        if (seguinte.valid())
            lido = seguinte.get();
    }

    // Forgets the previous stretch's rows.
    void limparLote()
    {
        vendasLote.clear();
        itensLote.clear();
        recebimentosLote.clear();
        clientesLote.clear();
        tefLote.clear();
        centralLoteLido = false;
        centralLote.clear();
        escritasLote.clear();
        eventosLoteLidos = false;
        nfceLote.clear();
        satLote.clear();
    }
};
