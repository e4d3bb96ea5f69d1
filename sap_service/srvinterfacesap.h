#pragma once

#include "sap_service/dtmparametros.h"
#include "sap_service/dtmsistema.h"
#include "sap_service/logarquivo.h"

#include <QString>

#include <memory>

// The service object: owns the configuration and hands it, with the log, to the supervisor and
// its workers; names the service after NomeServico, runs the supervisor until SIGTERM/SIGINT and
// stops everything cleanly; installs or removes the systemd unit of the service.
class TsrvInterfaceSAP
{
public:
    struct Opcoes
    {
        QString pasta; // folder of the executable (INI file, Log folder)
        TdtmParametros::Opcoes parametros;
        TdtmSistema::Opcoes sistema;
        TEscritaLog log;       // the service's log (the file log by opcoesPadrao)
        RPassosServico passos; // the workers' passes
    };

    // Fixed timings, shortened only by the test variable ZEMORA_SAP_TIMINGS
    // ("firstTick,interval,restartPause,reload" in milliseconds).
    static Opcoes opcoesPadrao();

    explicit TsrvInterfaceSAP(Opcoes opcoes); // ServiceCreate
    ~TsrvInterfaceSAP();

    QString Name() const { return m_nome; }
    QString DisplayName() const { return m_nomeExibicao; }

    // ServiceExecute: builds the system and waits for SIGTERM or SIGINT (which the caller has
    // blocked in every thread); returns the exit code after ServiceStop.
    int ServiceExecute();
    void montarSistema();
    void pararSistema();

    static QString nomeServico(const QString &nome)
    {
        return QStringLiteral("srvInterfaceSAP_") + nome;
    }
    static QString nomeExibicao(const QString &nome)
    {
        return QStringLiteral("Zemora Sistemas - Interface SAP ") + nome;
    }
    // Writes or removes the unit srvInterfaceSAP_<NomeServico>.service in `pastaUnidades` (the
    // INI of `pasta` gives the name), and no other file of that folder: a name systemd would not
    // load, or an INI that is there but is not read, is refused before anything is touched.
    // Returns the text to print; throws EServico on failure.
    // The unit runs the service as `conta`, by default the owner of `pasta` (refused when that
    // is root), sandboxed, writing only to <pasta>/Log (created and given to the account).
    static QString instalar(const QString &pasta, const QString &executavel,
                            const QString &pastaUnidades, const QString &conta = {});
    static QString desinstalar(const QString &pasta, const QString &pastaUnidades);

private:
    RAmbienteServico ambiente() const { return {m_parametros, m_opcoes.log}; }

    Opcoes m_opcoes;
    std::shared_ptr<TdtmParametros> m_parametros; // the configuration, while the system runs
    QString m_nome;
    QString m_nomeExibicao;
    std::unique_ptr<TdtmSistema> m_sistema; // the supervisor, while the system runs
};
