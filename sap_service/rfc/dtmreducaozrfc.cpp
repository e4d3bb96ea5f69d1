/*
 * Sends the day-close rows chosen by SqlPendentes to SAP, one call per row, and writes the verdict
 * back. integrarReducoesZ opens the central database and hands the query to the base class, which
 * calls enviarReducaoZ row by row and falha when that throws. enviarReducaoZ builds header, item
 * and trailer records, makes the call and reduces the outcome to a Resultado. That goes through
 * gravarResposta to atualizarReducaoZ, so an answer whose write is lost with the connection is
 * kept and written before any later send. A rejected row keeps INTEGRADO 'N' and comes up again on
 * the next pass.
 */
#include "sap_service/rfc/dtmreducaozrfc.h"

#include "sap_service/rfc/rfcdecimal.h"
#include "sap_service/rfc/rfcsoap.h"
#include "sap_service/rfc/zfiscs_rfc_i004.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>
#include <set>
#include <stdexcept>

namespace {

// Only rows that balance are picked: with items summing to 90.00, discounts of 7.00 and
// cancellations of 3.00, VALOR_ACUMULADO must be exactly 100.00. A null in either of those two
// columns makes the comparison unknown and keeps the row out, as does a COO_FINAL equal to
// COO_INICIAL. The alias NUMERO_LOJA_UK carries LOJA_SAP_PK, not the row's own store number, and
// NUMERO_IMPRESSORA_UK takes TCXA_NUMECF_NFCE when that is not null.
const char SqlPendentes[] = R"(
SELECT R.ID_PK,
       LS.LOJA_SAP_PK AS NUMERO_LOJA_UK,
       R.NUMERO_PDV_UK,
       COALESCE(CXA.TCXA_NUMECF_NFCE, R.NUMERO_IMPRESSORA_UK) AS NUMERO_IMPRESSORA_UK,
       R.NUMERO_SERIE_IMPRESSORA_UK, R.DATA_HORA_MOVIMENTO_UK, R.COO, R.DATA_HORA_GRAVACAO,
       R.COO_INICIAL, R.COO_FINAL, R.GT_INICIAL, R.GT_FINAL, R.CONTADOR_REDUCAO_Z, R.CRO,
       R.VALOR_ACUMULADO, R.DESCONTOS_ICMS, R.ACRESCIMOS_ICMS, R.CANCELAMENTOS_ICMS,
       R.SANGRIA, R.SUPRIMENTO,
       (SELECT COUNT(*) FROM TREDUCAOZ_ITEM I WHERE I.NUMERO_REDUCAOZ_FK_UK = R.ID_PK) AS QTD_ITENS,
       COALESCE(R.VIRTUAL, 'N') AS VIRTUAL
  FROM TREDUCAOZ R
  JOIN TLOJA_SAP LS ON LS.LOJA_ZEMORA_UK = R.NUMERO_LOJA_UK
  JOIN TCXA_CAIXA CXA ON CXA.TCXA_UNIDADE_FK_PK = R.NUMERO_LOJA_UK
                     AND CXA.TCXA_CAIXA_PK = R.NUMERO_PDV_UK
 WHERE R.INTEGRADO = 'N'
   AND LS.ATIVA_REDUCAOZ_RFC = 'S'
   AND R.COO_INICIAL > 0
   AND R.COO_FINAL > 0
   AND R.COO_FINAL > R.COO_INICIAL
   AND R.VALOR_ACUMULADO = (SELECT COALESCE(SUM(I.VALOR_IMPOSTO), 0)
                              FROM TREDUCAOZ_ITEM I
                             WHERE I.NUMERO_REDUCAOZ_FK_UK = R.ID_PK)
                           + R.DESCONTOS_ICMS + R.CANCELAMENTOS_ICMS
)";

// ID_PK breaks ties between equal sequence numbers, so a row that is sent again lists its items in
// the same order.
const char SqlItens[] = R"(
SELECT I.ID_PK, I.NUMERO_REDUCAOZ_FK_UK, I.COO_UK, I.SEQUENCIA_UK, I.CODIGO_IMPOSTO_SAP,
       I.ALIQUOTA, I.DIREITO_FISCAL, I.SITUACAO_TRIBUTARIA, I.VALOR_IMPOSTO
  FROM TREDUCAOZ_ITEM I
 WHERE I.NUMERO_REDUCAOZ_FK_UK = :REDUCAO
 ORDER BY I.SEQUENCIA_UK, I.ID_PK
)";

// Overwrites the outcome of the previous attempt; writing 'N' to INTEGRADO is what keeps the row
// within reach of SqlPendentes.
const char SqlAtualiza[] = R"(
UPDATE TREDUCAOZ
   SET INTEGRADO = :INTEGRADO,
       OBSERVACAO_INTEGRACAO = :OBSERVACAO_INTEGRACAO,
       XML_ENVIO = :XML_ENVIO,
       XML_RETORNO = :XML_RETORNO,
       CODIGO_MSG = :CODIGO_MSG
 WHERE ID_PK = :ID_PK
)";

QString sqlError(const QSqlQuery &q)
{
    return q.lastError().text();
}

// Integer column in decimal without leading zeros; null gives "0".
QString inteiro(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong());
}

// Money column; null gives 0.
TCurrency decimal(const QVariant &v)
{
    // Converts from text, not from a double: under the HighPrecision policy the driver delivers
    // numerics as strings, and no binary rounding gets in.
    return v.isNull() ? TCurrency() : PDecimalTextToCurr(v.toString());
}

// 5 March 2024 gives "20240305"; a null or invalid date gives an empty string.
QString data(const QVariant &v)
{
    return v.toDateTime().toString(QStringLiteral("yyyyMMdd"));
}

// 24-hour clock with leading zeros: five past two in the afternoon gives "140500". A null column
// gives an empty string.
QString hora(const QVariant &v)
{
    return v.toDateTime().toString(QStringLiteral("HHmmss"));
}

// Exact, case-sensitive match; whatever is not T, S or M gives "0", including the 'N' that
// SqlPendentes puts in place of null.
QString tipo(const QString &virtualFlag)
{
    if (virtualFlag == QLatin1String("T"))
        return QStringLiteral("1");
    if (virtualFlag == QLatin1String("S"))
        return QStringLiteral("2");
    if (virtualFlag == QLatin1String("M"))
        return QStringLiteral("3");
    return QStringLiteral("0");
}

// Counts the lines of one record type, padded to six digits: 12 lines give "000012". The width is
// a minimum, so a larger number is not cut.
ZFISCSE499 trailer(const char *registro, std::size_t linhas)
{
    ZFISCSE499 t;
    t.TPREGI = QStringLiteral("99");
    t.NMREGI = QString::fromLatin1(registro);
    t.QTDLIN = QStringLiteral("%1").arg(qulonglong(linhas), 6, 10, QLatin1Char('0'));
    return t;
}

// What one call led to, whichever reader produced it. The defaults stand for a refusal, so a
// reader has to set aceito explicitly to accept the row.
struct Resultado
{
    bool aceito = false;
    QString observacao;
    int codigo = 0;
};

// Throwing on text that is not a number, empty text included, is how the readers below reject a
// document of another shape. "019" gives 19.
int toInt(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error("Número de mensagem inválido: " + text.toStdString());
    return n;
}

// The first E_RETORNO item of an answer.
Resultado lerRetorno(const pugi::xml_document &doc)
{
    // Envelope and Body by name (whatever their prefix), then the response element, E_RETORNO
    // and its first item.
    const pugi::xml_node item = RfcSoap::elementChild(
        RfcSoap::elementChild(RfcSoap::elementChild(RfcSoap::body(doc), 0), 0), 0);
    Resultado r;
    r.observacao = RfcSoap::text(RfcSoap::namedChild(item, "TXMSGM"));
    const QString numero = RfcSoap::text(RfcSoap::namedChild(item, "NUMSGM"));
    r.codigo = toInt(numero);
    const QString tipoMensagem = RfcSoap::text(RfcSoap::namedChild(item, "TPMSGM"));
    // Message 019 counts as accepted whatever its type. The comparison is on the text, so the
    // leading zero matters here, while codigo holds 19.
    r.aceito = tipoMensagem == QLatin1String("S") || numero == QLatin1String("019");
    return r;
}

// A SOAP fault's detail by position: body, fault, its third element (detail), exception
// element E.
Resultado lerFalha(const pugi::xml_document &doc)
{
    using RfcSoap::elementChild;
    const pugi::xml_node fault = elementChild(RfcSoap::body(doc), 0);
    const pugi::xml_node e = elementChild(elementChild(fault, 2), 0);
    Resultado r;
    r.observacao =
        RfcSoap::text(elementChild(e, 0)) + QLatin1Char('-') + RfcSoap::text(elementChild(e, 1));
    // The number is the second child of E's third element; aceito keeps its default, so a fault is
    // a refusal.
    r.codigo = toInt(RfcSoap::text(elementChild(elementChild(e, 2), 1)));
    return r;
}

// Tries the regular answer first and the fault layout second; a reader that throws hands over to
// the next. An empty result means that the document is not XML that loads or fits neither layout.
std::optional<Resultado> lerResposta(const QByteArray &resposta)
{
    pugi::xml_document doc;
    try {
        RfcSoap::load(doc, resposta);
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
    try {
        return lerRetorno(doc);
    } catch (const std::runtime_error &) {
    }
    try {
        return lerFalha(doc);
    } catch (const std::runtime_error &) {
    }
    return std::nullopt;
}

// After a call that raised: only a fault envelope's detail replaces the observation and number.
std::optional<Resultado> lerDetalheFalha(const QByteArray &resposta)
{
    pugi::xml_document doc;
    try {
        RfcSoap::load(doc, resposta);
        Resultado r = lerFalha(doc);
        // A call that raised must not mark the row as integrated, whatever its document says.
        r.aceito = false;
        return r;
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

// Tail of the log messages that lets an operator find the row. The store shown is SAP's number,
// because SqlPendentes aliases it so.
QString identificacao(const QSqlRecord &row)
{
    return QStringLiteral("\r\nLoja: %1, PDV: %2, data: %3")
        .arg(inteiro(row.value(QStringLiteral("NUMERO_LOJA_UK"))),
             inteiro(row.value(QStringLiteral("NUMERO_PDV_UK"))),
             row.value(QStringLiteral("DATA_HORA_MOVIMENTO_UK"))
                 .toDate()
                 .toString(QStringLiteral("dd/MM/yyyy")));
}

} // namespace

TdtmReducaoZRFC::TdtmReducaoZRFC(RfcSenderEnv env)
    : RfcSender(std::move(env), QStringLiteral("ReducaoZRFC"))
{
}

bool TdtmReducaoZRFC::abrirConexaoIntegracaoOracle()
{
    return openCentral(LogNumberConnection);
}

void TdtmReducaoZRFC::integrarReducoesZ()
{
    // The base class has already logged the outage; the rows stay pending for a later pass.
    if (!abrirConexaoIntegracaoOracle())
        return;
    // The flag `true` asks for exact numerics, which decimal() relies on for the money columns.
    enviarPendentes(
        SqlPendentes, true, LogNumber,
        QStringLiteral("Erro ao tentar enviar a redução Z para a RFC.\r\nMensagem de Erro: "),
        [this](const QSqlRecord &row, const RConexaoRFC &settings) {
            enviarReducaoZ(row, settings);
        },
        [this](const QSqlRecord &row, const QString &causa) { falha(row, causa); });
}

// Reports through falhaRegistro, so a row that fails on pass after pass is logged once, not each
// time. The table is not touched here.
void TdtmReducaoZRFC::falha(const QSqlRecord &row, const QString &causa)
{
    falhaRegistro(row.value(QStringLiteral("ID_PK")).toLongLong(), LogNumber,
                  QStringLiteral("Erro ao tentar enviar a redução Z para a RFC.\r\n"
                                 "Mensagem de Erro: ") +
                      causa + identificacao(row));
}

void TdtmReducaoZRFC::enviarReducaoZ(const QSqlRecord &row, const RConexaoRFC &settings)
{
    const qint64 id = row.value(QStringLiteral("ID_PK")).toLongLong();
    const auto col = [&row](const char *name) { return row.value(QLatin1String(name)); };

    const QString codsis = QString::number(settings.CodigoSistema);
    const QString werks = inteiro(col("NUMERO_LOJA_UK"));
    // Despite the variable's name this is the printer number from the query, not NUMERO_PDV_UK; it
    // fills both NUMPDV and NUMECF and is repeated on each item.
    const QString numpdv = inteiro(col("NUMERO_IMPRESSORA_UK"));
    const QString dtmovi = data(col("DATA_HORA_MOVIMENTO_UK"));

    // Exactly one header per call; the reference h stays valid because the vector is not resized
    // afterwards.
    I_REGISTRO01 registro01(1);
    ZFISCSE401 &h = registro01.front();
    h.TPREGI = QStringLiteral("01");
    h.TPLEIT = QStringLiteral("Z");
    h.CODSIS = codsis;
    h.WERKS = werks;
    h.NUMPDV = numpdv;
    h.DTMOVI = dtmovi;
    h.NUMCOO = inteiro(col("COO"));
    h.NUMECF = numpdv;
    h.NUSECF = col("NUMERO_SERIE_IMPRESSORA_UK").toString();
    h.HRMOVI = hora(col("DATA_HORA_MOVIMENTO_UK"));
    h.DTREGI = data(col("DATA_HORA_GRAVACAO"));
    h.HRREGI = hora(col("DATA_HORA_GRAVACAO"));
    h.COOINI = inteiro(col("COO_INICIAL"));
    h.COOFIM = inteiro(col("COO_FINAL"));
    h.GTINIC = decimal(col("GT_INICIAL"));
    h.GTFINA = decimal(col("GT_FINAL"));
    h.NUMCON = inteiro(col("CONTADOR_REDUCAO_Z"));
    h.NUMCRO = inteiro(col("CRO"));
    h.VLACUM = decimal(col("VALOR_ACUMULADO"));
    h.VLDICM = decimal(col("DESCONTOS_ICMS"));
    h.VLAICM = decimal(col("ACRESCIMOS_ICMS"));
    h.VLCICM = decimal(col("CANCELAMENTOS_ICMS"));
    // The four totals that follow have no source column in the query and go out as zero.
    h.VLNFIS = TCurrency();
    h.VLDNFI = TCurrency();
    h.VLANFI = TCurrency();
    h.VLCNFI = TCurrency();
    h.VLSANG = decimal(col("SANGRIA"));
    h.VLSUPR = decimal(col("SUPRIMENTO"));
    // Counted by SqlPendentes with the same filter that SqlItens uses to read the items.
    h.QRTP02 = inteiro(col("QTD_ITENS"));
    h.QRTP80 = QStringLiteral("0");
    h.ISTACO = QStringLiteral("0");
    h.MOEDA1 = QStringLiteral("BRL");
    h.NMSERE = QStringLiteral("0");
    h.TIPO = tipo(col("VIRTUAL").toString());

    // The inner scope ends the query before the SOAP call, so no cursor stays open on the
    // connection while SAP is answering.
    I_REGISTRO02 registro02;
    {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        // Has to be set before the query runs; it keeps ALIQUOTA and VALOR_IMPOSTO exact.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.prepare(QString::fromLatin1(SqlItens));
        q.bindValue(QStringLiteral(":REDUCAO"), id);
        // Thrown on to enviarPendentes, which reports the row and goes on; nothing has been sent
        // at this point.
        if (!q.exec())
            throw std::runtime_error(sqlError(q).toStdString());
        while (q.next()) {
            ZFISCSE402 &l = registro02.emplace_back();
            const TCurrency aliquota = decimal(q.value(QStringLiteral("ALIQUOTA")));
            const TCurrency base = decimal(q.value(QStringLiteral("VALOR_IMPOSTO")));
            l.TPREGI = QStringLiteral("02");
            l.TPLEIT = QStringLiteral("Z");
            l.CODSIS = codsis;
            l.WERKS = werks;
            l.NUMPDV = numpdv;
            l.DTMOVI = dtmovi;
            l.NUMCOO = inteiro(q.value(QStringLiteral("COO_UK")));
            l.NUMSEQ = inteiro(q.value(QStringLiteral("SEQUENCIA_UK")));
            l.CODORI = q.value(QStringLiteral("CODIGO_IMPOSTO_SAP")).toString();
            l.CDALIQ = aliquota;
            l.DFICMS = q.value(QStringLiteral("DIREITO_FISCAL")).toString();
            l.SITRIB = q.value(QStringLiteral("SITUACAO_TRIBUTARIA")).toString();
            // VALOR_IMPOSTO serves as the base and the tax is derived from it: 18 % of 33.33 is
            // 5.9994, sent as 6.00.
            l.VLIMPO = RfcDecimal::mulDiv(aliquota, base, 100, 2);
            l.MOEDA1 = QStringLiteral("BRL");
            l.VLBASE = base;
        }
    }

    // Trailers exist for types 01 and 02 only; registro80 goes out empty, in line with the "0" in
    // QRTP80.
    const I_REGISTRO99 registro99 = {trailer("01", registro01.size()),
                                     trailer("02", registro02.size())};
    const I_REGISTRO80 registro80;

    ZFISCS_RFC_I004PortType port = GetZFISCS_RFC_I004PortType(endpointUrl(settings), &m_client);
    std::optional<Resultado> resultado;
    try {
        port.ZFISCS_RFC_I004(registro01, registro02, registro80, registro99);
        // SAP's answer is read from the response document.
        if (m_client.responseArrived())
            resultado = lerResposta(m_client.lastResponse());
        // This is no RfcSoapError, so it passes the handler below and ends in enviarPendentes: the
        // row is logged as failed but its columns are not updated.
        if (!resultado)
            throw std::runtime_error("Resposta da RFC ilegível");
    } catch (const RfcSoapError &e) {
        if (m_client.stopRequested())
            return; // the service stops: the row stays as it was
        // A call that raised leaves the row pending: 999, or a fault envelope's detail.
        Resultado r{false, e.message().left(220), 999};
        // Without a response, for instance when the connection failed, the call's own message and
        // 999 stand.
        if (m_client.responseArrived())
            if (const auto detalhe = lerDetalheFalha(m_client.lastResponse()))
                r = *detalhe;
        resultado = r;
    }
    const Resultado r = *resultado;
    // Copies, because the write may be deferred to a later pass, when the client can hold the
    // documents of another call.
    const QByteArray envio = m_client.lastRequest();
    const QByteArray retorno = m_client.lastResponse();
    // The first function writes the row and may be run again later; the second only logs, and runs
    // once the write has succeeded. Both capture by value since they can outlive this call.
    gravarResposta(
        [this, id, r, envio, retorno] {
            atualizarReducaoZ(id, r.aceito, r.observacao, envio, retorno, r.codigo);
        },
        [this, id, r, row] {
            if (r.aceito)
                sucessoRegistro(id, LogNumber,
                                QStringLiteral("Redução Z enviada à RFC após falha.") +
                                    identificacao(row));
            else
                falha(row, QStringLiteral("%1 (mensagem %2)").arg(r.observacao).arg(r.codigo));
        });
}

// Throws on any database failure after rolling back; gravarResposta depends on the exception to
// decide whether to keep the write for later.
void TdtmReducaoZRFC::atualizarReducaoZ(qint64 id, bool aceito, const QString &observacao,
                                        const QByteArray &xmlEnvio, const QByteArray &xmlRetorno,
                                        int codigoMensagem)
{
    QSqlDatabase db = database();
    if (!db.transaction())
        throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(SqlAtualiza));
    q.bindValue(QStringLiteral(":INTEGRADO"), aceito ? QStringLiteral("S") : QStringLiteral("N"));
    // Empty text is bound as a typed null, so a missing message or document is stored as NULL and
    // not as an empty string; the same holds for both XML columns.
    q.bindValue(QStringLiteral(":OBSERVACAO_INTEGRACAO"),
                observacao.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : observacao);
    q.bindValue(QStringLiteral(":XML_ENVIO"), xmlEnvio.isEmpty()
                                                  ? QVariant(QMetaType::fromType<QString>())
                                                  : QString::fromUtf8(xmlEnvio));
    q.bindValue(QStringLiteral(":XML_RETORNO"), xmlRetorno.isEmpty()
                                                    ? QVariant(QMetaType::fromType<QString>())
                                                    : QString::fromUtf8(xmlRetorno));
    q.bindValue(QStringLiteral(":CODIGO_MSG"), codigoMensagem);
    q.bindValue(QStringLiteral(":ID_PK"), id);
    if (!q.exec()) {
        const QString error = sqlError(q);
        db.rollback();
        throw std::runtime_error(error.toStdString());
    }
    if (!db.commit()) {
        // The text is read before rollback(), which may replace the connection's last error.
        const QString error = db.lastError().text();
        db.rollback();
        throw std::runtime_error(error.toStdString());
    }
}
