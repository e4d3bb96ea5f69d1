#include "sap_service/transacaofirebird.h"

#include "sap_service/uutils.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>

#include <ibase.h>

#include <cstdint>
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

// The statement text with each `:NAME` placeholder (outside quoted texts) replaced by what
// `troca` gives for its name (upper case).
template <typename Troca> QString trocarNomes(const QString &sql, Troca troca)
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
            saida += troca(sql.mid(i + 1, fim - i - 1).toUpper());
            i = fim - 1;
            continue;
        }
        saida += c;
    }
    return saida;
}

// The statement text with `?` for its `:NAME` placeholders, and the names in order.
QByteArray comPosicoes(const QString &sql, QStringList *nomes)
{
    return trocarNomes(sql,
                       [nomes](const QString &nome) {
                           nomes->append(nome);
                           return QStringLiteral("?");
                       })
        .toUtf8();
}

// The value of parameter `nome` among `valores` (names with or without the colon).
QVariant valorDe(const TTransacaoFirebird::Valores &valores, const QString &nome)
{
    QVariant valor;
    for (const auto &[n, v] : valores) {
        QStringView sem(n);
        if (sem.startsWith(u':'))
            sem = sem.mid(1);
        if (sem.compare(nome, Qt::CaseInsensitive) == 0)
            valor = v;
    }
    return valor;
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
        const short n = short(qMax<qsizetype>(1, c->nomes.size()));
        c->entrada.assign(XSQLDA_LENGTH(n), 0);
        XSQLDA *da = c->sqlda();
        da->version = SQLDA_VERSION1;
        da->sqln = n;
        QString erro;
        if (isc_dsql_prepare(status, &transacao, &c->handle, 0, texto.constData(), SQL_DIALECT_V6,
                             nullptr) ||
            isc_dsql_describe_bind(status, &c->handle, SQLDA_VERSION1, da))
            erro = mensagem(status);
        else if (da->sqld > da->sqln || da->sqld != c->nomes.size())
            erro = QStringLiteral("Parâmetros inesperados em: ") + sql;
        if (!erro.isEmpty()) {
            isc_dsql_free_statement(status, &c->handle, DSQL_drop);
            throw EServico(erro);
        }
        return *comandos.emplace_back(std::move(c));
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
        const QVariant valor = valorDe(valores, c.nomes[i]);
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

void TTransacaoFirebird::executarJuntos(const QList<std::pair<QString, Valores>> &comandos,
                                        bool isolarErros)
{
    if (!d->transacao)
        throw EServico(QStringLiteral("Transação da loja encerrada."));
    if (comandos.isEmpty())
        return;
    // One EXECUTE BLOCK: its input parameters typed by the values, each statement's `:NAME`
    // replaced by its own parameter; with isolarErros each statement in a block of its own
    // whose handler ignores the error (its changes undone).
    QStringList declaracoes, corpo;
    std::vector<QByteArray> dados;
    std::vector<short> nulos;
    for (const auto &[sql, valores] : comandos) {
        const QString comando = trocarNomes(sql, [&](const QString &nome) -> QString {
            const QVariant valor = valorDe(valores, nome);
            QByteArray t = valor.isNull() ? QByteArray() : texto(valor);
            QString tipo;
            switch (valor.typeId()) {
            // Types a dialect 1 database accepts (no BIGINT, no date without time).
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong:
                tipo = valor.toLongLong() >= INT32_MIN && valor.toLongLong() <= INT32_MAX
                           ? QStringLiteral("INTEGER")
                           : QStringLiteral("DOUBLE PRECISION");
                break;
            case QMetaType::QDateTime:
            case QMetaType::QDate:
                tipo = QStringLiteral("TIMESTAMP");
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                tipo = QStringLiteral("DOUBLE PRECISION");
                break;
            default:
                tipo = QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8")
                           .arg(qMax<qsizetype>(1, valor.toString().size()));
            }
            const QString parametro = QStringLiteral("P%1").arg(dados.size());
            declaracoes << parametro + u' ' + tipo + QStringLiteral(" = ?");
            nulos.push_back(valor.isNull() ? -1 : 0);
            dados.push_back(std::move(t));
            return QStringLiteral(":") + parametro;
        });
        corpo << (isolarErros ? QStringLiteral("BEGIN %1; WHEN ANY DO BEGIN END END").arg(comando)
                              : comando + u';');
    }
    const QByteArray sql =
        (QStringLiteral("EXECUTE BLOCK ") +
         (declaracoes.isEmpty() ? QString()
                                : u'(' + declaracoes.join(QStringLiteral(", ")) + u')') +
         QStringLiteral(" AS BEGIN ") + corpo.join(u' ') + QStringLiteral(" END"))
            .toUtf8();
    const short n = short(qMax<std::size_t>(1, dados.size()));
    std::vector<char> memoria(XSQLDA_LENGTH(n), 0);
    XSQLDA *da = reinterpret_cast<XSQLDA *>(memoria.data());
    da->version = SQLDA_VERSION1;
    da->sqln = n;
    da->sqld = short(dados.size());
    for (std::size_t i = 0; i < dados.size(); ++i) {
        XSQLVAR &p = da->sqlvar[i];
        p.sqltype = SQL_TEXT | 1;
        p.sqllen = short(dados[i].size());
        p.sqldata = dados[i].data();
        p.sqlind = &nulos[i];
    }
    ISC_STATUS_ARRAY status;
    if (isc_dsql_execute_immediate(status, &d->banco, &d->transacao, 0, sql.constData(),
                                   SQL_DIALECT_V6, dados.empty() ? nullptr : da))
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
