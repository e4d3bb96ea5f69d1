/*
 * Loads the service's settings from ParametrosSistema.ini and the enabled stores from the central
 * database, and publishes both as one immutable snapshot. With the timer option a dedicated thread
 * owns the central connection: it runs the first load while the constructor waits, then one load
 * after each interval, under a watch that drops the connection when a load stalls. Each load
 * parses the INI through Ini, keeps the previous settings when the file has a fault, reads the
 * stores with the settings chosen, then swaps the snapshot pointer and raises the generation
 * number under one mutex. Readers take the snapshot with parametros() and sleep in
 * aguardarMudanca() until the generation moves. To stop, the pools are closed, the thread is told
 * to stop and its connection is cancelled, so that a blocked load returns.
 */
#include "sap_service/dtmparametros.h"

#include "sap_service/vigia.h"

#include "core/common/ninifile.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/serviceversion.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QScopeGuard>

#include <condition_variable>
#include <limits>
#include <optional>

namespace {

// The enabled stores of this installation: NOME_SERVICO names the one installation (its
// NomeServico) that serves the store; NULL, every installation.
const char *const kSqlLojaSAP = "SELECT *\n"
                                "  FROM TLOJA_SAP S\n"
                                " WHERE ASSINATURA IS NOT NULL -- SOMENTE LOJAS ATIVAS\n"
                                "   AND (S.NOME_SERVICO IS NULL OR S.NOME_SERVICO = :SERVICO)\n"
                                " ORDER BY S.LOJA_SAP_PK";

// Section/key lookup, case-insensitive as the INI files of the original platform; the first
// occurrence of a key wins.
class Ini
{
public:
    // Faults go to `falhas` when given.
    Ini(const QString &arquivo, QStringList *falhas) : m_falhas(falhas)
    {
        bool lido = false;
        QString erro;
        const TNIniFile ini = TNIniFile::FromFile(arquivo, &lido, &erro);
        if (!lido) {
            // Set for a missing file too; only the error text kept in m_erroLeitura tells the two
            // cases apart.
            m_ilegivel = true;
            // A missing file reads as all defaults; one that is there is read or refused.
            if (QFileInfo::exists(arquivo))
                m_erroLeitura = QStringLiteral("o arquivo não pode ser lido (%1)").arg(erro);
            if (m_falhas)
                m_falhas->append(m_erroLeitura.isEmpty()
                                     ? QStringLiteral("o arquivo não foi encontrado")
                                     : m_erroLeitura);
        }
        for (const TNIniFile::Entry &e : ini.Entries()) {
            // Sections are gathered from their entries. When one section is written in two ways,
            // the later spelling replaces the earlier one, which matters only for messages.
            m_secoes.insert(e.section.toLower(), e.section);
            const QString k = chaveDe(e.section, e.key);
            if (!m_valores.contains(k))
                m_valores.insert(k, e.value);
        }
    }

    bool ilegivel() const { return m_ilegivel; }
    // Why a file that is there was not read; empty when read or missing.
    const QString &erroLeitura() const { return m_erroLeitura; }
    // Lower-case name -> name as written.
    const QMap<QString, QString> &secoes() const { return m_secoes; }

    bool contem(const char *secao, const char *chave) const
    {
        return m_valores.contains(chaveDe(secao, chave));
    }
    QString texto(const char *secao, const char *chave, const QString &padrao) const
    {
        // The default stands in for an absent key only: a key present with nothing after the "="
        // gives an empty text.
        return m_valores.value(chaveDe(secao, chave), padrao);
    }
    // Decimal or hexadecimal ("0x"/"$") 32-bit integer; anything else gives the default.
    std::int32_t inteiro(const char *secao, const char *chave, std::int32_t padrao) const
    {
        // An absent key gives the default without a fault. A text that can't be converted gives
        // the default and adds a fault, and one fault is enough for carregarParametrosSistema to
        // hold back the whole file.
        const auto it = m_valores.constFind(chaveDe(secao, chave));
        if (it == m_valores.constEnd())
            return padrao;
        const std::optional<std::int32_t> v = converterInteiro(*it);
        if (!v)
            falha(secao, chave, *it, "não é um número inteiro");
        return v.value_or(padrao);
    }
    // Takes the sign off first, then the base prefix, then converts the digits: "-0x10" leaves
    // "10" in base 16, which is 16, and gives -16. Nothing is returned for an empty text, for
    // other characters or for a value outside 32 bits.
    static std::optional<std::int32_t> converterInteiro(const QString &valor)
    {
        QString t = valor.trimmed();
        bool negativo = false;
        if (t.startsWith(u'-') || t.startsWith(u'+')) {
            negativo = t.startsWith(u'-');
            t = t.mid(1);
        }
        int base = 10;
        if (t.startsWith(u'$')) {
            base = 16;
            t = t.mid(1);
        } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            base = 16;
            t = t.mid(2);
        }
        // A second sign, as in "+-5" or "$-5", has to be refused here, because toLongLong would
        // accept it as part of the number.
        if (t.isEmpty() || t.startsWith(u'+') || t.startsWith(u'-'))
            return std::nullopt;
        bool ok = false;
        // Converted in 64 bits so that an overflow is seen instead of wrapping: "3000000000"
        // converts here and is then refused by the range check below.
        const qint64 v = t.toLongLong(&ok, base);
        if (!ok)
            return std::nullopt;
        const qint64 r = negativo ? -v : v;
        // A hexadecimal text may set the sign bit ("$FFFFFFFF" is -1).
        if (base == 16 && !negativo && r <= 0xFFFFFFFFLL)
            return std::int32_t(std::uint32_t(r));
        if (r < std::numeric_limits<std::int32_t>::min() ||
            r > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return std::int32_t(r);
    }
    bool booleano(const char *secao, const char *chave, bool padrao) const
    {
        // Any integer other than 0 is true, -1 included. A word such as "true" is no integer, so
        // it adds a fault and gives the default.
        return inteiro(secao, chave, padrao ? 1 : 0) != 0;
    }
    // An interval in seconds: negative or unconvertible values give the default.
    std::int32_t intervalo(const char *secao, const char *chave, std::int32_t padrao) const
    {
        // The default must not be negative itself, or an absent key would be reported as a fault.
        // A text that can't be converted was already reported by inteiro and comes back as the
        // default, so it is not reported twice. Zero is accepted, unlike in positivo.
        const std::int32_t v = inteiro(secao, chave, padrao);
        if (v >= 0)
            return v;
        falha(secao, chave, texto(secao, chave, QString()), "não é um intervalo (negativo)");
        return padrao;
    }
    // A count or a number of seconds that must be positive: anything else gives the default.
    std::int32_t positivo(const char *secao, const char *chave, std::int32_t padrao) const
    {
        // Zero is refused here as well as negative values. The default must be positive, since
        // inteiro returns it for an absent key and it then passes through the same test.
        const std::int32_t v = inteiro(secao, chave, padrao);
        if (v > 0)
            return v;
        falha(secao, chave, texto(secao, chave, QString()), "não é um número positivo");
        return padrao;
    }
    // Decimal with "," or "." as separator, held to four decimals.
    TCurrency moeda(const char *secao, const char *chave, TCurrency padrao) const
    {
        const auto it = m_valores.constFind(chaveDe(secao, chave));
        if (it == m_valores.constEnd())
            return padrao;
        QString t = it->trimmed();
        // Both separators become a point before the conversion, so "150,25" and "150.25" give the
        // same amount.
        t.replace(u',', u'.');
        try {
            return PDecimalTextToCurr(t);
        } catch (const EServico &) {
            falha(secao, chave, *it, "não é um número decimal");
            return padrao;
        }
    }

private:
    // Adds to the caller's list, which is why a const reader can report; without a list the fault
    // is dropped and only the default shows.
    void falha(const char *secao, const char *chave, const QString &valor, const char *motivo) const
    {
        if (m_falhas)
            m_falhas->append(QStringLiteral("seção [%1], chave %2: \"%3\" %4")
                                 .arg(QString::fromUtf8(secao), QString::fromUtf8(chave),
                                      valor.trimmed(), QString::fromUtf8(motivo)));
    }
    static QString chaveDe(const QString &secao, const QString &chave)
    {
        // The line break can't occur inside a section or key name read from a line of the file, so
        // section "ab" with key "c" never meets section "a" with key "bc".
        return secao.toLower() + u'\n' + chave.toLower();
    }
    static QString chaveDe(const char *secao, const char *chave)
    {
        return chaveDe(QString::fromUtf8(secao), QString::fromUtf8(chave));
    }

    QHash<QString, QString> m_valores;
    QMap<QString, QString> m_secoes;
    QStringList *m_falhas = nullptr;
    bool m_ilegivel = false;
    QString m_erroLeitura;
};

QDate dataDe(const QVariant &v)
{
    return v.isNull() ? QDate() : v.toDate();
}

} // namespace

TdtmParametros::TdtmParametros(Opcoes opcoes) : m_opcoes(std::move(opcoes))
{
    // Defaults are published before anything is loaded, so parametros() has a snapshot to return
    // from the start, and the first load has one to copy and to take its answer limit from.
    m_atual = std::make_shared<const RParametrosSistema>();
    // Created here so that the destructor may cancel a load blocked in it; the Qt connection
    // itself is added by the first load, on the loading thread.
    m_conexao = std::make_unique<TConexaoBanco>(QStringLiteral("dbIntegracaoSAP"));
    // Without the timer the only load of the constructor runs on the creating thread, which
    // thereby owns the Qt connection. There is no watch in this mode, so code shared by both modes
    // must test m_vigia.
    if (!m_opcoes.timer) {
        carregarParametrosSistema();
        return;
    }
    // The reload thread owns the connection: it runs the first load too, and creation waits
    // for it.
    std::mutex pronto;
    std::condition_variable cv;
    bool carregado = false;
    // A load that gets no answer is cut short by dropping the connection (reopened next load).
    m_vigia = std::make_unique<TVigia>(std::chrono::seconds(RLimitesEspera().Resposta),
                                       [this] { cancelarCarga(); });
    m_timer = std::jthread([this, &pronto, &cv, &carregado](std::stop_token parada) {
        // Must come before the first load: lerLojas and carregarParametrosSistema get the stop
        // request through the thread's token, not through a parameter.
        TConexaoBanco::definirParadaDaThread(parada);
        carregarVigiado();
        {
            std::lock_guard lock(pronto);
            carregado = true;
        }
        cv.notify_all();
        cicloRecarga(parada);
        // Set only after cicloRecarga has closed the connection and returned; parar() polls it to
        // know that a join will not block for long.
        m_recargaTerminou = true;
    });
    std::unique_lock lock(pronto);
    cv.wait(lock, [&] { return carregado; });
}

TdtmParametros::~TdtmParametros()
{
    // With the thread running, the connection is left to it: cicloRecarga destroys it on the
    // thread that opened it. This join has no time limit; a caller that needs one calls parar()
    // first.
    if (m_timer.joinable()) {
        pedirParada();
        m_timer.join();
    } else {
        m_conexao.reset();
    }
}

void TdtmParametros::cancelarCarga() noexcept
{
    // The lock keeps the pointer alive during the call, since the reload thread may be destroying
    // the connection at the end of its loop. Called by the watch and by the thread that stops the
    // service, which is allowed because cancelar() may run on any thread.
    std::lock_guard lock(m_conexaoMutex);
    if (m_conexao)
        m_conexao->cancelar();
}

// Gives the pool that bounds the passes on one store server, created the first time its key is
// asked for. The key is compared as text, so callers must write the same server the same way, or
// it gets two separate bounds.
TPoolCentral &TdtmParametros::passosServidor(const QString &servidor) const
{
    std::lock_guard lock(m_passosMutex);
    // The map holds pointers, so the reference returned to the caller still points to the same
    // pool when other servers are added later.
    std::unique_ptr<TPoolCentral> &passos = m_passos[servidor];
    if (!passos)
        passos = std::make_unique<TPoolCentral>();
    return *passos;
}

// Asks for the stop without waiting for it. It may be called again, as the destructor does after
// parar() or after an earlier request.
void TdtmParametros::pedirParada()
{
    m_pool.encerrar();
    {
        std::lock_guard lock(m_passosMutex);
        for (const auto &[servidor, passos] : m_passos)
            passos->encerrar();
    }
    if (!m_timer.joinable())
        return;
    // The stop is requested before the cancel: a load that fails because of the cancel then finds
    // the token set, and carregarParametrosSistema does not log it as an outage of the central
    // database.
    m_timer.request_stop();
    cancelarCarga();
}

// Waits at most about `limite` for the reload thread, looking every 20 ms. True means that the
// thread has ended, or that there was none.
bool TdtmParametros::parar(std::chrono::milliseconds limite)
{
    pedirParada();
    if (!m_timer.joinable())
        return true;
    const auto fim = std::chrono::steady_clock::now() + limite;
    // The cancel is repeated: a load that caught one failure may block on its next call.
    while (!m_recargaTerminou && std::chrono::steady_clock::now() < fim) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancelarCarga();
    }
    if (!m_recargaTerminou) {
        // The detached thread still works on this object, so after a false result the object must
        // be kept alive.
        m_timer.detach();
        return false;
    }
    m_timer.join();
    return true;
}

// The interval counts from the end of one load to the start of the next, so a load of 5 s with an
// interval of 60 s starts about every 65 s.
void TdtmParametros::cicloRecarga(std::stop_token parada)
{
    std::mutex m;
    std::condition_variable_any cv;
    while (!parada.stop_requested()) {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, parada, m_opcoes.intervaloRecarga, [] { return false; }))
            break;
        // The wait ends both when the interval has passed and when a stop is requested. The token
        // tells which; without this test a stop would start one more load.
        if (parada.stop_requested())
            break;
        // The mutex is local and guards no data: it exists because the condition variable needs a
        // lock to wait with, and it isn't held during the load.
        lock.unlock();
        carregarVigiado();
    }
    std::lock_guard lock(m_conexaoMutex);
    m_conexao.reset(); // closed and removed on the thread that opened it
}

void TdtmParametros::carregarVigiado()
{
    // The limit comes from the snapshot in use, so a changed LimiteResposta governs the watch from
    // the load after the one that reads it.
    m_vigia->armar(
        std::chrono::seconds(parametros()->Centralizador.ConexaoOracle.Limites.Resposta));
    try {
        carregarParametrosSistema();
    } catch (...) {
        // Disarmed on this path too, or the watch could go off after the load had ended and cut
        // the connection while nothing is waiting.
        m_vigia->desarmar();
        throw;
    }
    m_vigia->desarmar();
}

// The lock covers only the copy of the pointer. The snapshot is const and stays valid for as long
// as the caller holds it, even after a reload, but two calls may return different ones: values
// that must agree should come from a single call.
std::shared_ptr<const RParametrosSistema> TdtmParametros::parametros() const
{
    std::lock_guard lock(m_mutex);
    return m_atual;
}

// Copies the store out of the snapshot current at the call. When the number is not among the
// enabled stores, `loja` is left as it was.
bool TdtmParametros::DadosLoja(std::int32_t numeroSAP, RDadosLoja &loja) const
{
    const auto p = parametros();
    for (const RDadosLoja &l : p->Lojas) {
        if (l.NumeroSAP == numeroSAP) {
            loja = l;
            return true;
        }
    }
    return false;
}

QString TdtmParametros::versaoInterface()
{
    return serviceFileVersion();
}

// Overwrites the settings in `p` and leaves its store list alone. Faults of single values go to
// `falhas`; the text returned is only about a file that exists and couldn't be read, so it is
// empty for a missing file.
QString TdtmParametros::lerIni(const QString &arquivo, RParametrosSistema &p, QStringList *falhas,
                               QMap<QString, QString> *secoes)
{
    const Ini ini(arquivo, falhas);
    RDadosCentralizador &c = p.Centralizador;
    p.Depuracao = ini.booleano("Centralizador", "Depuracao", false);
    p.NomeServico = ini.texto("Centralizador", "NomeServico", QStringLiteral("Producao"));

    c.ConexaoOracle.HostOracle = ini.texto("Oracle", "Host", QString());
    c.ConexaoOracle.UsuarioOracle = ini.texto("Oracle", "Usuario", QString());
    c.ConexaoOracle.SenhaOracle = ini.texto("Oracle", "Senha", QString());
    c.ConexaoOracle.InstanceOracle = ini.texto("Oracle", "Instance", QString());
    c.ConexaoOracle.ModoDireto = ini.booleano("Oracle", "ModoDireto", false);
    c.ConexaoOracle.Limites.Resposta = ini.positivo("Centralizador", "LimiteResposta", 60);
    c.ConexaoOracle.Limites.Conexao = ini.positivo("Centralizador", "LimiteConexao", 10);
    c.ConexoesCentral = ini.positivo("Centralizador", "ConexoesCentral", 40);
    c.AberturasLoja = ini.positivo("Centralizador", "AberturasLoja", 8);
    c.PassosServidorLoja = ini.positivo("Centralizador", "PassosServidorLoja", 6);
    // Built from NomeServico, which must have been read above.
    c.ConexaoOracle.NomeAplicacao = QStringLiteral("srvInterfaceSAP_") + p.NomeServico;

    c.ConexaoRFC.HostRFC = ini.texto("RFC", "Host", QString());
    c.ConexaoRFC.HostRFC2 = ini.texto("RFC", "Host2", QString());
    c.ConexaoRFC.UsuarioRFC = ini.texto("RFC", "Usuario", QString());
    c.ConexaoRFC.SenhaRFC = ini.texto("RFC", "Senha", QString());
    c.ConexaoRFC.Mandante = ini.inteiro("RFC", "Mandante", 0);
    c.ConexaoRFC.CodigoSistema = ini.inteiro("RFC", "CodigoSistema", 0);
    // Widened to 64 bits before the multiplication: the default gives 4096 * 1024 = 4194304 bytes,
    // while a setting of 2097152 KiB would already overflow 32 bits.
    c.ConexaoRFC.TamanhoMaximoResposta =
        std::int64_t(ini.positivo("RFC", "TamanhoMaximoResposta", 4096)) * 1024;
    c.ConexaoRFC.ArquivoCA = ini.texto("RFC", "ArquivoCA", QString());
    c.ConexaoRFC.VerificarCertificado = ini.booleano("RFC", "VerificarCertificado", true);

    c.Transacao.Ativa = ini.booleano("Loja", "AtivaTransacao", false);
    c.ReducaoZ.Ativa = ini.booleano("Loja", "AtivaReducaoZ", false);
    c.Vale.Ativa = ini.booleano("Loja", "AtivaVale", false);
    c.Transacao.Intervalo = ini.intervalo("Loja", "IntervaloTransacao", 30);
    c.ReducaoZ.Intervalo = ini.intervalo("Loja", "IntervaloReducaoZ", 86400);
    c.Vale.Intervalo = ini.intervalo("Loja", "IntervaloVale", 1);

    c.TransacaoRFC.Ativa = ini.booleano("Centralizador", "AtivaTransacaoRFC", false);
    c.ReducaoZRFC.Ativa = ini.booleano("Centralizador", "AtivaReducaoZRFC", false);
    c.CadastroUsuario.Ativa = ini.booleano("Centralizador", "AtivaCadastroUsuario", false);
    c.TransacaoRFC.Intervalo = ini.intervalo("Centralizador", "IntervaloTransacaoRFC", 30);
    c.ReducaoZRFC.Intervalo = ini.intervalo("Centralizador", "IntervaloReducaoZRFC", 30);
    c.CadastroUsuario.Intervalo = ini.intervalo("Centralizador", "IntervaloCadastroUsuario", 30);
    c.TransacaoRFC.Transacoes = ini.inteiro("Centralizador", "Transacoes", 200);

    c.CodigoMaterialRecarga = ini.inteiro("Centralizador", "CodigoMaterialRecarga", 0);
    c.CodigoMaterialFatura = ini.inteiro("Centralizador", "CodigoMaterialFatura", 0);
    c.CodigoMaterialSaque = ini.inteiro("Centralizador", "CodigoMaterialSaque", 0);
    c.CodigoMaterialSeguro = ini.inteiro("Centralizador", "CodigoMaterialSeguro", 0);
    c.CodigoMaterialGift = ini.inteiro("Centralizador", "CodigoMaterialGift", 0);
    c.CodigoMaterialCPresente = ini.inteiro("Centralizador", "CodigoMaterialCPresente", 0);
    c.CodigoMaterialTrocoPremiado = ini.inteiro("Centralizador", "CodigoMaterialTrocoPremiado", 0);
    c.CodigoMaterialVoucher = ini.inteiro("Centralizador", "CodigoMaterialVoucher", 0);
    c.CodigoCartaoConvenio = ini.inteiro("Centralizador", "CodigoCartaoConvenio", 42);
    c.CodigoInstituicaoConvenio =
        ini.texto("Centralizador", "CodigoInstituicaoConvenio", QStringLiteral("ZILC"));
    c.CodigoFormaConvenio =
        ini.texto("Centralizador", "CodigoFormaConvenio", QStringLiteral("Z030"));
    c.UnidadeMedidaEspecial =
        ini.texto("Centralizador", "UnidadeMedidaEspecial", QStringLiteral("UN"));
    c.CFOPEspecial = ini.texto("Centralizador", "CFOPEspecial", QStringLiteral("5933/AA"));

    c.VersaoInterface = versaoInterface();
    c.IteracoesReintegracao = ini.inteiro("Centralizador", "IteracoesReintegracao", 30);
    c.ValorMaximoCupom =
        ini.moeda("Centralizador", "ValorMaximoCupom", TCurrency::FromScaled(999999900));
    p.DadosSite.UriServer =
        ini.texto("Nubelo", "UriServer", QStringLiteral("https://nubelo.invalid/api"));
    // Without a host there is no central database to read, so a file that was read but lacks one
    // counts as faulty. An unreadable file is excluded because its own fault is already in the
    // list.
    if (falhas && !ini.ilegivel() && c.ConexaoOracle.HostOracle.trimmed().isEmpty())
        falhas->append(ini.secoes().contains(QStringLiteral("oracle"))
                           ? QStringLiteral("seção [Oracle], chave Host: ausente ou vazia")
                           : QStringLiteral("seção [Oracle] ausente"));
    if (secoes)
        *secoes = ini.secoes();
    return ini.erroLeitura();
}

// Replaces `lojas` only once the query has been read. When it throws, or when the connection isn't
// opened, the caller's list stays as it was, which is how the known stores outlast an outage of
// the central database.
void TdtmParametros::lerLojas(QVector<RDadosLoja> &lojas, const RParametrosSistema &novos)
{
    // The connection takes a place of the service's bound for this load only.
    const TPoolCentral::Vaga vaga =
        m_pool.emprestar(novos.Centralizador.ConexoesCentral, TConexaoBanco::paradaDaThread());
    if (!vaga)
        throw EServico(QStringLiteral("O serviço está parando: a conexão não foi aberta."));
    if (m_vigia)
        m_vigia->armar(); // the wait for a place is no wait for a server
    // Declared after the place and before the query, since destruction runs backwards: the query
    // goes first, then the connection is closed, and only then is the place given back, so another
    // borrower never gets it while this connection is still open.
    const auto devolver = qScopeGuard([this] { m_conexao->fechar(); });
    if (!m_conexao->abrirCentral(novos.Centralizador.ConexaoOracle))
        return;
    QSqlQuery qryLojaSAP(m_conexao->db());
    // The rows are read once and in order, so the result need not be kept for moving backwards.
    qryLojaSAP.setForwardOnly(true);
    qryLojaSAP.prepare(QString::fromLatin1(kSqlLojaSAP));
    qryLojaSAP.bindValue(QStringLiteral(":SERVICO"), novos.NomeServico);
    if (!qryLojaSAP.exec()) {
        // A server that went away is seen by the next load's ping and reopened.
        throw EServico(qryLojaSAP.lastError().text());
    }
    QVector<RDadosLoja> lidas;
    const QSqlRecord r = qryLojaSAP.record();
    // The query selects every column, so positions are looked up by name, once for all rows. A
    // name not found gives -1, whose value reads as null: number 0, empty text, null date, or an
    // inactive flag.
    const int cSap = r.indexOf(QStringLiteral("loja_sap_pk"));
    const int cZemora = r.indexOf(QStringLiteral("loja_zemora_uk"));
    const int cTipo = r.indexOf(QStringLiteral("tipo_extracao"));
    const int cIniExt = r.indexOf(QStringLiteral("data_inicio_extracao"));
    const int cFimExt = r.indexOf(QStringLiteral("data_fim_extracao"));
    const int cIniInt = r.indexOf(QStringLiteral("data_inicio_integracao"));
    const int cHost = r.indexOf(QStringLiteral("host_servidor"));
    const int cTran = r.indexOf(QStringLiteral("ativa_transacao"));
    const int cRedZ = r.indexOf(QStringLiteral("ativa_reducaoz"));
    const int cVale = r.indexOf(QStringLiteral("ativa_vale"));
    const int cTranRfc = r.indexOf(QStringLiteral("ativa_transacao_rfc"));
    while (qryLojaSAP.next()) {
        RDadosLoja l;
        l.NumeroSAP = qryLojaSAP.value(cSap).toInt();
        l.NumeroZemora = qryLojaSAP.value(cZemora).toInt();
        // Only the first character counts; a longer text is cut to it.
        l.TipoExtracao = qryLojaSAP.value(cTipo).toString().left(1);
        l.DataInicioExtracao = dataDe(qryLojaSAP.value(cIniExt));
        l.DataFimExtracao = dataDe(qryLojaSAP.value(cFimExt));
        l.DataInicioIntegracao = dataDe(qryLojaSAP.value(cIniInt));
        l.ConexaoFirebird.HostFirebird = qryLojaSAP.value(cHost).toString();
        l.ConexaoFirebird.UsuarioFirebird = QString::fromLatin1(kUsuarioFirebird);
        l.ConexaoFirebird.SenhaFirebird = QString::fromLatin1(kSenhaFirebird);
        l.ConexaoFirebird.BancoFirebird = QString::fromLatin1(kBancoFirebird);
        // Stores have no limits of their own: they take the answer and connect limits read for the
        // central connection.
        l.ConexaoFirebird.Limites = novos.Centralizador.ConexaoOracle.Limites;
        l.ConexaoFirebird.AberturasSimultaneas = novos.Centralizador.AberturasLoja;
        // Only an exact "S" turns the job on; null, "s" or "N" leave it off. The flag comes from
        // the store's row, while the interval is shared by all stores and comes from the INI file.
        l.Transacao.Ativa = qryLojaSAP.value(cTran).toString() == u"S";
        l.Transacao.Intervalo = novos.Centralizador.Transacao.Intervalo;
        l.ReducaoZ.Ativa = qryLojaSAP.value(cRedZ).toString() == u"S";
        l.ReducaoZ.Intervalo = novos.Centralizador.ReducaoZ.Intervalo;
        l.Vale.Ativa = qryLojaSAP.value(cVale).toString() == u"S";
        l.Vale.Intervalo = novos.Centralizador.Vale.Intervalo;
        l.TransacaoRFC.Ativa = qryLojaSAP.value(cTranRfc).toString() == u"S";
        lidas.append(l);
    }
    qryLojaSAP.finish();
    lojas = std::move(lidas);
}

void TdtmParametros::log(const QString &mensagem) const
{
    if (m_opcoes.log)
        m_opcoes.log(TTipoLog::tlGeral, TTipoMensagem::teConexao, mensagem, RDadosLoja(), 0);
}

// Runs one load from start to end: picks the settings, reads the stores, publishes. Faults of the
// file and a failure of the central database are logged and don't stop the publishing. Messages
// are logged on a change of state, not on each load, with m_falhaIni and m_falhaCentral
// remembering the last state.
void TdtmParametros::carregarParametrosSistema()
{
    const auto atual = parametros();
    // Starts as a copy of the snapshot in use, so whatever this load fails to renew keeps its
    // present value, the store list included.
    auto novos = std::make_shared<RParametrosSistema>(*atual);
    const QString arquivo = m_opcoes.pasta + QStringLiteral("/ParametrosSistema.ini");
    QStringList falhas;
    QMap<QString, QString> secoes;
    auto lido = std::make_shared<RParametrosSistema>(*atual);
    lerIni(arquivo, *lido, &falhas, &secoes);
    // Compared only when the file is otherwise good. If the last good file had [Oracle] and [RFC]
    // and this one ends after [Oracle], [RFC] is reported; without this test its settings would
    // quietly fall back to defaults. A section removed on purpose is held back in the same way.
    if (falhas.isEmpty() && m_secoesBoas) {
        // A section the good settings were read from is gone (a file cut short, say).
        for (auto s = m_secoesBoas->cbegin(); s != m_secoesBoas->cend(); ++s)
            if (!secoes.contains(s.key()))
                falhas.append(QStringLiteral("seção [%1] ausente").arg(s.value()));
    }
    // The file is taken whole or not at all: one bad interval keeps every earlier setting in
    // force, so old and new values never mix.
    if (falhas.isEmpty()) {
        novos = std::move(lido);
        m_secoesBoas = secoes;
        if (!m_falhaIni.isEmpty())
            log(QStringLiteral("Arquivo de configuração %1 lido sem erros: as configurações dele "
                               "estão em uso.")
                    .arg(arquivo));
        m_falhaIni.clear();
    } else {
        // Until a file has been read without faults there are no good settings to keep, so the
        // readable values are used, with defaults for the others.
        if (!m_secoesBoas)
            novos = std::move(lido); // nothing better yet
        const QString falha = falhas.join(QStringLiteral("; "));
        // The same faults are logged once, however many loads meet them; a different set of faults
        // is logged again.
        if (falha != m_falhaIni)
            log(QStringLiteral("Erro no arquivo de configuração %1: %2. %3")
                    .arg(arquivo, falha,
                         m_secoesBoas
                             ? QStringLiteral("Continuam em uso as últimas configurações válidas.")
                             : QStringLiteral("Até ele ser corrigido valem os valores que puderam "
                                              "ser lidos e, para os demais, os padrões.")));
        m_falhaIni = falha;
    }
    // Compares what was in force with what will be. The default is to check, so a first load with
    // the check turned off is logged, and one with it on is silent.
    const bool verificava = atual->Centralizador.ConexaoRFC.VerificarCertificado;
    const bool verifica = novos->Centralizador.ConexaoRFC.VerificarCertificado;
    if (verificava != verifica)
        log(verifica ? QStringLiteral("[RFC] VerificarCertificado: os certificados dos servidores "
                                      "da RFC voltaram a ser verificados.")
                     : QStringLiteral("[RFC] VerificarCertificado=0: os certificados dos "
                                      "servidores da RFC não são verificados; usuário e senha da "
                                      "RFC vão a quem responder no endereço configurado."));
    try {
        // Reads with the settings about to be published, so a corrected host or service name takes
        // effect in this same load. If it fails, those settings are still published, with the
        // previous stores.
        lerLojas(novos->Lojas, *novos);
        if (m_falhaCentral)
            log(QStringLiteral("Parâmetros do sistema carregados de novo: a conexão com o banco "
                               "central voltou."));
        m_falhaCentral = false;
    } catch (const std::exception &e) {
        // Logged when the outage starts, not on every load; a load cut by the service's stop is
        // no outage.
        if (!TConexaoBanco::paradaDaThread().stop_requested()) {
            if (!m_falhaCentral)
                log(QStringLiteral("Erro ao tentar carregar os parâmetros do sistema.\r\n"
                                   "Mensagem de Erro: ") +
                    causaErro(QString::fromUtf8(e.what())));
            m_falhaCentral = true;
        }
    }
    {
        // The pointer and the generation change under one lock, so a thread that sees the new
        // number also gets this snapshot or a later one. The number rises on each load, even when
        // no value differs.
        std::lock_guard lock(m_mutex);
        m_atual = std::move(novos);
        ++m_geracao;
    }
    m_mudou.notify_all();
}

// Take this number before calling parametros(). In the opposite order, a load that ends between
// the two calls would leave the caller with the old snapshot and the new number, and
// aguardarMudanca would not report it.
std::uint64_t TdtmParametros::geracao() const
{
    std::lock_guard lock(m_mutex);
    return m_geracao;
}

bool TdtmParametros::aguardarMudanca(std::stop_token parada,
                                     std::chrono::steady_clock::time_point ate,
                                     std::uint64_t vista) const
{
    std::unique_lock lock(m_mutex);
    // Tests for a different number, not for a signal, so a load that ended before the call counts:
    // with `vista` 3 and the generation at 5 it returns true at once. False means that `ate`
    // passed or a stop was requested with no new load.
    return m_mudou.wait_until(lock, parada, ate, [&] { return m_geracao != vista; });
}
