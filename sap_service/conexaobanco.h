#pragma once

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>

#include <memory>
#include <mutex>
#include <stop_token>

struct RConexaoOracle;
struct RConexaoFirebird;
struct RLimitesEspera;
struct pg_conn;
class TSelecoesFirebird;

// One database connection of one thread (central PostgreSQL or a store's Firebird), with a
// unique Qt connection name. Open, use and close it on the thread that owns it; only cancelar()
// may be called from another thread.
class TVigia;
class TConexaoBanco
{
public:
    explicit TConexaoBanco(const QString &prefixoNome);
    ~TConexaoBanco();
    TConexaoBanco(const TConexaoBanco &) = delete;
    TConexaoBanco &operator=(const TConexaoBanco &) = delete;

    // Opens the central connection from the [Oracle] settings. An open connection that still
    // answers within the answer limit and was opened with the same settings gives true at once;
    // a broken one is closed and opened again, within the connect limit. Throws EServico when
    // the server can't be reached (an empty host included) and when the calling thread was told
    // to stop (definirParadaDaThread).
    bool abrirCentral(const RConexaoOracle &conexao);
    // The same for a store database (Firebird, character set UTF8); a connect that outlasts its
    // limit has its socket shut down. The attach waits for a turn (VezAbertura) unless the
    // calling thread holds one.
    bool abrirLoja(const RConexaoFirebird &conexao);

    // A turn among the store attaches under way at once in the process (at most `maximo`,
    // [Centralizador] AberturasLoja), held by the calling thread until destroyed; abrirLoja on
    // that thread then attaches without another wait. Waits for it until the thread is told to
    // stop (definirParadaDaThread); then it is empty.
    class VezAbertura
    {
    public:
        explicit VezAbertura(int maximo);
        ~VezAbertura();
        VezAbertura(const VezAbertura &) = delete;
        VezAbertura &operator=(const VezAbertura &) = delete;
        explicit operator bool() const { return m_tem; }
        // Threads waiting for a turn now.
        static int aguardando();

    private:
        bool m_tem = false;
        bool m_contada = false; // a turn of its own, not the thread's earlier one
    };

    // Once `parada` is requested, no connection opened on the calling thread is opened anew
    // (the service is stopping). Each of the service's threads that opens connections sets it.
    static void definirParadaDaThread(std::stop_token parada);
    static std::stop_token paradaDaThread();
    // The bound of the calling thread's passes (none: null), which ends their waits on the
    // central server: aguardarResposta and despachar then end by their own limit only when it
    // does not (see aguardarCorteDoPasso). Each worker thread sets it.
    static void definirVigiaDaThread(const TVigia *vigia);

    // Waits for libpq to have the answer of what was sent on `pg` (PQgetResult then does not
    // block), polling the connection's socket. False when the connection failed or `limite`
    // passed first; then the connection is dropped (its socket shut down: a cancel request
    // would itself wait on a server that does not answer).
    // `expirou` tells a passed limit from a failed connection.
    static bool aguardarResposta(pg_conn *pg, std::chrono::milliseconds limite,
                                 bool *expirou = nullptr);
    // Sends what libpq has buffered for `pg` within `limite` (non-blocking mode meanwhile), the
    // same way.
    static bool despachar(pg_conn *pg, std::chrono::milliseconds limite, bool *expirou = nullptr);
    // The error of a wait that passed `limite`.
    static QString semResposta(std::chrono::milliseconds limite);
    // The answer limit of the settings the connection was last opened with.
    std::chrono::milliseconds limiteResposta() const { return m_limiteResposta; }

    bool aberta() const;
    // Closes the connection, ignoring every error.
    void fechar() noexcept;
    // Makes a call that blocks the owning thread fail at once, even when the server or the
    // network no longer answers: shuts the connection's socket down (the connection is then
    // lost; the owner closes it). Safe from any thread; does nothing when it is closed.
    void cancelar() noexcept;
    // Whether a pass cut short was waiting on this connection's server: it is being opened, or
    // it is an open central connection (a pass's other waits are on the central server; a
    // socket's traffic can't tell: the server acknowledges a statement's first steps before it
    // blocks, and the Firebird client sends deferred requests). Safe from any thread.
    bool esperaServidor() const noexcept;
    // After an error: whether the connection is gone (lost socket, server that went away). Owning
    // thread; a store connection asks its server (one round trip).
    bool perdida();

    QSqlDatabase db() const;
    QString nome() const { return m_nome; }
    // The store selections kept prepared on this connection's attachment; dropped when it closes
    // or is opened anew. Owning thread.
    TSelecoesFirebird &selecoes();

    // Splits "host[:port]" of the [Oracle] settings; the port is 0 when absent.
    static void separarHostPorta(const QString &texto, QString *host, int *porta);
    // Splits HOST_SERVIDOR "host[/port][:path]"; path empty and port 0 when absent.
    static void separarHostServidor(const QString &texto, QString *host, int *porta,
                                    QString *caminho);
    // The store server of HOST_SERVIDOR, "host:port" (Firebird's 3050 when no port is given);
    // empty without a host.
    static QString chaveServidorLoja(const QString &hostServidor);

private:
    bool reutilizarSeViva();
    bool pingCentral();
    void registrarCancelamento(int fdFirebird, const RLimitesEspera &limites);

    QString m_nome;
    QString m_destino; // the settings the connection was opened with
    std::atomic<bool> m_firebird{false};
    std::chrono::milliseconds m_limiteResposta{60000};

    std::atomic<bool> m_abrindo{false};
    mutable std::mutex m_cancelMutex;
    int m_socket = -1;                 // the connection's TCP socket
    unsigned long long m_socketNo = 0; // its inode: the descriptor may be reused after a close
    std::uintptr_t m_fbHandle = 0;     // isc_db_handle, when the socket was not found
    std::unique_ptr<TSelecoesFirebird> m_selecoes;
};
