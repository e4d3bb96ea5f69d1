#pragma once

#include <QString>

struct TSmtpInfo
{
    QString Host;
    int Port = 587;
    QString Account;
    QString Password;
    QString Recipients; // one address, or several separated by "|"
};

// Mail settings of the error report, handed out only to a caller that presents the access id.
// They are read from com.zemora.smtp.properties in the program's folder (keys Host, Port,
// Account, Password, Recipients); nothing secret is built into the program.
class TSystemConfig
{
public:
    static const QString AccessId;

    // Raises std::runtime_error "[SYSTEM_CONFIG_001] ..." for a wrong access id and
    // "[SYSTEM_CONFIG_002] ..." when the file is missing or lacks Host, Account or Recipients.
    // `folder` empty: the folder of the running executable.
    static void GetSmtpInfo(const QString &accessId, TSmtpInfo &info, const QString &folder = {});
};
