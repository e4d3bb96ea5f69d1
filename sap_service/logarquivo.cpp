/*
 * Appends text entries to per-day, per-store, per-thread files under the folder Log, creating that
 * folder when an open finds it missing. The base folder is shared state behind its own mutex: it
 * is either set by the caller or worked out from the executable on first use. An entry is built
 * and encoded in full before the write mutex is taken, then opened, checked, locked and written
 * while it is held. A failure on this path ends in a silent return, so callers learn nothing of a
 * lost entry.
 */
#include "sap_service/logarquivo.h"

#include "core/clock.h"
#include "sap_service/dadosparametros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards g_pastaBase, which any thread may read or replace; separate from g_escritaMutex so that
// asking for the folder doesn't wait for a file write.
std::mutex g_pastaMutex;
QString g_pastaBase;

// Serialises the writers of this process; flock() serialises several processes.
std::mutex g_escritaMutex;

// With the 20 ms pause after most failures, 50 attempts keep a caller waiting about one second
// before the entry is dropped.
constexpr int kTentativasAbertura = 50;

QString textoTipo(TTipoMensagem tipo)
{
    switch (tipo) {
    case TTipoMensagem::teSistema:
        return QStringLiteral("Sistema");
    case TTipoMensagem::teConexao:
        return QStringLiteral("Conexão");
    case TTipoMensagem::teOutros:
        break;
    }
    return QStringLiteral("Outros");
}

QString prefixo(TTipoLog tipo)
{
    switch (tipo) {
    case TTipoLog::tlGeral:
        return QStringLiteral("LogGeral_");
    case TTipoLog::tlDepuracao:
        return QStringLiteral("LogDepuracao_");
    case TTipoLog::tlOutros:
        break;
    }
    return QStringLiteral("LogOutros_");
}

} // namespace

QString pastaExecutavel()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString pastaBaseLog()
{
    std::lock_guard lock(g_pastaMutex);
    // Empty means not set: a caller that passes an empty folder to definirPastaBaseLog() gets the
    // executable's folder back on the next read.
    if (g_pastaBase.isEmpty())
        g_pastaBase = pastaExecutavel();
    return g_pastaBase;
}

void definirPastaBaseLog(const QString &pasta)
{
    std::lock_guard lock(g_pastaMutex);
    g_pastaBase = pasta;
}

std::int32_t idThreadAtual()
{
    return std::int32_t(::gettid());
}

void LogArquivo(TTipoLog TipoLog, TTipoMensagem TipoMensagem, const QString &Mensagem,
                const RDadosLoja &Loja, std::int32_t Thread)
{
    try {
        const QDateTime agora = Clock::now();
        const QString pasta = pastaBaseLog() + QStringLiteral("/Log");
        const QString arquivo =
            pasta + u'/' + prefixo(TipoLog) + agora.toString(QStringLiteral("dd_MM_yyyy")) +
            QStringLiteral("_Loja") + QString::number(Loja.NumeroSAP) + QStringLiteral("_Thread_") +
            QString::number(Thread) + QStringLiteral(".txt");
        const QString entrada =
            QStringLiteral("Data e Hora: ") +
            agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("\r\nTipo: ") +
            textoTipo(TipoMensagem) + QStringLiteral("\r\nMensagem: ") + Mensagem +
            QStringLiteral("\r\n") + QString(100, u'=') + QStringLiteral("\r\n");
        const QByteArray bytes = entrada.toUtf8();
        const QByteArray caminho = QFile::encodeName(arquivo);

        std::lock_guard lock(g_escritaMutex);
        int fd = -1;
        for (int tentativa = 0; tentativa < kTentativasAbertura && fd < 0; ++tentativa) {
            // Without waiting for a reader, and never through a link: a FIFO or a link under the
            // name is no log file.
            fd = ::open(caminho.constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
            if (fd < 0) {
                // Another attempt would meet the same FIFO or link, so these two errors give up at
                // once.
                if (errno == ENXIO || errno == ELOOP)
                    return;
                // A missing folder is created and the open retried without a pause, though it
                // still uses up an attempt.
                if (errno == ENOENT)
                    QDir().mkpath(pasta);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (fd < 0)
            return;
        struct stat info = {};
        // The open flags don't stop a FIFO that has a reader, or a device, so the type is checked
        // on the open descriptor, which can't be swapped afterwards as a path could.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return;
        }
        ::flock(fd, LOCK_EX);
        qsizetype escrito = 0;
        // write() may take only part of the bytes; the loop goes on from there, and the file lock
        // keeps the parts of one entry together.
        while (escrito < bytes.size()) {
            const ssize_t n =
                ::write(fd, bytes.constData() + escrito, size_t(bytes.size() - escrito));
            if (n <= 0)
                break;
            escrito += n;
        }
        ::flock(fd, LOCK_UN);
        ::close(fd);
    } catch (...) {
    }
}
