#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QProcess;

struct TPrinterInfo
{
    QString device; // print queue name
    QString driver;
    QString port;        // the queue's device URI
    int outputMode = 0;  // 0 raw (dot-matrix), 1 rendered in a fixed-pitch font
    int orientation = 0; // 0 portrait, 1 landscape
    QString outputFile;
};

struct TPrinterDialogInfo : TPrinterInfo
{
    int range = 0;       // 0 all pages, 1 current page, 2 from first to last
    int destination = 0; // 0 printer, 1 file
    int firstPage = 1;
    int lastPage = 1;
    int copies = 1;
};

// Plain binary file reader, opened exclusively by this object.
class TFileReader
{
public:
    ~TFileReader();
    // Fails for a blank name; creates the file when it does not exist.
    bool Open(const QString &fileName);
    qint64 Size() const;
    // Reads up to `count` bytes into `text`; returns how many were read (-1 when not open).
    qint64 Read(QByteArray &text, qint64 count);
    bool Seek(qint64 position);
    void Close();

private:
    std::unique_ptr<QFile> m_file;
};

// Plain binary file writer.
class TFileWriter
{
public:
    ~TFileWriter();
    // Mode 0 creates or replaces the file; mode 1 opens an existing file and writes from its start;
    // mode 2 creates a new file readable by its owner only, and fails when the name is taken (by
    // a link too, dangling or not).
    bool Open(const QString &fileName, int mode);
    // Bytes written, -1 when not open or on a write error.
    qint64 Write(const QByteArray &text);
    bool IsOpen() const;
    // False when buffered data could not be written out.
    bool Close();

private:
    std::unique_ptr<QFile> m_file;
};

// A raw print job on a CUPS queue (`lp -o raw`): the bytes reach the printer untouched.
class TRawPrinter
{
public:
    TRawPrinter();
    ~TRawPrinter();
    // Starts the job on `printerName` (the default queue when blank) titled `documentName`.
    // The port is accepted and not used.
    bool Open(const QString &printerName, const QString &port, const QString &documentName);
    // True only when every byte was accepted; an empty text is false.
    bool Write(const QByteArray &text);
    // Ends the job; false when the spooler refused it.
    bool Close();

    // The spooler's submit program ("lp" by default).
    static void setCommand(const QString &program);

private:
    std::unique_ptr<QProcess> m_process;
    bool m_failed = false;
};

// The application's list of CUPS print queues and its current printer.
namespace Printers {
bool Installed();
QStringList Names();
int Index(); // -1 without printers
// Makes `index` current; returns the previous index.
int SetIndex(int index);
// Device (queue), driver and port of the current printer; false without printers.
bool CurrentInfo(TPrinterInfo &info);
QString CurrentName(); // empty without printers
// Reloads the list and returns to the system's default queue.
void Refresh();
} // namespace Printers

// Prefix + "_" + date "ddMMyy" + "_" + time "hhmmss" + "_" + a random two-digit number 00-98
// + suffix, e.g. TMP_101226_175214_07.PRN.
QString UniqueFileName(const QString &prefix, const QString &suffix);
