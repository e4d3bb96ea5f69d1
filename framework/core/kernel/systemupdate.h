#pragma once

#include <QString>

#include <functional>
#include <memory>

class TNQuery;
class TNSession;
struct TNConnectParams;

// The update request that crosses from the client to the deploy program.
struct TSystemUpdateInfo
{
    QString uiHost;
    QString uiSid;
    QString uiPort;
    QString uiUser;
    QString uiPassword; // plain text here; encrypted in the request
    QString uiAppName;
    QString uiDate; // not sent
    QString uiVersion;
    QString uiExeName;
};

// The request text: the eight values (the password encrypted, uiDate left out) joined by "|"
// between double quotes. Values are not escaped.
QString EncodeSystemUpdateInfo(const TSystemUpdateInfo &info);

// Connection parameters of the central database named by a request (role names are lower case).
TNConnectParams UpdateConnectParams(const TSystemUpdateInfo &info);

// The running version a request carries (uiVersion as a decimal number); false when it is not
// one: such a request is refused, never read as version 0.
bool SystemUpdateVersion(const TSystemUpdateInfo &info, int &version);

// The TSYS_UPDATE row a request means, as the client's check and the deploy program both read
// it: among the keys equal to uiAppName but for case, a row released ('S') with a version above
// the running one, the exact key first, then the newest; else the best of the others (the exact
// key first, then the newest), so that what it lacks can be told. Columns PRONTO (that row is
// released and newer), TSYS_LIBERADO, TSYS_VERSAO, then `columns`; parameters TSYS_UPDATE_PK
// (uiAppName) and TSYS_VERSAO (the running version). No row: the application is not registered.
QString SystemUpdateRowSQL(const QString &columns = {});

// The client side of the update (the texts of the table NSYSTEMUPDATE, shared with the deploy
// program, are read with FormatMessage("NSYSTEMUPDATE", key, args) of nmessages.h): installation
// check against TSYS_UPDATE and the hand-over to the deploy program. Each operation runs on a
// session of its own, connected in the calling thread for that operation only.
class TSystemUpdate
{
public:
    TSystemUpdate();
    ~TSystemUpdate();

    QString DeployManager = QStringLiteral("com.zemora.deploy.manager");
    // The installation's folder, with a trailing "/": the running program's (ExePath()) unless
    // set. The deploy program is sought there and started with it as its working directory.
    QString ProgramFolder;
    // Ends the client after the hand-over; by default a queued QCoreApplication::quit().
    std::function<void()> TerminateApplication;

    bool IsUpdateAvailable(const TSystemUpdateInfo &info);
    // ValidateAPP, ValidateVersion, ValidateManager; the first failure raises std::runtime_error.
    void Validate(const TSystemUpdateInfo &info);
    void ValidateAPP(const TSystemUpdateInfo &info);
    void ValidateVersion(const TSystemUpdateInfo &info);
    void ValidateManager();
    // The start-up's check: Validate, then IsUpdateAvailable, on one session; the first failure
    // raises as Validate does.
    bool CheckInstallation(const TSystemUpdateInfo &info);
    // The same on `session`, already connected to the request's database, left connected.
    bool CheckInstallation(TNSession &session, const TSystemUpdateInfo &info);
    // Starts the deploy program of ProgramFolder with the request, then terminates.
    void BeginUpdate(const TSystemUpdateInfo &info);

private:
    std::unique_ptr<TNSession> connect(const TSystemUpdateInfo &info);
    bool openRow(TNQuery &q, const TSystemUpdateInfo &info, int &running);
    bool updateAvailable(TNSession &session, const TSystemUpdateInfo &info);
    void validateApp(TNSession &session, const TSystemUpdateInfo &info);
    void validateVersion(TNSession &session, const TSystemUpdateInfo &info);

    QString m_deployError, m_appError, m_versionError; // of the table NSYSTEMUPDATE
};
