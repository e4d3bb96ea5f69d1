#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class TNQuery;
class TNSession;

// A store database's place, written "host[/port][:path]" (port 3050 and the given file when
// absent).
struct TStorePlace
{
    QString host;
    int port = 3050;
    QString path;
};
TStorePlace ParseStorePlace(const QString &text, const QString &defaultPath);

// Reachability of TCP ports: non-blocking connects, all at once, each with its own time-out.
// The event loop keeps running meanwhile (windows are painted; user input waits).
class TRemoteProbe
{
public:
    QString Host;
    int Port = 3050;
    int Timeout = 5000; // milliseconds

    // Whether Host:Port accepted a connection within Timeout.
    bool Probe() const;
    // Per place whether it accepted a connection within Timeout.
    QList<bool> ProbeAll(const QList<TStorePlace> &places) const;
    // How many of the calls above waited until Timeout ran out with a place unanswered.
    int TimeoutsTaken() const { return FTimeoutsTaken; }

private:
    mutable int FTimeoutsTaken = 0;
};

// The PDV network data module: the store-server and PDV database sessions, their consistency
// query and the network probe.
class TDM_MAPA_REDE_PDV : public QObject
{
public:
    explicit TDM_MAPA_REDE_PDV(QObject *owner = nullptr);
    ~TDM_MAPA_REDE_PDV() override;

    static const QString SrvDatabase; // the store server's database file
    static const QString PdvDatabase; // a PDV's database file
    static const QString ConsistenciaSQL;

    // Points `session` at `place` (closing it first) with the store databases' user.
    void Target(TNSession &session, const TStorePlace &place) const;

    std::unique_ptr<TNSession> IBCSrv;
    std::unique_ptr<TNSession> IBCPdv;
    TNQuery *qryConsistenciaSrv_;
    TNQuery *qryConsistenciaPdv_;
    TRemoteProbe ClsRemote;
    QString User = QStringLiteral("sysdba");
    QString Password; // enciphered (NSecurity)
};

extern TDM_MAPA_REDE_PDV *DM_MAPA_REDE_PDV;

// The program block's factory: creates the module into DM_MAPA_REDE_PDV.
QObject *CreateDM_MAPA_REDE_PDV(QObject *owner);
