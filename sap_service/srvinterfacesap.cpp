#include "sap_service/srvinterfacesap.h"

#include "sap_service/uutils.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A path in a unit setting: "%" is systemd's specifier sign.
QString caminhoUnidade(const QString &caminho)
{
    return QString(caminho).replace(u'%', QLatin1String("%%"));
}

// A path as one word of a unit setting that takes a list: quoted when it holds blanks.
QString palavraUnidade(const QString &caminho)
{
    QString t = caminhoUnidade(caminho);
    if (!t.contains(u' ') && !t.contains(u'\t'))
        return t;
    t.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + t + u'"';
}

struct Conta
{
    QString nome;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The account the unit runs as: `pedida` when given, else the owner of `pasta`. Root only when
// asked for by name.
Conta contaServico(const QString &pasta, const QString &pedida)
{
    const passwd *pw = nullptr;
    if (!pedida.isEmpty()) {
        pw = ::getpwnam(pedida.toLocal8Bit().constData());
        if (!pw)
            throw EServico(QStringLiteral("Conta %1 não encontrada.").arg(pedida));
    } else {
        const QFileInfo info(pasta);
        pw = info.exists() ? ::getpwuid(info.ownerId()) : nullptr;
        if (!pw)
            throw EServico(QStringLiteral("Dono da pasta %1 não encontrado.").arg(pasta));
        if (pw->pw_uid == 0)
            throw EServico(QStringLiteral("A pasta %1 pertence ao root: o serviço não roda como "
                                          "root sem USER=root. Dê a pasta à conta do serviço.")
                               .arg(pasta));
    }
    return {QString::fromLocal8Bit(pw->pw_name), pw->pw_uid, pw->pw_gid};
}

QString textoErro(int erro)
{
    return QString::fromLocal8Bit(strerror(erro));
}

// Creates `log` when missing and gives it to the account. The folder of the account may hold
// anything under that name: a link, or anything but a folder of root or of the account, is
// refused before anything changes, and the owner is set on the folder opened, never through a
// name that could be swapped for a link meanwhile.
void darPastaLog(const QString &log, const Conta &dono)
{
    const QByteArray caminho = QFile::encodeName(log);
    if (::mkdir(caminho.constData(), 0755) != 0 && errno != EEXIST)
        throw EServico(QStringLiteral("Não foi possível criar %1: %2").arg(log, textoErro(errno)));
    const int fd = ::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int erro = errno;
        if (erro == ELOOP || erro == ENOTDIR)
            throw EServico(QStringLiteral("%1 não é uma pasta (é um link ou um arquivo): "
                                          "instalação recusada, nada foi alterado.")
                               .arg(log));
        throw EServico(QStringLiteral("Não foi possível abrir %1: %2").arg(log, textoErro(erro)));
    }
    const auto fechar = qScopeGuard([fd] { ::close(fd); });
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        throw EServico(QStringLiteral("Não foi possível ler %1: %2").arg(log, textoErro(errno)));
    if (info.st_uid != 0 && info.st_uid != dono.uid)
        throw EServico(QStringLiteral("%1 pertence a outra conta (uid %2), não ao root nem à "
                                      "conta %3: instalação recusada, nada foi alterado.")
                           .arg(log)
                           .arg(info.st_uid)
                           .arg(dono.nome));
    if ((info.st_uid != dono.uid || info.st_gid != dono.gid) &&
        ::fchown(fd, dono.uid, dono.gid) != 0)
        throw EServico(QStringLiteral("Não foi possível dar %1 à conta %2: %3")
                           .arg(log, dono.nome, textoErro(errno)));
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
    // From here on nothing opens a connection: the reload stops beside the workers, and both
    // are waited for a bounded time (what did not end by then is left, and the process ends).
    const auto inicio = std::chrono::steady_clock::now();
    if (m_parametros)
        m_parametros->pedirParada();
    m_sistema.reset();
    if (m_parametros) {
        const auto passou = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - inicio);
        const auto resta =
            std::max(std::chrono::milliseconds(200),
                     m_opcoes.sistema.esperaParada + std::chrono::milliseconds(500) - passou);
        if (!m_parametros->parar(resta))
            TdtmSistema::abandonar(m_parametros);
    }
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
                                   const QString &pastaUnidades, const QString &conta)
{
    const QString nome = nomeConfigurado(pasta);
    const QString arquivo = arquivoUnidade(pastaUnidades, nome);
    const Conta dono = contaServico(pasta, conta);
    // The only folder the sandboxed service writes to; it must exist before the unit starts.
    const QString log = pasta + QStringLiteral("/Log");
    darPastaLog(log, dono);
    const QString texto = QStringLiteral("[Unit]\n"
                                         "Description=%1\n"
                                         "After=network-online.target\n"
                                         "Wants=network-online.target\n"
                                         "\n"
                                         "[Service]\n"
                                         "Type=simple\n"
                                         "User=%4\n"
                                         "ExecStart=%2\n"
                                         "WorkingDirectory=%3\n"
                                         "KillSignal=SIGTERM\n"
                                         "TimeoutStopSec=60\n"
                                         "Restart=on-failure\n"
                                         "NoNewPrivileges=yes\n"
                                         "ProtectSystem=strict\n"
                                         "ReadWritePaths=%5\n"
                                         "PrivateTmp=yes\n"
                                         "ProtectHome=read-only\n"
                                         "\n"
                                         "[Install]\n"
                                         "WantedBy=multi-user.target\n")
                              .arg(nomeExibicao(nome), palavraUnidade(executavel),
                                   caminhoUnidade(pasta), dono.nome, palavraUnidade(log));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto.toUtf8()) < 0)
        throw EServico(
            QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, f.errorString()));
    return QStringLiteral("Serviço %1 instalado em %2 (conta %3).")
        .arg(nomeServico(nome), arquivo, dono.nome);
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
