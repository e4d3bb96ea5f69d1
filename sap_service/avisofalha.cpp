/*
 * Keeps a locked table of failing keys and their kind, and uses it to open store connections
 * without repeating the same failure in the log. abrirConexaoLoja tries a connection already open,
 * then probes the server, then opens the database. Failures of the last two go through comecou and
 * a successful reopening through terminou, whose results decide whether a line is logged.
 */
#include "sap_service/avisofalha.h"

#include "sap_service/conexaobanco.h"
#include "sap_service/dadosparametros.h"
#include "sap_service/dtmtransacaoloja.h"

namespace {
// The kind of an outage whose start was logged by whoever met it.
const QString kPerda = QStringLiteral("perda");
} // namespace

bool TAvisosFalha::comecou(const QString &chave, const QString &tipo)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_falhas.find(chave);
    // A loss takes the kind of the first failure after it, silently: after perdeu, "sonda" returns
    // false and is stored, and a later "abertura" returns true.
    if (it != m_falhas.end() && (*it == tipo || *it == kPerda)) {
        *it = tipo;
        return false;
    }
    m_falhas.insert(chave, tipo);
    return true;
}

bool TAvisosFalha::perdeu(const QString &chave)
{
    std::lock_guard lock(m_mutex);
    if (m_falhas.contains(chave))
        return false;
    m_falhas.insert(chave, kPerda);
    return true;
}

bool TAvisosFalha::falhando(const QString &chave)
{
    std::lock_guard lock(m_mutex);
    return m_falhas.contains(chave);
}

bool TAvisosFalha::terminou(const QString &chave)
{
    std::lock_guard lock(m_mutex);
    return m_falhas.remove(chave) > 0;
}

QString textoBancoLoja(const RDadosLoja &loja)
{
    const RConexaoFirebird &c = loja.ConexaoFirebird;
    QString host, caminho;
    int porta = 0;
    TConexaoBanco::separarHostServidor(c.HostFirebird, &host, &porta, &caminho);
    // With host "srv" and database "/d/a.fdb" this gives "srv:/d/a.fdb"; "srv:/d/b.fdb" already
    // names its file and is kept whole.
    return caminho.isEmpty() ? c.HostFirebird + u':' + c.BancoFirebird : c.HostFirebird;
}

QString causaErro(const QString &texto)
{
    const QString t = texto.trimmed();
    return t.isEmpty() ? QStringLiteral("o servidor não deu mensagem (conexão perdida)") : t;
}

bool abrirConexaoLoja(TConexaoBanco &conexao, const RDadosLoja &loja, TAvisosFalha &avisos,
                      const std::function<void(const QString &)> &log)
{
    const RConexaoFirebird &c = loja.ConexaoFirebird;
    if (conexao.aberta()) {
        try {
            if (conexao.abrirLoja(c)) // still answers
                return true;
        } catch (const std::exception &) {
            // went away: probe and reopen below
        }
    }
    const QString banco = textoBancoLoja(loja);
    const QString chave = QString::number(loja.NumeroSAP);
    const auto falhou = [&](const QString &tipo, const QString &causa) {
        // The database text is part of the kind, so a store pointed at another database starts a
        // new outage.
        if (avisos.comecou(chave, tipo + u'\n' + banco))
            log(QStringLiteral("Erro ao tentar conectar em: ") + banco +
                QStringLiteral("\r\nMensagem de Erro: ") + causaErro(causa));
        return false;
    };
    QString host, caminho;
    int porta = 0;
    TConexaoBanco::separarHostServidor(c.HostFirebird, &host, &porta, &caminho);
    if (host.isEmpty())
        return false; // a store row without a server: nothing to reach
    const int portaSonda = porta > 0 ? porta : 3050;
    // An unreachable server ends here, before abrirLoja takes one of the limited turns for
    // simultaneous opens.
    if (!TdtmTransacaoLoja::sondarServidor(host, portaSonda, 3000))
        return falhou(
            QStringLiteral("sonda"),
            QStringLiteral("O servidor %1 não pôde ser alcançado na porta %2 (sonda de 3000 ms).")
                .arg(host)
                .arg(portaSonda));
    try {
        if (!conexao.abrirLoja(c))
            return false;
    } catch (const std::exception &e) {
        return falhou(QStringLiteral("abertura"), QString::fromUtf8(e.what()));
    }
    if (avisos.terminou(chave))
        log(QStringLiteral("Conexão restabelecida com: ") + banco);
    return true;
}
