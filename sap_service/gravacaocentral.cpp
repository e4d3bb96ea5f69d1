/*
 * Writes a sale to PostgreSQL as one statement, a header row plus the rows of its child tables, by
 * driving libpq directly on the connection that the Qt driver opened. Each INSERT text is cut once
 * into reusable pieces; montar() picks or prepares the statement that fits the row counts and
 * turns the values into text, enviar() sends it without waiting for the result, and concluir()
 * collects the outcome. A sent statement has to be concluded before the next one is sent. Prepared
 * statements are kept by shape and released by the destructor. The SQL texts above that code are
 * the lookups and INSERTs for sales and their fiscal events.
 */
#include "sap_service/gravacaocentral.h"

#include "sap_service/conexaobanco.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTime>
#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace GravacaoCentral {

// The sales of the identity, with what tells the same sale from another one (time and values).
const char *const kSqlConsultaTransacao =
    "SELECT TO_CHAR(T.DATA_HORA_TRANSACAO_UK, 'HH24:MI:SS'), T.VALOR_BRUTO::text, "
    "T.VALOR_LIQUIDO::text, T.ID_PK FROM TTRANSACAO T WHERE T.NUMERO_LOJA_UK = :LOJA AND "
    "T.NUMERO_TRANSACAO_UK = :TRANSACAO "
    "AND T.NUMERO_PDV_UK = :PDV AND TRIM(T.NUMERO_SERIE_IMPRESSORA_UK) = :NUMERO_SERIE "
    "AND T.DATA_HORA_TRANSACAO_UK::date = CAST(:DATA_HORA AS date) AND TRIM(T.TIPO) IN ('NI', "
    ":TIPO) "
    "AND T.CANCELADA = :CANCELADA";

// The existence test of a stretch of the selection at once: the central sales of the store between
// two numbers and two dates, with what kSqlConsultaTransacao compares.
const char *const kSqlConsultaTransacaoLote =
    "SELECT T.NUMERO_TRANSACAO_UK, T.NUMERO_PDV_UK, TRIM(T.NUMERO_SERIE_IMPRESSORA_UK), "
    "T.DATA_HORA_TRANSACAO_UK::date, TRIM(T.TIPO), T.CANCELADA, "
    "TO_CHAR(T.DATA_HORA_TRANSACAO_UK, 'HH24:MI:SS'), T.VALOR_BRUTO::text, "
    "T.VALOR_LIQUIDO::text, T.ID_PK "
    "FROM TTRANSACAO T "
    "WHERE T.NUMERO_LOJA_UK = :LOJA AND T.NUMERO_TRANSACAO_UK BETWEEN :NUMERO_INICIAL AND "
    ":NUMERO_FINAL AND T.DATA_HORA_TRANSACAO_UK::date BETWEEN CAST(:DATA_INICIAL AS date) AND "
    "CAST(:DATA_FINAL AS date)";

// The sale that holds the unique natural key of a sale (of item cancellations when
// :ITEM_CANCELADO), with what tells the same sale from another one, as kSqlConsultaTransacao.
const char *const kSqlChaveNatural =
    "SELECT TO_CHAR(T.DATA_HORA_TRANSACAO_UK, 'HH24:MI:SS'), T.VALOR_BRUTO::text, "
    "T.VALOR_LIQUIDO::text, T.ID_PK FROM TTRANSACAO T WHERE T.NUMERO_LOJA_UK = :LOJA AND "
    "T.NUMERO_TRANSACAO_UK = :TRANSACAO AND T.NUMERO_PDV_UK = :PDV AND "
    "TRIM(T.NUMERO_SERIE_IMPRESSORA_UK) = TRIM(:SERIE) "
    "AND T.DATA_HORA_TRANSACAO_UK::date = CAST(:DATA AS date) AND T.CANCELADA = :CANCELADA AND "
    "(TRIM(T.TIPO) IN ('IC', 'IN')) = CAST(:ITEM_CANCELADO AS boolean) LIMIT 1";

// The text keeps the form that LinhasVenda::Modelo cuts up: "INSERT INTO ", a plain column list,
// one VALUES row and an optional RETURNING. Columns and values must stay in the same order, since
// a placeholder's column is found by counting commas. RETURNING ID_PK is what hands the new key to
// child rows written in the same statement. Here :TRANSACAO is the sale's number, whereas in the
// child INSERTs it is the header's key.
const char *const kSqlTransacaoOracle =
    "INSERT INTO TTRANSACAO (ID_PK, NUMERO_LOJA_UK, NUMERO_TRANSACAO_UK, NUMERO_PDV_UK, "
    "NUMERO_IMPRESSORA, "
    "NUMERO_SERIE_IMPRESSORA_UK, DATA_HORA_TRANSACAO_UK, HORA_INICIO_DIGITACAO, "
    "HORA_FIM_DIGITACAO, "
    "TIPO_CONSUMIDOR, NUMERO_PEDIDO, OBSERVACAO, HOST_PDV, DOC_FIDELIDADE, CODIGO_PRE_VENDA, "
    "PEDIDO_MARKETPLACE, "
    "PARCELA_MARKETPLACE, ID_CONSUMIDOR_DOTZ, MOTIVO_CANC_FKN, USUARIO_CANC_FKN, CANCELADA, TIPO, "
    "USUARIO_FK, "
    "CONSUMIDOR_FK, CONDICAO_VENDA, VENDEDOR, SEGCEL_CUPOM_ORIGEM, CHAVE_ACESSO, VALOR_FRETE, "
    "VALOR_LIQUIDO, "
    "VALOR_BRUTO, NOME_CONSUMIDOR, DOCUMENTO_CONSUMIDOR, NSU_SERVICO, VALOR_DESCONTO, "
    "VALOR_ACRESCIMO, INTEGRADA, "
    "DATA_HORA_INTEGRACAO_PDV, SEGCEL_DATA_ORIGEM, VERSAO_INTERFACE) VALUES "
    "(nextval('seq_transacao'), :LOJA, "
    ":TRANSACAO, :PDV, :IMPRESSORA, :SERIE, :DATA_HORA, :HORA_INICIO, :HORA_FIM, :TIPO_CONSUMIDOR, "
    ":NUMERO_PEDIDO, "
    ":OBSERVACAO, :HOST_PDV, :DOC_FIDELIDADE, :CODIGO_PRE_VENDA, :PEDIDO_MARKETPLACE, "
    ":PARCELA_MARKETPLACE, "
    ":ID_CONSUMIDOR_DOTZ, :MOTIVO_CANC, :USUARIO_CANC, :CANCELADA, :TIPO, :USUARIO_FK, "
    ":CONSUMIDOR_FK, "
    ":CONDICAO_VENDA, :VENDEDOR, :SEGCEL_CUPOM_ORIGEM, :CHAVE_ACESSO, CAST(:VALOR_FRETE AS "
    "numeric), "
    "CAST(:VALOR_LIQUIDO AS numeric), CAST(:VALOR_BRUTO AS numeric), :NOME_CONSUMIDOR, "
    ":DOCUMENTO_CONSUMIDOR, "
    ":NSU_SERVICO, CAST(:VALOR_DESCONTO AS numeric), CAST(:VALOR_ACRESCIMO AS numeric), 'N', "
    ":DATA_HORA_INTEGRACAO_PDV, "
    ":SEGCEL_DATA_ORIGEM, :VERSAO_INTERFACE) RETURNING ID_PK";

// 'UN' and the final 'N' are literals, so they take a place in the column list but no parameter.
// The casts to numeric make the server read those parameters as exact decimals, whatever text they
// arrive in.
const char *const kSqlTransacaoItemOracle =
    "INSERT INTO TTRANSACAO_ITEM (ID_PK, TRANSACAO_FK_UK, NUMERO_ITEM_UK, CODIGO_PRIMARIO_UK, "
    "CODIGO_SECUNDARIO_UK, "
    "TIPO_ITEM, UNIDADE_MEDIDA, CODIGO_IMEI, CST_PIS, CST_COFINS, CEST, SEGCEL_MARCA, "
    "PROMOCAO_DOTZ, QUANTIDADE_DOTZ, "
    "DESCR_COMPLEMENTAR, NUMERO_BILHETE, GARANTIA_PLANO, GARANTIA_CATEGORIA, FIDELIDADE_KIT, "
    "FIDELIDADE_ZPROMO, "
    "ORIGEM_PREVENDA, EAN, DATA_HORA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, PROMOCAO, "
    "VALOR_DESCONTO_PROMO, "
    "VALOR_FRETE, ALIQUOTA_PIS, ALIQUOTA_COFINS, ALIQUOTA_FCP, ALIQUOTA, GARANTIA_PREMIO_LIQUIDO, "
    "GARANTIA_FAB, "
    "GARANTIA_PRAZO, MOTIVO_CANC_FKN, USUARIO_CANC_FKN, SEGCEL_NSERIE, SEGCEL_VALOR_PRODUTO, "
    "VALOR_DESCONTO, "
    "VALOR_ACRESCIMO, SITUACAO_TRIBUTARIA_ORIGINAL, SITUACAO_ICMS, SITUACAO_IPI, "
    "SITUACAO_TRIBUTARIA, CFOP, "
    "CANCELADO, INTEGRADO) VALUES (nextval('seq_transacao_item'), :TRANSACAO, :NUMERO_ITEM, "
    ":PRIMARIO, :SECUNDARIO, "
    ":TIPO_ITEM, 'UN', :CODIGO_IMEI, :CST_PIS, :CST_COFINS, :CEST, :SEGCEL_MARCA, :PROMOCAO_DOTZ, "
    ":QUANTIDADE_DOTZ, "
    ":DESCR_COMPLEMENTAR, :NUMERO_BILHETE, :GARANTIA_PLANO, :GARANTIA_CATEGORIA, :FIDELIDADE_KIT, "
    ":FIDELIDADE_ZPROMO, :ORIGEM_PREVENDA, CAST(:EAN AS numeric), :DATA_HORA, CAST(:QUANTIDADE AS "
    "numeric), "
    "CAST(:VALOR_UNITARIO AS numeric), CAST(:VALOR_TOTAL AS numeric), CAST(:PROMOCAO AS numeric), "
    "CAST(:VALOR_DESCONTO_PROMO AS numeric), CAST(:VALOR_FRETE AS numeric), CAST(:ALIQUOTA_PIS AS "
    "numeric), "
    "CAST(:ALIQUOTA_COFINS AS numeric), CAST(:ALIQUOTA_FCP AS numeric), CAST(:ALIQUOTA AS "
    "numeric), "
    "CAST(:GARANTIA_PREMIO_LIQUIDO AS numeric), :GARANTIA_FAB, :GARANTIA_PRAZO, :MOTIVO_CANC, "
    ":USUARIO_CANC, "
    ":SEGCEL_NSERIE, CAST(:SEGCEL_VALOR_PRODUTO AS numeric), CAST(:VALOR_DESCONTO AS numeric), "
    "CAST(:VALOR_ACRESCIMO AS numeric), :SITUACAO_ORIGINAL, :SITUACAO_ICMS, :SITUACAO_IPI, "
    ":SITUACAO_TRIBUTARIA, "
    ":CFOP, :CANCELADO, 'N')";

// A rate of zero matches a row of the situation whatever its own rate, while another rate has to
// be equal: 0 accepts a row at 18, but 12 does not. A NULL rate makes both tests unknown and finds
// nothing.
const char *const kSqlItemImposto =
    "SELECT * FROM TTRANSACAO_ITEM_IMPOSTO I WHERE TRIM(I.SITUACAO_TRIBUTARIA_ZEMORA) = :SITUACAO "
    "AND ((CAST(:ALIQUOTA AS numeric) = 0) OR (I.ALIQUOTA = CAST(:ALIQUOTA AS numeric))) LIMIT 1";

// A child INSERT: TRANSACAO_FK_UK takes :TRANSACAO, which is replaced by the new header's key when
// both go in one statement, and is otherwise an ordinary bound value.
const char *const kSqlRecebimentoOracle =
    "INSERT INTO TTRANSACAO_RECEBIMENTOS (ID_PK, TRANSACAO_FK_UK, NUMERO_RECEBIMENTO_UK, "
    "NUMERO_PARCELA, "
    "DATA_VENCIMENTO, DATA_HORA, VALOR_TROCO, VALOR_RECEBIDO, NUMERO_BANCO, NUMERO_AGENCIA, "
    "NUMERO_CONTA, "
    "NOME_TITULAR, NUMERO_TROCA, NOVO_CONTRATO, NUMERO_BILHETE_ORIGINAL, CODIGO_MKT, "
    "CARTEIRA_DIGITAL, "
    "CARTEIRA_TIPO_PRODUTO, TOTALIZADOR, NUMERO_CHEQUE, TIPO_RECEBIMENTO, CODIGO_CARTAO_ZEMORA, "
    "CODIGO_REDE, "
    "CODIGO_BIN_CARTAO, NSU, NSU_HOST, TIPO_CARTAO, CODIGO_AUTORIZACAO, SE_TEF, INTEGRADO) VALUES "
    "(nextval('seq_transacao_recebimentos'), :TRANSACAO, :NUMERO, :PARCELAS, :VENCIMENTO, "
    ":DATA_HORA, "
    "CAST(:TROCO AS numeric), CAST(:RECEBIDO AS numeric), :BANCO, :AGENCIA, :CONTA, :TITULAR, "
    ":TROCA, "
    ":NOVO_CONTRATO, :BILHETE_ORIGINAL, :CODIGO_MKT, :CARTEIRA_DIGITAL, :CARTEIRA_TIPO_PRODUTO, "
    ":TOTALIZADOR, "
    ":CHEQUE, :TIPO_RECEBIMENTO, :CARTAO, :CODIGO_REDE, :CODIGO_BIN, :NSU, :NSU_HOST, "
    ":TIPO_CARTAO, "
    ":CODIGO_AUTORIZACAO, :SE_TEF, 'N')";

// Reads the events of a single sale. The cast to date drops the time of day on both sides, and the
// order by status means that a sale with several events gives them in ascending status.
const char *const kSqlEventoNFCeOracle2 =
    "SELECT TFIS_VERSAO_XML, TFIS_STATUS_SEFAZ_PK, TFIS_CODIGO_UF, TFIS_ANO, TFIS_MES, "
    "TFIS_NUMERO_NOTA_PK, "
    "TFIS_NUMERO_ALEATORIO, TFIS_DIG_CONTROLE, TFIS_MODELO, TFIS_SERIE_NOTA_PK, TFIS_CHAVE_ACESSO, "
    "TFIS_PROTOCOLO, "
    "TFIS_PROTOCOLO_TIME FROM TFIS_EVENTO_NFCE WHERE TFIS_UNIDADE_FK_PK = :LOJA AND TFIS_COO = "
    ":CUPOM "
    "AND TFIS_CAIXA = :PDV AND TFIS_SERIAL_VECF_PK = :SERIE AND TFIS_DATA::date = CAST(:DATA AS "
    "date) "
    "AND TFIS_NUMERO_NOTA_PK = :NUM_NFE ORDER BY TFIS_STATUS_SEFAZ_PK";

// The version goes through a numeric cast because it is bound like the other values but stored as
// a number; the remaining parameters take the type of their column.
const char *const kSqlTransacaoNFCeOracle =
    "INSERT INTO TTRANSACAO_NFCE (ID_PK, TRANSACAO_FK_UK, VER_NFE, COD_STATUS_NFE, "
    "REGIAO_EMIS_NFE, ANO_LANCTO_NF, "
    "MES_LANCTO_NF, SERIE_NFE, COD_ACESSO_NFE, NUM_LOG_NFE, NUM_NFE, NUM_NFE_ALEATORI, "
    "DIG_CONTR_NFE, COD_MODEL_NFE, "
    "DATA_HORA_AUTORIZACAO) VALUES (nextval('seq_transacao_nfce'), :TRANSACAO, CAST(:VER AS "
    "numeric), :STATUS, "
    ":UF, :ANO, :MES, :SERIE, :CHAVE, :PROTOCOLO, :NUMERO, :ALEATORIO, :DIGITO, :MODELO, "
    ":AUTORIZACAO)";

// The NFC-e events of a stretch of sales (one store, a range of numbers and days), with the key
// kSqlEventoNFCeOracle2 compares.
const char *const kSqlEventoNFCeLote =
    "SELECT TFIS_VERSAO_XML, TFIS_STATUS_SEFAZ_PK, TFIS_CODIGO_UF, TFIS_ANO, TFIS_MES, "
    "TFIS_NUMERO_NOTA_PK, TFIS_NUMERO_ALEATORIO, TFIS_DIG_CONTROLE, TFIS_MODELO, "
    "TFIS_SERIE_NOTA_PK, TFIS_CHAVE_ACESSO, TFIS_PROTOCOLO, TFIS_PROTOCOLO_TIME, "
    "TFIS_COO AS CHAVE_NUMERO, TFIS_CAIXA AS CHAVE_PDV, TFIS_SERIAL_VECF_PK AS CHAVE_SERIE, "
    "TFIS_DATA::date AS CHAVE_DATA FROM TFIS_EVENTO_NFCE WHERE TFIS_UNIDADE_FK_PK = :LOJA "
    "AND TFIS_COO BETWEEN :NUMERO_INICIAL AND :NUMERO_FINAL AND TFIS_DATA::date BETWEEN "
    "CAST(:DATA_INICIAL AS date) AND CAST(:DATA_FINAL AS date) ORDER BY TFIS_STATUS_SEFAZ_PK";

// Unlike the NFC-e lookup, the match uses no PDV number: store, coupon, serial and day identify
// the events. The aliases give the reader column names free of the table's prefix.
const char *const kSqlTransacaoSatOracle2 =
    "SELECT TFIS_SERIE_SAT AS SERIE_SAT, TFIS_CHAVE_ACESSO AS CHAVE_ACESSO, TFIS_NUMERO_NOTA AS "
    "NUM_CFE, "
    "TFIS_DATA_PK AS DATA, TFIS_HORA AS HORA, TFIS_OPERACAO_PK AS OP FROM TFIS_EVENTO_SAT "
    "WHERE TFIS_UNIDADE_FK_PK = :LOJA AND TFIS_NUMERO_CUPOM_PK = :CUPOM AND TFIS_SERIAL_PK = "
    ":SERIE "
    "AND TFIS_DATA_PK::date = CAST(:DATA AS date) ORDER BY TFIS_OPERACAO_PK";

// The SAT events of a stretch of sales, with the key kSqlTransacaoSatOracle2 compares.
const char *const kSqlEventoSatLote =
    "SELECT TFIS_SERIE_SAT AS SERIE_SAT, TFIS_CHAVE_ACESSO AS CHAVE_ACESSO, TFIS_NUMERO_NOTA AS "
    "NUM_CFE, TFIS_DATA_PK AS DATA, TFIS_HORA AS HORA, TFIS_OPERACAO_PK AS OP, "
    "TFIS_NUMERO_CUPOM_PK AS CHAVE_NUMERO, TFIS_SERIAL_PK AS CHAVE_SERIE, TFIS_DATA_PK::date AS "
    "CHAVE_DATA FROM TFIS_EVENTO_SAT WHERE TFIS_UNIDADE_FK_PK = :LOJA AND TFIS_NUMERO_CUPOM_PK "
    "BETWEEN :NUMERO_INICIAL AND :NUMERO_FINAL AND TFIS_DATA_PK::date BETWEEN "
    "CAST(:DATA_INICIAL AS date) AND CAST(:DATA_FINAL AS date) ORDER BY TFIS_OPERACAO_PK";

// The series is the fixed text '001', so it has no placeholder and a bound series would be
// ignored.
const char *const kSqlTransacaoCFESATOracle =
    "INSERT INTO TTRANSACAO_CFESAT (ID_PK, TRANSACAO_FK_UK, SERIAL_SAT, SERIE_CFE, COD_ACESSO_CFE, "
    "NUM_CFE, "
    "DATA_HORA_AUTORIZACAO) VALUES (nextval('seq_transacao_cfesat'), :TRANSACAO, :SERIAL, '001', "
    ":CHAVE, :NUMERO, "
    ":AUTORIZACAO)";

// One row of customer data tied to the sale by TRANSACAO_FK_UK. It has no RETURNING, so its tail
// piece in Modelo stays empty.
const char *const kSqlDadosClienteSeguroOracle =
    "INSERT INTO TTRANSACAO_CLIENTE_SEGCEL (ID_PK, TRANSACAO_FK_UK, NOME, ENDERECO, BAIRRO, "
    "NUM_DOCUMENTO, FONE_DDD, "
    "FONE_PREFIXO, FONE_SUFIXO, TIPO_PESSOA, CIDADE, UF, NUMERO, SEXO, DATA_NASC, ESTADO_CIVIL, "
    "CEP) VALUES "
    "(nextval('seq_ttransacao_cliente_segcel'), :TRANSACAO, :NOME, :ENDERECO, :BAIRRO, "
    ":NUM_DOCUMENTO, :FONE_DDD, "
    ":FONE_PREFIXO, :FONE_SUFIXO, :TIPO_PESSOA, :CIDADE, :UF, :NUMERO, :SEXO, :DATA_NASC, "
    ":ESTADO_CIVIL, :CEP)";

// Looks up a customer's name and document by primary key; an unknown key gives no row.
const char *const kSqlConsultaClienteOracle =
    "SELECT C.TCLI_NOME_RAZAO AS NOME, C.TCLI_NUM_DOCUMENTO AS NUMERO_DOCUMENTO FROM TCLI_CLIENTE "
    "C "
    "WHERE C.TCLI_CLIENTE_PK = :CLIENTE";

} // namespace GravacaoCentral

namespace GravacaoCentral {

namespace {

// The children's placeholder of the header's key.
const QString kChave = QStringLiteral(":TRANSACAO");

// A bound value as libpq's text format, as the driver would have sent it; false for NULL.
bool textoPg(const QVariant &v, QByteArray &texto)
{
    // False leaves the parameter's pointer null, which libpq sends as SQL NULL; an empty but
    // non-null string is sent as an empty text instead.
    if (v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        // A variant that holds a null QString need not report itself as null, so the string is
        // asked too. Without this a null text would be stored as an empty one.
        if (s.isNull())
            return false;
        texto = s.toUtf8();
        return true;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        texto.setNum(v.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        texto.setNum(v.toULongLong());
        return true;
    case QMetaType::Double:
        // The shortest text that reads back as the same double: 0.1 goes out as 0.1, not as a long
        // binary expansion.
        texto = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return true;
    case QMetaType::Bool:
        texto = v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
        return true;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // A variant can hold an invalid date without being null; it is sent as NULL because its
        // text would be empty and the server would reject it. Times and timestamps below follow
        // the same rule.
        if (!d.isValid())
            return false;
        texto = d.toString(Qt::ISODate).toLatin1();
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return false;
        texto = t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        return true;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return false;
        // Date and time are written as they stand in the value, with milliseconds and no zone, for
        // example 2024-03-05T14:07:09.250. No conversion to UTC takes place.
        texto = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1();
        return true;
    }
    case QMetaType::QByteArray: {
        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
        if (b.isNull())
            return false;
        // The bytes are passed on unchanged and, like the other values, as a text parameter, so
        // they must already be in a form the server's column type can read.
        texto = b;
        return true;
    }
    default:
        texto = v.toString().toUtf8();
        return true;
    }
}

// The most parameters one statement may carry (the protocol counts them in 16 bits).
constexpr qsizetype kMaxParametros = 65535;

// The values of one column of several rows as the text of a PostgreSQL array.
void textoLista(const std::vector<const QVariant *> &valores, QByteArray &texto)
{
    // Builds text such as {"12",NULL,"a\"b"}. The position in the list is the row number, so a
    // missing value still needs its element, or the later rows would shift against the other
    // columns.
    texto = "{";
    QByteArray valor;
    for (std::size_t i = 0; i < valores.size(); ++i) {
        if (i > 0)
            texto += ',';
        // A null pointer means that the row did not bind this column. NULL is written without
        // quotes on purpose: the quoted word would be the four-letter text.
        if (!valores[i] || !textoPg(*valores[i], valor)) {
            texto += "NULL";
            continue;
        }
        texto += '"';
        // Escaping byte by byte is enough in UTF-8, since the bytes of a multi-byte character are
        // never equal to a quote or a backslash.
        for (const char ch : std::as_const(valor)) {
            if (ch == '"' || ch == '\\')
                texto += '\\';
            texto += ch;
        }
        texto += '"';
    }
    texto += '}';
}

// The message of a failed statement, as the driver words it.
QString mensagemErro(PGconn *pg, const PGresult *r)
{
    // Takes libpq's message, adds the SQLSTATE in parentheses when there is a result, then the
    // driver's own ending. A duplicate key gives the server's text, "(23505)" and "QPSQL: Unable
    // to create query". Without a result, as when sending fails, the code is left out.
    QString texto = QString::fromUtf8(PQerrorMessage(pg));
    if (r) {
        const char *estado = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        texto += QStringLiteral("(%1)").arg(QString::fromLatin1(estado ? estado : ""));
    }
    if (!texto.isEmpty() && !texto.endsWith(u'\n'))
        texto += u' ';
    texto += QStringLiteral("QPSQL: Unable to create query");
    return texto.trimmed();
}

// The SQLSTATE of a failed statement's result.
QString estadoSql(const PGresult *r)
{
    // Empty when there is no result or the error carries no code, as with errors raised by libpq
    // itself on a lost connection.
    const char *estado = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return QString::fromLatin1(estado ? estado : "");
}

// Owns a libpq result and clears it when the scope ends, also when an exception passes. A null
// result is accepted by PQclear, and copying is disabled because two owners would clear the same
// result twice.
struct ResultadoPg
{
    PGresult *r;
    explicit ResultadoPg(PGresult *r) : r(r) {}
    ~ResultadoPg() { PQclear(r); }
    ResultadoPg(const ResultadoPg &) = delete;
    ResultadoPg &operator=(const ResultadoPg &) = delete;
};

} // namespace

// Cuts an INSERT so that its row can be repeated. "INSERT INTO T (A, B) VALUES (:X, CAST(:Y AS
// numeric)) RETURNING ID_PK" gives inicio up to "VALUES ", the trechos "(", ", CAST(" and " AS
// numeric))", the marcas 0 and 1, and fim " RETURNING ID_PK". There is one more trecho than there
// are marcas, which is why the code that rebuilds a row writes trechos[0] first and then a value
// and trechos[k + 1] in turn.
LinhasVenda::Modelo::Modelo(const char *sql, const char *nomeTabela)
    : nome(QString::fromLatin1(nomeTabela))
{
    // The lookbehind keeps a cast such as ::date from being taken for a placeholder: its second
    // colon follows another colon. The expression is static, so it is compiled once for the six
    // tables.
    static const QRegularExpression marcador(QStringLiteral("(?<![:\\w])(:\\w+)"));
    const QString texto = QString::fromLatin1(sql);
    const qsizetype i = texto.indexOf(QLatin1String(" VALUES ("));
    inicio = texto.left(i + 8);
    QString valores = texto.mid(i + 8);
    // RETURNING is taken off the row because further rows may be appended after it; it has to come
    // once, at the very end of the statement.
    const qsizetype retorno = valores.lastIndexOf(QLatin1String(" RETURNING "));
    if (retorno >= 0) {
        fim = valores.mid(retorno);
        valores.truncate(retorno);
    }
    qsizetype de = 0;
    for (auto it = marcador.globalMatch(valores); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        trechos << valores.mid(de, m.capturedStart(1) - de);
        const QString nomeMarca = m.captured(1);
        // A name used twice in the row shares one slot, so it is bound once and its value appears
        // in both places. Slots are numbered from 0 in order of first appearance.
        auto slot = posicoes.constFind(nomeMarca);
        if (slot == posicoes.constEnd()) {
            slot = posicoes.insert(nomeMarca, int(posicoes.size()));
            nomesPosicoes << nomeMarca;
        }
        marcas << slot.value();
        de = m.capturedEnd(1);
    }
    trechos << valores.mid(de);
    // The header's INSERT also has a :TRANSACAO, so a slot here does not prove that the table is a
    // child; preparar() checks the table as well. The value is -1 when the text has no such
    // placeholder.
    chave = posicoes.value(kChave, -1);
    // Each slot's column: the INSERT's column at the position of its value.
    const qsizetype abre = texto.indexOf(u'(');
    tabela = texto.mid(12, abre - 12).trimmed(); // after "INSERT INTO "
    // The list ends at i - 1, the closing parenthesis just before " VALUES (". Splitting at commas
    // works because the column list holds plain names.
    const QStringList colunasInsert = texto.mid(abre + 1, i - 1 - (abre + 1)).split(u',');
    colunas = QStringList(posicoes.size(), QString());
    // Walks the row with its parenthesis depth. Commas at depth 1 separate values, while those
    // inside a function call or a cast do not count. In "(nextval('seq_transacao'), :LOJA" the
    // first such comma brings valor to 1, so :LOJA belongs to the second column, NUMERO_LOJA_UK.
    int profundidade = 0, valor = 0;
    qsizetype marca = 0;
    for (qsizetype k = 0, pos = 0; k < valores.size(); ++k) {
        const QChar c = valores[k];
        if (c == u'(')
            ++profundidade;
        else if (c == u')')
            --profundidade;
        else if (c == u',' && profundidade == 1)
            ++valor;
        // A placeholder starts where the text piece before it ends. After a match, pos moves past
        // the name so that the next piece is measured from there. The resulting column names serve
        // recusarNulo().
        if (marca < marcas.size() && k == pos + trechos[marca].size()) {
            colunas[marcas[marca]] = colunasInsert.value(valor).trimmed();
            pos = k + nomesPosicoes[marcas[marca]].size();
            ++marca;
        }
    }
}

// PostgreSQL text cannot contain a zero character, and a text parameter ends at its first zero
// byte, so such a value would be stored cut short. It is handed to recusarTextoNulo() with its
// table and column, for example TTRANSACAO.OBSERVACAO.
void LinhasVenda::Modelo::recusarNulo(const QVariant &valor, int slot) const
{
    if (valor.typeId() == QMetaType::QString &&
        static_cast<const QString *>(valor.constData())->contains(QChar(0)))
        recusarTextoNulo(*static_cast<const QString *>(valor.constData()),
                         tabela + u'.' + colunas.value(slot));
}

// Finds the slot of a row's i-th value. Rows of one table tend to bind the same names in the same
// order, so the slot found last time at this index is tried first and confirmed by name; a wrong
// guess costs one hash lookup. The result is -1 for a name that the SQL does not use. The guesses
// are updated even though the method is const, so a Modelo must not be used by two threads at
// once.
int LinhasVenda::Modelo::posicao(qsizetype i, const QString &nomeValor) const
{
    const std::size_t n = std::size_t(i);
    if (n < palpites.size() && palpites[n] >= 0 && nomesPosicoes[palpites[n]] == nomeValor)
        return palpites[n];
    const int slot = posicoes.value(nomeValor, -1);
    if (n >= palpites.size())
        palpites.resize(n + 1, -1);
    palpites[n] = slot;
    return slot;
}

LinhasVenda::LinhasVenda(const QSqlDatabase &db, const std::array<const char *, Tabelas> &sqls,
                         std::chrono::milliseconds limite)
    : m_db(db), m_limite(limite)
{
    // The order must match both the Tabelas values and the order of the SQL texts passed in. These
    // names also become the names of the WITH parts, and the child rows read their key from "cab"
    // literally.
    static const char *const nomes[Tabelas] = {"cab",    "itens", "recebimentos",
                                               "segcel", "nfce",  "cfesat"};
    for (int t = 0; t < Tabelas; ++t)
        m_tabelas[t] = Modelo(sqls[t], nomes[t]);
}

// Collects a pending statement first, because DEALLOCATE cannot be sent while a result is
// outstanding, and then removes the prepared statements from the server session, which would
// otherwise keep them as long as the connection lives. No exception may leave a destructor, hence
// the two catches.
LinhasVenda::~LinhasVenda()
{
    try {
        concluir();
    } catch (const std::exception &) {
        // the sale's error was the caller's to collect; the connection is dropped or reused
    }
    // On a closed or broken connection there is nothing to release: prepared statements end with
    // their session.
    PGconn *pg = conexao();
    if (!pg || PQstatus(pg) != CONNECTION_OK)
        return;
    try {
        for (const auto &[forma, comando] : m_comandos) {
            const QByteArray sql = "DEALLOCATE " + comando.nome;
            ResultadoPg r(executar(pg, [&] { return PQsendQuery(pg, sql.constData()); }));
        }
    } catch (const std::exception &) {
        // no answer: the connection was dropped, and its statements with it
    }
}

// Ends what the driver left of its last statement on the connection (the rows it did not fetch:
// it reads forward-only results one row at a time and drains them only before its next one).
void LinhasVenda::liberar(PGconn *pg)
{
    // libpq accepts a new command only after PQgetResult has returned null, so results are read
    // and thrown away until then. The limit applies to each wait, not to the whole loop.
    for (;;) {
        bool expirou = false;
        if (!TConexaoBanco::aguardarResposta(pg, m_limite, &expirou))
            throw EServico(expirou ? TConexaoBanco::semResposta(m_limite)
                                   : mensagemErro(pg, nullptr));
        PGresult *r = PQgetResult(pg);
        if (!r)
            return;
        PQclear(r);
    }
}

// Runs one command to its end and returns its last result, which the caller must clear. If sending
// fails it returns null, which PQresultStatus reports as a fatal error, so callers need a single
// status check for both cases.
PGresult *LinhasVenda::executar(PGconn *pg, const std::function<int()> &enviar)
{
    liberar(pg);
    if (!enviar())
        return nullptr;
    bool expirou = false;
    if (!TConexaoBanco::despachar(pg, m_limite, &expirou))
        throw EServico(expirou ? TConexaoBanco::semResposta(m_limite) : mensagemErro(pg, nullptr));
    PGresult *ultimo = nullptr;
    for (;;) {
        // Only an expired wait throws. When the connection itself failed, the loop goes on, since
        // PQgetResult then delivers the failure as a result with its message. The result held so
        // far is cleared by hand because no owner has it yet.
        if (!TConexaoBanco::aguardarResposta(pg, m_limite, &expirou) && expirou) {
            PQclear(ultimo);
            throw EServico(TConexaoBanco::semResposta(m_limite));
        }
        PGresult *r = PQgetResult(pg);
        if (!r)
            return ultimo;
        PQclear(ultimo);
        ultimo = r;
    }
}

// Borrows the libpq connection from the Qt driver, which remains its owner. The type name is
// checked before the cast, so a closed database or another driver gives null instead of a wrong
// pointer. It is asked again for each use, because a reopened database has a different handle.
PGconn *LinhasVenda::conexao() const
{
    const QVariant handle = m_db.isOpen() && m_db.driver() ? m_db.driver()->handle() : QVariant();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

// Prepares the statement of the current shape.
LinhasVenda::Comando LinhasVenda::preparar(bool comCabecalho, const bool (&lista)[Tabelas])
{
    // Statement names belong to the server session, so a counter shared by all instances keeps two
    // objects on the same connection from using the same name.
    static std::atomic<unsigned> sequencia{0};
    Comando c;
    c.nome = "zemora_linhas_venda_" + QByteArray::number(++sequencia);
    QStringList partes, nomes;
    qsizetype linhasTotal = 0;
    for (int t = 0; t < Tabelas; ++t) {
        const Modelo &m = m_tabelas[t];
        if (m.linhas.isEmpty())
            continue;
        // With a header in the statement, a child's :TRANSACAO becomes a read of the key returned
        // by cab. The header is excluded because its own :TRANSACAO is the sale's number and must
        // stay a parameter.
        const bool filho = comCabecalho && t != Cabecalho;
        const int porLinha = int(m.posicoes.size());
        std::vector<int> &parametros = c.parametros[t];
        if (lista[t]) {
            // INSERT ... SELECT <the row with u.cN for slot N> FROM unnest(<one array per slot>)
            c.lista[t] = true;
            const QStringList &tipos = tiposColunas(t);
            // -1 marks a slot that gets no parameter; montar() skips those, so a header key bound
            // by the caller is ignored when cab supplies it.
            parametros.assign(std::size_t(porLinha), -1);
            QString linha = m.trechos[0];
            for (qsizetype k = 0; k < m.marcas.size(); ++k) {
                const int slot = m.marcas[k];
                linha += filho && slot == m.chave ? QStringLiteral("(SELECT ID_PK FROM cab)")
                                                  : QStringLiteral("u.c%1").arg(slot);
                linha += m.trechos[k + 1];
            }
            linha = linha.trimmed();
            linha = linha.mid(1, linha.size() - 2); // the select list: the row without its ()
            QStringList listas, colunas;
            for (int slot = 0; slot < porLinha; ++slot) {
                colunas << QStringLiteral("c%1").arg(slot);
                if (filho && slot == m.chave) {
                    // The key's column is not used from u, but it must exist to keep the names c0,
                    // c1 and so on in line with the slots. unnest fills the shorter array with
                    // NULLs up to the longest one.
                    listas << QStringLiteral("NULL::bigint[]");
                    continue;
                }
                // Parameters are numbered from 0 in the vectors and from 1 in the SQL: the index
                // is taken before the increment and $n after it.
                parametros[std::size_t(slot)] = c.total++;
                listas << QStringLiteral("$%1::%2[]").arg(c.total).arg(tipos.value(slot));
            }
            // Dropping 7 characters removes "VALUES " from the opening text, since a SELECT
            // follows instead. The ordinality column keeps the insertion in the order of the rows.
            partes << m.inicio.left(m.inicio.size() - 7) + QStringLiteral("SELECT ") + linha +
                          QStringLiteral(" FROM unnest(") + listas.join(QStringLiteral(", ")) +
                          QStringLiteral(") WITH ORDINALITY AS u(") +
                          colunas.join(QStringLiteral(", ")) +
                          QStringLiteral(", ordem) ORDER BY u.ordem") + m.fim;
            nomes << m.nome;
            linhasTotal += m.linhas.size();
            continue;
        }
        parametros.assign(std::size_t(m.linhas.size() * porLinha), -1);
        QString texto = m.inicio;
        for (qsizetype n = 0; n < m.linhas.size(); ++n) {
            if (n > 0)
                texto += QLatin1String(", ");
            texto += m.trechos[0];
            for (qsizetype k = 0; k < m.marcas.size(); ++k) {
                const int slot = m.marcas[k];
                if (filho && slot == m.chave) {
                    texto += QLatin1String("(SELECT ID_PK FROM cab)");
                } else {
                    // Parameters are stored row by row: with 5 slots, slot 1 of row 2 is at 2 * 5
                    // + 1 = 11. A placeholder repeated within a row finds its number already set
                    // and reuses it.
                    int &p = parametros[std::size_t(n * porLinha + slot)];
                    if (p < 0)
                        p = c.total++;
                    texto += u'$' + QString::number(p + 1);
                }
                texto += m.trechos[k + 1];
            }
        }
        partes << texto + m.fim;
        nomes << m.nome;
        linhasTotal += m.linhas.size();
    }
    // With children the conflict has to remain an error: DO NOTHING would return no row from cab
    // and leave the children without a key. concluir() recognises that error and reports the sale
    // as already written, just as in the case without children.
    if (comCabecalho && linhasTotal == 1) // a header alone: a sale already there is no error
        partes.last().replace(QLatin1String(" RETURNING "),
                              QLatin1String(" ON CONFLICT DO NOTHING RETURNING "));
    QString sql;
    // With a header the statement ends in a SELECT of the new key, and PostgreSQL runs the INSERTs
    // in the WITH parts even when nothing reads them. Without one the last INSERT becomes the main
    // statement: items and receipts give "WITH itens AS (...) INSERT INTO TTRANSACAO_RECEBIMENTOS
    // ...". Either way it is a single statement, so the rows are written together or not at all.
    if (comCabecalho) {
        sql = QStringLiteral("SELECT ID_PK FROM cab");
    } else {
        sql = partes.takeLast();
        nomes.removeLast();
    }
    if (!partes.isEmpty()) {
        QStringList com;
        for (qsizetype n = 0; n < partes.size(); ++n)
            com << QStringLiteral("%1 AS (%2)").arg(nomes[n], partes[n]);
        sql = QStringLiteral("WITH ") + com.join(QStringLiteral(", ")) + u' ' + sql;
    }
    PGconn *pg = conexao();
    if (!pg)
        throw EServico(QStringLiteral("QPSQL: Unable to prepare statement"));
    const QByteArray texto = sql.toUtf8();
    ResultadoPg r(executar(
        pg, [&] { return PQsendPrepare(pg, c.nome.constData(), texto.constData(), 0, nullptr); }));
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK)
        throw EServico(mensagemErro(pg, r.r), estadoSql(r.r));
    return c;
}

// Gives the type name of each slot, needed to declare the arrays in the unnest form. It is asked
// once per table and then kept.
const QStringList &LinhasVenda::tiposColunas(int t)
{
    QStringList &tipos = m_tipos[t];
    if (!tipos.isEmpty())
        return tipos;
    const Modelo &m = m_tabelas[t];
    QString sql = m.inicio + m.trechos[0];
    // Slots are used as parameter numbers, so a repeated placeholder remains one parameter and the
    // answer comes back in slot order.
    for (qsizetype k = 0; k < m.marcas.size(); ++k)
        sql += u'$' + QString::number(m.marcas[k] + 1) + m.trechos[k + 1];
    PGconn *pg = conexao();
    if (!pg)
        throw EServico(QStringLiteral("QPSQL: Unable to prepare statement"));
    // Prepared unnamed (never run): the server infers each parameter's type from its column.
    const QByteArray texto = sql.toUtf8();
    ResultadoPg preparado(
        executar(pg, [&] { return PQsendPrepare(pg, "", texto.constData(), 0, nullptr); }));
    if (PQresultStatus(preparado.r) != PGRES_COMMAND_OK)
        throw EServico(mensagemErro(pg, preparado.r), estadoSql(preparado.r));
    // This must directly follow the unnamed prepare, as another one would replace the statement
    // being described.
    ResultadoPg descricao(executar(pg, [&] { return PQsendDescribePrepared(pg, ""); }));
    if (PQresultStatus(descricao.r) != PGRES_COMMAND_OK)
        throw EServico(mensagemErro(pg, descricao.r), estadoSql(descricao.r));
    QStringList oids;
    for (int i = 0; i < PQnparams(descricao.r); ++i) {
        const Oid tipo = PQparamtype(descricao.r, i);
        oids << QString::number(tipo ? tipo : 25); // unknown: text
    }
    // The type numbers come from the server's own answer and are joined as digits. format_type
    // turns them into names, 1700 into numeric for example, and the ordinality keeps each name at
    // its slot.
    const QByteArray consulta = "SELECT format_type(o, NULL) FROM unnest('{" +
                                oids.join(u',').toLatin1() +
                                "}'::oid[]) WITH ORDINALITY AS x(o, n) ORDER BY n";
    ResultadoPg nomes(executar(pg, [&] { return PQsendQuery(pg, consulta.constData()); }));
    if (PQresultStatus(nomes.r) != PGRES_TUPLES_OK)
        throw EServico(mensagemErro(pg, nomes.r), estadoSql(nomes.r));
    QStringList lidos;
    for (int i = 0; i < PQntuples(nomes.r); ++i)
        lidos << QString::fromUtf8(PQgetvalue(nomes.r, i, 0));
    // Stored only once the names are complete, so an attempt that failed leaves the list empty and
    // the next call asks again.
    tipos = lidos;
    return tipos;
}

// Picks the statement for the current rows and converts their values, leaving the result in
// m_montado for enviar(). The shape is the row count of each table: a header, 3 items and 2
// receipts give 1, 3, 2, 0, 0, 0. Sales of equal shape share a prepared statement. It can run
// while an earlier statement is pending, provided that the shape is already known.
void LinhasVenda::montar()
{
    m_montado = nullptr;
    const bool comCabecalho = !m_tabelas[Cabecalho].linhas.isEmpty();
    m_forma.clear();
    qsizetype linhas = 0, valores = 0;
    for (const Modelo &t : m_tabelas) {
        linhas += t.linhas.size();
        valores += t.linhas.size() * t.posicoes.size();
    }
    if (linhas == 0)
        return;
    bool lista[Tabelas] = {};
    for (int t = 0; t < Tabelas; ++t) {
        // Too many values for one statement switch the tables with more than one row to arrays,
        // one parameter per column. With 50 slots, 1310 rows make 65500 values and still fit,
        // while 1311 make 65550 and do not. Array tables are entered as -1, so the same statement
        // serves any number of their rows. Keys taken from cab are counted too, which makes the
        // total an upper bound.
        lista[t] = valores > kMaxParametros && m_tabelas[t].linhas.size() > 1;
        m_forma.push_back(lista[t] ? -1 : m_tabelas[t].linhas.size());
    }
    auto comando = m_comandos.find(m_forma);
    if (comando == m_comandos.end()) {
        if (m_pendente) // a new shape is prepared on the connection: by enviar()
            return;
        comando = m_comandos.emplace(m_forma, preparar(comCabecalho, lista)).first;
    }
    const Comando &c = comando->second;
    // Parameters that no row binds keep a null pointer and are sent as NULL.
    m_valores.assign(std::size_t(c.total), nullptr);
    m_textos.resize(std::size_t(c.total));
    m_ponteiros.assign(std::size_t(c.total), nullptr);
    for (int t = 0; t < Tabelas; ++t) {
        const Modelo &m = m_tabelas[t];
        const int porLinha = int(m.posicoes.size());
        if (c.lista[t]) {
            // Turns the rows into columns: one list per slot with an entry per row, null where the
            // row did not bind that name. Names unknown to the SQL are skipped.
            std::vector<std::vector<const QVariant *>> colunas(
                std::size_t(porLinha), std::vector<const QVariant *>(m.linhas.size(), nullptr));
            for (qsizetype n = 0; n < m.linhas.size(); ++n)
                for (qsizetype i = 0; i < m.linhas[n].valores.size(); ++i) {
                    const auto &[nome, valor] = m.linhas[n].valores[i];
                    const int slot = m.posicao(i, nome);
                    if (slot < 0)
                        continue;
                    m.recusarNulo(valor, slot);
                    colunas[std::size_t(slot)][std::size_t(n)] = &valor;
                }
            for (int slot = 0; slot < porLinha; ++slot) {
                const int p = c.parametros[t][std::size_t(slot)];
                if (p < 0)
                    continue;
                textoLista(colunas[std::size_t(slot)], m_textos[std::size_t(p)]);
                m_ponteiros[std::size_t(p)] = m_textos[std::size_t(p)].constData();
            }
            continue;
        }
        for (qsizetype n = 0; n < m.linhas.size(); ++n)
            for (qsizetype i = 0; i < m.linhas[n].valores.size(); ++i) {
                const auto &[nome, valor] = m.linhas[n].valores[i];
                const int slot = m.posicao(i, nome);
                if (slot < 0)
                    continue;
                m.recusarNulo(valor, slot);
                const int p = c.parametros[t][std::size_t(n * porLinha + slot)];
                if (p >= 0)
                    m_valores[std::size_t(p)] = &valor; // the last binding of a name wins
            }
    }
    // Array parameters have no entry in m_valores, so the pointers set for them above are left
    // alone. The pointers refer to the buffers in m_textos, which must stay unchanged until the
    // statement is sent.
    for (std::size_t p = 0; p < m_valores.size(); ++p)
        if (m_valores[p] && textoPg(*m_valores[p], m_textos[p]))
            m_ponteiros[p] = m_textos[p].constData();
    // Set last, so that an exception on the way, for instance while preparing, leaves nothing half
    // built for enviar() to send.
    m_montado = &c;
}

void LinhasVenda::enviar()
{
    // The pending result has to be collected by concluir() first; draining it here would lose the
    // outcome of the earlier sale.
    if (m_pendente)
        throw EServico(QStringLiteral("QPSQL: another command is already in progress"));
    if (!m_montado)
        montar();
    // What montar() prepared ahead is used once; the exchange clears it so that the next sale
    // cannot be sent with these values.
    const Comando *c = std::exchange(m_montado, nullptr);
    const bool comCabecalho = !m_tabelas[Cabecalho].linhas.isEmpty();
    descartar();
    if (!c)
        return; // no rows
    // Rows that the driver left unread on the connection would make libpq refuse the new command.
    PGconn *pg = conexao();
    if (pg)
        liberar(pg);
    const bool enviado = pg && PQsendQueryPrepared(pg, c->nome.constData(), c->total,
                                                   m_ponteiros.data(), nullptr, nullptr, 0);
    if (!enviado)
        throw EServico(pg ? mensagemErro(pg, nullptr)
                          : QStringLiteral("QPSQL: Unable to create query"));
    // A large sale's values may exceed the socket's buffers: sent within the answer limit too.
    bool expirou = false;
    if (!TConexaoBanco::despachar(pg, m_limite, &expirou))
        throw EServico(expirou ? TConexaoBanco::semResposta(m_limite) : mensagemErro(pg, nullptr));
    // Marked only after everything has gone out, so a failed send leaves nothing for concluir() to
    // wait for. Whether a header was sent is kept as well, because it decides how the result is
    // read.
    m_pendente = true;
    m_pendenteCabecalho = comCabecalho;
}

// Waits for the sent statement and returns the header's new key, kJaGravada when the sale already
// exists, or 0 when nothing was pending or no header was sent. Other failures are thrown with
// their SQLSTATE.
qlonglong LinhasVenda::concluir()
{
    if (!m_pendente)
        return 0;
    // Cleared before anything can throw, so that after a timeout the destructor does not wait for
    // the same answer again.
    m_pendente = false;
    PGconn *pg = conexao();
    if (!pg)
        throw EServico(QStringLiteral("QPSQL: Unable to create query"));
    qlonglong id = 0;
    QString erro, estadoErro;
    // The statement's result, then (the commit ends the implicit transaction) any error of the
    // commit or of the connection before the server is ready again: only then is it committed.
    bool jaGravada = false, primeiro = true;
    for (;;) {
        // No answer in time: the sale is not known to be committed (a failed connection gives
        // its error as a result below).
        bool expirou = false;
        if (!TConexaoBanco::aguardarResposta(pg, m_limite, &expirou) && expirou)
            throw EServico(TConexaoBanco::semResposta(m_limite));
        PGresult *r = PQgetResult(pg);
        if (!r)
            break;
        ResultadoPg resultado(r);
        const bool doComando = std::exchange(primeiro, false);
        const ExecStatusType estado = PQresultStatus(r);
        if (estado == PGRES_TUPLES_OK) {
            // Only the first result can carry the key. A header sent alone whose key exists
            // returns zero rows and no error, which is how ON CONFLICT shows.
            if (doComando && m_pendenteCabecalho) // no row: ON CONFLICT
                id = PQntuples(r) > 0 ? std::atoll(PQgetvalue(r, 0, 0)) : kJaGravada;
        } else if (estado != PGRES_COMMAND_OK && erro.isEmpty()) {
            const char *sqlstate = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            const char *restricao = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
            const char *primaria = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            // 23505 is the unique violation. It counts as an existing sale only when a header was
            // sent and the natural key's constraint is the one named, in the error's field or in
            // its message; a duplicate in a child table remains an error.
            jaGravada = m_pendenteCabecalho && sqlstate && qstrcmp(sqlstate, "23505") == 0 &&
                        ((restricao && qstrcmp(restricao, "ux_ttransacao_natural") == 0) ||
                         (primaria && std::strstr(primaria, "ux_ttransacao_natural")));
            erro = mensagemErro(pg, r);
            estadoErro = estadoSql(r);
        }
    }
    if (primeiro) // no result at all: the connection failed
        throw EServico(mensagemErro(pg, nullptr));
    if (jaGravada)
        return kJaGravada; // another instance wrote the sale first
    // Checked after the loop has read everything, so an error that follows a good first result, as
    // from the commit, is thrown even though a key was already read.
    if (!erro.isEmpty())
        throw EServico(erro, estadoErro);
    return id;
}

} // namespace GravacaoCentral
