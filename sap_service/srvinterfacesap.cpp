#include "sap_service/srvinterfacesap.h"

#include "sap_service/uutils.h"

#include <QFile>
#include <QStringList>

#include <csignal>
#include <memory>

namespace {

QString nomeConfigurado(const QString &pasta)
{
    RParametrosSistema p;
    TdtmParametros::lerIni(pasta + QStringLiteral("/ParametrosSistema.ini"), p);
    return p.NomeServico;
}

QString arquivoUnidade(const QString &pastaUnidades, const QString &nome)
{
    return pastaUnidades + u'/' + TsrvInterfaceSAP::nomeServico(nome) + QStringLiteral(".service");
}

} // namespace

TsrvInterfaceSAP::Opcoes TsrvInterfaceSAP::opcoesPadrao()
{
    Opcoes o;
    o.log = LogArquivo;
    const QStringList tempos = QString::fromLocal8Bit(qgetenv("ZEMORA_SAP_TIMINGS")).split(u',');
    if (tempos.size() == 4) {
        using std::chrono::milliseconds;
        o.sistema.primeiroTick = milliseconds(tempos[0].toLongLong());
        o.sistema.intervalo = milliseconds(tempos[1].toLongLong());
        o.sistema.pausaReinicio = milliseconds(tempos[2].toLongLong());
        o.parametros.intervaloRecarga = milliseconds(tempos[3].toLongLong());
    }
    return o;
}

TsrvInterfaceSAP::TsrvInterfaceSAP(Opcoes opcoes) : m_opcoes(std::move(opcoes))
{
    m_opcoes.parametros.pasta = m_opcoes.pasta;
    m_opcoes.parametros.log = m_opcoes.log;
    m_parametros = std::make_shared<TdtmParametros>(m_opcoes.parametros);
    const QString nome = m_parametros->parametros()->NomeServico;
    m_nome = nomeServico(nome);
    m_nomeExibicao = nomeExibicao(nome);
}

TsrvInterfaceSAP::~TsrvInterfaceSAP()
{
    pararSistema();
}

void TsrvInterfaceSAP::montarSistema()
{
    if (!m_parametros)
        m_parametros = std::make_shared<TdtmParametros>(m_opcoes.parametros);
    if (!m_sistema)
        m_sistema = std::make_unique<TdtmSistema>(ambiente(), m_opcoes.passos, m_opcoes.sistema);
}

void TsrvInterfaceSAP::pararSistema()
{
    m_sistema.reset();
    // A worker left hanging in a call keeps its share of the parameters: they stay for the rest
    // of the process (which then ends at once).
    m_parametros.reset();
}

int TsrvInterfaceSAP::ServiceExecute()
{
    montarSistema();
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    int sinal = 0;
    while (sigwait(&sinais, &sinal) != 0) {
    }
    pararSistema();
    return 0;
}

QString TsrvInterfaceSAP::instalar(const QString &pasta, const QString &executavel,
                                   const QString &pastaUnidades)
{
    const QString nome = nomeConfigurado(pasta);
    const QString arquivo = arquivoUnidade(pastaUnidades, nome);
    const QString texto = QStringLiteral("[Unit]\n"
                                         "Description=%1\n"
                                         "After=network-online.target\n"
                                         "Wants=network-online.target\n"
                                         "\n"
                                         "[Service]\n"
                                         "Type=simple\n"
                                         "ExecStart=%2\n"
                                         "WorkingDirectory=%3\n"
                                         "KillSignal=SIGTERM\n"
                                         "TimeoutStopSec=60\n"
                                         "Restart=on-failure\n"
                                         "\n"
                                         "[Install]\n"
                                         "WantedBy=multi-user.target\n")
                              .arg(nomeExibicao(nome), executavel, pasta);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto.toUtf8()) < 0)
        throw EServico(
            QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, f.errorString()));
    return QStringLiteral("Serviço %1 instalado em %2.").arg(nomeServico(nome), arquivo);
}

QString TsrvInterfaceSAP::desinstalar(const QString &pasta, const QString &pastaUnidades)
{
    const QString nome = nomeConfigurado(pasta);
    const QString arquivo = arquivoUnidade(pastaUnidades, nome);
    QFile f(arquivo);
    if (f.exists() && !f.remove())
        throw EServico(
            QStringLiteral("Não foi possível remover %1: %2").arg(arquivo, f.errorString()));
    return QStringLiteral("Serviço %1 removido (%2).").arg(nomeServico(nome), arquivo);
}
