/*
 * Copies the daily Z reductions (fiscal printer closings) of one store from its Firebird database
 * into the central PostgreSQL database, one header with its tax lines per unit, printer, serial
 * and day. A pass opens the store connection, then the central one, reads the candidate groups
 * into memory and handles them one by one: lookup by identity, balance check against the day's
 * totalizers, one central transaction for header and lines, then the store flags in a separate
 * store transaction. The central commit comes before the flags, so a pass cut between the two is
 * completed by a later one, which finds the identity and only flags. A record that fails is set
 * aside and the loop goes on, while a lost connection ends the pass. Settings and switches come
 * from the shared TdtmParametros, which also holds the store outages common to the workers.
 */
#include "sap_service/dtmreducaozloja.h"

#include "sap_service/avisofalha.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/leituraloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/passoloja.h"
#include "sap_service/transacaofirebird.h"
#include "sap_service/uutils.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <utility>

using namespace PassoLoja;

namespace {

// Groups of 60M rows (unit, day, serial, PDV). Store dates may carry a time of day: rows are
// grouped by day, and every other query of the copy compares by day with a half-open range that
// keeps the indexes. The balance of the
// gross sale against the day's 60A totalizers is checked per record (kSqlTotaisDiaLoja).
const char *const kSqlReducaoZLoja =
    "SELECT G.* FROM (SELECT MM.TFIS_UNIDADE_FK_PK AS NUMERO_LOJA_UK, "
    "MAX(MM.TFIS_NUMERO_MAQUINA_PK) AS NUMERO_IMPRESSORA_UK, "
    "MM.TFIS_NUMERO_SERIE_PK AS NUMERO_SERIE_IMPRESSORA_UK, MIN(MM.TFIS_DATA_EMISSAO_PK) AS "
    "DATA_MOVIMENTO, "
    "MM.TFIS_CAIXA_FK_PK AS NUMERO_CAIXA, MAX(MM.TFIS_HORA_EMISSAO_RZ) AS HORA_MOVIMENTO_UK, "
    "MAX(MM.TFIS_ULTIMO_DOCUMENTO) AS COO, MAX(MM.TFIS_ULTIMO_DOCUMENTO) AS COO_FINAL, "
    "MAX(MM.TFIS_DATA_EMISSAO_RZ) AS DATA_HORA_GRAVACAO, MIN(MM.TFIS_PRIMEIRO_DOCUMENTO) AS "
    "COO_INICIAL, "
    "MAX(MM.TFIS_VALOR_TOTALIZADOR) - MAX(MM.TFIS_VENDA_BRUTA) AS GT_INICIAL, "
    "MAX(MM.TFIS_VALOR_TOTALIZADOR) AS GT_FINAL, "
    "MAX(MM.TFIS_CONTADOR_REDUCAO_Z) AS CONTADOR_REDUCAO_Z, MAX(MM.TFIS_CONTADOR_REINICIO) AS CRO, "
    "MAX(MM.TFIS_VENDA_BRUTA) AS VALOR_ACUMULADO, MAX(MM.TFIS_VALOR_ACRESCIMO) AS ACRESCIMOS_ICMS, "
    "MAX(MM.TFIS_DATA_HORA_INTEGRACAO) AS DATA_HORA_INTEGRACAO_PDV, MAX(COALESCE(MM.TFIS_NFCE, "
    "_WIN1252 'N')) AS VIRTUAL, COUNT(DISTINCT MM.TFIS_CONTADOR_REDUCAO_Z) AS QTD_REDUCOES "
    "FROM TFIS_REGISTRO60M MM WHERE MM.TFIS_NUMERO_SERIE_PK IS NOT NULL AND "
    "(((:TIPO_EXTRACAO = 'F') AND (MM.TFIS_INTEGRADO = 'N') AND (MM.TFIS_DATA_EMISSAO_PK >= "
    ":DATA_INICIAL_N)) OR "
    "((:TIPO_EXTRACAO = 'D') AND (MM.TFIS_DATA_EMISSAO_PK >= :DATA_INICIAL) AND "
    "(MM.TFIS_DATA_EMISSAO_PK < :DATA_FINAL_SEGUINTE))) "
    "GROUP BY MM.TFIS_UNIDADE_FK_PK, EXTRACT(YEAR FROM MM.TFIS_DATA_EMISSAO_PK), "
    "EXTRACT(MONTH FROM MM.TFIS_DATA_EMISSAO_PK), EXTRACT(DAY FROM MM.TFIS_DATA_EMISSAO_PK), "
    "MM.TFIS_NUMERO_SERIE_PK, MM.TFIS_CAIXA_FK_PK) G "
    "ORDER BY G.DATA_MOVIMENTO, G.NUMERO_IMPRESSORA_UK";

// Discounts and cancellations of the day (60A "DESC" / "CANC") and the sum of all its totalizers.
const char *const kSqlTotaisDiaLoja =
    "SELECT SUM(CASE WHEN A.TFIS_SITUACAO_TRIBUTARIA_PK = 'DESC' THEN "
    "ROUND(A.TFIS_TOTALIZADOR_PARCIAL, 2) ELSE 0 END) "
    "AS DESCONTOS_ICMS, SUM(CASE WHEN A.TFIS_SITUACAO_TRIBUTARIA_PK = 'CANC' THEN "
    "ROUND(A.TFIS_TOTALIZADOR_PARCIAL, 2) "
    "ELSE 0 END) AS CANCELAMENTOS_ICMS, SUM(A.TFIS_TOTALIZADOR_PARCIAL) AS SOMA_ITENS "
    "FROM TFIS_REGISTRO60A A WHERE A.TFIS_UNIDADE_FK_PK = :UNIDADE "
    "AND A.TFIS_DATA_EMISSAO_PK >= :DATA AND A.TFIS_DATA_EMISSAO_PK < :DATA_SEGUINTE "
    "AND A.TFIS_NUMERO_SERIE_PK = :SERIE";

// The rate of each line is read from its code by aliquotaSituacao(), which names a code that does
// not read.
const char *const kSqlReducaoZItemLoja =
    "SELECT A.TFIS_SITUACAO_TRIBUTARIA_PK AS SITUACAO, A.TFIS_TOTALIZADOR_PARCIAL AS "
    "VALOR_IMPOSTO "
    "FROM TFIS_REGISTRO60A A WHERE A.TFIS_UNIDADE_FK_PK = :UNIDADE "
    "AND A.TFIS_DATA_EMISSAO_PK >= :DATA AND A.TFIS_DATA_EMISSAO_PK < :DATA_SEGUINTE "
    "AND A.TFIS_NUMERO_SERIE_PK = :SERIE AND A.TFIS_SITUACAO_TRIBUTARIA_PK NOT IN ('CANC', 'ACRE', "
    "'DESC') "
    "ORDER BY A.TFIS_SITUACAO_TRIBUTARIA_PK";

// Operations 3 and 4 add up to the withdrawals and operation 2 to the supplies of one PDV over one
// day. An aggregate without GROUP BY yields one row even when nothing matches; its sums are then
// NULL, which moeda() turns into zero.
const char *const kSqlSangriaSuprimento =
    "SELECT SUM(CASE WHEN O.TCXA_OPERACAO_PK IN (3, 4) THEN COALESCE(O.TCXA_VALOR_OPERACAO, 0) "
    "ELSE 0 END) AS SANGRIA, "
    "SUM(CASE WHEN O.TCXA_OPERACAO_PK = 2 THEN COALESCE(O.TCXA_VALOR_OPERACAO, 0) ELSE 0 END) AS "
    "SUPRIMENTO "
    "FROM TCXA_OPERACAO O WHERE O.TCXA_UNIDADE_FK_PK = :UNIDADE AND O.TCXA_CAIXA_FK_PK = :CAIXA "
    "AND O.TCXA_DATA_PK >= :INICIO AND O.TCXA_DATA_PK < :FIM";

// Every store row of a copied identity (unit, serial, day) is flagged: a row left 'N' would make
// its group selectable for ever.
const char *const kSqlAtualizaReducaoZLoja =
    "UPDATE TFIS_REGISTRO60M SET TFIS_INTEGRADO = 'S' WHERE TFIS_UNIDADE_FK_PK = :UNIDADE "
    "AND TFIS_DATA_EMISSAO_PK >= :DATA AND TFIS_DATA_EMISSAO_PK < :DATA_SEGUINTE "
    "AND TFIS_NUMERO_SERIE_PK = :SERIE";
// Unlike the item query, this one does not leave out DESC, CANC and ACRE: all totalizers of the
// day are flagged, in the same transaction as their 60M rows.
const char *const kSqlAtualizaReducaoZItemLoja =
    "UPDATE TFIS_REGISTRO60A SET TFIS_INTEGRADO = 'S' WHERE TFIS_UNIDADE_FK_PK = :UNIDADE "
    "AND TFIS_DATA_EMISSAO_PK >= :DATA AND TFIS_DATA_EMISSAO_PK < :DATA_SEGUINTE "
    "AND TFIS_NUMERO_SERIE_PK = :SERIE";

// The central column holds the day together with the hour of the reduction, so equality with the
// bare day would miss it. The half-open range finds a reduction of 22:40 from the midnight that
// starts its day to the next midnight, excluded.
const char *const kSqlConsultaReducaoZ =
    "SELECT COUNT(*) FROM TREDUCAOZ R WHERE R.NUMERO_LOJA_UK = :NUMERO_LOJA AND "
    "R.NUMERO_IMPRESSORA_UK = :NUMERO_IMPRESSORA "
    "AND R.NUMERO_SERIE_IMPRESSORA_UK = :NUMERO_SERIE AND R.DATA_HORA_MOVIMENTO_UK >= :DATA_HORA "
    "AND R.DATA_HORA_MOVIMENTO_UK < :DATA_HORA_SEGUINTE";

// The syntax is PostgreSQL's, whatever the constant's name says. The conflict target uses the date
// of the movement, not its hour, so a second insert for the same store, printer, serial and day
// does nothing and RETURNING then gives no row, which is how the caller notices it. Amounts are
// bound as decimal text and cast to numeric, so they do not pass through binary floating point on
// the way in.
const char *const kSqlReducaoZOracle =
    "INSERT INTO TREDUCAOZ (ID_PK, NUMERO_LOJA_UK, NUMERO_PDV_UK, NUMERO_IMPRESSORA_UK, "
    "NUMERO_SERIE_IMPRESSORA_UK, "
    "DATA_HORA_MOVIMENTO_UK, COO, DATA_HORA_GRAVACAO, COO_INICIAL, COO_FINAL, GT_INICIAL, "
    "GT_FINAL, CONTADOR_REDUCAO_Z, "
    "CRO, VALOR_ACUMULADO, DESCONTOS_ICMS, ACRESCIMOS_ICMS, CANCELAMENTOS_ICMS, SANGRIA, "
    "SUPRIMENTO, INTEGRADO, "
    "OBSERVACAO_INTEGRACAO, XML_ENVIO, XML_RETORNO, CODIGO_MSG, DATA_HORA_INTEGRACAO_PDV, VIRTUAL) "
    "VALUES "
    "(nextval('seq_reducaoz'), :LOJA, :PDV, :IMPRESSORA, :SERIE, :MOVIMENTO, :COO, :GRAVACAO, "
    ":COO_INICIAL, :COO_FINAL, "
    "CAST(:GT_INICIAL AS numeric), CAST(:GT_FINAL AS numeric), :CONTADOR, :CRO, CAST(:ACUMULADO AS "
    "numeric), "
    "CAST(:DESCONTOS AS numeric), CAST(:ACRESCIMOS AS numeric), CAST(:CANCELAMENTOS AS numeric), "
    "CAST(:SANGRIA AS numeric), CAST(:SUPRIMENTO AS numeric), 'N', NULL, '', '', NULL, "
    ":INTEGRACAO_PDV, :VIRTUAL) "
    "ON CONFLICT (NUMERO_LOJA_UK, NUMERO_IMPRESSORA_UK, NUMERO_SERIE_IMPRESSORA_UK, "
    "(DATA_HORA_MOVIMENTO_UK::date)) DO NOTHING "
    "RETURNING ID_PK";

// REDUCAO is the ID_PK returned by the header insert, so this can run only after it and inside the
// same transaction.
const char *const kSqlReducaoZItemOracle =
    "INSERT INTO TREDUCAOZ_ITEM (ID_PK, NUMERO_REDUCAOZ_FK_UK, COO_UK, SEQUENCIA_UK, "
    "CODIGO_IMPOSTO_SAP, ALIQUOTA, "
    "DIREITO_FISCAL, SITUACAO_TRIBUTARIA, VALOR_IMPOSTO) VALUES (nextval('seq_reducaoz_item'), "
    ":REDUCAO, :COO, "
    ":SEQUENCIA, :CODIGO, CAST(:ALIQUOTA AS numeric), :DIREITO, :SITUACAO, CAST(:VALOR AS "
    "numeric))";

// A rate of zero switches the rate condition off: situation F with 0 matches on the situation
// alone, while T with 17.00 also needs a row whose ALIQUOTA is 17. At most one row comes back.
const char *const kSqlTransacaoItemImposto =
    "SELECT * FROM TTRANSACAO_ITEM_IMPOSTO I WHERE TRIM(I.SITUACAO_TRIBUTARIA_ZEMORA) = :SITUACAO "
    "AND ((CAST(:ALIQUOTA AS numeric) = 0) OR (I.ALIQUOTA = CAST(:ALIQUOTA AS numeric))) LIMIT 1";

// Drops trailing spaces, such as the padding of CHAR columns, and keeps leading ones: "AB  " gives
// "AB". NULL gives an empty string.
QString texto(const QVariant &v)
{
    QString s = v.toString();
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}
// Text that is empty or only spaces becomes a NULL of string type, so the central column receives
// NULL and not an empty string.
QVariant textoOuNulo(const QVariant &v)
{
    const QString s = texto(v);
    return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}
// A NULL amount is zero (an empty sum); a value that does not read as a number is the record's
// error.
TCurrency moeda(const QVariant &v)
{
    bool ok = v.isNull();
    const double n = v.isNull() ? 0.0 : v.toDouble(&ok);
    if (!ok)
        throw EServico(
            QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return TCurrency::FromDouble(n);
}

// The time of the reduction: an empty one is midnight (a NULL date-time is zero), one that does
// not read is the record's error.
QTime horaReducao(const QString &hora)
{
    if (hora.isEmpty())
        return QTime(0, 0);
    // The form with seconds is tried first, then the one without: "23:15" fails the first and
    // reads as 23:15:00 in the second. The caller has already removed trailing spaces, which would
    // make both fail.
    QTime lida = QTime::fromString(hora, QStringLiteral("HH:mm:ss"));
    if (!lida.isValid())
        lida = QTime::fromString(hora, QStringLiteral("HH:mm"));
    if (!lida.isValid())
        throw EServico(
            QStringLiteral("Hora inválida em TFIS_REGISTRO60M.TFIS_HORA_EMISSAO_RZ: '%1'.")
                .arg(textoLegivel(hora)));
    return lida;
}

// The rate of a 60A tax situation: 0 for F, I and N, else the code as a number with 2 decimals
// divided by 100 ("1700" gives 17.00); a code that reads as neither is the record's error.
TCurrency aliquotaSituacao(const QString &codigo)
{
    // These three codes carry no rate and are not numbers, so they must be taken out before the
    // numeric reading below, which would refuse them.
    if (codigo == u"F" || codigo == u"I" || codigo == u"N")
        return TCurrency();
    TCurrency valor;
    if (!TCurrency::TryFromSqlText(codigo, &valor))
        throw EServico(
            QStringLiteral("Situação tributária inválida em "
                           "TFIS_REGISTRO60A.TFIS_SITUACAO_TRIBUTARIA_PK: '%1' não é F, I, N "
                           "nem uma alíquota.")
                .arg(textoLegivel(codigo)));
    // The division is done on the scaled integer, so no floating point rounding enters the rate
    // that is later compared for equality in the tax lookup.
    return TCurrency::FromScaled(valor.Round(2).Scaled() / 100);
}
// The record's identity is already in the central database: nothing to insert.
struct JaCopiada
{
};

// An unset date becomes 30 December 1899, the zero of Delphi date-times, so that a real date is
// bound. An invalid date would go as NULL and make its comparison match nothing. As a start it
// lets every later row through; as an end, plus one day, it excludes them all.
QDate dataOuZero(const QDate &d)
{
    return d.isValid() ? d : QDate(1899, 12, 30);
}

} // namespace

// Only the two connection objects are made here; AbrirConexoes() opens them at each pass.
// dbIntegracaoReducaoZ is the store's Firebird database and dbRetail the central one.
TdtmReducaoZLoja::TdtmReducaoZLoja(const TdtmParametros &parametros, std::int32_t threadID,
                                   std::int32_t lojaSAP, TEscritaLog escritaLog)
    : m_parametros(parametros), m_escritaLog(std::move(escritaLog)), FLojaSAP(lojaSAP),
      FThreadID(threadID),
      dbIntegracaoReducaoZ(std::make_unique<TConexaoBanco>(QStringLiteral("dbIntegracaoReducaoZ"))),
      dbRetail(std::make_unique<TConexaoBanco>(QStringLiteral("dbRetail")))
{
}

TdtmReducaoZLoja::~TdtmReducaoZLoja()
{
    FecharConexoes();
}

// Both connections are checked even when the first is lost, so one call closes whichever are gone.
// It therefore changes state: a caller that gets true must stop using the queries of this pass.
bool TdtmReducaoZLoja::conexaoPerdida()
{
    bool perdida = false;
    for (TConexaoBanco *c : {dbRetail.get(), dbIntegracaoReducaoZ.get()}) {
        if (c->perdida()) {
            c->fechar();
            perdida = true;
        }
    }
    return perdida;
}

// Looked up afresh on each call, so a reload of the settings shows at the next call. When the
// store is not in the list, the result is a default RDadosLoja, because the return value is not
// checked here.
RDadosLoja TdtmReducaoZLoja::loja() const
{
    RDadosLoja l;
    m_parametros.DadosLoja(FLojaSAP, l);
    return l;
}

// Needs three things: the store is in the list, its own switch is on and the general switch of the
// central settings is on. The lookup must stay first, since it fills the structure the second test
// reads.
bool TdtmReducaoZLoja::copiaAtiva() const
{
    RDadosLoja l;
    return m_parametros.DadosLoja(FLojaSAP, l) && l.ReducaoZ.Ativa &&
           m_parametros.parametros()->Centralizador.ReducaoZ.Ativa;
}

// A message that arrives after the pass was closed is dropped. The store data that goes with each
// message is looked up at the moment of logging.
void TdtmReducaoZLoja::log(const QString &mensagem) const
{
    if (passoEncerrado())
        return; // the worker logs the overrun once
    m_escritaLog(TTipoLog::tlGeral, TTipoMensagem::teSistema, mensagem, loja(), FThreadID);
}

// The outage of a store is kept in the register shared through the parameters, not in this object,
// so the workers of the same store see the same outage.
bool TdtmReducaoZLoja::AbrirConexaoReducaoZ()
{
    return abrirConexaoLoja(*dbIntegracaoReducaoZ, loja(), m_parametros.falhasLoja(),
                            [this](const QString &mensagem) { log(mensagem); });
}

bool TdtmReducaoZLoja::AbrirConexaoRetail()
{
    const RConexaoOracle c = m_parametros.parametros()->Centralizador.ConexaoOracle;
    // This text serves the log messages only; the connection itself is made from the settings
    // structure. Direct mode gives "host:5432:instance", the other "host/instance".
    const QString servidor =
        c.ModoDireto ? QString(c.HostOracle + QStringLiteral(":5432:") + c.InstanceOracle)
                     : QString(c.HostOracle + u'/' + c.InstanceOracle);
    try {
        const bool aberta = dbRetail->abrirCentral(c);
        if (aberta && m_falhaCentral.terminou(QString()))
            log(QStringLiteral("Conexão restabelecida com: ") + servidor);
        // A plain false, without an exception, neither logs nor ends the outage: the recovery
        // message needs a connection that really opened.
        return aberta;
    } catch (const std::exception &e) {
        // Logged when the outage starts, not on every pass.
        if (m_falhaCentral.comecou(QString(), QString()))
            log(QStringLiteral("Erro ao tentar conectar em: ") + servidor +
                QStringLiteral("\r\nMensagem de Erro: ") + causaErro(QString::fromUtf8(e.what())));
        return false;
    }
}

// The store is opened first and the central connection is tried only if that worked, so a store
// that is down takes no central connection.
bool TdtmReducaoZLoja::AbrirConexoes()
{
    // The exchange reads and clears the refusal in one step, so a failed early attach costs
    // exactly one pass and the following one tries the store again.
    if (std::exchange(m_lojaRecusada, false))
        return false; // its attach just failed, and was logged
    return AbrirConexaoReducaoZ() && AbrirConexaoRetail();
}

// Tells whether an early attach by abrirLojaAntes() has any use: with the copy switched off, or
// the store already open, there is nothing to do.
bool TdtmReducaoZLoja::lojaPorAbrir()
{
    return copiaAtiva() && !dbIntegracaoReducaoZ->aberta();
}

// Opens the store connection ahead of the pass and keeps only the failure. AbrirConexoes()
// consumes it, so the same attach is not tried twice in a row.
void TdtmReducaoZLoja::abrirLojaAntes()
{
    m_lojaRecusada = !AbrirConexaoReducaoZ();
}

// The key of the store's server, under which TdtmParametros::passosServidor() keeps the turns of
// the passes. It is empty while the copy is switched off.
QString TdtmReducaoZLoja::servidorLoja()
{
    return copiaAtiva() ? TConexaoBanco::chaveServidorLoja(loja().ConexaoFirebird.HostFirebird)
                        : QString();
}

void TdtmReducaoZLoja::FecharConexaoReducaoZ() noexcept
{
    dbIntegracaoReducaoZ->fechar();
}
void TdtmReducaoZLoja::FecharConexaoRetail() noexcept
{
    dbRetail->fechar();
}

void TdtmReducaoZLoja::FecharConexoes() noexcept
{
    FecharConexaoReducaoZ();
    FecharConexaoRetail();
}

// Both connections are cancelled because a pass alternates between them and may be waiting on
// either.
void TdtmReducaoZLoja::cancelDatabase() noexcept
{
    dbRetail->cancelar();
    dbIntegracaoReducaoZ->cancelar();
}

void TdtmReducaoZLoja::anotarCorte() noexcept
{
    anotarCorteDe(*dbRetail, *dbIntegracaoReducaoZ);
}

// The store number, as text, is the key that tells this store apart in the shared register; the
// central outage belongs to this object alone. emFalha() must use the same key.
bool TdtmReducaoZLoja::registrarCorte() noexcept
{
    return registrarCorteDe(m_falhaCentral, m_parametros.falhasLoja(), QString::number(FLojaSAP));
}

bool TdtmReducaoZLoja::emFalha() noexcept
{
    return emFalhaDe(m_falhaCentral, m_parametros.falhasLoja(), QString::number(FLojaSAP));
}

// Without both connections the pass does nothing; the opening methods have already logged the
// reason. The result of the copy is not needed here, since the copy logs its own errors.
void TdtmReducaoZLoja::executarPasso()
{
    if (AbrirConexoes())
        integrarReducaoZ();
}

// Returns false only when the statements could not be prepared or the groups could not be read.
// Anything later gives true, even a pass ended by a switch turned off or by a lost connection.
bool TdtmReducaoZLoja::integrarReducaoZ()
{
    QSqlDatabase banco = dbIntegracaoReducaoZ->db();
    QSqlDatabase central = dbRetail->db();
    // The extraction mode and dates are taken once and hold for the whole pass, even if the
    // settings are reloaded meanwhile; only the on and off switches are read again per record.
    const RDadosLoja l = loja();
    const QString mensagemErro =
        QStringLiteral("Erro ao tentar enviar redução Z para o Oracle.\r\nMensagem de Erro: ");
    QVector<QSqlRecord> registros;
    // The central statements of the pass, prepared once; the store's are kept prepared on the
    // store connection from one pass to the next.
    QSqlQuery consulta(central), cab(central), imposto(central), item(central);
    // From here on this name means the store connection and hides the method loja(); the store's
    // settings are in l.
    TConexaoBanco &loja = *dbIntegracaoReducaoZ;
    try {
        preparar(consulta, QString::fromLatin1(kSqlConsultaReducaoZ));
        preparar(cab, QString::fromLatin1(kSqlReducaoZOracle));
        preparar(imposto, QString::fromLatin1(kSqlTransacaoItemImposto));
        preparar(item, QString::fromLatin1(kSqlReducaoZItemOracle));
        // All four parameters are bound in both modes, because the statement names them all. Mode
        // F uses only the integration start, mode D the two extraction dates. One day is added to
        // the last date so that an end on the 31st still takes a row of the 31st at 18:00.
        registros = LeituraLoja::linhasLoja(
            loja, QString::fromLatin1(kSqlReducaoZLoja),
            {{QStringLiteral(":TIPO_EXTRACAO"), l.TipoExtracao},
             {QStringLiteral(":DATA_INICIAL_N"),
              QDateTime(dataOuZero(l.DataInicioIntegracao), QTime(0, 0))},
             {QStringLiteral(":DATA_INICIAL"),
              QDateTime(dataOuZero(l.DataInicioExtracao), QTime(0, 0))},
             {QStringLiteral(":DATA_FINAL_SEGUINTE"),
              QDateTime(dataOuZero(l.DataFimExtracao).addDays(1), QTime(0, 0))}});
    } catch (const std::exception &e) {
        log(mensagemErro + causaErro(QString::fromUtf8(e.what())));
        return false;
    }

    // The groups are already in memory, so the other store reads and the flag updates of the loop
    // do not disturb an open cursor.
    for (const QSqlRecord &r : std::as_const(registros)) {
        const QVariant unidade = r.value(QStringLiteral("NUMERO_LOJA_UK"));
        const QVariant impressora = r.value(QStringLiteral("NUMERO_IMPRESSORA_UK"));
        // Trimmed once, so that the lookup, the insert and the flag updates all use the same form
        // of the serial.
        const QString serie = texto(r.value(QStringLiteral("NUMERO_SERIE_IMPRESSORA_UK")));
        // The group holds rows of one day only, so cutting the time off its earliest date gives
        // the day of them all.
        const QDate dia = r.value(QStringLiteral("DATA_MOVIMENTO")).toDate();
        const QDateTime diaInicio(dia, QTime(0, 0));
        const QDateTime diaSeguinte(dia.addDays(1), QTime(0, 0));
        // This text has two uses: it names the record in the log and it is the key under which
        // m_recusados remembers it, so it must come out the same at every pass.
        const QString registro =
            QStringLiteral("TFIS_REGISTRO60M TFIS_UNIDADE_FK_PK=%1, TFIS_NUMERO_MAQUINA_PK=%2, "
                           "TFIS_NUMERO_SERIE_PK=%3, TFIS_DATA_EMISSAO_PK=%4")
                .arg(unidade.toString(), impressora.toString(), textoLegivel(serie),
                     dia.toString(QStringLiteral("dd/MM/yyyy")));
        // Each record has its own try, so a faulty one does not stop those after it.
        try {
            // 3.1 The switches, read again before every record.
            if (!copiaAtiva())
                return true;
            // The record's own texts, before anything is written: one that does not read is its
            // error.
            recusarTextoNulo(serie, QStringLiteral("TFIS_REGISTRO60M.TFIS_NUMERO_SERIE_PK"));
            const QVariant virtualNfce = textoOuNulo(r.value(QStringLiteral("VIRTUAL")));
            recusarTextoNulo(virtualNfce.toString(), QStringLiteral("TFIS_REGISTRO60M.TFIS_NFCE"));
            // Read before the lookup, so an unreadable hour refuses the record even when its
            // identity is already in the central database.
            const QTime horaRZ = horaReducao(texto(r.value(QStringLiteral("HORA_MOVIMENTO_UK"))));
            // 3.2 Identity in the central database.
            consulta.bindValue(QStringLiteral(":NUMERO_LOJA"), unidade);
            consulta.bindValue(QStringLiteral(":NUMERO_IMPRESSORA"), impressora);
            consulta.bindValue(QStringLiteral(":NUMERO_SERIE"), serie);
            consulta.bindValue(QStringLiteral(":DATA_HORA"), diaInicio);
            consulta.bindValue(QStringLiteral(":DATA_HORA_SEGUINTE"), diaSeguinte);
            // A record already in the central database skips the whole copy but still goes on to
            // the flags below. This is what completes a record whose central commit succeeded
            // while its store flags failed.
            if (!existente(consulta)) {
                // 3.3 Withdrawals and supplies of that PDV and day.
                const QVector<QSqlRecord> caixa = LeituraLoja::linhasLoja(
                    loja, QString::fromLatin1(kSqlSangriaSuprimento),
                    {{QStringLiteral(":UNIDADE"), unidade},
                     {QStringLiteral(":CAIXA"), r.value(QStringLiteral("NUMERO_CAIXA"))},
                     {QStringLiteral(":INICIO"), diaInicio},
                     {QStringLiteral(":FIM"), diaSeguinte}});
                TCurrency sangria, suprimento;
                if (!caixa.isEmpty()) {
                    sangria = moeda(caixa[0].value(0));
                    suprimento = moeda(caixa[0].value(1));
                }
                // The day's totals and taxed lines of that printer.
                const TTransacaoFirebird::Valores doDia{
                    {QStringLiteral(":UNIDADE"), unidade},
                    {QStringLiteral(":DATA"), diaInicio},
                    {QStringLiteral(":DATA_SEGUINTE"), diaSeguinte},
                    {QStringLiteral(":SERIE"), serie}};
                const QVector<QSqlRecord> descCanc =
                    LeituraLoja::linhasLoja(loja, QString::fromLatin1(kSqlTotaisDiaLoja), doDia);
                TCurrency descontos, cancelamentos;
                // Starts false, so a missing row or a NULL sum, meaning a day without totalizers,
                // counts as unbalanced. Example: a gross sale of 100.00 passes with taxed lines of
                // 80.00 and 15.00 and a DESC of 5.00.
                bool equilibrada = false;
                if (!descCanc.isEmpty()) {
                    const QSqlRecord &totais = descCanc[0];
                    // The totals are read by position, so these indexes must follow the column
                    // order of kSqlTotaisDiaLoja: discounts, cancellations, sum of all.
                    descontos = moeda(totais.value(0));
                    cancelamentos = moeda(totais.value(1));
                    // The gross sale equals the sum of the day's totalizers (2 decimals).
                    equilibrada = !totais.value(2).isNull() &&
                                  moeda(totais.value(2)).Round(2) ==
                                      moeda(r.value(QStringLiteral("VALOR_ACUMULADO"))).Round(2);
                }
                if (!equilibrada)
                    continue; // not copied, not flagged, until the store data is corrected
                // 3.5 The day's tax lines, each rate read from its code.
                struct LinhaImposto
                {
                    QString codigo;
                    TCurrency aliquota, valor;
                };
                // The lines are read and converted before the central transaction opens, so an
                // unreadable code or amount refuses the record with nothing to undo, and no store
                // read holds that transaction open.
                QVector<LinhaImposto> impostos;
                for (const QSqlRecord &li : LeituraLoja::linhasLoja(
                         loja, QString::fromLatin1(kSqlReducaoZItemLoja), doDia)) {
                    const QString codigo = texto(li.value(QStringLiteral("SITUACAO"))).trimmed();
                    impostos.append({codigo, aliquotaSituacao(codigo),
                                     moeda(li.value(QStringLiteral("VALOR_IMPOSTO")))});
                }

                // 3.4 Header, 3.5/3.6 tax lines, 3.7 commit: all or nothing.
                if (!central.transaction())
                    throw EServico(central.lastError().text().trimmed());
                // From here to the commit, whatever is thrown passes through the rollback,
                // including JaCopiada, which is not an error.
                try {
                    cab.bindValue(QStringLiteral(":LOJA"), unidade);
                    cab.bindValue(QStringLiteral(":PDV"), r.value(QStringLiteral("NUMERO_CAIXA")));
                    cab.bindValue(QStringLiteral(":IMPRESSORA"), impressora);
                    cab.bindValue(QStringLiteral(":SERIE"), serie);
                    // Joins the store's day with the hour of the reduction: day 5 and "22:40" give
                    // day 5 at 22:40. The lookup and the conflict rule work by day, so the hour
                    // does not change the identity.
                    cab.bindValue(QStringLiteral(":MOVIMENTO"), QDateTime(dia, horaRZ));
                    cab.bindValue(QStringLiteral(":COO"), r.value(QStringLiteral("COO")));
                    cab.bindValue(QStringLiteral(":GRAVACAO"),
                                  r.value(QStringLiteral("DATA_HORA_GRAVACAO")).toDateTime());
                    cab.bindValue(QStringLiteral(":COO_INICIAL"),
                                  r.value(QStringLiteral("COO_INICIAL")));
                    cab.bindValue(QStringLiteral(":COO_FINAL"),
                                  r.value(QStringLiteral("COO_FINAL")));
                    cab.bindValue(QStringLiteral(":GT_INICIAL"),
                                  moeda(r.value(QStringLiteral("GT_INICIAL"))).ToSqlText());
                    cab.bindValue(QStringLiteral(":GT_FINAL"),
                                  moeda(r.value(QStringLiteral("GT_FINAL"))).ToSqlText());
                    cab.bindValue(QStringLiteral(":CONTADOR"),
                                  r.value(QStringLiteral("CONTADOR_REDUCAO_Z")));
                    cab.bindValue(QStringLiteral(":CRO"), r.value(QStringLiteral("CRO")));
                    // Kept in a variable because it is compared again after the commit with the
                    // sum of the lines.
                    const TCurrency acumulado = moeda(r.value(QStringLiteral("VALOR_ACUMULADO")));
                    cab.bindValue(QStringLiteral(":ACUMULADO"), acumulado.ToSqlText());
                    cab.bindValue(QStringLiteral(":DESCONTOS"), descontos.ToSqlText());
                    cab.bindValue(QStringLiteral(":ACRESCIMOS"),
                                  moeda(r.value(QStringLiteral("ACRESCIMOS_ICMS"))).ToSqlText());
                    cab.bindValue(QStringLiteral(":CANCELAMENTOS"), cancelamentos.ToSqlText());
                    cab.bindValue(QStringLiteral(":SANGRIA"), sangria.ToSqlText());
                    cab.bindValue(QStringLiteral(":SUPRIMENTO"), suprimento.ToSqlText());
                    const QVariant integracao = r.value(QStringLiteral("DATA_HORA_INTEGRACAO_PDV"));
                    // A missing date is bound as a NULL of date-time type, so that the driver does
                    // not have to send an untyped value.
                    cab.bindValue(QStringLiteral(":INTEGRACAO_PDV"),
                                  integracao.isNull() ? QVariant(QMetaType::fromType<QDateTime>())
                                                      : QVariant(integracao.toDateTime()));
                    cab.bindValue(QStringLiteral(":VIRTUAL"), virtualNfce);
                    executar(cab);
                    if (!cab.next()) {
                        // Already there (another writer copied it meanwhile): copied.
                        cab.finish();
                        // Thrown rather than skipped, so that the open transaction is rolled back
                        // on the way out and the record still reaches the flags.
                        throw JaCopiada(); // rolled back below
                    }
                    // The generated key must be read before finish(), which releases the result so
                    // that the prepared statement can run again for the next record.
                    const qlonglong id = cab.value(0).toLongLong();
                    cab.finish();

                    TCurrency somaTributada;
                    int sequencia = 0;
                    for (const auto &[codigo, aliquota, valor] : std::as_const(impostos)) {
                        const QString chave =
                            QStringLiteral("/S/F/N/I/DESC/CANC/ACRE/").contains(codigo)
                                ? codigo
                                : QStringLiteral("T");
                        imposto.bindValue(QStringLiteral(":SITUACAO"), chave);
                        imposto.bindValue(QStringLiteral(":ALIQUOTA"), aliquota.ToSqlText());
                        executar(imposto);
                        // The row is copied out before the query is released. It stays empty when
                        // no tax row matches.
                        QSqlRecord mapa;
                        if (imposto.next())
                            mapa = imposto.record();
                        imposto.finish();
                        // Without a matching tax row the three codes go in as NULL and the line is
                        // still inserted, with its rate and value.
                        auto campo = [&](const char *nome) {
                            return mapa.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                  : textoOuNulo(mapa.value(QLatin1String(nome)));
                        };
                        item.bindValue(QStringLiteral(":REDUCAO"), id);
                        item.bindValue(QStringLiteral(":COO"), r.value(QStringLiteral("COO")));
                        // Numbered from 1 within each reduction, in the order of the situation
                        // codes given by the item query.
                        item.bindValue(QStringLiteral(":SEQUENCIA"), ++sequencia);
                        item.bindValue(QStringLiteral(":CODIGO"), campo("codigo_imposto"));
                        item.bindValue(QStringLiteral(":ALIQUOTA"), aliquota.ToSqlText());
                        item.bindValue(QStringLiteral(":DIREITO"), campo("situacao_icms"));
                        item.bindValue(QStringLiteral(":SITUACAO"), campo("situacao_tributaria"));
                        item.bindValue(QStringLiteral(":VALOR"), valor.ToSqlText());
                        executar(item);
                        somaTributada += valor;
                    }
                    if (!central.commit())
                        throw EServico(central.lastError().text().trimmed());
                    // Two reductions of one day, say counters 120 and 121, fall into one group
                    // whose MAX columns keep 121, so 120 can only be reported. The message waits
                    // for the commit, so a failed copy does not announce it.
                    if (r.value(QStringLiteral("QTD_REDUCOES")).toInt() > 1)
                        log(QStringLiteral("Outra redução Z da mesma impressora e dia não foi "
                                           "copiada: copiado o contador %1 (loja %2, impressora "
                                           "%3, série %4, dia %5).")
                                .arg(r.value(QStringLiteral("CONTADOR_REDUCAO_Z")).toString(),
                                     unidade.toString(), impressora.toString(), serie,
                                     dia.toString(QStringLiteral("dd/MM/yyyy"))));
                    // The sender accepts a day only when the taxed lines, discounts and
                    // cancellations add up to the gross sale; this copy accepted it by all 60A
                    // totalizers (surcharges included).
                    const TCurrency somaEnvio = somaTributada + descontos + cancelamentos;
                    // The two checks differ by the surcharges. With lines of 80.00, DESC 5.00,
                    // CANC 5.00 and ACRE 10.00, a gross sale of 100.00 passes the balance check,
                    // but this sum is 90.00 and the warning is logged.
                    if (somaEnvio != acumulado)
                        log(QStringLiteral("Redução Z copiada que não será enviada ao SAP: venda "
                                           "bruta %1, soma das "
                                           "alíquotas, descontos e cancelamentos %2 (loja %3, "
                                           "impressora %4, série %5, dia %6).")
                                .arg(acumulado.ToSqlText(), somaEnvio.ToSqlText(),
                                     unidade.toString(), impressora.toString(), serie,
                                     dia.toString(QStringLiteral("dd/MM/yyyy"))));
                } catch (...) {
                    // The bare rethrow keeps the exception's type, which the handlers below need
                    // to tell an already copied record from a real error.
                    central.rollback();
                    throw;
                }
            }
        } catch (const JaCopiada &) {
            // flagged below like a record found by the lookup
        } catch (const std::exception &e) {
            const QString causa = causaErro(QString::fromUtf8(e.what()));
            // Asked before the record is blamed, since a dropped connection makes any statement
            // fail. The call also closes the lost connection.
            if (conexaoPerdida()) {
                log(mensagemErro + causa);
                m_recusados.aceitar(registro);
                return true; // not the record's fault: the next pass reconnects
            }
            // The record is set aside; logged again only when its cause changes.
            if (m_recusados.recusar(registro, causa))
                log(mensagemErro + causa + QStringLiteral("\r\nRegistro: ") + registro);
            // Skips the flags, so in mode F the store rows stay 'N' and the record is selected
            // again by the next pass.
            continue;
        }
        // Reached by a record just copied and by one found already there; both end any earlier
        // refusal.
        m_recusados.aceitar(registro);
        avancou();

        // 3.8 Store flags, incremental mode only; errors roll back without a log entry.
        if (l.TipoExtracao != u"F")
            continue;
        // The central copy is already committed, so a failure here loses nothing: the rows stay
        // 'N' and a later pass finds the identity and tries the flags again.
        try {
            TTransacaoFirebird transacao(banco);
            try {
                transacao.executar(QString::fromLatin1(kSqlAtualizaReducaoZLoja),
                                   {{QStringLiteral(":UNIDADE"), unidade},
                                    {QStringLiteral(":DATA"), diaInicio},
                                    {QStringLiteral(":DATA_SEGUINTE"), diaSeguinte},
                                    {QStringLiteral(":SERIE"), serie}});
                // Both updates share one transaction, so the header rows and the totalizers of a
                // day are flagged together or not at all.
                transacao.executar(QString::fromLatin1(kSqlAtualizaReducaoZItemLoja),
                                   {{QStringLiteral(":UNIDADE"), unidade},
                                    {QStringLiteral(":DATA"), diaInicio},
                                    {QStringLiteral(":DATA_SEGUINTE"), diaSeguinte},
                                    {QStringLiteral(":SERIE"), serie}});
                transacao.commit();
            } catch (const std::exception &) {
                // Only a rollback that itself fails is logged; the error of the update is not.
                QString erro;
                if (!transacao.rollback(&erro))
                    log(mensagemErro + causaErro(erro));
            }
        } catch (const std::exception &) {
            // the transaction did not start: nothing to roll back
        }
    }
    return true;
}
