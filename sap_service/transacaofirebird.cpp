#include "sap_service/transacaofirebird.h"

#include "sap_service/uutils.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>

#include <ibase.h>

#include <vector>

namespace {

// Write access, read committed (the newest committed version of a row), no wait on locks.
const char kParametros[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                            isc_tpb_rec_version, isc_tpb_nowait};

QString mensagem(const ISC_STATUS *status)
{
    QStringList partes;
    char texto[1024];
    const ISC_STATUS *v = status;
    while (fb_interpret(texto, sizeof texto, &v) > 0)
        partes << QString::fromUtf8(texto);
    return partes.join(u' ');
}

// The statement text with `:NAME` placeholders replaced by `?` (quoted texts kept), and the
// names in order (upper case).
QByteArray comPosicoes(const QString &sql, QStringList *nomes)
{
    QString saida;
    QChar aspa;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
        } else if (c == u'\'' || c == u'"') {
            aspa = c;
        } else if (c == u':' && i + 1 < sql.size() &&
                   (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype fim = i + 1;
            while (fim < sql.size() && (sql[fim].isLetterOrNumber() || sql[fim] == u'_'))
                ++fim;
            nomes->append(sql.mid(i + 1, fim - i - 1).toUpper());
            saida += u'?';
            i = fim - 1;
            continue;
        }
        saida += c;
    }
    return saida.toUtf8();
}

QByteArray texto(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return v.toString().toUtf8();
    }
}

} // namespace

struct TTransacaoFirebird::Dados
{
    struct Comando
    {
        QString sql;
        isc_stmt_handle handle = 0;
        QStringList nomes;
        std::vector<char> entrada; // XSQLDA
        XSQLDA *sqlda() { return reinterpret_cast<XSQLDA *>(entrada.data()); }
    };

    isc_db_handle banco = 0;
    isc_tr_handle transacao = 0;
    std::vector<std::unique_ptr<Comando>> comandos;

    Comando &preparado(const QString &sql)
    {
        for (auto &c : comandos)
            if (c->sql == sql)
                return *c;
        auto c = std::make_unique<Comando>();
        c->sql = sql;
        const QByteArray texto = comPosicoes(sql, &c->nomes);
        ISC_STATUS_ARRAY status;
        if (isc_dsql_allocate_statement(status, &banco, &c->handle))
            throw EServico(mensagem(status));
        Comando &novo = *comandos.emplace_back(std::move(c));
        if (isc_dsql_prepare(status, &transacao, &novo.handle, 0, texto.constData(), SQL_DIALECT_V6,
                             nullptr))
            throw EServico(mensagem(status));
        const short n = short(qMax<qsizetype>(1, novo.nomes.size()));
        novo.entrada.assign(XSQLDA_LENGTH(n), 0);
        XSQLDA *da = novo.sqlda();
        da->version = SQLDA_VERSION1;
        da->sqln = n;
        if (isc_dsql_describe_bind(status, &novo.handle, SQLDA_VERSION1, da))
            throw EServico(mensagem(status));
        if (da->sqld > da->sqln || da->sqld != novo.nomes.size())
            throw EServico(QStringLiteral("Parâmetros inesperados em: ") + sql);
        return novo;
    }

    void liberar() noexcept
    {
        ISC_STATUS_ARRAY status;
        for (auto &c : comandos)
            if (c->handle)
                isc_dsql_free_statement(status, &c->handle, DSQL_drop);
        comandos.clear();
    }
};

TTransacaoFirebird::TTransacaoFirebird(const QSqlDatabase &db) : d(std::make_unique<Dados>())
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid())
        d->banco = handle.value<isc_db_handle>();
    if (!d->banco)
        throw EServico(QStringLiteral("Conexão com a loja fechada."));
    ISC_STATUS_ARRAY status;
    if (isc_start_transaction(status, &d->transacao, 1, &d->banco, short(sizeof kParametros),
                              kParametros))
        throw EServico(mensagem(status));
}

TTransacaoFirebird::~TTransacaoFirebird()
{
    rollback();
}

void TTransacaoFirebird::executar(const QString &sql, const Valores &valores)
{
    if (!d->transacao)
        throw EServico(QStringLiteral("Transação da loja encerrada."));
    Dados::Comando &c = d->preparado(sql);
    XSQLDA *da = c.sqlda();
    std::vector<QByteArray> dados(std::size_t(da->sqld));
    std::vector<short> nulos(std::size_t(da->sqld), 0);
    for (short i = 0; i < da->sqld; ++i) {
        QVariant valor;
        for (const auto &[nome, v] : valores) {
            QStringView n(nome);
            if (n.startsWith(u':'))
                n = n.mid(1);
            if (n.compare(c.nomes[i], Qt::CaseInsensitive) == 0)
                valor = v;
        }
        XSQLVAR &p = da->sqlvar[i];
        const short tipo = short(p.sqltype & ~1);
        // Every value goes as text; the server converts it to the parameter's type.
        if (tipo != SQL_TEXT && tipo != SQL_VARYING)
            p.sqlsubtype = 0;
        p.sqltype = SQL_TEXT | 1;
        p.sqlscale = 0;
        nulos[std::size_t(i)] = valor.isNull() ? -1 : 0;
        dados[std::size_t(i)] = valor.isNull() ? QByteArray() : texto(valor);
        p.sqllen = short(dados[std::size_t(i)].size());
        p.sqldata = dados[std::size_t(i)].data();
        p.sqlind = &nulos[std::size_t(i)];
    }
    ISC_STATUS_ARRAY status;
    if (isc_dsql_execute(status, &d->transacao, &c.handle, SQLDA_VERSION1, da))
        throw EServico(mensagem(status));
}

void TTransacaoFirebird::commit()
{
    d->liberar();
    ISC_STATUS_ARRAY status;
    if (isc_commit_transaction(status, &d->transacao)) {
        const QString erro = mensagem(status);
        rollback();
        throw EServico(erro);
    }
    d->transacao = 0;
}

bool TTransacaoFirebird::rollback(QString *erro) noexcept
{
    d->liberar();
    if (!d->transacao)
        return true;
    ISC_STATUS_ARRAY status;
    if (!isc_rollback_transaction(status, &d->transacao))
        return true;
    d->transacao = 0; // the connection is gone; its transaction with it
    try {
        if (erro)
            *erro = mensagem(status);
    } catch (...) {
    }
    return false;
}
