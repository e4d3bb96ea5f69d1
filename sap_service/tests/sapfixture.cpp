#include "sap_service/tests/sapfixture.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace SapFixture {

QString secaoOracle()
{
    return QStringLiteral("[Oracle]\nHost=%1:%2\nUsuario=%3\nSenha=%4\nInstance=%5\n")
        .arg(TestEnv::pgHost())
        .arg(TestEnv::pgPort())
        .arg(TestEnv::pgUser(), TestEnv::pgPassword(), CentralDb::instance().name());
}

RConexaoOracle conexaoOracle()
{
    RConexaoOracle c;
    c.HostOracle = QStringLiteral("%1:%2").arg(TestEnv::pgHost()).arg(TestEnv::pgPort());
    c.UsuarioOracle = TestEnv::pgUser();
    c.SenhaOracle = TestEnv::pgPassword();
    c.InstanceOracle = CentralDb::instance().name();
    return c;
}

void escreverArquivo(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
}

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEscritaLog LogMemoria::escrita() const
{
    return [dados = std::weak_ptr<Dados>(m_dados)](TTipoLog, TTipoMensagem, const QString &mensagem,
                                                   const RDadosLoja &loja, std::int32_t thread) {
        if (const auto d = dados.lock()) {
            std::lock_guard lock(d->mutex);
            d->entradas.append({mensagem, loja.NumeroSAP, thread});
        }
    };
}

QList<LogMemoria::Entrada> LogMemoria::entradas() const
{
    std::lock_guard lock(m_dados->mutex);
    return m_dados->entradas;
}

QByteArray LogMemoria::texto() const
{
    QByteArray tudo;
    for (const Entrada &e : entradas())
        tudo += "Mensagem: " + e.mensagem.toUtf8() + "\r\n";
    return tudo;
}

QStringList arquivosLog(const QString &pasta)
{
    return QDir(pasta + QStringLiteral("/Log")).entryList(QDir::Files, QDir::Name);
}

QByteArray logCompleto(const QString &pasta)
{
    QByteArray tudo;
    for (const QString &nome : arquivosLog(pasta))
        tudo += lerArquivo(pasta + QStringLiteral("/Log/") + nome);
    return tudo;
}

void sqlCentral(const QString &sql)
{
    CentralDb::instance().psql(sql);
}

bool aguardar(const std::function<bool()> &cond, int ms)
{
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= fim)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace SapFixture
