#pragma once

#include <QString>

// Where and as whom to upload: read from the section [FTP] of an INI file.
struct TFtpSettings
{
    QString Host;
    int Port = 21;
    QString User;
    QString Password;
    int TimeoutMs = 10000; // connecting, each server reply and a stalled transfer
};

// Section [FTP] (`Host`, `Port`, `User`, `Password`) of `iniFile`; missing keys keep the defaults.
TFtpSettings ReadFtpSettings(const QString &iniFile);

// The outcome of one upload; ErrorText is empty on success.
struct TFtpResult
{
    enum Kind { Ok, ConnectFailed, TransferFailed } Result = Ok;
    QString ErrorText;
};

// Logs in (passive mode, binary) and stores the local file `fileName` under its own name in the
// server's current directory, replacing a file of that name, then disconnects.
TFtpResult FtpUploadFile(const TFtpSettings &settings, const QString &fileName);
