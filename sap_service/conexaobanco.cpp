#include "sap_service/conexaobanco.h"

#include "sap_service/dadosparametros.h"
#include "sap_service/transacaofirebird.h"
#include "sap_service/uutils.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "sap_service/vigia.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>

#include <dlfcn.h>
#include <ibase.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::atomic<unsigned> g_sequencia{0};
thread_local std::stop_token t_parada;
thread_local const TVigia *t_vigia = nullptr;

void recusarSeParando()
{
    if (t_parada.stop_requested())
        throw EServico(QStringLiteral("O serviço está parando: a conexão não foi aberta."));
}

QString textoErro(const QSqlError &erro)
{
    QString texto = erro.databaseText();
    if (texto.isEmpty())
        texto = erro.text();
    if (!erro.driverText().isEmpty() && !texto.contains(erro.driverText()))
        texto = erro.driverText() + QStringLiteral(": ") + texto;
    return texto.trimmed();
}

// The inode of the socket behind a descriptor; 0 when it is no socket.
unsigned long long inodeSocket(int fd)
{
    char caminho[64];
    char alvo[64];
    std::snprintf(caminho, sizeof caminho, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(caminho, alvo, sizeof alvo - 1);
    if (n <= 0)
        return 0;
    alvo[n] = 0;
    unsigned long long no = 0;
    return std::sscanf(alvo, "socket:[%llu]", &no) == 1 ? no : 0;
}

// The socket a Firebird attach connects. The client connects on the attaching thread, through
// connect() below, which records the descriptor here while the attach is under way; the
// connect bound shuts it down from the bound's own thread.
class SocketAbertura
{
public:
    void registrar(int fd)
    {
        const unsigned long long no = inodeSocket(fd);
        std::lock_guard lock(m_mutex);
        m_fd = fd;
        m_no = no;
    }
    // The bound passed: the socket is shut down, and a later connect of the attach fails.
    void cortar()
    {
        std::lock_guard lock(m_mutex);
        m_cortado = true;
        if (m_fd >= 0 && inodeSocket(m_fd) == m_no)
            ::shutdown(m_fd, SHUT_RDWR);
    }
    bool cortado()
    {
        std::lock_guard lock(m_mutex);
        return m_cortado;
    }
    // The descriptor of the last socket connected, while it is still that socket; else -1.
    int socket()
    {
        std::lock_guard lock(m_mutex);
        return m_fd >= 0 && inodeSocket(m_fd) == m_no ? m_fd : -1;
    }

private:
    std::mutex m_mutex;
    int m_fd = -1;
    unsigned long long m_no = 0;
    bool m_cortado = false;
};

thread_local SocketAbertura *t_abertura = nullptr;

// Store attaches under way at once in the process, bounded: the Firebird server's listener thread
// and its memory map turn slow with hundreds of first attaches at once, until connects pass their
// bound.
std::mutex g_aberturasMutex;
std::condition_variable_any g_aberturasCv;
int g_aberturas = 0;
int g_aguardandoAbertura = 0;
thread_local int t_vezesAbertura = 0; // turns the calling thread holds

// Socket-level bounds of a store connection: keepalive probes and a limit on unacknowledged data.
void limitarSocket(int fd, const RLimitesEspera &limites)
{
    const int sim = 1, ocioso = 30, intervalo = 10, tentativas = 3;
    const unsigned limiteMs = unsigned(limites.Resposta) * 1000u;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &sim, sizeof sim);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &ocioso, sizeof ocioso);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalo, sizeof intervalo);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &tentativas, sizeof tentativas);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &limiteMs, sizeof limiteMs);
}

// libpq options of a central connection: connect (libpq bounds it on the client side),
// keepalive, unacknowledged-data and statement bounds; the service's connections show as its own
// in pg_stat_activity.
QString opcoesCentral(const RConexaoOracle &conexao)
{
    const qint64 limiteMs = qint64(conexao.Limites.Resposta) * 1000;
    // A conninfo value in quotes; the driver turns every ';' into a separator.
    QString nome = conexao.NomeAplicacao;
    nome.replace(u';', u'_')
        .replace(u'\\', QLatin1String("\\\\"))
        .replace(u'\'', QLatin1String("\\'"));
    return QStringLiteral("connect_timeout=%2;keepalives=1;keepalives_idle=30;"
                          "keepalives_interval=10;keepalives_count=3;tcp_user_timeout=%1;"
                          "application_name='%3';options='-c statement_timeout=%1'")
        .arg(limiteMs)
        .arg(std::max(2, conexao.Limites.Conexao))
        .arg(nome);
}

PGconn *conexaoPg(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

// Waits until `fd` is ready for `eventos` or `prazo` passed; false on the time-out.
bool aguardarSocket(int fd, short eventos, std::chrono::steady_clock::time_point prazo)
{
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            prazo - std::chrono::steady_clock::now());
        if (resta.count() <= 0)
            return false;
        pollfd p{fd, eventos, 0};
        const int n = ::poll(&p, 1, int(std::min<qint64>(resta.count(), 1000)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// After a wait's own limit passed: while the bound of the thread's pass runs too (armed, or
// passed and cutting the pass), its cut is left to end the wait, so that the pass's entry is the
// cut's and not the failed statement's. Both limits count from about the same moment, the
// pass's no later; the grace is the time its thread gets to cancel once its limit passed (a
// slower machine then only has the wait end by its own limit). True when the socket became ready
// within it.
bool aguardarCorteDoPasso(int fd, short eventos)
{
    if (!t_vigia)
        return false;
    constexpr std::chrono::seconds kTolerancia(5);
    const auto agora = std::chrono::steady_clock::now();
    auto prazo = agora;
    if (!t_vigia->estourou()) {
        prazo = t_vigia->prazo(); // time_point::max() when unarmed
        if (prazo > agora + kTolerancia)
            return false; // no bound due now: the wait's own limit ends it
        prazo = std::max(prazo, agora);
    }
    return aguardarSocket(fd, eventos, prazo + kTolerancia);
}

} // namespace

TConexaoBanco::VezAbertura::VezAbertura(int maximo)
{
    if (t_vezesAbertura > 0) {
        m_tem = true; // the thread's own turn covers it
        return;
    }
    std::unique_lock lock(g_aberturasMutex);
    ++g_aguardandoAbertura;
    m_tem =
        g_aberturasCv.wait(lock, t_parada, [maximo] { return g_aberturas < std::max(1, maximo); });
    --g_aguardandoAbertura;
    if (!m_tem)
        return;
    ++g_aberturas;
    ++t_vezesAbertura;
    m_contada = true;
}

TConexaoBanco::VezAbertura::~VezAbertura()
{
    if (!m_contada)
        return;
    --t_vezesAbertura;
    {
        std::lock_guard lock(g_aberturasMutex);
        --g_aberturas;
    }
    g_aberturasCv.notify_one();
}

int TConexaoBanco::VezAbertura::aguardando()
{
    std::lock_guard lock(g_aberturasMutex);
    return g_aguardandoAbertura;
}

TConexaoBanco::TConexaoBanco(const QString &prefixoNome)
    : m_nome(QStringLiteral("%1#%2").arg(prefixoNome).arg(++g_sequencia))
{
}

TConexaoBanco::~TConexaoBanco()
{
    fechar();
    if (QSqlDatabase::contains(m_nome))
        QSqlDatabase::removeDatabase(m_nome);
}

void TConexaoBanco::separarHostPorta(const QString &texto, QString *host, int *porta)
{
    const QString t = texto.trimmed();
    const int doisPontos = t.lastIndexOf(u':');
    bool ok = false;
    const int p = doisPontos > 0 ? t.mid(doisPontos + 1).toInt(&ok) : 0;
    if (ok && p > 0) {
        *host = t.left(doisPontos);
        *porta = p;
    } else {
        *host = t;
        *porta = 0;
    }
}

void TConexaoBanco::separarHostServidor(const QString &texto, QString *host, int *porta,
                                        QString *caminho)
{
    QString t = texto.trimmed();
    *caminho = QString();
    *porta = 0;
    const int doisPontos = t.indexOf(u':');
    if (doisPontos >= 0) {
        *caminho = t.mid(doisPontos + 1);
        t = t.left(doisPontos);
    }
    const int barra = t.indexOf(u'/');
    if (barra >= 0) {
        *porta = t.mid(barra + 1).toInt();
        t = t.left(barra);
    }
    *host = t;
}

QString TConexaoBanco::chaveServidorLoja(const QString &hostServidor)
{
    QString host, caminho;
    int porta = 0;
    separarHostServidor(hostServidor, &host, &porta, &caminho);
    if (host.isEmpty())
        return {};
    return host.toLower() + u':' + QString::number(porta > 0 ? porta : 3050);
}

TSelecoesFirebird &TConexaoBanco::selecoes()
{
    if (!m_selecoes)
        m_selecoes = std::make_unique<TSelecoesFirebird>();
    return *m_selecoes;
}

QSqlDatabase TConexaoBanco::db() const
{
    return QSqlDatabase::database(m_nome, false);
}

bool TConexaoBanco::aberta() const
{
    return QSqlDatabase::contains(m_nome) && db().isOpen();
}

void TConexaoBanco::definirParadaDaThread(std::stop_token parada)
{
    t_parada = std::move(parada);
}

void TConexaoBanco::definirVigiaDaThread(const TVigia *vigia)
{
    t_vigia = vigia;
}

std::stop_token TConexaoBanco::paradaDaThread()
{
    return t_parada;
}

bool TConexaoBanco::despachar(pg_conn *pg, std::chrono::milliseconds limite, bool *expirou)
{
    if (expirou)
        *expirou = false;
    const auto prazo = std::chrono::steady_clock::now() + limite;
    const int socket = PQsocket(pg);
    if (socket < 0 || PQsetnonblocking(pg, 1) != 0)
        return false;
    bool ok = true;
    for (;;) {
        const int r = PQflush(pg);
        if (r == 0)
            break;
        // Reading meanwhile keeps a server that answers while it still receives from stalling.
        if (r < 0) {
            ok = false;
            break;
        }
        if (!aguardarSocket(socket, POLLOUT | POLLIN, prazo) &&
            !aguardarCorteDoPasso(socket, POLLOUT | POLLIN)) {
            ::shutdown(socket, SHUT_RDWR);
            PQconsumeInput(pg);
            if (expirou)
                *expirou = true;
            ok = false;
            break;
        }
        if (!PQconsumeInput(pg)) {
            ok = false;
            break;
        }
    }
    PQsetnonblocking(pg, 0);
    return ok;
}

QString TConexaoBanco::semResposta(std::chrono::milliseconds limite)
{
    return QStringLiteral("O servidor não respondeu em %1 s; a conexão foi encerrada.")
        .arg(limite.count() / 1000.0);
}

bool TConexaoBanco::aguardarResposta(pg_conn *pg, std::chrono::milliseconds limite, bool *expirou)
{
    if (expirou)
        *expirou = false;
    const auto prazo = std::chrono::steady_clock::now() + limite;
    const int socket = PQsocket(pg);
    if (socket < 0)
        return false;
    while (PQisBusy(pg)) {
        if (!aguardarSocket(socket, POLLIN, prazo) && !aguardarCorteDoPasso(socket, POLLIN)) {
            ::shutdown(socket, SHUT_RDWR);
            PQconsumeInput(pg); // libpq sees the connection end: PQstatus becomes bad
            if (expirou)
                *expirou = true;
            return false;
        }
        if (!PQconsumeInput(pg))
            return false;
    }
    return true;
}

// SELECT 1 on the central connection, waited for within the answer limit.
bool TConexaoBanco::pingCentral()
{
    PGconn *pg = conexaoPg(db());
    if (!pg || PQstatus(pg) != CONNECTION_OK)
        return false;
    const PGTransactionStatusType estado = PQtransactionStatus(pg);
    if (estado != PQTRANS_IDLE && estado != PQTRANS_INTRANS)
        return false;
    if (!PQsendQuery(pg, "SELECT 1") || !despachar(pg, m_limiteResposta) ||
        !aguardarResposta(pg, m_limiteResposta))
        return false;
    bool ok = false;
    while (PGresult *r = PQgetResult(pg)) {
        ok = ok || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    return ok;
}

bool TConexaoBanco::reutilizarSeViva()
{
    if (!aberta())
        return false;
    if (!m_firebird) {
        if (pingCentral())
            return true;
        fechar();
        return false;
    }
    QSqlQuery ping(db());
    const bool viva = ping.exec(m_firebird ? QStringLiteral("SELECT 1 FROM RDB$DATABASE")
                                           : QStringLiteral("SELECT 1"));
    if (viva) {
        ping.finish();
        return true;
    }
    fechar();
    return false;
}

bool TConexaoBanco::abrirCentral(const RConexaoOracle &conexao)
{
    const QString destino =
        QStringList{conexao.HostOracle,
                    conexao.UsuarioOracle,
                    conexao.SenhaOracle,
                    conexao.InstanceOracle,
                    conexao.ModoDireto ? QStringLiteral("1") : QStringLiteral("0"),
                    QString::number(conexao.Limites.Resposta),
                    QString::number(conexao.Limites.Conexao),
                    conexao.NomeAplicacao}
            .join(u'\n');
    if (destino != m_destino)
        fechar(); // settings changed by a reload
    m_destino = destino;
    m_limiteResposta = std::chrono::seconds(conexao.Limites.Resposta);
    if (reutilizarSeViva())
        return true;
    fechar();
    recusarSeParando();
    m_firebird = false;
    QString host;
    int porta = 0;
    separarHostPorta(conexao.HostOracle, &host, &porta);
    if (host.isEmpty())
        throw EServico(
            QStringLiteral("Servidor do banco central não configurado ([Oracle] Host)."));
    if (porta == 0 && conexao.ModoDireto)
        porta = 5432;
    QSqlDatabase banco = QSqlDatabase::contains(m_nome)
                             ? db()
                             : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_nome);
    banco.setHostName(host);
    banco.setPort(porta > 0 ? porta : -1);
    banco.setDatabaseName(conexao.InstanceOracle);
    banco.setUserName(conexao.UsuarioOracle);
    banco.setPassword(conexao.SenhaOracle);
    banco.setConnectOptions(opcoesCentral(conexao));
    m_abrindo = true;
    const bool aberto = banco.open();
    m_abrindo = false;
    if (!aberto)
        throw EServico(textoErro(banco.lastError()));
    registrarCancelamento(-1, conexao.Limites);
    return banco.isOpen();
}

bool TConexaoBanco::abrirLoja(const RConexaoFirebird &conexao)
{
    const QString destino = QStringList{conexao.HostFirebird,
                                        conexao.UsuarioFirebird,
                                        conexao.SenhaFirebird,
                                        conexao.BancoFirebird,
                                        QString::number(conexao.Limites.Resposta),
                                        QString::number(conexao.Limites.Conexao)}
                                .join(u'\n');
    if (destino != m_destino)
        fechar();
    m_destino = destino;
    m_limiteResposta = std::chrono::seconds(conexao.Limites.Resposta);
    if (reutilizarSeViva())
        return true;
    fechar();
    recusarSeParando();
    m_firebird = true;
    QString host;
    int porta = 0;
    QString caminho;
    separarHostServidor(conexao.HostFirebird, &host, &porta, &caminho);
    if (host.isEmpty())
        throw EServico(QStringLiteral("Servidor da loja não configurado (HOST_SERVIDOR)."));
    if (caminho.isEmpty())
        caminho = conexao.BancoFirebird;
    QSqlDatabase banco = QSqlDatabase::contains(m_nome)
                             ? db()
                             : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_nome);
    banco.setHostName(host);
    banco.setPort(porta > 0 ? porta : -1);
    banco.setDatabaseName(caminho);
    banco.setUserName(conexao.UsuarioFirebird);
    banco.setPassword(conexao.SenhaFirebird);
    banco.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    m_abrindo = true;
    const auto aberturaFeita = qScopeGuard([this] { m_abrindo = false; });
    const VezAbertura vez(conexao.AberturasSimultaneas);
    if (!vez)
        recusarSeParando();
    SocketAbertura abertura;
    t_abertura = &abertura;
    const auto registroFeito = qScopeGuard([] { t_abertura = nullptr; });
    bool aberto = false;
    {
        // The Firebird client has no per-connection connect limit: a connect that outlasts it
        // has its socket shut down.
        TVigia limite(std::chrono::seconds(conexao.Limites.Conexao),
                      [&abertura] { abertura.cortar(); });
        limite.armar();
        aberto = banco.open();
        limite.desarmar();
    }
    if (!aberto)
        throw EServico(textoErro(banco.lastError()));
    registrarCancelamento(abertura.socket(), conexao.Limites);
    return banco.isOpen();
}

// Remembers the connection's socket (libpq's own; for Firebird `fdFirebird`, the one its attach
// connected) for cancelar().
void TConexaoBanco::registrarCancelamento(int fdFirebird, const RLimitesEspera &limites)
{
    const QVariant handle = db().driver()->handle();
    int fd = -1;
    std::uintptr_t fb = 0;
    if (m_firebird) {
        if (handle.isValid())
            fb = std::uintptr_t(handle.value<isc_db_handle>());
        fd = fdFirebird;
        if (fd >= 0)
            limitarSocket(fd, limites);
    } else if (PGconn *pg = conexaoPg(db())) {
        fd = PQsocket(pg);
    }
    std::lock_guard lock(m_cancelMutex);
    m_socket = fd;
    m_socketNo = fd >= 0 ? inodeSocket(fd) : 0;
    m_fbHandle = fb;
}

void TConexaoBanco::cancelar() noexcept
{
    std::lock_guard lock(m_cancelMutex);
    if (m_socket >= 0 && inodeSocket(m_socket) == m_socketNo) {
        ::shutdown(m_socket, SHUT_RDWR);
    } else if (m_fbHandle) {
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = isc_db_handle(m_fbHandle);
        fb_cancel_operation(status, &handle, fb_cancel_raise);
    }
}

bool TConexaoBanco::esperaServidor() const noexcept
{
    if (m_abrindo)
        return true;
    if (m_firebird)
        return false;
    std::lock_guard lock(m_cancelMutex);
    return m_socket >= 0 && inodeSocket(m_socket) == m_socketNo;
}

bool TConexaoBanco::perdida()
{
    if (!aberta())
        return true;
    if (m_firebird) {
        QSqlQuery ping(db());
        return !ping.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    }
    PGconn *pg = conexaoPg(db());
    return !pg || PQstatus(pg) == CONNECTION_BAD;
}

void TConexaoBanco::fechar() noexcept
{
    try {
        {
            std::lock_guard lock(m_cancelMutex);
            m_socket = -1;
            m_socketNo = 0;
            m_fbHandle = 0;
        }
        const bool aberto = aberta();
        if (m_selecoes && aberto)
            m_selecoes->liberar(); // before their attachment goes
        else if (m_selecoes)
            m_selecoes->esquecer();
        if (aberto)
            db().close();
    } catch (...) {
    }
}

// Every connect() of the process, the Firebird client's included, comes here before the C
// library's (an executable's definition comes first in the dynamic symbol lookup): on a thread
// attaching a store, the socket is recorded as that attach's own.
extern "C" int connect(int fd, const sockaddr *endereco, socklen_t tamanho)
{
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const auto conectar = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    if (SocketAbertura *abertura = t_abertura) {
        if (abertura->cortado()) {
            errno = ETIMEDOUT;
            return -1;
        }
        abertura->registrar(fd);
        const int r = conectar(fd, endereco, tamanho);
        if (abertura->cortado()) { // the bound passed before the connect could see the shutdown
            ::shutdown(fd, SHUT_RDWR);
            errno = ETIMEDOUT;
            return -1;
        }
        return r;
    }
    return conectar(fd, endereco, tamanho);
}
