#include "sap_service/transacaofirebird.h"

#include "sap_service/octetosfirebird.h"
#include "sap_service/uutils.h"

#include <QByteArray>
#include <QHash>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlField>

#include <ibase.h>

#include <mutex>
#include <optional>
#include <vector>

using namespace OctetosFirebird;

namespace {

// Write access, read committed (the newest committed version of a row), no wait on locks.
const char kParametros[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                            isc_tpb_rec_version, isc_tpb_nowait};

QString mensagem(const ISC_STATUS *status, QStringView separador = u" ")
{
    QStringList partes;
    char texto[1024];
    const ISC_STATUS *v = status;
    while (fb_interpret(texto, sizeof texto, &v) > 0)
        partes << QString::fromUtf8(texto);
    return partes.join(separador);
}

// A statement prepared on an attachment, with the XSQLDA of its `:NAME` parameters.
struct Preparado
{
    QString sql;
    QByteArray texto; // as prepared: `?` for the placeholders, texts cast to octets
    isc_stmt_handle handle = 0;
    QStringList nomes;
    std::vector<char> entrada; // XSQLDA
    XSQLDA *sqlda() { return reinterpret_cast<XSQLDA *>(entrada.data()); }
};

// Allocates and prepares `p.sql` in `transacao`, its parameters described, and with `saida` its
// result columns (`saida->sqln` of them at most). False and the server's message in `erro`,
// nothing left allocated, when the server refuses.
bool preparar(Preparado &p, isc_db_handle *banco, isc_tr_handle *transacao, XSQLDA *saida,
              QString *erro, QStringView separador = u" ", bool *adiar = nullptr,
              const QByteArray *pronto = nullptr)
{
    p.nomes.clear();
    const QByteArray texto = comPosicoes(p.sql, &p.nomes);
    ISC_STATUS_ARRAY status;
    if (isc_dsql_allocate_statement(status, banco, &p.handle)) {
        *erro = mensagem(status, separador);
        return false;
    }
    const short n = short(qMax<qsizetype>(1, p.nomes.size()));
    p.entrada.assign(XSQLDA_LENGTH(n), 0);
    XSQLDA *da = p.sqlda();
    da->version = SQLDA_VERSION1;
    da->sqln = n;
    const auto prepararTexto = [&](const QByteArray &t) {
        return !isc_dsql_prepare(status, transacao, &p.handle, 0, t.constData(), SQL_DIALECT_V6,
                                 saida) &&
               !isc_dsql_describe_bind(status, &p.handle, SQLDA_VERSION1, da);
    };
    if (pronto) { // the text prepared before on another attachment of the same database
        p.texto = *pronto;
        if (prepararTexto(p.texto) && da->sqld == p.nomes.size())
            return true;
        *erro = mensagem(status, separador);
    } else if (!prepararTexto(texto)) {
        *erro = mensagem(status, separador);
    } else if (da->sqld > da->sqln || da->sqld != p.nomes.size()) {
        *erro = QStringLiteral("Parâmetros inesperados em: ") + p.sql;
    } else {
        // Text parameters go as the store's bytes: prepared once more with each cast to octets.
        p.texto = comParametrosOctetos(p.sql, da);
        if (p.texto.isEmpty()) {
            p.texto = texto;
            return true;
        }
        if (adiar) {
            *adiar = true; // the caller prepares p.texto, with its own changes
            return true;
        }
        if (prepararTexto(p.texto))
            return true;
        *erro = mensagem(status, separador);
    }
    isc_dsql_free_statement(status, &p.handle, DSQL_drop);
    p.handle = 0;
    return false;
}

} // namespace

struct TTransacaoFirebird::Dados
{
    isc_db_handle banco = 0;
    isc_tr_handle transacao = 0;
    std::vector<std::unique_ptr<Preparado>> comandos;

    Preparado &preparado(const QString &sql)
    {
        for (auto &c : comandos)
            if (c->sql == sql)
                return *c;
        auto c = std::make_unique<Preparado>();
        c->sql = sql;
        QString erro;
        if (!preparar(*c, &banco, &transacao, nullptr, &erro))
            throw EServico(erro);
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
    Preparado &c = d->preparado(sql);
    std::vector<QByteArray> dados;
    std::vector<short> nulos;
    vincular(c.sqlda(), c.nomes, valores, dados, nulos);
    ISC_STATUS_ARRAY status;
    if (isc_dsql_execute(status, &d->transacao, &c.handle, SQLDA_VERSION1, c.sqlda()))
        throw EServico(mensagem(status));
}

namespace {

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

namespace {

// Read-only snapshot, as the driver's own transactions: each run of a selection sees what was
// committed before it started, and one consistent state of the store throughout its rows.
const char kSelecao[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
// Read-only read committed: the newest committed version of each row read.
const char kLeituraConfirmada[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                   isc_tpb_rec_version, isc_tpb_nowait};

// The error text of Qt's Firebird driver: the server's messages, then the driver's own.
QString comoDriver(const ISC_STATUS *status, const char *acao)
{
    return QString(mensagem(status, u" - ") + u' ' + QLatin1String(acao)).trimmed();
}

// The errors of a statement handle that no longer stands for a prepared statement.
bool obsoleto(const ISC_STATUS *status)
{
    return status[0] == 1 &&
           (status[1] == isc_bad_stmt_handle || status[1] == isc_dsql_stmt_handle ||
            status[1] == isc_unprepared_stmt || status[1] == isc_dsql_cursor_err);
}

// A selection prepared on an attachment, its result columns described and their buffers set.
struct SelecaoPreparada
{
    Preparado comando;
    std::vector<char> saida; // XSQLDA of the columns
    std::vector<char> dados; // the columns' values of the row fetched last
    std::vector<short> nulos;
    QSqlRecord layout;
    QString banco; // the database, as the texts prepared on its attachments are kept
    // A CHAR column read through octets: the bytes Qt's driver gives it under UTF8 (the text
    // blank-padded to them), else 0.
    std::vector<short> completarChar;
    isc_tr_handle transacao = 0;  // of the open cursor
    bool transacaoPropria = true; // else another cursor's, which ends it
    bool emUso = false;           // a cursor is open on it
    XSQLDA *sqlda() { return reinterpret_cast<XSQLDA *>(saida.data()); }

    bool preparar(isc_db_handle *banco, isc_tr_handle *tr, QString *erro)
    {
        short n = 64;
        saida.assign(XSQLDA_LENGTH(n), 0);
        sqlda()->version = SQLDA_VERSION1;
        sqlda()->sqln = n;
        // The text an attachment of the same database prepared, with the columns as the
        // statement gives them: one prepare, as for a statement without texts.
        struct Pronto
        {
            QByteArray texto;
            std::vector<XSQLVAR> originais;
        };
        static std::mutex mutex;
        static QHash<QString, Pronto> prontos;
        const QString chave = this->banco + u'\n' + comando.sql;
        std::optional<Pronto> pronto;
        {
            const std::lock_guard trava(mutex);
            const auto achado = prontos.constFind(chave);
            if (achado != prontos.constEnd())
                pronto = achado.value();
        }
        bool parametrosOctetos = false; // comando.texto still to prepare (see lerOctetos)
        if (!::preparar(comando, banco, tr, sqlda(), erro, u" - ", &parametrosOctetos,
                        pronto ? &pronto->texto : nullptr)) {
            if (pronto) {
                const std::lock_guard trava(mutex);
                prontos.remove(chave); // prepared from the start by the next run
            }
            return false;
        }
        ISC_STATUS_ARRAY status;
        if (sqlda()->sqld > n) {
            n = sqlda()->sqld;
            saida.assign(XSQLDA_LENGTH(n), 0);
            sqlda()->version = SQLDA_VERSION1;
            sqlda()->sqln = n;
            if (isc_dsql_describe(status, &comando.handle, SQLDA_VERSION1, sqlda())) {
                *erro = mensagem(status, u" - ");
                soltar();
                return false;
            }
        }
        // The columns as the statement gives them, before it is read through octets.
        const std::vector<XSQLVAR> originais =
            pronto ? pronto->originais
                   : std::vector<XSQLVAR>(sqlda()->sqlvar, sqlda()->sqlvar + sqlda()->sqld);
        if (!pronto) {
            if (!lerOctetos(tr, parametrosOctetos, erro)) {
                soltar();
                return false;
            }
            const std::lock_guard trava(mutex);
            prontos.insert(chave, Pronto{comando.texto, originais});
        }
        if (originais.size() != std::size_t(sqlda()->sqld)) {
            *erro = QStringLiteral("Colunas inesperadas em: ") + comando.sql;
            soltar();
            return false;
        }
        XSQLDA *da = sqlda();
        std::size_t tamanho = 0;
        std::vector<std::size_t> posicao(std::size_t(da->sqld));
        layout.clear();
        completarChar.assign(std::size_t(da->sqld), 0);
        for (short i = 0; i < da->sqld; ++i) {
            const XSQLVAR &lido = da->sqlvar[i];
            const XSQLVAR &v = originais[std::size_t(i)];
            const QMetaType::Type tipo = tipoColuna(v);
            if (tipo == QMetaType::UnknownType) {
                *erro = QStringLiteral("Tipo de coluna não suportado em: ") + comando.sql;
                soltar();
                return false;
            }
            if ((v.sqltype & ~1) == SQL_TEXT && emOctetos(lido))
                completarChar[std::size_t(i)] = v.sqllen;
            posicao[std::size_t(i)] = tamanho;
            const std::size_t bytes =
                std::size_t(lido.sqllen) + ((lido.sqltype & ~1) == SQL_VARYING ? sizeof(short) : 0);
            tamanho += (bytes + 7) & ~std::size_t(7);
            QSqlField campo(QString::fromLatin1(v.aliasname, v.aliasname_length).simplified(),
                            QMetaType(tipo), QString::fromLatin1(v.relname, v.relname_length));
            campo.setLength(v.sqllen);
            campo.setPrecision(qAbs(v.sqlscale));
            campo.setRequiredStatus((v.sqltype & 1) == 0 ? QSqlField::Required
                                                         : QSqlField::Optional);
            campo.setSqlType(v.sqltype);
            layout.append(campo);
        }
        dados.assign(tamanho, 0);
        nulos.assign(std::size_t(da->sqld), 0);
        for (short i = 0; i < da->sqld; ++i) {
            da->sqlvar[i].sqldata = dados.data() + posicao[std::size_t(i)];
            da->sqlvar[i].sqlind = &nulos[std::size_t(i)];
        }
        return true;
    }

    // The text columns read as the store's bytes: the statement prepared once more inside one
    // that casts each of them to octets, in the same order and with the same rows (with its text
    // parameters cast too, when preparar() left that to this one prepare).
    bool lerOctetos(isc_tr_handle *tr, bool parametrosOctetos, QString *erro)
    {
        XSQLDA *da = sqlda();
        const QByteArray lida = selecaoEmOctetos(comando.texto, da);
        if (lida.isEmpty() && !parametrosOctetos)
            return true;
        if (!lida.isEmpty())
            comando.texto = lida;
        ISC_STATUS_ARRAY status;
        if (isc_dsql_prepare(status, tr, &comando.handle, 0, comando.texto.constData(),
                             SQL_DIALECT_V6, da) ||
            isc_dsql_describe_bind(status, &comando.handle, SQLDA_VERSION1, comando.sqlda())) {
            *erro = mensagem(status, u" - ");
            return false;
        }
        return true;
    }

    // Ends the open cursor's transaction and frees the statement on the server.
    void soltar() noexcept
    {
        ISC_STATUS_ARRAY status;
        if (!transacaoPropria)
            transacao = 0;
        else if (transacao && isc_rollback_transaction(status, &transacao))
            transacao = 0; // the attachment is gone, its transaction with it
        if (comando.handle)
            isc_dsql_free_statement(status, &comando.handle, DSQL_drop);
        // A handle the server could not free is never used again: the client releases it with
        // its attachment.
        comando.handle = 0;
    }
};

} // namespace

struct TCursorFirebird::Dados
{
    std::shared_ptr<SelecaoPreparada> selecao;
    bool fim = false;
};

TCursorFirebird::TCursorFirebird(std::unique_ptr<Dados> dados) : d(std::move(dados)) {}

TCursorFirebird::~TCursorFirebird()
{
    SelecaoPreparada &s = *d->selecao;
    ISC_STATUS_ARRAY status;
    if (s.comando.handle && !d->fim)
        isc_dsql_free_statement(status, &s.comando.handle, DSQL_close);
    if (!s.transacaoPropria)
        s.transacao = 0;
    else if (s.transacao && isc_commit_transaction(status, &s.transacao) &&
             isc_rollback_transaction(status, &s.transacao))
        s.transacao = 0;
    s.emUso = false;
}

bool TCursorFirebird::proxima(QSqlRecord *linha)
{
    SelecaoPreparada &s = *d->selecao;
    if (d->fim)
        return false;
    if (!s.comando.handle || !s.transacao)
        throw EServico(QStringLiteral("Conexão com a loja fechada."));
    ISC_STATUS_ARRAY status;
    const ISC_STATUS r = isc_dsql_fetch(status, &s.comando.handle, SQLDA_VERSION1, s.sqlda());
    if (r == 100) {
        d->fim = true;
        isc_dsql_free_statement(status, &s.comando.handle, DSQL_close);
        return false;
    }
    if (r)
        throw EServico(comoDriver(status, "Could not fetch next item"));
    *linha = s.layout;
    const XSQLDA *da = s.sqlda();
    for (short i = 0; i < da->sqld; ++i) {
        linha->setValue(i,
                        completarChar(valorColuna(da->sqlvar[i]), s.completarChar[std::size_t(i)]));
    }
    return true;
}

struct TSelecoesFirebird::Dados
{
    isc_db_handle banco = 0;
    std::vector<std::shared_ptr<SelecaoPreparada>> selecoes;

    // The prepared selection of `sql` that no cursor reads, or a new one to prepare.
    std::shared_ptr<SelecaoPreparada> livre(const QString &sql)
    {
        for (const auto &s : selecoes)
            if (!s->emUso && s->comando.sql == sql)
                return s;
        auto s = std::make_shared<SelecaoPreparada>();
        s->comando.sql = sql;
        selecoes.push_back(s);
        return s;
    }
};

TSelecoesFirebird::TSelecoesFirebird() : d(std::make_unique<Dados>()) {}

TSelecoesFirebird::~TSelecoesFirebird()
{
    liberar();
}

std::unique_ptr<TCursorFirebird>
TSelecoesFirebird::abrir(const QSqlDatabase &db, const QString &sql,
                         const TTransacaoFirebird::Valores &valores, Leitura leitura)
{
    return abrir(db, sql, valores, leitura, nullptr);
}

std::unique_ptr<TCursorFirebird>
TSelecoesFirebird::abrir(const QSqlDatabase &db, const QString &sql,
                         const TTransacaoFirebird::Valores &valores, const TCursorFirebird &junto)
{
    return abrir(db, sql, valores, Leitura::Instantanea, &junto);
}

std::unique_ptr<TCursorFirebird>
TSelecoesFirebird::abrir(const QSqlDatabase &db, const QString &sql,
                         const TTransacaoFirebird::Valores &valores, Leitura leitura,
                         const TCursorFirebird *junto)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    const isc_db_handle banco = handle.isValid() ? handle.value<isc_db_handle>() : 0;
    if (!banco)
        throw EServico(QStringLiteral("Conexão com a loja fechada."));
    if (banco != d->banco) {
        esquecer(); // another attachment: the handles of the one before went with it
        d->banco = banco;
    }
    const std::shared_ptr<SelecaoPreparada> s = d->livre(sql);
    // The database as its server and file: the same one through another port shares its texts.
    const QString nome = db.databaseName();
    const qsizetype doisPontos = nome.indexOf(u':');
    s->banco =
        doisPontos < 0 ? nome : nome.left(doisPontos).section(u'/', 0, 0) + nome.mid(doisPontos);
    ISC_STATUS_ARRAY status;
    isc_tr_handle transacao = 0;
    if (junto) {
        // The other cursor's transaction: no start and no end of its own.
        transacao = junto->d->selecao->transacao;
        if (!transacao || !junto->d->selecao->emUso)
            throw EServico(QStringLiteral("Conexão com a loja fechada."));
    } else {
        const bool confirmada = leitura == Leitura::Confirmada;
        if (isc_start_transaction(status, &transacao, 1, &d->banco,
                                  confirmada ? short(sizeof kLeituraConfirmada)
                                             : short(sizeof kSelecao),
                                  confirmada ? kLeituraConfirmada : kSelecao))
            throw EServico(comoDriver(status, "Could not start transaction"));
    }
    auto desfazer = qScopeGuard([&transacao, junto] {
        ISC_STATUS_ARRAY s;
        if (!junto)
            isc_rollback_transaction(s, &transacao);
    });
    bool reutilizada = s->comando.handle != 0;
    std::vector<QByteArray> dados;
    std::vector<short> nulos;
    for (;;) {
        QString erro;
        if (!s->comando.handle && !s->preparar(&d->banco, &transacao, &erro))
            throw EServico(
                QString(erro + QStringLiteral(" Could not prepare statement")).trimmed());
        vincular(s->comando.sqlda(), s->comando.nomes, valores, dados, nulos);
        if (!isc_dsql_execute(status, &transacao, &s->comando.handle, SQLDA_VERSION1,
                              s->comando.sqlda()))
            break;
        if (!reutilizada || !obsoleto(status))
            throw EServico(comoDriver(status, "Unable to execute query"));
        s->soltar(); // stale: prepared once more
        reutilizada = false;
    }
    desfazer.dismiss();
    s->transacao = transacao;
    s->transacaoPropria = !junto;
    s->emUso = true;
    auto cursor = std::make_unique<TCursorFirebird::Dados>();
    cursor->selecao = s;
    return std::unique_ptr<TCursorFirebird>(new TCursorFirebird(std::move(cursor)));
}

void TSelecoesFirebird::liberar() noexcept
{
    for (const auto &s : d->selecoes)
        s->soltar();
    d->selecoes.clear();
    d->banco = 0;
}

void TSelecoesFirebird::esquecer() noexcept
{
    for (const auto &s : d->selecoes) {
        s->comando.handle = 0;
        s->transacao = 0;
    }
    d->selecoes.clear();
    d->banco = 0;
}

qint64 consultarInteiroFirebird(TSelecoesFirebird &selecoes, const QSqlDatabase &db,
                                const QString &sql, const TTransacaoFirebird::Valores &valores)
{
    const std::unique_ptr<TCursorFirebird> cursor =
        selecoes.abrir(db, sql, valores, TSelecoesFirebird::Leitura::Confirmada);
    QSqlRecord linha;
    if (!cursor->proxima(&linha) || linha.isEmpty() || linha.isNull(0))
        throw EServico(QStringLiteral("Resultado nulo em: ") + sql);
    return linha.value(0).toLongLong();
}
