/*
 * Sends each user marked as changed to SAP, with the stores the user belongs to, and records the
 * exchange in the user's row. The pass opens the central connection, then hands every pending row
 * to enviarUsuario(), which builds the request, makes the call and reads the verdict from the raw
 * response. The request and response texts are then stored by atualizarUsuario(), which clears the
 * pending mark only when there was a verdict and the row has not changed since it was read.
 * Failures and recoveries are reported by the row's ID_PK.
 */
#include "sap_service/rfc/dtmcadastrousuariorfc.h"

#include "core/clock.h"
#include "sap_service/rfc/rfcsoap.h"
#include "sap_service/rfc/zpdv_rfc_i001.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>
#include <set>
#include <stdexcept>

namespace {

// xmin is the row's version: a row changed while its call ran keeps ALTERADO = 'S'.
const char SqlUsuarios[] = R"(
SELECT U.ID_PK, U.CODIGO AS CODIGO, U.NOME AS NOME, U.PERFIL AS CODIGO_PERFIL,
       U.CODIGO AS LOGIN_PDV, U.SENHA AS SENHA_PDV, U.DATA_CADASTRO AS DATA_INICIO,
       U.PROPRIETARIO AS USUARIO_INCLUSAO, U.DATA_CADASTRO AS DATA_INCLUSAO,
       U.XMIN::text AS VERSAO
  FROM TCADASTRO_USUARIO U
 WHERE U.ALTERADO = 'S'
)";

const char SqlLojas[] = R"(
SELECT UL.ID_PK, UL.LOJA_FK AS CENTRO, UL.CADASTRO_USUARIO_FK AS CODIGO,
       UL.DATA_ASSOCIACAO AS DATA_ASSOCIACAO, UL.INATIVO AS CTRL_REG_INATIVO
  FROM TCADASTRO_USUARIO_LOJA UL
 WHERE UL.CADASTRO_USUARIO_FK = :CODUSUARIO
 ORDER BY UL.ID_PK
)";

// For example, a row read at version 700 and edited during the call is now at 705: the versions
// differ, ALTERADO stays as it is, and both XML texts are stored all the same. The update itself
// also gives the row a new xmin, so one VERSAO can match only once.
const char SqlAtualiza[] = R"(
UPDATE TCADASTRO_USUARIO U
   SET ALTERADO = CASE WHEN :LIMPAR = 'S' AND U.XMIN::text = :VERSAO THEN 'N'
                       ELSE U.ALTERADO END,
       XML_ENVIO = :XML_ENVIO,
       XML_RETORNO = :XML_RETORNO
 WHERE U.ID_PK = :CODIGO
RETURNING U.ALTERADO
)";

const QString ErroCadastro = QStringLiteral(
    "Erro ao tentar enviar um cadastro de usuário para a RFC.\r\nMensagem de Erro: ");

// A null becomes "0", so numeric fields are not sent empty.
QString inteiro(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong());
}

// A null or invalid date gives an empty text.
QString data(const QVariant &v)
{
    return v.toDate().toString(QStringLiteral("yyyyMMdd"));
}

// No bytes become a NULL of text type rather than an empty string.
QVariant texto(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QString::fromUtf8(bytes);
}

// SAP's verdict: the text of the first element of a ZPDV_RFC_I001 response element (MESSAGE).
// Nothing when the body is no such response.
std::optional<QString> lerVeredito(const QByteArray &resposta)
{
    try {
        pugi::xml_document doc;
        RfcSoap::load(doc, resposta);
        const pugi::xml_node funcao = RfcSoap::elementChild(RfcSoap::body(doc), 0);
        const QByteArray nome = RfcSoap::localName(funcao);
        // Both spellings of the response element are accepted. A SOAP fault has another name and
        // so gives no verdict.
        if (nome != "ZPDV_RFC_I001.Response" && nome != "ZPDV_RFC_I001Response")
            return std::nullopt;
        // An empty message is still a verdict: the caller gets an empty text, not nullopt, and
        // treats it as a refusal.
        return RfcSoap::text(RfcSoap::elementChild(funcao, 0));
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

} // namespace

TdtmCadastroUsuarioRFC::TdtmCadastroUsuarioRFC(RfcSenderEnv env)
    : RfcSender(std::move(env), QStringLiteral("CadastroUsuarioRFC"))
{
}

bool TdtmCadastroUsuarioRFC::abrirConexaoIntegracaoOracle()
{
    return openCentral(LogNumberConnection);
}

void TdtmCadastroUsuarioRFC::integrarUsuario()
{
    if (!abrirConexaoIntegracaoOracle())
        return;
    // Database errors thrown by enviarUsuario() are not caught in this lambda; they pass on to
    // enviarPendentes().
    enviarPendentes(
        SqlUsuarios, false, LogNumberPass,
        QStringLiteral("Erro ao tentar enviar um usuário para a RFC.\r\nMensagem de Erro: "),
        [this](const QSqlRecord &row, const RConexaoRFC &settings) {
            enviarUsuario(row, settings);
        },
        [this](const QSqlRecord &row, const QString &causa) { falha(row, causa); });
}

void TdtmCadastroUsuarioRFC::falha(const QSqlRecord &row, const QString &causa)
{
    falhaRegistro(row.value(QStringLiteral("ID_PK")).toLongLong(), LogNumberOperator,
                  ErroCadastro + causa + QStringLiteral("\r\nOperador: ") +
                      inteiro(row.value(QStringLiteral("CODIGO"))));
}

void TdtmCadastroUsuarioRFC::enviarUsuario(const QSqlRecord &row, const RConexaoRFC &settings)
{
    const auto col = [&row](const char *name) { return row.value(QLatin1String(name)); };
    const qint64 id = col("ID_PK").toLongLong();
    const QString mandt = QString::number(settings.Mandante);
    const QString codigo = inteiro(col("CODIGO"));
    const QString usuarioInclusao = inteiro(col("USUARIO_INCLUSAO"));
    const QString dataInclusao = data(col("DATA_INCLUSAO"));

    // One operator goes in each call. The list is not resized afterwards, so the reference `o`
    // stays valid.
    TG_OPERADOR operadores(1);
    ZPOSCST041 &o = operadores.front();
    o.MANDT = mandt;
    o.CODIGO = codigo;
    o.NOME = col("NOME").toString();
    o.COD_PERFIL = inteiro(col("CODIGO_PERFIL"));
    o.LOGIN_PDV = col("LOGIN_PDV").toString();
    o.SENHA_PDV = col("SENHA_PDV").toString();
    o.DT_INICIO = data(col("DATA_INICIO"));
    o.US_INCLUSAO = usuarioInclusao;
    o.DT_INCLUSAO = dataInclusao;
    // The selection reads no separate user for the change, so the including user is repeated; the
    // change date is the day of sending.
    o.US_ALTERACAO = usuarioInclusao;
    o.DT_ALTERACAO = Clock::today().toString(QStringLiteral("yyyyMMdd"));

    TG_CENTRO centros;
    {
        // The inner scope destroys the query before the remote call, so its result is not held
        // open while SAP answers.
        QSqlQuery q(database());
        q.setForwardOnly(true);
        q.prepare(QString::fromLatin1(SqlLojas));
        // Stores are linked by the user's ID_PK, not by the CODIGO sent to SAP, although SqlLojas
        // names the linking column CODIGO.
        q.bindValue(QStringLiteral(":CODUSUARIO"), id);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next()) {
            // Use this reference only within its own iteration: the next emplace_back() may move
            // the elements.
            ZPOSCST042 &c = centros.emplace_back();
            c.MANDT = mandt;
            c.WERKS = inteiro(q.value(QStringLiteral("CENTRO")));
            c.CODIGO_OPERADOR = codigo;
            c.DT_ASSOCIACAO = data(q.value(QStringLiteral("DATA_ASSOCIACAO")));
            // Only an exact 'S' marks the link inactive; null or any other value is sent as a
            // blank.
            c.INATIVO = q.value(QStringLiteral("CTRL_REG_INATIVO")).toString() == QLatin1String("S")
                            ? QStringLiteral("S")
                            : QStringLiteral(" ");
            c.US_INCLUSAO = usuarioInclusao;
            c.DT_INCLUSAO = dataInclusao;
            c.US_ALTERACAO = usuarioInclusao;
        }
    }
    // Constant and empty, so it brings no answer back; the verdict is read from the raw response
    // instead.
    const TG_RETORNO retornos;

    ZPDV_RFC_I001PortType port = GetZPDV_RFC_I001PortType(endpointUrl(settings), &m_client);
    QString erro;
    try {
        port.ZPDV_RFC_I001(centros, operadores, retornos);
    } catch (const RfcSoapError &e) {
        // Tested before the error is kept, so that a call cut short by a stop is not reported as
        // the operator's failure.
        if (m_client.stopRequested())
            return; // the service stops: the operator stays pending
        erro = e.message();
    }
    // With no response there is nothing to record: the failure is reported and the row is not
    // updated.
    if (!m_client.responseArrived()) {
        falha(row, erro);
        return;
    }

    // Only a response of the function is SAP's verdict; anything else (an HTTP error, a fault,
    // a body that is no such response) keeps the operator pending with what was exchanged.
    const std::optional<QString> veredito =
        erro.isEmpty() ? lerVeredito(m_client.lastResponse()) : std::nullopt;
    const QString versao = col("VERSAO").toString();
    const QByteArray envio = m_client.lastRequest();
    const QByteArray retorno = m_client.lastResponse();
    // Apart from `this`, both functions capture copies, so they do not depend on this function's
    // locals or on what m_client holds later.
    gravarResposta(
        [this, id, versao, envio, retorno, limpar = veredito.has_value()] {
            // A refusal clears the mark too: any verdict, even one other than "S", sets `limpar`.
            // The refused operator is reported by the second function but is not selected again
            // until ALTERADO returns to 'S'.
            atualizarUsuario(id, versao, envio, retorno, limpar);
        },
        [this, id, row, veredito, erro, codigo] {
            if (!veredito)
                falha(row,
                      erro.isEmpty() ? QStringLiteral("resposta sem o retorno da função") : erro);
            else if (*veredito != QLatin1String("S"))
                falha(row,
                      QStringLiteral("cadastro não aceito pela RFC; resposta: ") +
                          (veredito->isEmpty() ? QStringLiteral("(sem mensagem)") : *veredito));
            else
                sucessoRegistro(id, LogNumberOperator,
                                QStringLiteral("Cadastro de usuário enviado à RFC após falha.\r\n"
                                               "Operador: ") +
                                    codigo);
        });
}

bool TdtmCadastroUsuarioRFC::atualizarUsuario(qint64 id, const QString &versao,
                                              const QByteArray &xmlEnvio,
                                              const QByteArray &xmlRetorno, bool limpar)
{
    QSqlDatabase db = database();
    if (!db.transaction())
        throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(SqlAtualiza));
    q.bindValue(QStringLiteral(":LIMPAR"), limpar ? QStringLiteral("S") : QStringLiteral("N"));
    q.bindValue(QStringLiteral(":VERSAO"), versao);
    q.bindValue(QStringLiteral(":XML_ENVIO"), texto(xmlEnvio));
    q.bindValue(QStringLiteral(":XML_RETORNO"), texto(xmlRetorno));
    q.bindValue(QStringLiteral(":CODIGO"), id);
    if (!q.exec()) {
        // The message is taken before the rollback, which can overwrite the error state.
        const QString error = q.lastError().text();
        db.rollback();
        throw std::runtime_error(error.toStdString());
    }
    // RETURNING gives the value after the update: 'N' when the mark was cleared, the kept value
    // otherwise. If the row is gone there is no result and this is false.
    const bool limpo = q.next() && q.value(0).toString() == QLatin1String("N");
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        throw std::runtime_error(error.toStdString());
    }
    return limpo;
}
