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

namespace {

// The type of a routine parameter, widened over every value it takes.
struct TipoParametro
{
    enum Classe { Nenhum, Inteiro, Duplo, DataHora, Texto } classe = Nenhum;
    qsizetype tamanho = 1; // characters of a text

    void incluir(const QVariant &valor)
    {
        Classe c;
        switch (valor.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            // A dialect 1 database has no BIGINT.
            c = valor.isNull() ||
                        (valor.toLongLong() >= INT32_MIN && valor.toLongLong() <= INT32_MAX)
                    ? Inteiro
                    : Duplo;
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            c = DataHora;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            c = Duplo;
            break;
        default:
            c = Texto;
            tamanho = qMax(tamanho, valor.toString().size());
        }
        if (valor.isNull() && classe != Nenhum)
            return; // a NULL fits any type once one is known
        if (classe == Nenhum || classe == c)
            classe = c;
        else if ((classe == Inteiro && c == Duplo) || (classe == Duplo && c == Inteiro))
            classe = Duplo;
        else
            classe = Texto;
        if (classe == Texto)
            tamanho = qMax(tamanho, texto(valor).size());
    }

    QString sql() const
    {
        switch (classe) {
        case Inteiro:
            return QStringLiteral("INTEGER");
        case Duplo:
            return QStringLiteral("DOUBLE PRECISION");
        case DataHora:
            return QStringLiteral("TIMESTAMP"); // dialect 1 has no date without time
        default:
            return QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(tamanho);
        }
    }

    // `valor` as a literal of this type.
    QString literal(const QVariant &valor) const
    {
        if (valor.isNull())
            return QStringLiteral("NULL");
        if (classe == Inteiro || (classe == Duplo && valor.typeId() != QMetaType::Double &&
                                  valor.typeId() != QMetaType::Float))
            return QString::number(valor.toLongLong());
        if (classe == Duplo)
            return QString::fromLatin1(texto(valor));
        QString t = QString::fromUtf8(texto(valor));
        t.replace(u'\'', QStringLiteral("''"));
        return u'\'' + t + u'\'';
    }
};

// The longest text of one EXECUTE BLOCK (the server takes at most 64 KiB).
constexpr qsizetype kTamanhoBloco = 60000;

} // namespace

void TTransacaoFirebird::executarJuntos(const QList<std::pair<QString, Valores>> &comandos,
                                        bool isolarErros)
{
    if (!d->transacao)
        throw EServico(QStringLiteral("Transação da loja encerrada."));
    if (comandos.isEmpty())
        return;
    // Each statement text becomes a routine of the block, its `:NAME` placeholders its
    // parameters; each command is a call with its values as literals. With isolarErros the
    // routine's handler ignores the error (its changes undone).
    struct Rotina
    {
        QString sql;
        QStringList nomes;
        QList<TipoParametro> tipos;
    };
    QList<Rotina> rotinas;
    QList<qsizetype> rotinaDe;
    for (const auto &[sql, valores] : comandos) {
        qsizetype r = 0;
        while (r < rotinas.size() && rotinas[r].sql != sql)
            ++r;
        if (r == rotinas.size()) {
            Rotina nova;
            nova.sql = sql;
            comPosicoes(sql, &nova.nomes);
            nova.nomes.removeDuplicates();
            nova.tipos.resize(nova.nomes.size());
            rotinas.append(std::move(nova));
        }
        for (qsizetype i = 0; i < rotinas[r].nomes.size(); ++i)
            rotinas[r].tipos[i].incluir(valorDe(valores, rotinas[r].nomes[i]));
        rotinaDe.append(r);
    }
    QStringList declaracoes;
    for (qsizetype r = 0; r < rotinas.size(); ++r) {
        const Rotina &rotina = rotinas[r];
        QStringList parametros;
        for (qsizetype i = 0; i < rotina.nomes.size(); ++i)
            parametros << QStringLiteral("V%1 %2").arg(i).arg(rotina.tipos[i].sql());
        const QString comando = trocarNomes(rotina.sql, [&](const QString &nome) {
            return QStringLiteral(":V%1").arg(rotina.nomes.indexOf(nome));
        });
        declaracoes
            << QStringLiteral("DECLARE PROCEDURE R%1 %2 AS BEGIN %3 END ")
                   .arg(r)
                   .arg(parametros.isEmpty() ? QString() : u'(' + parametros.join(u',') + u')')
                   .arg(isolarErros
                            ? QStringLiteral("BEGIN %1; WHEN ANY DO BEGIN END END").arg(comando)
                            : comando + u';');
    }
    auto executarBloco = [&](const QStringList &chamadas) {
        const QByteArray sql =
            (QStringLiteral("EXECUTE BLOCK AS ") + declaracoes.join(QString()) +
             QStringLiteral("BEGIN ") + chamadas.join(QString()) + QStringLiteral("END"))
                .toUtf8();
        ISC_STATUS_ARRAY status;
        if (isc_dsql_execute_immediate(status, &d->banco, &d->transacao, 0, sql.constData(),
                                       SQL_DIALECT_V6, nullptr))
            throw EServico(mensagem(status));
    };
    const qsizetype cabecalho = declaracoes.join(QString()).toUtf8().size() + 32;
    QStringList chamadas;
    qsizetype tamanho = cabecalho;
    for (qsizetype c = 0; c < comandos.size(); ++c) {
        const Rotina &rotina = rotinas[rotinaDe[c]];
        QStringList argumentos;
        for (qsizetype i = 0; i < rotina.nomes.size(); ++i)
            argumentos << rotina.tipos[i].literal(valorDe(comandos[c].second, rotina.nomes[i]));
        const QString chamada =
            QStringLiteral("EXECUTE PROCEDURE R%1%2; ")
                .arg(rotinaDe[c])
                .arg(argumentos.isEmpty() ? QString() : u'(' + argumentos.join(u',') + u')');
        const qsizetype bytes = chamada.toUtf8().size();
        if (!chamadas.isEmpty() && tamanho + bytes > kTamanhoBloco) {
            executarBloco(chamadas);
            chamadas.clear();
            tamanho = cabecalho;
        }
        chamadas << chamada;
        tamanho += bytes;
    }
    executarBloco(chamadas);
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

qint64 consultarInteiroFirebird(const QSqlDatabase &db, const QString &sql)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    isc_db_handle banco = handle.isValid() ? handle.value<isc_db_handle>() : 0;
    if (!banco)
        throw EServico(QStringLiteral("Conexão com a loja fechada."));
    static const char kLeitura[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                    isc_tpb_rec_version, isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_tr_handle transacao = 0;
    if (isc_start_transaction(status, &transacao, 1, &banco, short(sizeof kLeitura), kLeitura))
        throw EServico(mensagem(status));
    ISC_INT64 valor = 0;
    short nulo = 0;
    std::vector<char> saida(XSQLDA_LENGTH(1), 0);
    XSQLDA *da = reinterpret_cast<XSQLDA *>(saida.data());
    da->version = SQLDA_VERSION1;
    da->sqln = da->sqld = 1;
    da->sqlvar[0].sqltype = SQL_INT64 | 1;
    da->sqlvar[0].sqllen = sizeof valor;
    da->sqlvar[0].sqldata = reinterpret_cast<char *>(&valor);
    da->sqlvar[0].sqlind = &nulo;
    const QByteArray texto = sql.toUtf8();
    if (isc_dsql_exec_immed2(status, &banco, &transacao, 0, texto.constData(), SQL_DIALECT_V6,
                             nullptr, da)) {
        const QString erro = mensagem(status);
        isc_rollback_transaction(status, &transacao);
        throw EServico(erro);
    }
    if (isc_commit_transaction(status, &transacao)) {
        const QString erro = mensagem(status);
        isc_rollback_transaction(status, &transacao);
        throw EServico(erro);
    }
    if (nulo)
        throw EServico(QStringLiteral("Resultado nulo em: ") + sql);
    return qint64(valor);
}
