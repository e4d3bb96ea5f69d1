// The POS-data worker's copies of the store's fiscal events, PDV data and non-fiscal operations,
// and of the central voided numbers: each row probed at the central database, inserted once in a
// transaction of its own, and its store row flagged in the pass's batches.
#include "sap_service/eventosloja.h"

#include "core/clock.h"
#include "sap_service/avisofalha.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/leituraloja.h"
#include "sap_service/passoloja.h"
#include "sap_service/uutils.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

using namespace LeituraLoja;
using namespace PassoLoja;

namespace {

// The zero date of the settings (a null date reads as 30/12/1899).
QDate dataOuZero(const QDate &d)
{
    // An unset start date puts the lower bound at 30/12/1899, before the rows of a store in use,
    // so the filter lets all of them through. An unset last day gives the bound 31/12/1899, which
    // ends the 'D' range there.
    return d.isValid() ? d : QDate(1899, 12, 30);
}

} // namespace

namespace {

// One statement serves both modes, and :TIPO_EXTRACAO picks the branch that counts. 'F' takes the
// rows still flagged 'N' from a start date on. 'D' takes a range of days whatever the flag says,
// so rows already copied come back and meet the conflict of the insert. The range excludes its
// upper bound, so the last day is read whole, whatever time its rows hold.
const char *const kSqlPDVDadosLoja = "SELECT * FROM tfis_pdv_eventos PDV WHERE (((:TIPO_EXTRACAO = "
                                     "'F') AND (PDV.TFIS_INTEGRADO = 'N') AND "
                                     "(PDV.TFIS_MOVIMENTO >= :DATA_INICIAL_N)) OR ((:TIPO_EXTRACAO "
                                     "= 'D') AND (PDV.TFIS_MOVIMENTO >= "
                                     ":DATA_INICIAL AND PDV.TFIS_MOVIMENTO < "
                                     ":DATA_FINAL_SEGUINTE)))";

// Rows of status 102 copied by this query are the ones integrarInutilizacaoNFCe reads back from
// the central table. The flag column travels with them, so a row taken in 'F' mode arrives there
// as 'N' and is still pending for that step.
const char *const kSqlEventoNFCeLoja =
    "SELECT * FROM TFIS_EVENTO_NFCE NFCE WHERE NFCE.TFIS_STATUS_SEFAZ_PK IN (100, 102, 150, 135) "
    "AND "
    "(((:TIPO_EXTRACAO = 'F') AND (NFCE.TFIS_INTEGRADO = 'N') AND (NFCE.TFIS_DATA >= "
    ":DATA_INICIAL_N)) OR "
    "((:TIPO_EXTRACAO = 'D') AND (NFCE.TFIS_DATA >= :DATA_INICIAL AND NFCE.TFIS_DATA < "
    ":DATA_FINAL_SEGUINTE)))";

// Only the worker's own store (its unit number): every store's worker reads the same central table.
const char *const kSqlInutilizacaoOracle =
    "SELECT EV.TFIS_CHAVE_ACESSO AS chave, EV.TFIS_NUMERO_NOTA_PK AS num_nfe, "
    "EV.TFIS_SERIE_NOTA_PK AS serie_nfe, "
    "EV.TFIS_UNIDADE_FK_PK AS numero_loja_fk, EV.TFIS_SERIAL_VECF_PK AS serial_vecf, "
    "EV.TFIS_JUSTIFICATIVA AS justificativa, EV.TFIS_MOTIVO AS motivo, EV.TFIS_PROTOCOLO AS "
    "num_log_nfe, "
    "EV.TFIS_PROTOCOLO_TIME AS data_hora_inutilizacao, EV.TFIS_CAIXA AS numero_pdv_fk, "
    "EV.TFIS_DATA AS data_gravacao, EV.TFIS_NUMERO_MAQUINA AS numero_impressora, 'N' AS integrado, "
    "NULL::text AS xml_envio, NULL::text AS xml_retorno, NULL::varchar AS observacao_integracao, "
    "NULL::varchar AS codigo_msg FROM TFIS_EVENTO_NFCE EV WHERE EV.TFIS_STATUS_SEFAZ_PK = 102 "
    "AND EV.TFIS_UNIDADE_FK_PK = :LOJA AND (((:TIPO_EXTRACAO = 'F') AND (EV.TFIS_INTEGRADO = 'N') "
    "AND "
    "(EV.TFIS_DATA >= :DATA_INICIAL_N)) OR ((:TIPO_EXTRACAO = 'D') AND (EV.TFIS_DATA >= "
    "CAST(:DATA_INICIAL AS timestamp) AND EV.TFIS_DATA < CAST(:DATA_FINAL_SEGUINTE AS "
    "timestamp))))";

// Each name is used three times: as a column of the insert, as its parameter and as the field read
// from the row. A name added here therefore needs an alias of the same name in
// kSqlInutilizacaoOracle. ID_PK is left out because the insert draws it from a sequence.
const QStringList kColunasInutilizacao{QStringLiteral("chave"),
                                       QStringLiteral("num_nfe"),
                                       QStringLiteral("serie_nfe"),
                                       QStringLiteral("numero_loja_fk"),
                                       QStringLiteral("serial_vecf"),
                                       QStringLiteral("justificativa"),
                                       QStringLiteral("motivo"),
                                       QStringLiteral("num_log_nfe"),
                                       QStringLiteral("data_hora_inutilizacao"),
                                       QStringLiteral("numero_pdv_fk"),
                                       QStringLiteral("data_gravacao"),
                                       QStringLiteral("integrado"),
                                       QStringLiteral("xml_envio"),
                                       QStringLiteral("xml_retorno"),
                                       QStringLiteral("numero_impressora"),
                                       QStringLiteral("observacao_integracao"),
                                       QStringLiteral("codigo_msg")};

// NUMERO_LOJA_UK: the store of the PDV's cash operations of that day, or the worker's own unit
// number when the PDV has none that day (a null store would never match the existence test).
const char *const kSqlOperacaoNFiscalLoja =
    "SELECT O.ID_SEQUENCIAL_QUARVEL AS IDPK, O.TLOG_SEQUENCIA_PK AS SEQUENCIA_UK, "
    "COALESCE((SELECT MAX(X.TCXA_UNIDADE_FK_PK) FROM TCXA_OPERACAO X WHERE X.TCXA_CAIXA_FK_PK = "
    "O.TLOG_CAIXA_FK_PK "
    "AND EXTRACT(DAY FROM X.TCXA_DATA_PK) = EXTRACT(DAY FROM O.TLOG_DATA_PK) "
    "AND EXTRACT(MONTH FROM X.TCXA_DATA_PK) = EXTRACT(MONTH FROM O.TLOG_DATA_PK) "
    "AND EXTRACT(YEAR FROM X.TCXA_DATA_PK) = EXTRACT(YEAR FROM O.TLOG_DATA_PK)), :LOJA) AS "
    "NUMERO_LOJA_UK, "
    "O.TLOG_NUMERO_CUPOM_PK AS NUMERO_TRANSACAO_UK, O.TLOG_CAIXA_FK_PK AS NUMERO_PDV_UK, 1 AS "
    "NUMERO_IMPRESSORA, "
    "O.TLOG_SERIAL_ECF_FK_PK AS NUMERO_SERIE_IMPRESSORA_UK, O.TLOG_DATA_PK AS DATA_TRANSACAO_UK, "
    "CASE WHEN CHAR_LENGTH(COALESCE(O.TLOG_HORA_PK, '')) < 8 THEN _WIN1252 '00:00:00' ELSE "
    "O.TLOG_HORA_PK "
    "END AS HORA_TRANSACAO_UK, "
    "O.TLOG_OPERADOR_FK AS USUARIO_FK, O.TLOG_SUPERVISOR_FK AS SUPERVISOR_FK, O.TLOG_DESCRICAO AS "
    "DESCRICAO, "
    "O.TLOG_MOTIVO AS MOTIVO, O.TLOG_TIPO_OPER_PK AS TIPO, O.TLOG_CODIGO_PRI_FK AS CODIGO_PRI_FKN, "
    "O.TLOG_CODIGO_SEC_FK AS CODIGO_SEC_FKN, O.TLOG_CHAVE_FK AS MOTIVO_FKN, O.TLOG_VALOR AS VALOR "
    "FROM TLOG_OPERACOES_FISCAL O WHERE (((:TIPO_EXTRACAO = 'F') AND (O.TLOG_INTEGRADO = 'N') AND "
    "(O.TLOG_DATA_PK >= :DATA_INICIAL_N)) OR ((:TIPO_EXTRACAO = 'D') AND (O.TLOG_DATA_PK >= "
    ":DATA_INICIAL AND O.TLOG_DATA_PK < :DATA_FINAL_SEGUINTE))) ORDER BY O.ID_SEQUENCIAL_QUARVEL";

// A time cut to the whole second: the central columns keep seconds, the store's keep fractions.
QDateTime aoSegundo(const QDateTime &t)
{
    // The fraction is dropped, not rounded: 10:15:30.987 gives 10:15:30. Both sides of a
    // comparison must go through here, or a copied row would look different from its source.
    const QTime h = t.time();
    return QDateTime(t.date(), QTime(h.hour(), h.minute(), h.second()));
}

// A value of a store row as its central copy holds it: CHAR blanks cut (an empty text stays
// empty, not NULL), a time cut to the second; anything else as it is.
QVariant valorCopiado(const QSqlRecord &r, const QString &campo)
{
    const QVariant v = r.value(campo);
    // A null is handed back before the type tests, so it is not turned into an empty text by the
    // string branch.
    if (v.isNull())
        return v;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        while (s.endsWith(u' '))
            s.chop(1);
        // QString tells a null text from an empty one, and a null one can reach the database as
        // NULL. The text built from "" is empty but not null, so a CHAR column holding only blanks
        // is copied as ''.
        return s.isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
    }
    if (v.typeId() == QMetaType::QDateTime)
        return aoSegundo(v.toDateTime());
    return v;
}

// The store flag of a row by the key columns `chave`: a date column matches its day, whatever
// time it holds.
std::pair<QString, PassoLoja::LoteLoja::Valores>
marcaLoja(const QString &tabela, const QStringList &chave, const QSqlRecord &r)
{
    // Builds the statement and its values side by side, one condition per key column, so that each
    // placeholder has its value. The caller hands both to the batch on the store connection.
    QStringList condicao;
    PassoLoja::LoteLoja::Valores valores;
    for (const QString &c : chave) {
        const QVariant v = r.value(c);
        if (v.typeId() == QMetaType::QDateTime && !v.isNull()) {
            // For a key time of 05/03/2024 14:20 the condition runs from 05/03/2024 00:00 up to,
            // but not including, 06/03/2024 00:00. Comparing the exact time instead could miss the
            // row if its fraction of a second did not survive the trip through Qt.
            const QDateTime dia(v.toDate(), QTime(0, 0));
            condicao << QStringLiteral("%1 >= :%1 AND %1 < :%1_ATE").arg(c);
            valores.append({u':' + c, dia});
            valores.append({u':' + c + QStringLiteral("_ATE"), dia.addDays(1)});
        } else {
            condicao << QStringLiteral("%1 = :%1").arg(c);
            valores.append({u':' + c, v});
        }
    }
    // The flag column is fixed as TFIS_INTEGRADO, so this suits only store tables that have it.
    // TLOG_OPERACOES_FISCAL is flagged by TLOG_INTEGRADO, which is why integrarOperacaoNFiscal
    // writes its own update.
    return {QStringLiteral("UPDATE %1 SET TFIS_INTEGRADO = 'S' WHERE %2")
                .arg(tabela, condicao.join(QStringLiteral(" AND "))),
            std::move(valores)};
}

// Whether a central value holds what the store's copied value `loja` (valorCopiado) holds: a number
// by value, times to the second, texts as texts without trailing blanks (an empty text as NULL).
bool mesmoValor(const QVariant &central, const QVariant &loja)
{
    const auto vazio = [](const QVariant &v) {
        return v.isNull() || v.toString().trimmed().isEmpty();
    };
    // Settled first, so that the conversions below see only values with content. NULL and '' count
    // as equal, as do NULL and blanks, but NULL and 0 differ because 0 has a text.
    if (vazio(central) || vazio(loja))
        return vazio(central) && vazio(loja);
    // One side being a time is enough to compare both as times, since the two drivers may hand the
    // same column over in different types.
    if (loja.typeId() == QMetaType::QDateTime || central.typeId() == QMetaType::QDateTime)
        return aoSegundo(central.toDateTime()) == aoSegundo(loja.toDateTime());
    const auto texto = [](const QVariant &v) { return v.typeId() == QMetaType::QString; };
    bool numC = false, numL = false;
    const double c = central.toString().trimmed().toDouble(&numC);
    const double l = loja.toString().trimmed().toDouble(&numL);
    // Compared as numbers only when at least one side is not a text: a central integer 7 equals a
    // store text '007', while the texts '007' and '7' differ. Two long strings of digits thus stay
    // exact, where a double would round them to the same value. The tolerance absorbs the rounding
    // of decimals such as 10.10.
    if (numC && numL && !(texto(central) && texto(loja)))
        return qAbs(c - l) < 1e-6;
    // Only trailing blanks are cut, the padding of a CHAR column. Leading blanks count as a
    // difference here, although the test for empty values trims both ends.
    QString a = central.toString(), b = loja.toString();
    while (a.endsWith(u' '))
        a.chop(1);
    while (b.endsWith(u' '))
        b.chop(1);
    return a == b;
}

// The columns of `colunas` (but the flag `ignorar`) whose central value differs from the store
// row's, as "COLUNA: central / loja"; empty when the central row holds the store row.
QStringList diferencas(const QSqlRecord &central, const QSqlRecord &loja,
                       const QStringList &colunas, const QString &ignorar = QString())
{
    QStringList d;
    for (const QString &c : colunas) {
        // With the default empty name no column is skipped. The comparison ignores case because
        // the two databases may report column names in different cases.
        if (c.compare(ignorar, Qt::CaseInsensitive) == 0)
            continue;
        // The store value is taken as the insert bound it, so padding and fractions of a second
        // that the copy removed do not show up as differences.
        const QVariant vc = central.value(c), vl = valorCopiado(loja, c);
        if (!mesmoValor(vc, vl))
            d << QStringLiteral("%1: %2 / %3")
                     .arg(c, textoLegivel(vc.toString().trimmed()),
                          textoLegivel(vl.toString().trimmed()));
    }
    return d;
}

// The entry of a store row whose identity the central database holds for a different row.
QString conflito(const QString &centralId, const QStringList &diferentes)
{
    // The central value comes before the store's in each pair, the order in which diferencas and
    // outraOperacao build them. The text becomes the cause passed to falhaLinha, so it also takes
    // part in the decision whether to log the row again.
    return QStringLiteral("o banco central já tem outro registro com a mesma identidade (%1); "
                          "valores no banco central / na loja: %2")
        .arg(centralId, diferentes.join(QStringLiteral(", ")));
}

// A row's identity in the log: the table and its key's values.
QString identidade(const QString &tabela, const QStringList &chave, const QSqlRecord &r)
{
    // Gives texts such as "TFIS_EVENTO_NFCE TFIS_UNIDADE_FK_PK=12, TFIS_SERIE_NOTA_PK=1, ...". The
    // same text is the key under which m_falhas accepts or refuses the row, so a change of format
    // here must reach both calls alike.
    QStringList partes;
    for (const QString &c : chave)
        partes << c + u'=' + textoLegivel(r.value(c).toString().trimmed());
    return tabela + u' ' + partes.join(QStringLiteral(", "));
}

// When the central operation that holds the key (sequence, store) of the store row `r` is not
// this one: the entry's cause naming it (empty when none holds it any more). Nothing when it is.
std::optional<QString> outraOperacao(QSqlQuery &ocupante, const QSqlRecord &r,
                                     const QDateTime &dataHora)
{
    // The answer has three forms, and the caller depends on telling them apart. No value means the
    // holder of the key is this same operation, which may be flagged. An empty text means the key
    // is free again, and a filled text is the conflict to log. In the last two cases the row must
    // stay unflagged.
    ocupante.bindValue(QStringLiteral(":SEQUENCIA"), inteiro(r, "IDPK"));
    ocupante.bindValue(QStringLiteral(":LOJA"), inteiro(r, "NUMERO_LOJA_UK"));
    executar(ocupante);
    if (!ocupante.next()) {
        ocupante.finish();
        return QString();
    }
    // The record is taken while the query still stands on its row. finish() then releases the
    // result, so the prepared query can be run again for the next row.
    const QSqlRecord c = ocupante.record();
    ocupante.finish();
    QStringList d;
    auto comparar = [&](const char *nome, const QVariant &central, const QVariant &loja) {
        if (!mesmoValor(central, loja))
            d << QStringLiteral("%1: %2 / %3")
                     .arg(QLatin1String(nome), textoLegivel(central.toString().trimmed()),
                          textoLegivel(loja.toString().trimmed()));
    };
    // The indexes follow the column order of the SELECT prepared as `ocupante` in
    // integrarOperacaoNFiscal: 0 is ID_PK and 7 is VALOR. Changing that list means changing these
    // numbers. Sequence and store are not compared, as they are the key the row was found by.
    comparar("NUMERO_PDV_UK", c.value(1), inteiro(r, "NUMERO_PDV_UK"));
    comparar("NUMERO_TRANSACAO_UK", c.value(2), inteiro(r, "NUMERO_TRANSACAO_UK"));
    comparar("NUMERO_SERIE_IMPRESSORA_UK", c.value(3), txt(r, "NUMERO_SERIE_IMPRESSORA_UK"));
    comparar("DATA_HORA_TRANSACAO_UK", c.value(4), dataHora);
    comparar("DESCRICAO", c.value(5), txt(r, "DESCRICAO"));
    comparar("TIPO", c.value(6), txt(r, "TIPO"));
    comparar("VALOR", c.value(7), moedaVar(r, "VALOR"));
    // This is reached when another instance inserted the row between the existence test and the
    // insert, or when that test, stricter about blanks and empty texts than mesmoValor, did not
    // recognise it.
    if (d.isEmpty())
        return std::nullopt;
    return conflito(QStringLiteral("TOPERACAO_NFISCAL ID_PK=%1, SEQUENCIA=%2, NUMERO_LOJA_UK=%3")
                        .arg(c.value(0).toString(), str(r, "IDPK"), str(r, "NUMERO_LOJA_UK")),
                    d);
}

} // namespace

// The filter of one copy run, worked out once before its rows are read, so that the reading and
// the flagging of that run follow the same mode.
struct TEventosLoja::Extracao
{
    QString tipo;
    // inicialN is the lower bound of 'F' mode alone. The other two bound 'D' mode, from the start
    // of the first day up to the start of the day after the last.
    QDateTime inicialN, inicial, finalSeguinte; // the day after the last one
    bool marcar = false; // store rows are flagged in 'F' mode or in the re-integration pass

    // All four go together because each extraction statement names them all, even though only one
    // of its branches can hold. Statements that also use :LOJA get it added by their caller.
    TTransacaoFirebird::Valores valores() const
    {
        return {{QStringLiteral(":TIPO_EXTRACAO"), tipo},
                {QStringLiteral(":DATA_INICIAL_N"), inicialN},
                {QStringLiteral(":DATA_INICIAL"), inicial},
                {QStringLiteral(":DATA_FINAL_SEGUINTE"), finalSeguinte}};
    }
};

// A re-integration pass overrides the store's settings with the 'D' mode of today alone. On
// 10/03/2024 it reads from 10/03 00:00 up to 11/03 00:00, flagged rows included, which picks up
// rows of the day that the normal passes left out. Other passes use the mode and the dates set for
// the store.
TEventosLoja::Extracao TEventosLoja::extracao(const RDadosLoja &l) const
{
    Extracao e;
    const bool reintegracao = m_passo.reintegracao();
    // Read once, so both ends of the range belong to the same day even when midnight passes during
    // the call.
    const QDate hoje = Clock::today();
    e.tipo = reintegracao ? QStringLiteral("D") : l.TipoExtracao;
    // Filled in both modes, though the 'D' branch of the statements does not use it, because
    // valores() binds it regardless.
    e.inicialN = QDateTime(dataOuZero(l.DataInicioIntegracao), QTime(0, 0));
    e.inicial = QDateTime(reintegracao ? hoje : dataOuZero(l.DataInicioExtracao), QTime(0, 0));
    // The settings name the last day as included. One day more turns it into the excluded bound:
    // an end of 31/01 gives 01/02 00:00, so a row of 31/01 23:59 is still read.
    e.finalSeguinte =
        QDateTime((reintegracao ? hoje : dataOuZero(l.DataFimExtracao)).addDays(1), QTime(0, 0));
    // The store's own mode is tested, not e.tipo, which a re-integration pass has already changed
    // to 'D'. A store set to 'D' is thus flagged only by that pass. Its other passes leave the
    // flags alone and read the same range again.
    e.marcar = l.TipoExtracao == u"F" || reintegracao;
    return e;
}

RDadosLoja TEventosLoja::loja() const
{
    RDadosLoja l;
    // The answer whether the store is listed is dropped here. The row loops ask for it through
    // transacaoAtiva before they copy anything.
    m_parametros.DadosLoja(m_lojaSAP, l);
    return l;
}

// Asked before each row of the three copy loops. It reads the parameters afresh, so a store
// removed from the list, or a switch turned off for the store or for the central side, stops a
// long copy between two rows.
bool TEventosLoja::transacaoAtiva() const
{
    RDadosLoja l;
    return m_parametros.DadosLoja(m_lojaSAP, l) && l.Transacao.Ativa &&
           m_parametros.parametros()->Centralizador.Transacao.Ativa;
}

// Reads the store rows into memory, then takes them one at a time: insert at the central database,
// compare on conflict, and only then flag at the store. That order matters: a failure between copy
// and flag leaves a pending row that a later pass recognises as copied, whereas the reverse could
// lose it. `tabela` must have the same name in both databases, and `chave` must be part of
// `colunas`, since the conflict entry reads the key from the central row.
void TEventosLoja::copiarEventos(const QString &sqlLeitura, const QString &tabela,
                                 const QStringList &colunas, const QStringList &chave,
                                 const QString &mensagemErro)
{
    QSqlDatabase central = m_central.db();
    QSqlDatabase banco = m_loja.db();
    try {
        const Extracao e = extracao(loja());
        const QVector<QSqlRecord> linhas = linhasLoja(m_loja, sqlLeitura, e.valores());

        // A row already there (copied before, or by another instance meanwhile) counts as
        // copied. One statement: a transaction of its own.
        QStringList parametros;
        for (const QString &c : colunas)
            parametros << u':' + c;
        // Prepared once and bound again for each row. The placeholders take the column names, so
        // the order of `colunas` has no effect on which value goes where.
        QSqlQuery insere(central);
        preparar(insere, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
                             .arg(tabela, colunas.join(QStringLiteral(", ")),
                                  parametros.join(QStringLiteral(", "))));
        // The central row a conflict met, by the table's key, to tell the same row from another.
        QStringList condicao;
        for (const QString &c : chave)
            condicao << QStringLiteral("%1 = :%1").arg(c);
        // Selects the same columns as the insert writes, so diferencas can compare the whole row
        // and not merely its key.
        QSqlQuery existente(central);
        preparar(existente, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                .arg(colunas.join(QStringLiteral(", ")), tabela,
                                     condicao.join(QStringLiteral(" AND "))));
        LoteLoja marcas(banco);

        for (const QSqlRecord &r : linhas) {
            if (!transacaoAtiva())
                return;
            m_passo.avancou();
            // Kept for the whole turn of the loop: success and failure have to be reported under
            // the same identity.
            const QString id = identidade(tabela, chave, r);
            try {
                for (const QString &c : colunas)
                    insere.bindValue(u':' + c, valorCopiado(r, c));
                executar(insere);
                // Only an insert that wrote a row proves that the central server accepts writes
                // again. A conflict changes nothing there, so it must not end a write outage.
                if (insere.numRowsAffected() > 0) {
                    m_passo.escritaFunciona();
                } else {
                    // A row that met its conflict wrote nothing. Flagged only when the row
                    // there is this one; another row of the same key (a store restored from an
                    // older copy) sets this one aside.
                    for (const QString &c : chave)
                        existente.bindValue(u':' + c, valorCopiado(r, c));
                    executar(existente);
                    // An empty record stands for "no row found". The record is copied out before
                    // finish() drops the result.
                    const QSqlRecord atual = existente.next() ? existente.record() : QSqlRecord();
                    existente.finish();
                    if (atual.isEmpty()) // removed meanwhile: copied again by a later pass
                        continue;
                    // The two flags live separate lives and would differ on rows that are
                    // otherwise the same. For a void, integrarInutilizacaoNFCe may already have
                    // set the central flag to 'S' while the store's is still 'N'.
                    const QStringList diferentes =
                        diferencas(atual, r, colunas, QStringLiteral("TFIS_INTEGRADO"));
                    if (!diferentes.isEmpty()) {
                        // The row is left unflagged, so in 'F' mode it comes back on later passes
                        // and is compared again. It goes through once the two rows agree.
                        falhaLinha(mensagemErro, id,
                                   conflito(identidade(tabela, chave, atual), diferentes));
                        continue;
                    }
                }
                // Reached both by a fresh insert and by a row found identical, the two cases in
                // which the store row may be flagged.
                m_falhas.aceitar(id);
            } catch (const std::exception &ex) {
                // The rows that follow would meet the same server failure, so the loop ends. It is
                // left by break and not by return, so that gravar below still writes the flags of
                // the rows copied before it.
                if (falhaServidor(mensagemErro, ex))
                    break;
                falhaLinha(mensagemErro, id, QString::fromUtf8(ex.what()));
                continue;
            }
            // A flag the store refuses (a row another instance is flagging) is set on a later
            // pass; the row is then found already copied.
            if (e.marcar) {
                // The flag is looked up by the values of the store row itself, not by the trimmed
                // copies bound to the central insert.
                auto [sql, valores] = marcaLoja(tabela, chave, r);
                marcas.marcar(sql, std::move(valores), false);
            }
        }
        // Writes the flags the batch still holds. Without this call the last rows would stay
        // pending and be sent again.
        marcas.gravar(false);
    } catch (const std::exception &ex) {
        // Errors outside a single row land here: reading the store, preparing the central
        // statements or writing the flags. Only the store's open work is undone. Rows already
        // inserted stay at the central database, and a later pass finds them there and flags them.
        banco.rollback();
        log(mensagemErro + QStringLiteral("\r\nMensagem de Erro: ") +
            causaErro(QString::fromUtf8(ex.what())));
    }
}

// Separates a failure of the central server from the fault of one row. False leaves everything to
// the caller, who sets the row aside. True means the central work is undone and the caller must
// stop its loop, whether or not an entry was logged.
bool TEventosLoja::falhaServidor(const QString &mensagemErro, const std::exception &erro)
{
    if (!falhaServidorCentral(erro))
        return false;
    QSqlDatabase central = m_central.db();
    desfazerCentral(central);
    // The call does more than decide on the entry: the module also notes that this step failed to
    // write, which makes executarPasso end the pass. It therefore has to run for each such
    // failure, while the entry is written only when the outage starts.
    if (m_passo.falhaEscrita())
        log(mensagemErro + QStringLiteral("\r\nMensagem de Erro: ") +
            causaErro(QString::fromUtf8(erro.what())));
    return true;
}

void TEventosLoja::falhaLinha(const QString &mensagemErro, const QString &linha,
                              const QString &causa)
{
    // m_falhas decides by row and cause whether this refusal gets an entry, so a row that fails on
    // pass after pass need not fill the log.
    if (!m_falhas.recusar(linha, causa))
        return;
    log(mensagemErro + QStringLiteral("\r\nMensagem de Erro: ") + causaErro(causa) +
        QStringLiteral("\r\nRegistro: ") + linha);
}

void TEventosLoja::integrarPDVDados()
{
    const QStringList colunas{
        QStringLiteral("TFIS_UNIDADE"),        QStringLiteral("TFIS_CNPJ"),
        QStringLiteral("TFIS_CAIXA"),          QStringLiteral("TFIS_MOVIMENTO"),
        QStringLiteral("TFIS_SERIAL_VIRTUAL"), QStringLiteral("TFIS_NFE_SERIE"),
        QStringLiteral("TFIS_NFE_MODELO"),     QStringLiteral("TFIS_INTEGRADO")};
    // The key is the first seven of the eight columns, all but TFIS_INTEGRADO, so the order of the
    // list above matters. As the flag is not compared, a central row found by this key has nothing
    // left to differ in and is taken as the same one.
    copiarEventos(QString::fromLatin1(kSqlPDVDadosLoja), QStringLiteral("TFIS_PDV_EVENTOS"),
                  colunas, colunas.mid(0, 7),
                  QStringLiteral("Erro ao tentar enviar um evento NFCe para o Oracle."));
}

// Has to run before integrarInutilizacaoNFCe, as executarPasso does, for the voids copied here to
// be taken further in the same pass.
void TEventosLoja::integrarEventoNFCe()
{
    const QStringList colunas{QStringLiteral("TFIS_UNIDADE_FK_PK"),
                              QStringLiteral("TFIS_SERIAL_VECF_PK"),
                              QStringLiteral("TFIS_SERIE_NOTA_PK"),
                              QStringLiteral("TFIS_NUMERO_NOTA_PK"),
                              QStringLiteral("TFIS_STATUS_SEFAZ_PK"),
                              QStringLiteral("TFIS_PROTOCOLO"),
                              QStringLiteral("TFIS_PROTOCOLO_TIME"),
                              QStringLiteral("TFIS_CHAVE_ACESSO"),
                              QStringLiteral("TFIS_CODIGO_UF"),
                              QStringLiteral("TFIS_MES"),
                              QStringLiteral("TFIS_ANO"),
                              QStringLiteral("TFIS_MODELO"),
                              QStringLiteral("TFIS_DIG_CONTROLE"),
                              QStringLiteral("TFIS_NUMERO_ALEATORIO"),
                              QStringLiteral("TFIS_VERSAO_XML"),
                              QStringLiteral("TFIS_CAIXA"),
                              QStringLiteral("TFIS_DATA"),
                              QStringLiteral("TFIS_NUMERO_MAQUINA"),
                              QStringLiteral("TFIS_JUSTIFICATIVA"),
                              QStringLiteral("TFIS_MOTIVO"),
                              QStringLiteral("TFIS_INTEGRADO"),
                              QStringLiteral("TFIS_HORA"),
                              QStringLiteral("TFIS_COO")};
    // The first five columns are the key, down to the status. The same note number with status 100
    // and with status 102 is therefore two rows and not a conflict. The remaining columns are
    // compared when the key is already taken.
    copiarEventos(QString::fromLatin1(kSqlEventoNFCeLoja), QStringLiteral("TFIS_EVENTO_NFCE"),
                  colunas, colunas.mid(0, 5),
                  QStringLiteral("Erro ao tentar enviar um evento NFCe para o Oracle."));
}

// Works on the central connection alone: voids in TFIS_EVENTO_NFCE are carried into
// TINUTILIZACAO_NFCE, and the event is then flagged in the same database. This also covers events
// that reached the central table by another way than this worker.
void TEventosLoja::integrarInutilizacaoNFCe()
{
    const QString mensagemErro =
        QStringLiteral("Erro ao tentar enviar inutilização para o Oracle.");
    QSqlDatabase central = m_central.db();
    try {
        const RDadosLoja l = loja();
        const Extracao e = extracao(l);
        QSqlQuery leitura(central);
        preparar(leitura, QString::fromLatin1(kSqlInutilizacaoOracle));
        for (const auto &[nome, valor] : e.valores())
            leitura.bindValue(nome, valor);
        leitura.bindValue(QStringLiteral(":LOJA"), l.NumeroZemora);
        executar(leitura);
        // The rows are all fetched before the loop starts, because the loop runs its own
        // transactions on this connection and updates the very table that was read.
        const QVector<QSqlRecord> linhas = todasLinhas(leitura);

        QSqlQuery existe(central);
        // The access key alone decides whether a void is already there, so a second event with the
        // same key adds no row and is merely flagged.
        preparar(existe,
                 QStringLiteral(
                     "SELECT COUNT(*) AS QTD from TINUTILIZACAO_NFCE t where t.chave = :chave"));
        QStringList parametros;
        for (const QString &c : kColunasInutilizacao)
            parametros << u':' + c;
        QSqlQuery insere(central);
        // Columns and placeholders come from the same list and so keep the same order. A sequence
        // number drawn by an insert that fails is not given back, so ID_PK may have gaps.
        preparar(insere, QStringLiteral("INSERT INTO TINUTILIZACAO_NFCE (ID_PK, %1) VALUES "
                                        "(nextval('seq_inutilizacao_nfce'), %2)")
                             .arg(kColunasInutilizacao.join(QStringLiteral(", ")),
                                  parametros.join(QStringLiteral(", "))));
        QSqlQuery marca(central);
        // Takes the event's unit, serial, series and number, with the status fixed at 102, so an
        // event of another status with the same number keeps its own flag.
        preparar(
            marca,
            QStringLiteral(
                "UPDATE TFIS_EVENTO_NFCE SET TFIS_INTEGRADO = 'S' WHERE TFIS_UNIDADE_FK_PK = :LOJA "
                "AND TFIS_SERIAL_VECF_PK = :SERIAL AND TFIS_SERIE_NOTA_PK = :SERIE "
                "AND TFIS_NUMERO_NOTA_PK = :NUMERO AND TFIS_STATUS_SEFAZ_PK = 102"));

        for (const QSqlRecord &r : linhas) {
            if (!transacaoAtiva())
                return;
            const QString chave = str(r, "chave");
            // Without an access key the existence test has nothing to look for. The event is
            // skipped and stays unflagged, and is named by its other columns instead.
            if (chave.isEmpty()) {
                const QString id = QStringLiteral("%1|%2|%3|%4")
                                       .arg(str(r, "numero_loja_fk"), str(r, "serial_vecf"),
                                            str(r, "serie_nfe"), str(r, "num_nfe"));
                // A key not yet in the map gives a null date, which differs from today, so the
                // first meeting is logged and later ones that day are silent. The "inut|" prefix
                // keeps these entries apart from those of the sales flow, which is handed the same
                // map. An example is "inut|12|SER1|1|345".
                if (m_passo.avisados->value(QStringLiteral("inut|") + id) != Clock::today()) {
                    m_passo.avisados->insert(QStringLiteral("inut|") + id, Clock::today());
                    log(QStringLiteral("Inutilização sem chave de acesso ignorada: ") + id);
                }
                continue;
            }
            const QString id = QStringLiteral("TINUTILIZACAO_NFCE CHAVE=") + textoLegivel(chave);
            try {
                existe.bindValue(QStringLiteral(":chave"), chave);
                if (!existente(existe)) {
                    // Columns that kSqlInutilizacaoOracle selects as NULL, xml_envio among them,
                    // take the kNuloTexto branch on each row.
                    for (const QString &c : kColunasInutilizacao)
                        insere.bindValue(u':' + c, r.value(c).isNull() ? kNuloTexto : r.value(c));
                    executarEmTransacao(central, insere);
                    m_passo.escritaFunciona();
                }
                // The central event is flagged always, in its own transaction.
                marca.bindValue(QStringLiteral(":LOJA"), r.value(QStringLiteral("numero_loja_fk")));
                marca.bindValue(QStringLiteral(":SERIAL"), r.value(QStringLiteral("serial_vecf")));
                marca.bindValue(QStringLiteral(":SERIE"), r.value(QStringLiteral("serie_nfe")));
                marca.bindValue(QStringLiteral(":NUMERO"), r.value(QStringLiteral("num_nfe")));
                // The insert has been committed by now. If this update fails, the void exists and
                // its event is still 'N'; the next pass finds the access key, skips the insert and
                // only sets the flag.
                executarEmTransacao(central, marca);
                m_falhas.aceitar(id);
            } catch (const std::exception &ex) {
                // Returns outright, unlike the loops that copy store rows, as there is no batch of
                // store flags to write here.
                if (falhaServidor(mensagemErro, ex))
                    return;
                // falhaServidor undoes nothing when it answers false. PostgreSQL refuses further
                // statements in a transaction that has failed until it is rolled back, so the next
                // row needs this first.
                desfazerCentral(central);
                falhaLinha(mensagemErro, id, QString::fromUtf8(ex.what()));
            }
        }
    } catch (const std::exception &ex) {
        // The central server can also fail while the list is read or a statement is prepared. Such
        // a failure follows the same outage rule, and any other error is logged each time.
        if (falhaServidor(mensagemErro, ex))
            return;
        desfazerCentral(central);
        log(mensagemErro + QStringLiteral("\r\nMensagem de Erro: ") +
            causaErro(QString::fromUtf8(ex.what())));
    }
}

// Follows the order of copiarEventos, central copy first and store flag after, but with statements
// of its own: the columns have other names on each side, date and time are joined into one value,
// and the store number is derived by the query.
void TEventosLoja::integrarOperacaoNFiscal()
{
    const QString mensagemErro = QStringLiteral("Erro ao tentar enviar operação para o Oracle.");
    QSqlDatabase central = m_central.db();
    QSqlDatabase banco = m_loja.db();
    try {
        const RDadosLoja l = loja();
        const Extracao e = extracao(l);
        TTransacaoFirebird::Valores valores = e.valores();
        // The fallback of the COALESCE in kSqlOperacaoNFiscalLoja: the worker's own unit number,
        // used when the PDV has no cash operation on that day.
        valores.append({QStringLiteral(":LOJA"), l.NumeroZemora});
        const QVector<QSqlRecord> linhas =
            linhasLoja(m_loja, QString::fromLatin1(kSqlOperacaoNFiscalLoja), valores);

        // A copied operation is found by what its store row holds: its unit is derived from the
        // PDV's cash operations of the day, which may change when more of them arrive.
        QSqlQuery existe(central);
        // NUMERO_LOJA_UK is left out on purpose. An operation copied under unit 12 for want of
        // cash operations may be derived as unit 15 on a later reading, and must still be
        // recognised. IS NOT DISTINCT FROM lets two NULLs match, which a plain equals sign would
        // not.
        preparar(existe,
                 QStringLiteral(
                     "SELECT COUNT(*) AS QTD FROM TOPERACAO_NFISCAL T WHERE T.SEQUENCIA = "
                     ":SEQUENCIA AND T.NUMERO_PDV_UK IS NOT DISTINCT FROM CAST(:PDV AS integer) "
                     "AND T.NUMERO_TRANSACAO_UK IS NOT DISTINCT FROM CAST(:TRANSACAO AS integer) "
                     "AND T.NUMERO_SERIE_IMPRESSORA_UK IS NOT DISTINCT FROM CAST(:SERIE AS "
                     "varchar) AND T.DATA_HORA_TRANSACAO_UK IS NOT DISTINCT FROM CAST(:DATA_HORA "
                     "AS timestamp)"));
        QSqlQuery insere(central);
        // RETURNING yields a row only when the insert wrote one, which is how the loop tells an
        // insert from a conflict. nextval is drawn even on a conflict, so ID_PK may skip numbers.
        preparar(insere,
                 QStringLiteral("INSERT INTO TOPERACAO_NFISCAL (ID_PK, SEQUENCIA, NUMERO_LOJA_UK, "
                                "NUMERO_TRANSACAO_UK, NUMERO_PDV_UK, "
                                "NUMERO_IMPRESSORA, NUMERO_SERIE_IMPRESSORA_UK, "
                                "DATA_HORA_TRANSACAO_UK, USUARIO_FK, SUPERVISOR_FK, DESCRICAO, "
                                "MOTIVO, TIPO, MOTIVO_FKN, CODIGO_PRI_FKN, CODIGO_SEC_FKN, VALOR) "
                                "VALUES (nextval('seq_toperacao_nfiscal'), "
                                ":SEQUENCIA, :LOJA, :TRANSACAO, :PDV, :IMPRESSORA, :SERIE, "
                                ":DATA_HORA, :USUARIO, :SUPERVISOR, :DESCRICAO, "
                                ":MOTIVO, :TIPO, :MOTIVO_FKN, :PRI, :SEC, CAST(:VALOR AS numeric)) "
                                "ON CONFLICT DO NOTHING RETURNING ID_PK"));
        // The operation that holds the unique key (sequence, store) when the insert met it.
        QSqlQuery ocupante(central);
        // outraOperacao reads these columns by position, so their order must not change without
        // it.
        preparar(ocupante,
                 QStringLiteral("SELECT ID_PK, NUMERO_PDV_UK, NUMERO_TRANSACAO_UK, "
                                "NUMERO_SERIE_IMPRESSORA_UK, DATA_HORA_TRANSACAO_UK, DESCRICAO, "
                                "TIPO, VALOR FROM TOPERACAO_NFISCAL WHERE SEQUENCIA = :SEQUENCIA "
                                "AND NUMERO_LOJA_UK = :LOJA"));
        LoteLoja marcas(banco);

        for (const QSqlRecord &r : linhas) {
            if (!transacaoAtiva())
                return;
            const QString id = QStringLiteral("TOPERACAO_NFISCAL SEQUENCIA=") + str(r, "IDPK");
            try {
                // The first eight characters hold the time to the second: "14:25:10.1230" gives
                // "14:25:10". Missing or shorter times were already replaced by '00:00:00' in the
                // query, so what fails the next test has the length but not the form of a time,
                // such as "99:99:99".
                const QString hora = str(r, "HORA_TRANSACAO_UK").left(8);
                const QTime horaLida = QTime::fromString(hora, QStringLiteral("HH:mm:ss"));
                if (!horaLida.isValid()) // not midnight: the row is set aside
                    throw EServico(
                        QStringLiteral("Hora inválida em HORA_TRANSACAO_UK: '%1'.").arg(hora));
                // Day and time come from two store columns, and any time held by the date column
                // is dropped. The existence test, the insert and the conflict check must all use
                // this one value.
                const QDateTime dataHora(r.value(QStringLiteral("DATA_TRANSACAO_UK")).toDate(),
                                         horaLida);
                existe.bindValue(QStringLiteral(":SEQUENCIA"), inteiro(r, "IDPK"));
                existe.bindValue(QStringLiteral(":PDV"), inteiro(r, "NUMERO_PDV_UK"));
                existe.bindValue(QStringLiteral(":TRANSACAO"), inteiro(r, "NUMERO_TRANSACAO_UK"));
                existe.bindValue(QStringLiteral(":SERIE"), txt(r, "NUMERO_SERIE_IMPRESSORA_UK"));
                existe.bindValue(QStringLiteral(":DATA_HORA"), dataHora);
                // An operation found here skips the insert and goes straight to its flag, which
                // completes a pass that copied it but could not flag it.
                if (!existente(existe)) {
                    insere.bindValue(QStringLiteral(":SEQUENCIA"), inteiro(r, "IDPK"));
                    insere.bindValue(QStringLiteral(":LOJA"), inteiro(r, "NUMERO_LOJA_UK"));
                    insere.bindValue(QStringLiteral(":TRANSACAO"),
                                     inteiro(r, "NUMERO_TRANSACAO_UK"));
                    insere.bindValue(QStringLiteral(":PDV"), inteiro(r, "NUMERO_PDV_UK"));
                    insere.bindValue(QStringLiteral(":IMPRESSORA"),
                                     inteiro(r, "NUMERO_IMPRESSORA"));
                    insere.bindValue(QStringLiteral(":SERIE"),
                                     txt(r, "NUMERO_SERIE_IMPRESSORA_UK"));
                    insere.bindValue(QStringLiteral(":DATA_HORA"), dataHora);
                    insere.bindValue(QStringLiteral(":USUARIO"), inteiro(r, "USUARIO_FK"));
                    insere.bindValue(QStringLiteral(":SUPERVISOR"), inteiro(r, "SUPERVISOR_FK"));
                    insere.bindValue(QStringLiteral(":DESCRICAO"), txt(r, "DESCRICAO"));
                    insere.bindValue(QStringLiteral(":MOTIVO"), txt(r, "MOTIVO"));
                    insere.bindValue(QStringLiteral(":TIPO"), txt(r, "TIPO"));
                    insere.bindValue(QStringLiteral(":MOTIVO_FKN"), txt(r, "MOTIVO_FKN"));
                    insere.bindValue(QStringLiteral(":PRI"), txt(r, "CODIGO_PRI_FKN"));
                    insere.bindValue(QStringLiteral(":SEC"), txt(r, "CODIGO_SEC_FKN"));
                    insere.bindValue(QStringLiteral(":VALOR"), moedaVar(r, "VALOR"));
                    executar(insere);
                    // The answer has to be read before finish(), which discards the returned row.
                    const bool inserida = insere.next();
                    insere.finish();
                    if (inserida) {
                        m_passo.escritaFunciona();
                    } else {
                        // ON CONFLICT wrote nothing. Flagged only when the operation holding its
                        // key (sequence, store) is this one; another one (a store restored from
                        // an older copy reusing its ids) sets it aside.
                        const std::optional<QString> outra = outraOperacao(ocupante, r, dataHora);
                        if (outra) {
                            // An empty text means that the operation holding the key disappeared
                            // between the insert and the check. Nothing is logged, and the
                            // unflagged row is tried again by a later pass.
                            if (!outra->isEmpty())
                                falhaLinha(mensagemErro, id, *outra);
                            continue;
                        }
                    }
                }
                m_falhas.aceitar(id);
            } catch (const std::exception &ex) {
                // Leaves the loop but not the method, so the flags gathered for the rows before
                // this one are still written.
                if (falhaServidor(mensagemErro, ex))
                    break;
                falhaLinha(mensagemErro, id, QString::fromUtf8(ex.what()));
                continue;
            }
            // Not reached by rows set aside, which all leave through continue above. The store's
            // own sequence number identifies the row, so no range of days is needed as in
            // marcaLoja.
            if (e.marcar)
                marcas.marcar(
                    QStringLiteral("update TLOG_OPERACOES_FISCAL set TLOG_INTEGRADO = 'S' "
                                   "where ID_SEQUENCIAL_QUARVEL = :ID_SEQUENCIAL_QUARVEL"),
                    {{QStringLiteral(":ID_SEQUENCIAL_QUARVEL"), inteiro(r, "IDPK")}}, true);
        }
        marcas.gravar(true);
    } catch (const std::exception &ex) {
        // Undoes only what is open at the store. Operations already copied stay at the central
        // database and are recognised there by the existence test when their store rows come
        // again.
        banco.rollback();
        log(mensagemErro + QStringLiteral("\r\nMensagem de Erro: ") +
            causaErro(QString::fromUtf8(ex.what())));
    }
}
