#pragma once

#include "sap_service/avisofalha.h"
#include "sap_service/dadosparametros.h"
#include "sap_service/logarquivo.h"
#include "sap_service/poolcentral.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

class TConexaoBanco;
class TVigia;

// The service's configuration: ParametrosSistema.ini of a folder and the enabled stores of
// TLOJA_SAP, loaded at creation and again every 180 s. Owned by the service, which hands it to
// its workers. Readers get an immutable snapshot; a load
// builds the new settings aside and publishes them whole. An INI file that cannot be read, or
// holds a value or lacks a section the settings need, leaves the last good INI settings in force
// (before there are any, the file is read as well as it can be); the fault is logged once, and
// once when the file is good again.
class TdtmParametros
{
public:
    struct Opcoes
    {
        QString pasta; // folder of ParametrosSistema.ini
        std::chrono::milliseconds intervaloRecarga{180000};
        bool timer = true; // false: no reload thread; loads run on the caller's thread
        TEscritaLog log;   // where a failed load is logged (none: not logged)
    };

    explicit TdtmParametros(Opcoes opcoes);
    ~TdtmParametros();
    TdtmParametros(const TdtmParametros &) = delete;
    TdtmParametros &operator=(const TdtmParametros &) = delete;

    std::shared_ptr<const RParametrosSistema> parametros() const;

    // Copies the first store whose NumeroSAP is `numeroSAP` into `loja`; leaves it as it was and
    // returns false when there is none.
    bool DadosLoja(std::int32_t numeroSAP, RDadosLoja &loja) const;

    // One load (INI file, then the store list). Only with Opcoes::timer false, or before it runs.
    void carregarParametrosSistema();

    // The bound on the service's central connections ([Centralizador] ConexoesCentral places),
    // shared by the loads and the workers' passes.
    TPoolCentral &pool() const { return m_pool; }
    // The turns of the passes at work on one store server ([Centralizador] PassosServidorLoja),
    // by TConexaoBanco::chaveServidorLoja; made on first use and kept.
    TPoolCentral &passosServidor(const QString &servidor) const;

    // The service is stopping: no load starts or opens a connection any more, a load under way
    // has its connection dropped, and no pass gets a central connection.
    void pedirParada();
    // pedirParada(), then waits up to `limite` for the reload thread to end. False when it did
    // not: it is left running, and this object must then outlive the process's end.
    bool parar(std::chrono::milliseconds limite);

    // Reads the INI part of the settings from `arquivo` into `destino` (missing file: defaults;
    // a value that does not convert: its default). With `falhas`, each fault found is appended
    // (the file unreadable, a value that does not convert, a negative interval, a count or limit
    // that is not positive, [Oracle] Host missing or empty) and
    // the sections found go to `secoes` (lower-case name -> name as written). Returns why a file
    // that is there was not read (not a regular file, no permission): empty when it was read or
    // is missing.
    static QString lerIni(const QString &arquivo, RParametrosSistema &destino,
                          QStringList *falhas = nullptr, QMap<QString, QString> *secoes = nullptr);

    // Increases with every publication of the settings.
    std::uint64_t geracao() const;
    // Waits until settings other than generation `vista` are published (true), `ate` passes or
    // `parada` is requested (false).
    bool aguardarMudanca(std::stop_token parada, std::chrono::steady_clock::time_point ate,
                         std::uint64_t vista) const;

    // Outages of the store databases, shared by the workers of each store.
    TAvisosFalha &falhasLoja() const { return m_falhasLoja; }

    // The executable's file version, "%d.%d.%d.%d".
    static QString versaoInterface();

private:
    void cicloRecarga(std::stop_token parada);
    void carregarVigiado();
    void lerLojas(QVector<RDadosLoja> &lojas, const RParametrosSistema &novos);
    void cancelarCarga() noexcept;
    void log(const QString &mensagem) const;

    Opcoes m_opcoes;
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_mudou; // with m_mutex: a publication
    std::shared_ptr<const RParametrosSistema> m_atual;
    std::uint64_t m_geracao = 0;
    mutable TAvisosFalha m_falhasLoja;
    // The loading thread's own: the sections of the last good INI (none yet: empty optional),
    // the INI fault logged last, whether the store list failed to load last time.
    std::optional<QMap<QString, QString>> m_secoesBoas;
    QString m_falhaIni;
    bool m_falhaCentral = false;
    std::unique_ptr<TConexaoBanco> m_conexao; // dbIntegracaoSAP, owned by the loading thread
    std::mutex m_conexaoMutex;                // its cancel (destructor) against its reset
    std::unique_ptr<TVigia> m_vigia;          // bounds a load's waits
    mutable TPoolCentral m_pool;
    mutable std::mutex m_passosMutex;
    mutable std::map<QString, std::unique_ptr<TPoolCentral>> m_passos; // by store server
    std::atomic<bool> m_recargaTerminou{false};
    std::jthread m_timer; // TimerLoadParams
};
