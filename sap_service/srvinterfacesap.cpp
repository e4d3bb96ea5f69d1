#include "sap_service/srvinterfacesap.h"

#include "sap_service/uutils.h"

#include "core/common/nfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// NomeServico of the INI in `pasta`. A file that is there but is not read (a FIFO, a folder, no
// permission) is refused rather than taken as the default name.
QString nomeConfigurado(const QString &pasta)
{
    const QString arquivo = pasta + QStringLiteral("/ParametrosSistema.ini");
    RParametrosSistema p;
    const QString erro = TdtmParametros::lerIni(arquivo, p);
    if (!erro.isEmpty())
        throw EServico(QStringLiteral("Arquivo de configuração %1: %2. Nada foi alterado.")
                           .arg(arquivo, erro));
    return p.NomeServico;
}

QString textoErro(int erro)
{
    return QString::fromLocal8Bit(strerror(erro));
}

// The unit folder, opened once: the unit file is then reached by its bare name inside it.
class PastaUnidades
{
public:
    explicit PastaUnidades(const QString &pasta) : m_pasta(pasta)
    {
        m_fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            throw EServico(QStringLiteral("Não foi possível abrir a pasta de unidades %1: %2")
                               .arg(pasta, textoErro(errno)));
    }
    ~PastaUnidades() { ::close(m_fd); }
    PastaUnidades(const PastaUnidades &) = delete;
    PastaUnidades &operator=(const PastaUnidades &) = delete;

    int fd() const { return m_fd; }
    QString caminho(const QString &nome) const { return m_pasta + u'/' + nome; }

private:
    QString m_pasta;
    int m_fd = -1;
};

// Writes `texto` as `nome` inside the folder, whole or not at all; whatever stood under the name
// (a link included) is replaced, never written through.
void gravarUnidade(const PastaUnidades &pasta, const QString &nome, const QByteArray &texto)
{
    TNReplacedFile arquivo(pasta.caminho(nome));
    arquivo.SetMode(0644);
    if (!arquivo.Open() || !arquivo.Write(texto) || !arquivo.Commit())
        throw EServico(arquivo.ErrorString());
}

// The unit file named after NomeServico: a name systemd loads as a unit that can be started
// (ASCII letters, digits and ":-_.\@", no "..", at most one "@" and not at its end, no "\" at
// its end, where it would continue the unit's Description line), else refused before anything is
// touched.
QString arquivoUnidade(const QString &nome)
{
    const QString unidade = TsrvInterfaceSAP::nomeServico(nome) + QStringLiteral(".service");
    const bool caracteresValidos = std::all_of(nome.cbegin(), nome.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               QStringView(u":-_.\\@").contains(c);
    });
    const qsizetype arroba = nome.indexOf(u'@');
    if (nome.isEmpty() || !caracteresValidos || nome.contains(QLatin1String("..")) ||
        (arroba >= 0 && (arroba != nome.lastIndexOf(u'@') || arroba == nome.size() - 1)) ||
        nome.endsWith(u'\\') || unidade.size() > 255)
        throw EServico(
            QStringLiteral("NomeServico=%1 não forma um nome de unidade do systemd: use "
                           "só letras sem acento, números e os sinais : - _ . \\ @ "
                           "(sem \"/\", sem espaços, sem \"..\" e sem \"\\\" no fim). Nada "
                           "foi alterado.")
                .arg(nome));
    return unidade;
}

// A value of the unit's setting `campo` as systemd reads it back: "%" (its specifier sign)
// doubled. What no setting can carry is refused: a control character (a line break would start a
// line of its own), or a blank or "\" at either end (systemd strips the blanks, and a "\" at the
// end continues the line).
QString valorUnidade(const QString &campo, const QString &valor)
{
    const bool controle = std::any_of(valor.cbegin(), valor.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
    const bool ponta = !valor.isEmpty() &&
                       (valor.front().isSpace() || valor.back().isSpace() || valor.back() == u'\\');
    if (controle || ponta)
        throw EServico(QStringLiteral("%1=%2 não pode ser escrito na unidade do systemd: tem "
                                      "caracteres de controle (tabulação, quebra de linha), ou "
                                      "espaço ou \"\\\" numa ponta. Nada foi alterado.")
                           .arg(campo, QString(valor).replace(u'\n', QLatin1String("\\n"))));
    return QString(valor).replace(u'%', QLatin1String("%%"));
}

// A path as one word of a setting that takes a list: when it holds a blank, a quote or a "\",
// in double quotes with its "\" and '"' escaped.
QString palavraUnidade(const QString &campo, const QString &caminho)
{
    QString t = valorUnidade(campo, caminho);
    if (!t.contains(u' ') && !t.contains(u'"') && !t.contains(u'\'') && !t.contains(u'\\'))
        return t;
    t.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + t + u'"';
}

// The program of ExecStart: systemd refuses to run one whose path holds a quote or a "\".
QString programaUnidade(const QString &executavel)
{
    if (executavel.contains(u'"') || executavel.contains(u'\'') || executavel.contains(u'\\'))
        throw EServico(QStringLiteral("O systemd não executa um programa cujo caminho tem aspas ou "
                                      "\"\\\": %1. Nada foi alterado.")
                           .arg(executavel));
    return palavraUnidade(QStringLiteral("ExecStart"), executavel);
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
    const QString unidade = arquivoUnidade(nome);
    const PastaUnidades unidades(pastaUnidades);
    const Conta dono = contaServico(pasta, conta);
    const QString log = pasta + QStringLiteral("/Log");
    // Every value checked before anything is touched.
    const QString valores[] = {valorUnidade(QStringLiteral("Description"), nomeExibicao(nome)),
                               programaUnidade(executavel),
                               valorUnidade(QStringLiteral("WorkingDirectory"), pasta),
                               valorUnidade(QStringLiteral("User"), dono.nome),
                               palavraUnidade(QStringLiteral("ReadWritePaths"), log)};
    // The only folder the sandboxed service writes to; it must exist before the unit starts.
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
                              .arg(valores[0], valores[1], valores[2], valores[3], valores[4]);
    gravarUnidade(unidades, unidade, texto.toUtf8());
    return QStringLiteral("Serviço %1 instalado em %2 (conta %3).")
        .arg(nomeServico(nome), unidades.caminho(unidade), dono.nome);
}

QString TsrvInterfaceSAP::desinstalar(const QString &pasta, const QString &pastaUnidades)
{
    const QString nome = nomeConfigurado(pasta);
    const QString unidade = arquivoUnidade(nome);
    const PastaUnidades unidades(pastaUnidades);
    // The name itself goes (a link is removed, never followed); a folder under it is refused.
    if (::unlinkat(unidades.fd(), QFile::encodeName(unidade).constData(), 0) != 0 &&
        errno != ENOENT)
        throw EServico(QStringLiteral("Não foi possível remover %1: %2")
                           .arg(unidades.caminho(unidade), textoErro(errno)));
    return QStringLiteral("Serviço %1 removido (%2).")
        .arg(nomeServico(nome), unidades.caminho(unidade));
}
