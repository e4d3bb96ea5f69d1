#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

class QWidget;
class TNQuery;
class TNSession;
class TNStoredProc;

// The signing key of the state export files: modulus and private exponent, 256 hexadecimal
// digits each.
struct TEadKey
{
    QString Modulus;
    QString PrivateExponent;
};

// The key file: "../INI/ChaveEAD.txt" from the working folder; lines starting with ";" are
// comments, then the modulus and the private exponent.
QString EadKeyFileName();
// Throws std::runtime_error when the file cannot be read, holds no valid key or holds the
// published key pair of the tests.
TEadKey ReadEadKey(const QString &fileName);
// Whether `key` is the key pair published with the tests, which signs nothing real.
bool IsPublishedEadKey(const TEadKey &key);

// The signature of a file's digest text: MD5 of `digestText`, laid out from the least
// significant byte as h0..h15, 00, FF x 109, 01, 00, raised to the private exponent modulo the
// modulus; 256 upper-case hexadecimal digits, least significant byte first.
QString EadSignature(const QByteArray &digestText, const TEadKey &key);

// Writes `body` (lines ended by CR LF) to `fileName`, followed by "EAD" + the signature of the
// body's MD5 as 32 upper-case hexadecimal digits. Throws std::runtime_error naming the file when
// it cannot be written.
void WriteSignedFile(const QString &fileName, const QByteArray &body, const TEadKey &key);

// The file name without its number: folder + "ECF_TD-REDF_" + unit (2 digits at least) + "_" +
// the start month ("yyyyMM") + the run's time ("HHmmss") when asked.
QString ExportBaseName(const QString &folder, int unit, const QDate &start, bool addTime,
                       const QTime &runTime);

// The lines of a work table (RFIS_TIPO, RFIS_ARQUIVO, the text in two pieces), one signed file
// per file number: base name + "_" + number (4 digits) + ".TXT". A line break inside a line is
// removed, each line where one was noted in the client's log. Returns the names written;
// files written before a failure stay.
QStringList WriteExportFiles(TNQuery &lines, const QString &baseName);

// What differs between the state exports.
struct TStateExport
{
    TNSession *Session = nullptr;
    TNStoredProc *Procedure = nullptr; // parameters set
    QString WorkTable;                 // its lines
    bool NoDataFileMessage = false;    // "NO_DATA_FOUND" also reports the missing file
    QString BaseName;
    int Unit = 0; // the unit reported
};

// Runs the procedure, shows the run's inconsistencies, writes and signs the files and reports
// them; every failure through a validation message.
void RunStateExport(QWidget *owner, const TStateExport &run);
