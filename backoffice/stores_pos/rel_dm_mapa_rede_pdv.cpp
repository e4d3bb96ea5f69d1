/*
 * Provides database access and reachability checks for the stores' server and PDV databases.
 * ParseStorePlace splits a store's text into host, port and path; TRemoteProbe tests by TCP
 * connect which places answer; Target then points a session at one of them. The data module holds
 * two sessions, each with a query that runs the same consistency SQL, which compares the day-close
 * totals with the sales. Target only sets parameters, so it has to be called before a session is
 * used for a given store.
 */
#include "stores_pos/rel_dm_mapa_rede_pdv.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/kernel/nsecurity.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

// Shared pointer to the current module: CreateDM_MAPA_REDE_PDV sets it and the destructor clears
// it, so users have to allow for null.
TDM_MAPA_REDE_PDV *DM_MAPA_REDE_PDV = nullptr;

namespace {

// The store databases' password, enciphered.
const QString SenhaLojas = QStringLiteral("84nV2ewaJRl6FNsU3A+fDY4l0xFvj4Fc");

// Starts a non-blocking connect; -1 when the host is unknown or the connect failed at once.
int startConnect(const TStorePlace &place, bool *connected)
{
    *connected = false;
    addrinfo hints{};
    // Either IPv4 or IPv6 is accepted, and the first address found is the one tried.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (place.host.isEmpty() ||
        ::getaddrinfo(place.host.toUtf8().constData(), QByteArray::number(place.port).constData(),
                      &hints, &found) != 0)
        return -1;
    // Non-blocking mode makes connect return at once, which lets ProbeAll start many of them
    // together. The close-on-exec flag keeps the descriptor from leaking into child processes.
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      found->ai_protocol);
    if (fd >= 0) {
        // There are three outcomes. Zero means connected already, EINPROGRESS means the result
        // will come later through the descriptor, and any other error closes the socket and
        // reports -1.
        if (::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
            *connected = true;
        } else if (errno != EINPROGRESS) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    // A descriptor of 0 or more now belongs to the caller, who must close it whether or not
    // connected was set.
    return fd;
}

} // namespace

// Reads "host/port:path", where port and path are optional. "loja1/3051:/dados/mov.gdb" gives host
// loja1, port 3051 and path /dados/mov.gdb, while "loja1" alone keeps the initial port and takes
// defaultPath. An empty text gives an empty host, which startConnect turns down.
TStorePlace ParseStorePlace(const QString &text, const QString &defaultPath)
{
    TStorePlace place;
    QString hostPart = text.trimmed();
    // The path is cut off at the first colon before the slash is looked for; otherwise a slash
    // inside the path could be taken for the port mark. Later colons stay in the path.
    const qsizetype colon = hostPart.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        place.path = hostPart.mid(colon + 1).trimmed();
        hostPart = hostPart.left(colon);
    }
    const qsizetype slash = hostPart.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        bool ok = false;
        const int port = hostPart.mid(slash + 1).trimmed().toInt(&ok);
        // A port that is not a number, or is zero or negative, is ignored and the initial port
        // stays.
        if (ok && port > 0)
            place.port = port;
        hostPart = hostPart.left(slash);
    }
    place.host = hostPart.trimmed();
    if (place.path.isEmpty())
        place.path = defaultPath;
    return place;
}

bool TRemoteProbe::Probe() const
{
    // A single place goes through the same code as a list. ProbeAll returns one answer for each
    // place, so index 0 is the answer.
    return ProbeAll({TStorePlace{Host, Port, QString()}}).value(0);
}

QList<bool> TRemoteProbe::ProbeAll(const QList<TStorePlace> &places) const
{
    // Every place is connected to at once; the answers arrive on an event loop of this call
    // (user input held back until it returns), so the windows stay painted meanwhile.
    QList<bool> result(places.size(), false);
    // Holds the descriptors of the connects still under way, by place index. -1 marks a place with
    // nothing left to close.
    std::vector<int> fds(places.size(), -1);
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    QEventLoop loop;
    int pending = 0;
    for (qsizetype i = 0; i < places.size(); ++i) {
        bool connected = false;
        const int fd = startConnect(places[i], &connected);
        if (connected) {
            // An immediate connection is already the answer, so it needs no notifier and is not
            // counted as pending.
            result[i] = true;
            ::close(fd);
            continue;
        }
        // The place stays false, the value the result was filled with.
        if (fd < 0)
            continue;
        fds[size_t(i)] = fd;
        ++pending;
        // A socket becomes writable when its connect ends, whether it succeeded or failed, so the
        // handler has to ask which.
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        QSocketNotifier *n = notifier.get();
        QObject::connect(n, &QSocketNotifier::activated, &loop, [&, i, n] {
            // The notifier is switched off before its descriptor is closed, so that it never
            // watches a closed or reused number.
            n->setEnabled(false);
            // The slot is set to -1 as the descriptor is taken out, so the cleanup at the end
            // can't close it a second time.
            const int done = std::exchange(fds[size_t(i)], -1);
            int error = 0;
            socklen_t len = sizeof error;
            // SO_ERROR holds the result of the finished connect; 0 means the place accepted it.
            result[i] = ::getsockopt(done, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
            ::close(done);
            // The last answer ends the wait early. With three places pending, the third handler
            // brings the count from 1 to 0 and quits the loop.
            if (--pending == 0)
                loop.quit();
        });
        notifiers.push_back(std::move(notifier));
    }
    // The loop is entered only when a connect is open. With none, no handler would ever quit it
    // and the call would sit out the full timeout.
    if (pending > 0) {
        // One timer covers the whole batch: with a timeout of 5000 ms the loop waits about five
        // seconds in total, not five for each place.
        QTimer::singleShot(Timeout, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Connects still pending here mean the loop ended before every place answered. The counter
        // goes up once for the call, however many places were late.
        if (pending > 0)
            ++FTimeoutsTaken;
    }
    // The notifiers are destroyed before the remaining descriptors are closed, since each one
    // still refers to its socket. Places that gave no answer keep their false result.
    notifiers.clear();
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
    return result;
}

const QString TDM_MAPA_REDE_PDV::SrvDatabase = QStringLiteral("/zemora/pdv-server/dat/dbsrv.gdb");
const QString TDM_MAPA_REDE_PDV::PdvDatabase = QStringLiteral("/zemora/pdv-client/dat/DBMOV.GDB");

// Day-close side (Z) and sale side (C) of the day, by store, day, fiscal machine and PDV.
const QString TDM_MAPA_REDE_PDV::ConsistenciaSQL = QStringLiteral(
    "SELECT X.DATA, X.LOJA, X.IMPRESSORA, X.CAIXA, "
    "ROUND(SUM(X.SERVICOS), 2) AS SERVICOS, "
    "ROUND(SUM(X.VENDA_BRUTA_Z), 2) AS VENDA_BRUTA_Z, "
    "ROUND(SUM(X.CANCELAMENTOS_Z), 2) AS CANCELAMENTOS_Z, "
    "ROUND(SUM(X.DESCONTOS_Z), 2) AS DESCONTOS_Z, "
    "ROUND(SUM(X.ACRESCIMOS_Z), 2) AS ACRESCIMOS_Z, "
    "ROUND(SUM(X.VALOR_ITENS_Z), 2) AS VALOR_ITENS_Z, "
    "ROUND(SUM(X.VENDA_BRUTA_Z) - SUM(X.CANCELAMENTOS_Z) - SUM(X.DESCONTOS_Z), 2) AS "
    "VENDA_LIQUIDA_Z, "
    "ROUND(SUM(X.VENDA_BRUTA_C) + SUM(X.ACRESCIMOS_C), 2) AS VENDA_BRUTA_C, "
    "ROUND(SUM(X.CANCELAMENTOS_C), 2) AS CANCELAMENTOS_C, "
    "ROUND(SUM(X.DESCONTOS_C), 2) AS DESCONTOS_C, "
    "ROUND(SUM(X.ACRESCIMOS_C), 2) AS ACRESCIMOS_C, "
    "ROUND(SUM(X.VENDA_LIQUIDA_C) - SUM(X.CANCELAMENTOS_C), 2) AS VENDA_LIQUIDA_C, "
    "CAST(CASE "
    "WHEN ROUND(MAX(X.VENDA_BRUTA_Z), 2) <> ROUND(MAX(X.VENDA_BRUTA_C), 2) AND "
    "ROUND(MAX(X.VENDA_BRUTA_Z), 2) = 0 THEN 'RZ' "
    "WHEN ROUND(SUM(X.CANCELAMENTOS_Z), 2) <> ROUND(SUM(X.CANCELAMENTOS_C), 2) THEN 'CC' "
    "WHEN ROUND(SUM(X.DESCONTOS_Z), 2) <> ROUND(SUM(X.DESCONTOS_C), 2) THEN 'DD' "
    "WHEN ROUND(SUM(X.ACRESCIMOS_Z), 2) <> ROUND(SUM(X.ACRESCIMOS_C), 2) THEN 'AD' "
    "WHEN ROUND(SUM(X.VALOR_ITENS_Z), 2) <> ROUND(MAX(X.VENDA_BRUTA_Z) - SUM(X.CANCELAMENTOS_Z) "
    "- SUM(X.DESCONTOS_Z), 2) THEN 'VI' "
    "WHEN ROUND(MAX(X.VENDA_BRUTA_Z) - SUM(X.CANCELAMENTOS_Z) - SUM(X.DESCONTOS_Z), 2) <> "
    "ROUND(SUM(X.VENDA_LIQUIDA_C) - SUM(X.CANCELAMENTOS_C) + SUM(X.ACRESCIMOS_C), 2) THEN 'VL' "
    "WHEN ROUND(MAX(X.VENDA_BRUTA_Z), 2) <> ROUND(MAX(X.VENDA_BRUTA_C) + SUM(X.ACRESCIMOS_C), 2) "
    "THEN 'BR' "
    "ELSE 'OK' END AS CHAR(2)) AS COD_MSG "
    "FROM ("
    // Day-close side.
    "SELECT R.LOJA, R.DATA, R.IMPRESSORA, MAX(R.CAIXA) AS CAIXA, "
    "CAST(0 AS DOUBLE PRECISION) AS SERVICOS, MAX(R.BRUTA) AS VENDA_BRUTA_Z, "
    "SUM(R.CANC) AS CANCELAMENTOS_Z, SUM(R.DESCONTO) AS DESCONTOS_Z, "
    "MAX(R.ACRESCIMO) AS ACRESCIMOS_Z, SUM(R.ITENS) AS VALOR_ITENS_Z, "
    "CAST(0 AS DOUBLE PRECISION) AS VENDA_BRUTA_C, CAST(0 AS DOUBLE PRECISION) AS "
    "CANCELAMENTOS_C, CAST(0 AS DOUBLE PRECISION) AS DESCONTOS_C, "
    "CAST(0 AS DOUBLE PRECISION) AS ACRESCIMOS_C, CAST(0 AS DOUBLE PRECISION) AS "
    "VENDA_LIQUIDA_C "
    "FROM (SELECT M.TFIS_UNIDADE_FK_PK AS LOJA, M.TFIS_DATA_EMISSAO_RZ AS DATA, "
    "M.TFIS_NUMERO_MAQUINA_PK AS IMPRESSORA, "
    "(SELECT MAX(E.TNOT_CAIXA_FK_PK) FROM TNOT_ECF E WHERE E.TNOT_UNIDADE_FK_PK = "
    "M.TFIS_UNIDADE_FK_PK AND E.TNOT_DATA_EMISSAO = M.TFIS_DATA_EMISSAO_PK AND "
    "E.TNOT_NUMERO_SERIE_PK = M.TFIS_NUMERO_SERIE_PK) AS CAIXA, "
    "CAST(M.TFIS_VENDA_BRUTA AS DOUBLE PRECISION) AS BRUTA, "
    "CAST(M.TFIS_VALOR_ACRESCIMO AS DOUBLE PRECISION) AS ACRESCIMO, "
    "CAST(CASE WHEN A.TFIS_SITUACAO_TRIBUTARIA_PK = 'CANC' THEN "
    "COALESCE(A.TFIS_TOTALIZADOR_PARCIAL, 0) ELSE 0 END AS DOUBLE PRECISION) AS CANC, "
    "CAST(CASE WHEN A.TFIS_SITUACAO_TRIBUTARIA_PK = 'DESC' THEN "
    "COALESCE(A.TFIS_TOTALIZADOR_PARCIAL, 0) ELSE 0 END AS DOUBLE PRECISION) AS DESCONTO, "
    "CAST(CASE WHEN A.TFIS_SITUACAO_TRIBUTARIA_PK NOT IN ('CANC', 'DESC') THEN "
    "COALESCE(A.TFIS_TOTALIZADOR_PARCIAL, 0) ELSE 0 END AS DOUBLE PRECISION) AS ITENS "
    "FROM TFIS_REGISTRO60M M JOIN TFIS_REGISTRO60A A ON A.TFIS_UNIDADE_FK_PK = "
    "M.TFIS_UNIDADE_FK_PK AND A.TFIS_DATA_EMISSAO_PK = M.TFIS_DATA_EMISSAO_RZ AND "
    "A.TFIS_NUMERO_SERIE_PK = M.TFIS_NUMERO_SERIE_PK "
    "WHERE M.TFIS_DATA_EMISSAO_RZ = :DATA_BASE) R "
    "GROUP BY R.LOJA, R.DATA, R.IMPRESSORA "
    "UNION ALL "
    // Sale side: sales, cancelled sales, cancelled items and services, regrouped.
    "SELECT C.LOJA, C.DATA, C.IMPRESSORA, C.CAIXA, SUM(C.SERVICOS), "
    "CAST(0 AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION), "
    "CAST(0 AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION), "
    "SUM(C.BRUTA), SUM(C.CANC), SUM(C.DESCONTO), SUM(C.ACRESCIMO), "
    "SUM(C.BRUTA) - SUM(C.DESCONTO) + SUM(C.ACRESCIMO) "
    "FROM ("
    "SELECT P.TPED_UNIDADE_FK_PK AS LOJA, P.TPED_DATA_PEDIDO AS DATA, "
    "E.TNOT_NUMERO_MAQUINA_PK AS IMPRESSORA, P.TPED_CAIXA_FK_PK AS CAIXA, "
    "CAST(0 AS DOUBLE PRECISION) AS SERVICOS, "
    "CAST(SUM(E.TNOT_VALOR_BRUTO) AS DOUBLE PRECISION) AS BRUTA, "
    "CAST(0 AS DOUBLE PRECISION) AS CANC, "
    "CAST(SUM(P.TPED_DESC_PEDIDO_VALOR) AS DOUBLE PRECISION) AS DESCONTO, "
    "CAST(SUM(P.TPED_ACRESCIMO_VALOR) AS DOUBLE PRECISION) AS ACRESCIMO "
    "FROM TPED_PEDIDO_VENDA P JOIN TNOT_ECF E ON E.TNOT_UNIDADE_FK_PK = P.TPED_UNIDADE_FK_PK "
    "AND E.TNOT_CAIXA_FK_PK = P.TPED_CAIXA_FK_PK AND E.TNOT_NUMERO_SERIE_PK = "
    "P.TPED_SERIAL_ECF_PK AND E.TNOT_NUMERO_CUPOM_PK = P.TPED_NUMERO_PEDIDO_PK AND "
    "E.TNOT_DATA_EMISSAO = P.TPED_DATA_PEDIDO "
    "WHERE P.TPED_DATA_PEDIDO = :DATA_BASE AND P.TPED_STATUS_PEDIDO = 'MA' AND "
    "P.TPED_TIPO_VENDA = 'P' "
    "GROUP BY P.TPED_UNIDADE_FK_PK, P.TPED_DATA_PEDIDO, E.TNOT_NUMERO_MAQUINA_PK, "
    "P.TPED_CAIXA_FK_PK "
    "UNION ALL "
    "SELECT P.TPED_UNIDADE_FK_PK, P.TPED_DATA_PEDIDO, E.TNOT_NUMERO_MAQUINA_PK, "
    "P.TPED_CAIXA_FK_PK, CAST(0 AS DOUBLE PRECISION), "
    "CAST(SUM(E.TNOT_VALOR_BRUTO) AS DOUBLE PRECISION), "
    "CAST(SUM(E.TNOT_VALOR_BRUTO) AS DOUBLE PRECISION), "
    "CAST(SUM(P.TPED_DESC_PEDIDO_VALOR) AS DOUBLE PRECISION), "
    "CAST(SUM(P.TPED_ACRESCIMO_VALOR) AS DOUBLE PRECISION) "
    "FROM TPED_PEDIDO_VENDA P JOIN TNOT_ECF E ON E.TNOT_UNIDADE_FK_PK = P.TPED_UNIDADE_FK_PK "
    "AND E.TNOT_CAIXA_FK_PK = P.TPED_CAIXA_FK_PK AND E.TNOT_NUMERO_SERIE_PK = "
    "P.TPED_SERIAL_ECF_PK AND E.TNOT_NUMERO_CUPOM_PK = P.TPED_NUMERO_PEDIDO_PK AND "
    "E.TNOT_DATA_EMISSAO = P.TPED_DATA_PEDIDO "
    "JOIN TPED_PEDIDOS_CANCELADOS K ON K.TPED_UNIDADE_FK_PK = P.TPED_UNIDADE_FK_PK AND "
    "K.TPED_CAIXA_FK_PK = P.TPED_CAIXA_FK_PK AND K.TPED_SERIAL_ECF_PK = P.TPED_SERIAL_ECF_PK "
    "AND K.TPED_NUMERO_CUPOM_PK = P.TPED_NUMERO_PEDIDO_PK AND K.TPED_DATA = P.TPED_DATA_PEDIDO "
    "WHERE P.TPED_DATA_PEDIDO = :DATA_BASE AND P.TPED_TIPO_VENDA = 'P' "
    "GROUP BY P.TPED_UNIDADE_FK_PK, P.TPED_DATA_PEDIDO, E.TNOT_NUMERO_MAQUINA_PK, "
    "P.TPED_CAIXA_FK_PK "
    "UNION ALL "
    "SELECT I.TNOT_UNIDADE_FK_PK, I.TNOT_DATA_EMISSAO_PK, I.TNOT_NUMERO_MAQUINA_PK, "
    "I.TNOT_CAIXA_FK_PK, CAST(0 AS DOUBLE PRECISION), "
    "CAST(SUM(I.TNOT_VALOR_TOTAL) AS DOUBLE PRECISION), "
    "CAST(SUM(I.TNOT_VALOR_TOTAL) AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION), "
    "CAST(0 AS DOUBLE PRECISION) "
    "FROM TNOT_ITEM_CANCELADO I JOIN TNOT_ECF E ON E.TNOT_UNIDADE_FK_PK = I.TNOT_UNIDADE_FK_PK "
    "AND E.TNOT_CAIXA_FK_PK = I.TNOT_CAIXA_FK_PK AND E.TNOT_NUMERO_MAQUINA_PK = "
    "I.TNOT_NUMERO_MAQUINA_PK AND E.TNOT_NUMERO_SERIE_PK = I.TNOT_NUMERO_SERIE_PK AND "
    "E.TNOT_NUMERO_CUPOM_PK = I.TNOT_NUMERO_CUPOM_PK AND E.TNOT_DATA_EMISSAO = "
    "I.TNOT_DATA_EMISSAO_PK "
    "WHERE I.TNOT_DATA_EMISSAO_PK = :DATA_BASE "
    "GROUP BY I.TNOT_UNIDADE_FK_PK, I.TNOT_DATA_EMISSAO_PK, I.TNOT_NUMERO_MAQUINA_PK, "
    "I.TNOT_CAIXA_FK_PK "
    "UNION ALL "
    "SELECT P.TPED_UNIDADE_FK_PK, P.TPED_DATA_PEDIDO, P.TPED_NUMERO_MAQUINA, "
    "P.TPED_CAIXA_FK_PK, CAST(SUM(P.TPED_VALOR_TOTAL_PEDIDO) AS DOUBLE PRECISION), "
    "CAST(0 AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION), "
    "CAST(0 AS DOUBLE PRECISION) "
    "FROM TPED_PEDIDO_VENDA P WHERE P.TPED_DATA_PEDIDO = :DATA_BASE AND "
    "P.TPED_TIPO_VENDA <> 'P' "
    "GROUP BY P.TPED_UNIDADE_FK_PK, P.TPED_DATA_PEDIDO, P.TPED_NUMERO_MAQUINA, "
    "P.TPED_CAIXA_FK_PK"
    ") C GROUP BY C.LOJA, C.DATA, C.IMPRESSORA, C.CAIXA"
    ") X "
    "GROUP BY X.DATA, X.LOJA, X.IMPRESSORA, X.CAIXA "
    "ORDER BY 1, 2, 3");

TDM_MAPA_REDE_PDV::TDM_MAPA_REDE_PDV(QObject *owner)
    : QObject(owner), IBCSrv(std::make_unique<TNSession>()), IBCPdv(std::make_unique<TNSession>()),
      Password(SenhaLojas)
{
    setObjectName(QStringLiteral("DM_MAPA_REDE_PDV"));
    // Both queries run the same SQL, which unites day-close rows and sale rows with zeros in each
    // other's columns, so that summing puts the two sides in one row. COD_MSG names the first
    // mismatch in a fixed order: cancellations of 10 against 12 give CC even if the discounts
    // differ too. A sale of 100 with a discount of 10, plus a cancelled item of 5, nets (105 - 10)
    // - 5 = 90, because the cancelled item counts in both gross and cancellations.
    qryConsistenciaSrv_ = new TNQuery(IBCSrv.get(), ConsistenciaSQL, this);
    qryConsistenciaSrv_->setObjectName(QStringLiteral("qryConsistenciaSrv_"));
    qryConsistenciaPdv_ = new TNQuery(IBCPdv.get(), ConsistenciaSQL, this);
    qryConsistenciaPdv_->setObjectName(QStringLiteral("qryConsistenciaPdv_"));
    // 3050 is Firebird's standard port. The timeout is in milliseconds; ProbeAll uses it as it is
    // and Target converts it to seconds.
    ClsRemote.Port = 3050;
    ClsRemote.Timeout = 5000;
}

TDM_MAPA_REDE_PDV::~TDM_MAPA_REDE_PDV()
{
    // The pointer is cleared only if it still refers to this object; when a newer module has taken
    // its place, that one stays reachable.
    if (DM_MAPA_REDE_PDV == this)
        DM_MAPA_REDE_PDV = nullptr;
}

// Fills in the connection parameters for one store and hands them to the session. Nothing is
// opened here, and the module itself is not changed.
void TDM_MAPA_REDE_PDV::Target(TNSession &session, const TStorePlace &place) const
{
    TNConnectParams params;
    params.driver = TNDriver::Firebird;
    params.host = place.host;
    // The standard port is handed over as 0; any other port goes through as it is.
    params.port = place.port == 3050 ? 0 : place.port;
    params.database = place.path;
    params.user = User;
    // The password is held enciphered in the module and deciphered only here, when the parameters
    // are built.
    params.password = NSecurity::DecryptString(Password);
    // Whole seconds are wanted, with a minimum of one: 5000 ms gives 5 and 1500 gives 1, while 500
    // would divide to 0 and is raised to 1.
    params.connectTimeout = qMax(1, ClsRemote.Timeout / 1000);
    session.SetParams(params);
}

QObject *CreateDM_MAPA_REDE_PDV(QObject *owner)
{
    // The new module becomes the current one at once. It is a Qt child of owner, so deleting the
    // owner deletes the module and thereby clears the pointer.
    DM_MAPA_REDE_PDV = new TDM_MAPA_REDE_PDV(owner);
    return DM_MAPA_REDE_PDV;
}
