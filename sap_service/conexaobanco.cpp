#include "sap_service/conexaobanco.h"

#include "sap_service/dadosparametros.h"
#include "sap_service/uutils.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <atomic>

#include <ibase.h>
#include <libpq-fe.h>

namespace {
std::atomic<unsigned> g_sequencia{0};

QString textoErro(const QSqlError &erro)
{
    QString texto = erro.databaseText();
    if (texto.isEmpty())
        texto = erro.text();
    if (!erro.driverText().isEmpty() && !texto.contains(erro.driverText()))
        texto = erro.driverText() + QStringLiteral(": ") + texto;
    return texto.trimmed();
}
} // namespace

TConexaoBanco::TConexaoBanco(const QString &prefixoNome)
    : m_nome(QStringLiteral("%1#%2").arg(prefixoNome).arg(++g_sequencia))
{
}

TConexaoBanco::~TConexaoBanco()
{
    fechar();
    if (QSqlDatabase::contains(m_nome))
        QSqlDatabase::removeDatabase(m_nome);
}

void TConexaoBanco::separarHostPorta(const QString &texto, QString *host, int *porta)
{
    const QString t = texto.trimmed();
    const int doisPontos = t.lastIndexOf(u':');
    bool ok = false;
    const int p = doisPontos > 0 ? t.mid(doisPontos + 1).toInt(&ok) : 0;
    if (ok && p > 0) {
        *host = t.left(doisPontos);
        *porta = p;
    } else {
        *host = t;
        *porta = 0;
    }
}

void TConexaoBanco::separarHostServidor(const QString &texto, QString *host, int *porta,
                                        QString *caminho)
{
    QString t = texto.trimmed();
    *caminho = QString();
    *porta = 0;
    const int doisPontos = t.indexOf(u':');
    if (doisPontos >= 0) {
        *caminho = t.mid(doisPontos + 1);
        t = t.left(doisPontos);
    }
    const int barra = t.indexOf(u'/');
    if (barra >= 0) {
        *porta = t.mid(barra + 1).toInt();
        t = t.left(barra);
    }
    *host = t;
}

QSqlDatabase TConexaoBanco::db() const
{
    return QSqlDatabase::database(m_nome, false);
}

bool TConexaoBanco::aberta() const
{
    return QSqlDatabase::contains(m_nome) && db().isOpen();
}

bool TConexaoBanco::reutilizarSeViva()
{
    if (!aberta())
        return false;
    QSqlQuery ping(db());
    const bool viva = ping.exec(m_firebird ? QStringLiteral("SELECT 1 FROM RDB$DATABASE")
                                           : QStringLiteral("SELECT 1"));
    if (viva) {
        ping.finish();
        return true;
    }
    fechar();
    return false;
}

bool TConexaoBanco::abrirCentral(const RConexaoOracle &conexao)
{
    const QString destino =
        QStringList{conexao.HostOracle, conexao.UsuarioOracle, conexao.SenhaOracle,
                    conexao.InstanceOracle,
                    conexao.ModoDireto ? QStringLiteral("1") : QStringLiteral("0")}
            .join(u'\n');
    if (destino != m_destino)
        fechar(); // settings changed by a reload
    m_destino = destino;
    if (reutilizarSeViva())
        return true;
    fechar();
    m_firebird = false;
    QString host;
    int porta = 0;
    separarHostPorta(conexao.HostOracle, &host, &porta);
    if (host.isEmpty())
        throw EServico(
            QStringLiteral("Servidor do banco central não configurado ([Oracle] Host)."));
    if (porta == 0 && conexao.ModoDireto)
        porta = 5432;
    QSqlDatabase banco = QSqlDatabase::contains(m_nome)
                             ? db()
                             : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_nome);
    banco.setHostName(host);
    banco.setPort(porta > 0 ? porta : -1);
    banco.setDatabaseName(conexao.InstanceOracle);
    banco.setUserName(conexao.UsuarioOracle);
    banco.setPassword(conexao.SenhaOracle);
    banco.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!banco.open())
        throw EServico(textoErro(banco.lastError()));
    registrarCancelamento();
    return banco.isOpen();
}

bool TConexaoBanco::abrirLoja(const RConexaoFirebird &conexao)
{
    const QString destino = QStringList{conexao.HostFirebird, conexao.UsuarioFirebird,
                                        conexao.SenhaFirebird, conexao.BancoFirebird}
                                .join(u'\n');
    if (destino != m_destino)
        fechar();
    m_destino = destino;
    if (reutilizarSeViva())
        return true;
    fechar();
    m_firebird = true;
    QString host;
    int porta = 0;
    QString caminho;
    separarHostServidor(conexao.HostFirebird, &host, &porta, &caminho);
    if (host.isEmpty())
        throw EServico(QStringLiteral("Servidor da loja não configurado (HOST_SERVIDOR)."));
    if (caminho.isEmpty())
        caminho = conexao.BancoFirebird;
    QSqlDatabase banco = QSqlDatabase::contains(m_nome)
                             ? db()
                             : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_nome);
    banco.setHostName(host);
    banco.setPort(porta > 0 ? porta : -1);
    banco.setDatabaseName(caminho);
    banco.setUserName(conexao.UsuarioFirebird);
    banco.setPassword(conexao.SenhaFirebird);
    banco.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!banco.open())
        throw EServico(textoErro(banco.lastError()));
    registrarCancelamento();
    return banco.isOpen();
}

void TConexaoBanco::registrarCancelamento()
{
    const QVariant handle = db().driver()->handle();
    std::lock_guard lock(m_cancelMutex);
    if (m_firebird) {
        if (handle.isValid())
            m_fbHandle = std::uintptr_t(handle.value<isc_db_handle>());
    } else if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
                                    qstrcmp(handle.typeName(), "pg_conn*") == 0)) {
        PGconn *pg = *static_cast<PGconn *const *>(handle.data());
        m_pgCancel = pg ? PQgetCancel(pg) : nullptr;
    }
}

void TConexaoBanco::cancelar() noexcept
{
    std::lock_guard lock(m_cancelMutex);
    if (m_pgCancel) {
        char erro[256];
        PQcancel(static_cast<PGcancel *>(m_pgCancel), erro, sizeof erro);
    }
    if (m_fbHandle) {
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = isc_db_handle(m_fbHandle);
        fb_cancel_operation(status, &handle, fb_cancel_raise);
    }
}

void TConexaoBanco::fechar() noexcept
{
    try {
        {
            std::lock_guard lock(m_cancelMutex);
            if (m_pgCancel)
                PQfreeCancel(static_cast<PGcancel *>(m_pgCancel));
            m_pgCancel = nullptr;
            m_fbHandle = 0;
        }
        if (QSqlDatabase::contains(m_nome)) {
            QSqlDatabase banco = db();
            if (banco.isOpen())
                banco.close();
        }
    } catch (...) {
    }
}
