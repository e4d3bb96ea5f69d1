#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>

class TConexaoBanco;
struct RDadosLoja;

// Outages under way, by key (a store, a connection): each is logged when it starts and when it
// is over, not on every pass. A new kind of failure of the same key is a new outage. Safe from
// any thread.
class TAvisosFalha
{
public:
    // Records that `chave` fails with `tipo`; true when it was not failing, or failed with
    // another kind (the caller logs the start).
    bool comecou(const QString &chave, const QString &tipo);
    // Records that `chave` was lost where the caller logged it already (a failed statement, a
    // pass cut short): the failures that follow are that outage's own, whatever their kind, and
    // terminou() ends it. True when it was not failing.
    bool perdeu(const QString &chave);
    // Whether an outage of `chave` is under way.
    bool falhando(const QString &chave);
    // Records that `chave` works; true when it was failing (the caller logs the end).
    bool terminou(const QString &chave);

private:
    std::mutex m_mutex;
    QHash<QString, QString> m_falhas;
};

// Records a flow set aside, each with the cause its entry gave: the entry is written when the
// record is first set aside and again only when its cause changes. One flow's, on its thread.
class TRegistrosRecusados
{
public:
    // Records that `registro` was set aside for `causa`; true when the caller logs its entry.
    bool recusar(const QString &registro, const QString &causa)
    {
        const auto anterior = m_causas.constFind(registro);
        if (anterior != m_causas.constEnd() && anterior.value() == causa)
            return false;
        m_causas.insert(registro, causa);
        return true;
    }
    // The record was copied, or failed by no fault of its own: forgotten.
    void aceitar(const QString &registro) { m_causas.remove(registro); }

private:
    QHash<QString, QString> m_causas;
};

// The store database as the log names it: HOST_SERVIDOR, followed by ":" and the database file
// when HOST_SERVIDOR names none.
QString textoBancoLoja(const RDadosLoja &loja);

// Opens (or keeps) `conexao` to the store's database: an open connection that still answers is
// kept; otherwise the server is probed (port 3050 unless HOST_SERVIDOR names one, 3000 ms) and
// the database opened. An outage (no answer to the probe, an open that fails) is logged
// through `log` once per store and kind, shared by the store's workers through `avisos`, and
// once when it is over. Returns whether the connection is open.
bool abrirConexaoLoja(TConexaoBanco &conexao, const RDadosLoja &loja, TAvisosFalha &avisos,
                      const std::function<void(const QString &)> &log);

// "Mensagem de Erro: " text of an error: never empty.
QString causaErro(const QString &texto);
