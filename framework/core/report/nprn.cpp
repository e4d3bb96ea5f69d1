/*
 * Reads and writes plain files, sends raw print jobs to CUPS, and keeps the list of print queues.
 * The file classes hold a QFile only while it is open, so an empty pointer means closed. A raw job
 * is an `lp` process: Open() starts it, Write() feeds its standard input, and Close() ends that
 * input and judges the job by the exit code. The queue list is one static object, filled through
 * `lpstat` at first use and shared by the Printers functions without a lock.
 */
#include "core/report/nprn.h"

#include "core/clock.h"
#include "core/common/nprocs.h"

#include <QFile>
#include <QProcess>

// --- TFileReader ---

TFileReader::~TFileReader()
{
    Close();
}

// An earlier file is closed first, so after a failed Open() the object is closed and not still on
// the old file.
bool TFileReader::Open(const QString &fileName)
{
    Close();
    if (fileName.trimmed().isEmpty())
        return false;
    auto file = std::make_unique<QFile>(fileName);
    if (!file->exists()) {
        // Made new, never through a link at the name.
        QFile create(fileName);
        if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
    }
    if (!file->open(QIODevice::ReadOnly))
        return false;
    m_file = std::move(file);
    return true;
}

qint64 TFileReader::Size() const
{
    return m_file ? m_file->size() : 0;
}

qint64 TFileReader::Read(QByteArray &text, qint64 count)
{
    if (!m_file)
        return -1;
    // A negative count reads nothing. QFile gives an empty array on a read error too, so 0 means
    // either the end of the file or an error.
    text = m_file->read(qMax<qint64>(count, 0));
    return text.size();
}

bool TFileReader::Seek(qint64 position)
{
    return m_file && m_file->seek(position);
}

void TFileReader::Close()
{
    m_file.reset();
}

// --- TFileWriter ---

TFileWriter::~TFileWriter()
{
    Close();
}

// An unknown mode leaves `ok` false and fails like a file that cannot be opened.
bool TFileWriter::Open(const QString &fileName, int mode)
{
    Close();
    if (fileName.trimmed().isEmpty())
        return false;
    auto file = std::make_unique<QFile>(fileName);
    bool ok = false;
    if (mode == 0)
        ok = file->open(QIODevice::WriteOnly | QIODevice::Truncate);
    else if (mode == 1)
        ok = file->exists() && file->open(QIODevice::ReadWrite) && file->seek(0);
    else if (mode == 2)
        ok = file->open(QIODevice::WriteOnly | QIODevice::NewOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!ok)
        return false;
    m_file = std::move(file);
    return true;
}

qint64 TFileWriter::Write(const QByteArray &text)
{
    if (!m_file)
        return -1;
    return m_file->write(text);
}

bool TFileWriter::IsOpen() const
{
    return bool(m_file);
}

bool TFileWriter::Close()
{
    if (!m_file)
        return true;
    // QFile buffers, so Write() may have counted bytes that the disk refuses only now; the result
    // has to be taken before the file object goes.
    const bool ok = m_file->flush() && m_file->error() == QFileDevice::NoError;
    m_file->close();
    m_file.reset();
    return ok;
}

// --- TRawPrinter ---

namespace {
// One setting for the whole process; a change applies to jobs opened afterwards.
QString &lpCommand()
{
    static QString command = QStringLiteral("lp");
    return command;
}

// Runs an lpstat query in the C locale; empty output when CUPS does not answer.
QString lpstat(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The callers cut names out of lpstat's messages, so the wording must not follow the user's
    // language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("lpstat"), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}
} // namespace

TRawPrinter::TRawPrinter() = default;

TRawPrinter::~TRawPrinter()
{
    // A job never ended by Close() is abandoned: lp is killed, then given up to 2 seconds to go.
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

void TRawPrinter::setCommand(const QString &program)
{
    lpCommand() = program.isEmpty() ? QStringLiteral("lp") : program;
}

bool TRawPrinter::Open(const QString &printerName, const QString &port, const QString &documentName)
{
    Q_UNUSED(port)
    if (m_process)
        return false;
    QStringList args;
    if (!printerName.trimmed().isEmpty())
        args << QStringLiteral("-d") << printerName;
    if (!documentName.isEmpty())
        args << QStringLiteral("-t") << documentName;
    // The final "-" makes lp read the document from its standard input, which Write() feeds.
    args << QStringLiteral("-o") << QStringLiteral("raw") << QStringLiteral("-");
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(lpCommand(), args);
    if (!process->waitForStarted(10000))
        return false;
    m_process = std::move(process);
    m_failed = false;
    return true;
}

bool TRawPrinter::Write(const QByteArray &text)
{
    if (!m_process || text.isEmpty())
        return false;
    // QProcess takes the bytes into its own buffer, so true here does not mean that lp has read
    // them. A failure is remembered until the next Open() so that Close() reports it even if lp
    // exits with 0.
    const bool ok = m_process->write(text) == text.size();
    if (!ok)
        m_failed = true;
    return ok;
}

bool TRawPrinter::Close()
{
    if (!m_process)
        return false;
    // lp sees the end of the document only when its input closes; without this the wait below
    // would run its full 60 seconds.
    m_process->closeWriteChannel();
    const bool finished = m_process->waitForFinished(60000);
    const bool ok = finished && m_process->exitStatus() == QProcess::NormalExit &&
                    m_process->exitCode() == 0 && !m_failed;
    if (!finished)
        m_process->kill();
    m_process.reset();
    return ok;
}

// --- Printers ---

namespace {
// `index` is -1 exactly when `names` is empty, otherwise a valid position; CurrentName() relies on
// it.
struct PrinterList
{
    bool loaded = false;
    QStringList names;
    int index = -1;
};

PrinterList &printerList()
{
    static PrinterList list;
    return list;
}

void loadPrinters()
{
    PrinterList &list = printerList();
    list.names.clear();
    const QString all = lpstat({QStringLiteral("-e")});
    for (const QString &line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            list.names << name;
    }
    // "system default destination: NAME"
    const QString def = lpstat({QStringLiteral("-d")}).trimmed();
    // "system default destination: LASER" gives "LASER"; an answer without a colon gives an empty
    // name.
    const qsizetype colon = def.indexOf(QLatin1Char(':'));
    const QString defName = colon >= 0 ? def.mid(colon + 1).trimmed() : QString();
    // A default that is not in the list makes indexOf() return -1, which qMax turns into 0, the
    // first queue.
    list.index = list.names.isEmpty() ? -1 : qMax(0, int(list.names.indexOf(defName)));
    // Set even when no queue was found, so that lpstat is not run again at each call; Refresh() is
    // the way to look again.
    list.loaded = true;
}

PrinterList &loadedList()
{
    if (!printerList().loaded)
        loadPrinters();
    return printerList();
}
} // namespace

namespace Printers {
bool Installed()
{
    return !loadedList().names.isEmpty();
}

QStringList Names()
{
    return loadedList().names;
}

int Index()
{
    return loadedList().index;
}

int SetIndex(int index)
{
    PrinterList &list = loadedList();
    const int previous = list.index;
    // An index out of range changes nothing, but the current index is still returned.
    if (index >= 0 && index < list.names.size())
        list.index = index;
    return previous;
}

QString CurrentName()
{
    const PrinterList &list = loadedList();
    return list.index >= 0 ? list.names.at(list.index) : QString();
}

// Fills device, driver and port only; the other members of `info` keep what the caller put there.
bool CurrentInfo(TPrinterInfo &info)
{
    const QString name = CurrentName();
    if (name.isEmpty())
        return false;
    info.device = name;
    info.driver.clear();
    // "device for NAME: URI"
    const QString dev = lpstat({QStringLiteral("-v"), name}).trimmed();
    const qsizetype colon = dev.indexOf(QLatin1String(": "));
    info.port = colon >= 0 ? dev.mid(colon + 2).trimmed() : QString();
    return true;
}

void Refresh()
{
    loadPrinters();
}
} // namespace Printers

QString UniqueFileName(const QString &prefix, const QString &suffix)
{
    // The time is read once, so date and time belong together even at midnight. The name is not
    // checked against existing files; that is left to the caller.
    const QDateTime now = Clock::now();
    return prefix + QLatin1Char('_') + AlphaNumOnly(now.toString(QStringLiteral("dd/MM/yy"))) +
           QLatin1Char('_') + AlphaNumOnly(now.toString(QStringLiteral("HH:mm:ss"))) +
           QLatin1Char('_') + QStringLiteral("%1").arg(Clock::random(99), 2, 10, QLatin1Char('0')) +
           suffix;
}
