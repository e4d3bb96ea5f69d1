#include "sap_service/dtmtransacaoloja.h"

#include "core/clock.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/gravacaocentral.h"
#include "sap_service/leituraloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/passoloja.h"
#include "sap_service/uutils.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace GravacaoCentral;
using namespace LeituraLoja;
using namespace PassoLoja;

namespace {

QVariant textoOuNulo(const QString &s)
{
    return s.isEmpty() ? kNuloTexto : QVariant(s);
}

// The zero date of the settings (a null date reads as 30/12/1899).
QDate dataOuZero(const QDate &d)
{
    return d.isValid() ? d : QDate(1899, 12, 30);
}

bool onzeDigitosIguais(const QString &doc)
{
    if (doc.size() != 11 || !doc[0].isDigit())
        return false;
    for (QChar c : doc)
        if (c != doc[0])
            return false;
    return true;
}

QString textoServidorCentral(const RConexaoOracle &c)
{
    return c.ModoDireto ? QString(c.HostOracle + QStringLiteral(":5432:") + c.InstanceOracle)
                        : QString(c.HostOracle + u'/' + c.InstanceOracle);
}

const QStringList kTiposServicoNsu{
    QStringLiteral("R"),  QStringLiteral("IP"), QStringLiteral("IR"),
    QStringLiteral("DP"), QStringLiteral("TP"), QStringLiteral("GF"),
    QStringLiteral("GP"), QStringLiteral("SR"), QStringLiteral("PS")};
const QStringList kTiposTotais{QStringLiteral("P"),  QStringLiteral("N"),  QStringLiteral("S"),
                               QStringLiteral("M"),  QStringLiteral("IC"), QStringLiteral("IN"),
                               QStringLiteral("NI"), QStringLiteral("SC"), QStringLiteral("GE")};
const QStringList kTiposCfopEspecial{QStringLiteral("R"), QStringLiteral("PS"),
                                     QStringLiteral("IP"), QStringLiteral("IR")};

} // namespace

// A sale's natural key in the central table as the existence test compares it.
static QString chaveCentral(const QVariant &loja, const QVariant &numero, const QVariant &pdv,
                            const QString &serie, const QDate &data)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(loja.toLongLong())
        .arg(numero.toLongLong())
        .arg(pdv.toLongLong())
        .arg(serie.trimmed(), data.toString(Qt::ISODate));
}

// The key of a central event of a stretch as its sale's own read compares it (numbers, texts as
// they are, the day); empty when a part is NULL or empty, which that read never matches.
static QString chaveEvento(std::initializer_list<QVariant> partes)
{
    QStringList texto;
    for (const QVariant &v : partes) {
        if (v.isNull())
            return QString();
        texto << (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime
                      ? v.toDate().toString(Qt::ISODate)
                      : v.toString());
        if (texto.last().isEmpty())
            return QString();
    }
    return texto.join(u'|');
}

// The statements of one pass, prepared once.
struct TdtmTransacaoLoja::Consultas
{
    explicit Consultas(const QSqlDatabase &loja, const QSqlDatabase &central)
        : qryTransacaoItemLoja(loja), qryTransacaoRecebimentoLoja(loja), qryDadosTefLoja(loja),
          qryConsultaCliente(loja), qryConsultaTransacao(central), qryTransacaoItemImposto(central),
          qryEventoNFCeOracle2(central), qryTransacaoSatOracle2(central),
          qryConsultaClienteOracle(central), qryChaveNatural(central),
          linhasVenda(central, {kSqlTransacaoOracle, kSqlTransacaoItemOracle, kSqlRecebimentoOracle,
                                kSqlDadosClienteSeguroOracle, kSqlTransacaoNFCeOracle,
                                kSqlTransacaoCFESATOracle}),
          retorno(loja)
    {
        preparar(qryTransacaoItemLoja, sqlTransacaoItemLoja());
        preparar(qryTransacaoRecebimentoLoja, sqlRecebimentoLoja());
        preparar(qryDadosTefLoja, QString::fromLatin1(kSqlDadosTefLoja));
        preparar(qryConsultaCliente, sqlConsultaCliente());
        preparar(qryConsultaTransacao, QString::fromLatin1(kSqlConsultaTransacao));
        preparar(qryTransacaoItemImposto, QString::fromLatin1(kSqlItemImposto));
        preparar(qryEventoNFCeOracle2, QString::fromLatin1(kSqlEventoNFCeOracle2));
        preparar(qryTransacaoSatOracle2, QString::fromLatin1(kSqlTransacaoSatOracle2));
        preparar(qryConsultaClienteOracle, QString::fromLatin1(kSqlConsultaClienteOracle));
        preparar(qryChaveNatural, QString::fromLatin1(kSqlChaveNatural));
    }

    QSqlQuery qryTransacaoItemLoja, qryTransacaoRecebimentoLoja, qryDadosTefLoja,
        qryConsultaCliente;
    QSqlQuery qryConsultaTransacao, qryTransacaoItemImposto, qryEventoNFCeOracle2,
        qryTransacaoSatOracle2, qryConsultaClienteOracle, qryChaveNatural;
    // Record layouts of the store reads.
    QSqlRecord layoutItens, layoutRecebimentos, layoutTef, layoutCliente;
    // The store rows of a stretch of the selection, by sale key (carregarLote); a sale outside
    // `vendasLote` reads its own rows.
    std::unique_ptr<QSqlQuery> qryItensLote, qryRecebimentosLote, qryTefLote, qryClienteLote;
    QSqlRecord layoutItensLote, layoutRecebimentosLote, layoutTefLote, layoutClienteLote;
    QSet<QString> vendasLote;
    QHash<QString, QVector<QSqlRecord>> itensLote, recebimentosLote, clientesLote;
    // First card-terminal row of each payment, by sale key + "|" + payment sequence.
    QHash<QString, QSqlRecord> tefLote;
    // The stretch's existence test (carregarLote): the central sales found, by natural key, with
    // their type and cancelled flag; sales written since then ask the central database again.
    std::unique_ptr<QSqlQuery> qryConsultaTransacaoLote;
    bool centralLoteLido = false;
    QHash<QString, QList<std::pair<QString, QString>>> centralLote;
    QSet<QString> escritasLote;
    // The stretch's central NFC-e and SAT events (carregarLote), by the key their reads compare;
    // a sale left waiting by them reads its own.
    std::unique_ptr<QSqlQuery> qryNFCeLote, qrySatLote;
    bool eventosLoteLidos = false;
    QHash<QString, QVector<QSqlRecord>> nfceLote, satLote;
    // The tax mapping of each (situation, rate) met in the pass.
    QHash<QString, QSqlRecord> impostos;
    // The central rows of the current sale.
    LinhasVenda linhasVenda;
    // Store flags of the settled sales; declared last, so they commit before the reads close.
    LoteLoja retorno;
};

TdtmTransacaoLoja::TdtmTransacaoLoja()
    : dbIntegracaoSAP(std::make_unique<TConexaoBanco>(QStringLiteral("dbIntegracaoSAP"))),
      dbIntegracaoTransacao(
          std::make_unique<TConexaoBanco>(QStringLiteral("dbIntegracaoTransacao")))
{
}

TdtmTransacaoLoja::~TdtmTransacaoLoja()
{
    fecharConexoes();
}

void TdtmTransacaoLoja::setInfoLoja(std::int32_t lojaSAP, std::int32_t threadID)
{
    m_lojaSAP = lojaSAP;
    m_threadID = threadID;
}

RDadosLoja TdtmTransacaoLoja::loja() const
{
    RDadosLoja l;
    if (dtmParametros)
        dtmParametros->DadosLoja(m_lojaSAP, l);
    return l;
}

void TdtmTransacaoLoja::log(const QString &mensagem) const
{
    ++m_entradasLog;
    if (passoEncerrado())
        return; // the worker logs the overrun once
    LogArquivo(TTipoLog::tlGeral, TTipoMensagem::teSistema, mensagem, loja(), m_threadID);
}

bool TdtmTransacaoLoja::sondarServidor(const QString &host, int porta, int ms)
{
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *enderecos = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(porta).constData(), &dica,
                    &enderecos) != 0)
        return false;
    bool conectou = false;
    for (addrinfo *a = enderecos; a && !conectou; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            conectou = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, ms) == 1) {
                int erro = 0;
                socklen_t n = sizeof erro;
                conectou = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &n) == 0 && erro == 0;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(enderecos);
    return conectou;
}

std::int64_t TdtmTransacaoLoja::somenteDigitos(const QString &texto)
{
    std::int64_t n = 0;
    for (QChar c : texto)
        if (c.isDigit() && n < (INT64_MAX - 9) / 10)
            n = n * 10 + c.digitValue();
    return n;
}

bool TdtmTransacaoLoja::AbrirConexaoIntegracaoOracle()
{
    const RConexaoOracle c =
        dtmParametros ? dtmParametros->parametros()->Centralizador.ConexaoOracle : RConexaoOracle();
    try {
        return dbIntegracaoSAP->abrirCentral(c);
    } catch (const std::exception &e) {
        log(QStringLiteral("Erro ao tentar conectar em: ") + textoServidorCentral(c) +
            QStringLiteral("\r\nMensagem de Erro: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TdtmTransacaoLoja::AbrirConexaoTransacao()
{
    const RDadosLoja l = loja();
    const RConexaoFirebird &c = l.ConexaoFirebird;
    if (dbIntegracaoTransacao->aberta()) {
        try {
            if (dbIntegracaoTransacao->abrirLoja(c)) // still answers
                return true;
        } catch (const std::exception &) {
            // went away: probe and reopen below
        }
    }
    QString host, caminho;
    int porta = 0;
    TConexaoBanco::separarHostServidor(c.HostFirebird, &host, &porta, &caminho);
    if (host.isEmpty() || !sondarServidor(host, porta > 0 ? porta : 3050, 3000))
        return false; // unreachable store server: no log entry
    try {
        return dbIntegracaoTransacao->abrirLoja(c);
    } catch (const std::exception &e) {
        log(QStringLiteral("Erro ao tentar conectar em: ") + c.HostFirebird + u':' +
            (caminho.isEmpty() ? c.BancoFirebird : caminho) +
            QStringLiteral("\r\nMensagem de Erro: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TdtmTransacaoLoja::abrirConexoes()
{
    return AbrirConexaoIntegracaoOracle() && AbrirConexaoTransacao();
}

void TdtmTransacaoLoja::FecharConexaoIntegracaoSAP() noexcept
{
    dbIntegracaoSAP->fechar();
}
void TdtmTransacaoLoja::FecharConexaoTransacao() noexcept
{
    dbIntegracaoTransacao->fechar();
}

void TdtmTransacaoLoja::fecharConexoes() noexcept
{
    FecharConexaoIntegracaoSAP();
    FecharConexaoTransacao();
}

void TdtmTransacaoLoja::cancelDatabase() noexcept
{
    dbIntegracaoSAP->cancelar();
    dbIntegracaoTransacao->cancelar();
}

void TdtmTransacaoLoja::iniciarCiclo()
{
    const int iteracoes =
        dtmParametros ? dtmParametros->parametros()->Centralizador.IteracoesReintegracao : 30;
    if (m_sequencia < iteracoes)
        ++m_sequencia;
}

void TdtmTransacaoLoja::finalizarCiclo()
{
    const int iteracoes =
        dtmParametros ? dtmParametros->parametros()->Centralizador.IteracoesReintegracao : 30;
    if (m_sequencia >= iteracoes)
        m_sequencia = 0;
}

bool TdtmTransacaoLoja::passoReintegracao() const
{
    const int iteracoes =
        dtmParametros ? dtmParametros->parametros()->Centralizador.IteracoesReintegracao : 30;
    return m_sequencia >= iteracoes;
}

bool TdtmTransacaoLoja::conexaoPerdida()
{
    bool perdida = false;
    for (TConexaoBanco *c : {dbIntegracaoSAP.get(), dbIntegracaoTransacao.get()}) {
        if (c->perdida()) {
            c->fechar(); // opened again by the next pass
            perdida = true;
        }
    }
    return perdida;
}

void TdtmTransacaoLoja::executarPasso()
{
    if (!abrirConexoes())
        return;
    iniciarCiclo();
    // A lost connection ends the pass after the entry of the step that met it.
    for (void (TdtmTransacaoLoja::*etapa)() :
         {&TdtmTransacaoLoja::integrarPDVDados, &TdtmTransacaoLoja::integrarEventoNFCe,
          &TdtmTransacaoLoja::integrarInutilizacaoNFCe, &TdtmTransacaoLoja::integrarTransacoes,
          &TdtmTransacaoLoja::integrarOperacaoNFiscal}) {
        const int entradas = m_entradasLog;
        (this->*etapa)();
        if (m_entradasLog != entradas && conexaoPerdida())
            return;
    }
    finalizarCiclo();
}

void TdtmTransacaoLoja::integrarTransacoes()
{
    const auto parametros =
        dtmParametros ? dtmParametros->parametros() : std::make_shared<const RParametrosSistema>();
    const RDadosCentralizador &cfg = parametros->Centralizador;
    const RDadosLoja dadosLoja = loja();
    const bool reintegracao = passoReintegracao();
    const QString tipoExtracao = reintegracao ? QStringLiteral("D") : dadosLoja.TipoExtracao;
    const QString prefixoDiagnostico = QStringLiteral("Seq%1Par%2 p1|%3")
                                           .arg(m_sequencia)
                                           .arg(cfg.IteracoesReintegracao)
                                           .arg(tipoExtracao);
    auto erroSelecao = [&](const std::exception &e) {
        log(QStringLiteral(
                "#2 - Erro ao tentar enviar transação para o Oracle.\r\nMensagem de Erro: ") +
            QString::fromUtf8(e.what()) + QStringLiteral("\r\n") + prefixoDiagnostico);
    };
    // Declared before the statements of the pass: the flags are written before it closes.
    QSqlQuery qryTransacaoLoja(dbIntegracaoTransacao->db());
    std::unique_ptr<Consultas> consultas;
    try {
        preparar(qryTransacaoLoja, sqlTransacaoLoja());
        qryTransacaoLoja.bindValue(
            QStringLiteral(":DATA_INICIAL_N"),
            QDateTime(dataOuZero(dadosLoja.DataInicioIntegracao), QTime(0, 0)));
        qryTransacaoLoja.bindValue(QStringLiteral(":TIPO_EXTRACAO"), tipoExtracao);
        const QDate hoje = Clock::today();
        qryTransacaoLoja.bindValue(
            QStringLiteral(":DATA_INICIAL"),
            QDateTime(reintegracao ? hoje : dataOuZero(dadosLoja.DataInicioExtracao), QTime(0, 0)));
        qryTransacaoLoja.bindValue(
            QStringLiteral(":DATA_FINAL"),
            QDateTime(reintegracao ? hoje : dataOuZero(dadosLoja.DataFimExtracao), QTime(0, 0)));
        qryTransacaoLoja.bindValue(QStringLiteral(":VALOR_MAXIMO_CUPOM"),
                                   cfg.ValorMaximoCupom.ToDouble());
        executar(qryTransacaoLoja);
        consultas = std::make_unique<Consultas>(dbIntegracaoTransacao->db(), dbIntegracaoSAP->db());
    } catch (const std::exception &e) {
        erroSelecao(e);
        return;
    }

    SelecaoLoja selecao(qryTransacaoLoja);
    for (;;) {
        QVector<QSqlRecord> trecho;
        try {
            trecho = selecao.proximoTrecho();
        } catch (const std::exception &e) {
            erroSelecao(e);
            return;
        }
        if (trecho.isEmpty())
            return;
        if (!integrarTrecho(*consultas, trecho, prefixoDiagnostico))
            return;
        consultas->retorno.gravar(false); // the stretch's flags: its sales are committed
    }
}

// The sales of one stretch of the selection, in order; false when the pass ends.
bool TdtmTransacaoLoja::integrarTrecho(Consultas &c, const QVector<QSqlRecord> &trecho,
                                       const QString &prefixoDiagnostico)
{
    for (qsizetype i = 0; i < trecho.size(); ++i) {
        const QSqlRecord &linha = trecho[i];
        const QString tipo = str(linha, "TIPO").trimmed();
        const QString diagnostico =
            prefixoDiagnostico + QStringLiteral("|") +
            QStringLiteral("|%1|%2|%3|%4|%5|%6|%7")
                .arg(str(linha, "NUMERO_LOJA_UK"), str(linha, "NUMERO_TRANSACAO_UK"),
                     str(linha, "NUMERO_PDV_UK"),
                     str(linha, "NUMERO_SERIE_IMPRESSORA_UK").trimmed(),
                     linha.value(QStringLiteral("DATA_TRANSACAO_UK"))
                         .toDate()
                         .toString(QStringLiteral("dd/MM/yyyy")),
                     tipo, str(linha, "CANCELADA"));
        // Step 2: the switches are read again before every sale.
        RDadosLoja atual;
        if (!dtmParametros || !dtmParametros->DadosLoja(m_lojaSAP, atual) ||
            !atual.Transacao.Ativa || !dtmParametros->parametros()->Centralizador.Transacao.Ativa)
            return false;
        if (i == 0)
            carregarLote(c, trecho);
        QString tipoAtual = tipo;
        bool liquidada = false;
        try {
            liquidada = integrarVenda(c, linha, diagnostico, &tipoAtual);
        } catch (const std::exception &e) {
            dbIntegracaoSAP->db().rollback();
            log(QStringLiteral(
                    "#1 - Erro ao tentar enviar transação para o Oracle.\r\nMensagem de Erro: ") +
                QString::fromUtf8(e.what()) + QStringLiteral("\r\n") + diagnostico +
                QStringLiteral(" tp:") + tipoAtual);
            if (conexaoPerdida())
                return false; // not the sale's fault: the next pass reconnects
            continue;
        }
        avancou();
        if (liquidada)
            gravarRetorno(c, linha, tipo);
    }
    return true;
}

// Reads the final consumers, items, payments and card-terminal data of a stretch of the selection
// with one statement per table, and the stretch's existence test. When a read fails, each sale
// reads its own rows (and meets the error itself).
void TdtmTransacaoLoja::carregarLote(Consultas &c, const QVector<QSqlRecord> &linhas)
{
    c.vendasLote.clear();
    c.itensLote.clear();
    c.recebimentosLote.clear();
    c.clientesLote.clear();
    c.tefLote.clear();
    c.centralLoteLido = false;
    c.centralLote.clear();
    c.escritasLote.clear();
    c.eventosLoteLidos = false;
    c.nfceLote.clear();
    c.satLote.clear();
    const qlonglong loja = valorCampo(linhas.first(), "NUMERO_LOJA_UK").toLongLong();
    const qlonglong primeiro = valorCampo(linhas.first(), "NUMERO_TRANSACAO_UK").toLongLong();
    qlonglong ultimo = primeiro;
    QDate dataInicial, dataFinal;
    QSet<QString> vendas;
    for (const QSqlRecord &l : linhas) { // in number order
        ultimo = valorCampo(l, "NUMERO_TRANSACAO_UK").toLongLong();
        const QDate data = valorCampo(l, "DATA_TRANSACAO_UK").toDate();
        if (!dataInicial.isValid() || data < dataInicial)
            dataInicial = data;
        if (!dataFinal.isValid() || dataFinal < data)
            dataFinal = data;
        vendas.insert(chaveVendaSelecionada(l));
    }
    try {
        const QSqlDatabase db = dbIntegracaoTransacao->db();
        auto ler = [&](std::unique_ptr<QSqlQuery> &q, const QString &sql, QSqlRecord &layout) {
            if (!q) {
                auto nova = std::make_unique<QSqlQuery>(db);
                preparar(*nova, sql);
                q = std::move(nova);
            }
            q->bindValue(QStringLiteral(":UNIDADE"), loja);
            q->bindValue(QStringLiteral(":NUMERO_INICIAL"), primeiro);
            q->bindValue(QStringLiteral(":NUMERO_FINAL"), ultimo);
            q->bindValue(QStringLiteral(":DATA_INICIAL"), QDateTime(dataInicial, QTime(0, 0)));
            q->bindValue(QStringLiteral(":DATA_FINAL"), QDateTime(dataFinal, QTime(0, 0)));
            executar(*q);
            return todasLinhas(*q, &layout);
        };
        auto agrupar = [&](const QList<QSqlRecord> &lidas,
                           QHash<QString, QVector<QSqlRecord>> &destino) {
            for (const QSqlRecord &r : lidas) {
                const QString chave = chaveVenda(r);
                if (vendas.contains(chave))
                    destino[chave].append(r);
            }
        };
        agrupar(ler(c.qryClienteLote, sqlConsultaCliente(true), c.layoutClienteLote),
                c.clientesLote);
        agrupar(ler(c.qryItensLote, sqlTransacaoItemLoja(true), c.layoutItensLote), c.itensLote);
        agrupar(ler(c.qryRecebimentosLote, sqlRecebimentoLoja(true), c.layoutRecebimentosLote),
                c.recebimentosLote);
        for (const QSqlRecord &r : ler(c.qryTefLote, sqlDadosTefLote(), c.layoutTefLote)) {
            const QString chave = chaveVenda(r);
            const QString pagamento =
                chave + u'|' + QString::number(valorCampo(r, "CHAVE_SEQUENCIA").toLongLong());
            if (vendas.contains(chave) && !c.tefLote.contains(pagamento))
                c.tefLote.insert(pagamento, r); // the first row of a payment, as read alone
        }
        c.vendasLote = std::move(vendas);
    } catch (const std::exception &) {
        c.itensLote.clear();
        c.recebimentosLote.clear();
        c.clientesLote.clear();
        c.tefLote.clear();
    }
    try {
        std::unique_ptr<QSqlQuery> &q = c.qryConsultaTransacaoLote;
        if (!q) {
            auto nova = std::make_unique<QSqlQuery>(dbIntegracaoSAP->db());
            preparar(*nova, QString::fromLatin1(kSqlConsultaTransacaoLote));
            q = std::move(nova);
        }
        q->bindValue(QStringLiteral(":LOJA"), loja);
        q->bindValue(QStringLiteral(":NUMERO_INICIAL"), primeiro);
        q->bindValue(QStringLiteral(":NUMERO_FINAL"), ultimo);
        q->bindValue(QStringLiteral(":DATA_INICIAL"), QDateTime(dataInicial, QTime(0, 0)));
        q->bindValue(QStringLiteral(":DATA_FINAL"), QDateTime(dataFinal, QTime(0, 0)));
        executar(*q);
        while (q->next())
            c.centralLote[chaveCentral(loja, q->value(0), q->value(1), q->value(2).toString(),
                                       q->value(3).toDate())]
                .append({q->value(4).toString(), q->value(5).toString()});
        q->finish();
        c.centralLoteLido = true;
    } catch (const std::exception &) {
        c.centralLote.clear(); // each sale asks for itself (and meets the error itself)
    }
    carregarEventosLote(c, linhas, loja, primeiro, ultimo, dataInicial, dataFinal);
}

// The central NFC-e and SAT events of a stretch's sales that wait for them (steps 5 and 9), one
// statement per kind present.
void TdtmTransacaoLoja::carregarEventosLote(Consultas &c, const QVector<QSqlRecord> &linhas,
                                            qlonglong loja, qlonglong primeiro, qlonglong ultimo,
                                            const QDate &dataInicial, const QDate &dataFinal)
{
    bool comNFCe = false, comSat = false;
    for (const QSqlRecord &l : linhas) {
        const QString tipo = str(l, "TIPO").trimmed();
        comNFCe = comNFCe || tipo == u"N";
        comSat = comSat || tipo == u"S" || tipo == u"M";
    }
    auto ler = [&](std::unique_ptr<QSqlQuery> &q, const char *sql) {
        if (!q) {
            auto nova = std::make_unique<QSqlQuery>(dbIntegracaoSAP->db());
            preparar(*nova, QString::fromLatin1(sql));
            q = std::move(nova);
        }
        q->bindValue(QStringLiteral(":LOJA"), loja);
        q->bindValue(QStringLiteral(":NUMERO_INICIAL"), primeiro);
        q->bindValue(QStringLiteral(":NUMERO_FINAL"), ultimo);
        q->bindValue(QStringLiteral(":DATA_INICIAL"), dataInicial);
        q->bindValue(QStringLiteral(":DATA_FINAL"), dataFinal);
        executar(*q);
        return todasLinhas(*q);
    };
    try {
        if (comNFCe)
            for (const QSqlRecord &r : ler(c.qryNFCeLote, kSqlEventoNFCeLote))
                c.nfceLote[chaveEvento({loja, valorCampo(r, "CHAVE_NUMERO"),
                                        valorCampo(r, "CHAVE_PDV"), valorCampo(r, "CHAVE_SERIE"),
                                        valorCampo(r, "CHAVE_DATA"),
                                        valorCampo(r, "TFIS_NUMERO_NOTA_PK")})]
                    .append(r);
        if (comSat)
            for (const QSqlRecord &r : ler(c.qrySatLote, kSqlEventoSatLote))
                c.satLote[chaveEvento({loja, valorCampo(r, "CHAVE_NUMERO"),
                                       valorCampo(r, "CHAVE_SERIE"), valorCampo(r, "CHAVE_DATA")})]
                    .append(r);
        c.eventosLoteLidos = true;
    } catch (const std::exception &) {
        c.nfceLote.clear(); // each sale reads its own (and meets the error itself)
        c.satLote.clear();
    }
}

// Steps 3 to 11 for one sale; true when the sale is settled (committed or already central).
bool TdtmTransacaoLoja::integrarVenda(Consultas &c, const QSqlRecord &linha, const QString &,
                                      QString *tipoAtual)
{
    const QString tipo = *tipoAtual;
    const QString cancelada = str(linha, "CANCELADA");
    const QDate data = linha.value(QStringLiteral("DATA_TRANSACAO_UK")).toDate();
    const QVariant lojaVenda = inteiro(linha, "NUMERO_LOJA_UK");
    const QVariant numero = inteiro(linha, "NUMERO_TRANSACAO_UK");
    const QVariant pdv = inteiro(linha, "NUMERO_PDV_UK");
    const QString serie = str(linha, "NUMERO_SERIE_IMPRESSORA_UK");

    // 3. Existence test: from the stretch's, unless this pass wrote the sale's key since then.
    const QString chaveNatural = chaveCentral(lojaVenda, numero, pdv, serie, data);
    bool jaExiste = false;
    if (c.centralLoteLido && c.vendasLote.contains(chaveVendaSelecionada(linha)) &&
        !c.escritasLote.contains(chaveNatural)) {
        for (const auto &[tipoCentral, canceladaCentral] : c.centralLote.value(chaveNatural))
            if ((tipoCentral == u"NI" || (!tipo.isEmpty() && tipoCentral == tipo)) &&
                !cancelada.isEmpty() && canceladaCentral == cancelada)
                jaExiste = true;
    } else {
        QSqlQuery &existe = c.qryConsultaTransacao;
        existe.bindValue(QStringLiteral(":LOJA"), lojaVenda);
        existe.bindValue(QStringLiteral(":TRANSACAO"), numero);
        existe.bindValue(QStringLiteral(":PDV"), pdv);
        existe.bindValue(QStringLiteral(":NUMERO_SERIE"), serie.trimmed());
        existe.bindValue(QStringLiteral(":DATA_HORA"), data);
        existe.bindValue(QStringLiteral(":TIPO"), tipo);
        existe.bindValue(QStringLiteral(":CANCELADA"), cancelada);
        executar(existe);
        jaExiste = existe.next() && existe.value(0).toLongLong() > 0;
        existe.finish();
    }
    if (jaExiste)
        return true;
    c.escritasLote.insert(chaveNatural);

    const auto parametros = dtmParametros->parametros();
    const RDadosCentralizador &cfg = parametros->Centralizador;
    // Every step decides on rows read beforehand (the central events of step 5 and 9 included),
    // so the sale's rows are written only when it commits, all in one statement that is atomic by
    // itself: one round trip (step 11).
    c.linhasVenda.descartar();

    // Store-side keys of the sale's details.
    auto chaveLoja = [&](QSqlQuery &q) {
        q.bindValue(QStringLiteral(":UNIDADE"), lojaVenda);
        q.bindValue(QStringLiteral(":NUMERO_PEDIDO"), numero);
        q.bindValue(QStringLiteral(":CAIXA"), pdv);
        q.bindValue(QStringLiteral(":NUMERO_SERIE"), serie);
        q.bindValue(QStringLiteral(":DATA"), QDateTime(data, QTime(0, 0)));
    };

    // The sale's store rows come from its stretch's reads (carregarLote) or are read here.
    const QString chave = chaveVenda(lojaVenda, numero, pdv, serie, QDateTime(data, QTime(0, 0)));
    const bool noLote = c.vendasLote.contains(chave);

    // Final consumer of the sale, if any.
    QVector<QSqlRecord> consumidores;
    if (noLote) {
        consumidores = c.clientesLote.value(chave);
    } else {
        QSqlQuery &cliente = c.qryConsultaCliente;
        chaveLoja(cliente);
        executar(cliente);
        consumidores = todasLinhas(cliente, &c.layoutCliente);
    }
    const QSqlRecord consumidor = consumidores.value(0);
    QVariant nome = kNuloTexto, documento = kNuloTexto;
    if (!consumidores.isEmpty()) {
        nome = txt(consumidor, "NOME");
        documento = txt(consumidor, "NUMERO_DOCUMENTO");
    } else if (!linha.value(QStringLiteral("CONSUMIDOR_FK")).isNull()) {
        QSqlQuery &cli = c.qryConsultaClienteOracle;
        cli.bindValue(QStringLiteral(":CLIENTE"), inteiro(linha, "CONSUMIDOR_FK"));
        executar(cli);
        if (cli.next()) {
            nome = txt(cli.record(), "NOME");
            documento = txt(cli.record(), "NUMERO_DOCUMENTO");
        }
        cli.finish();
    }
    if (onzeDigitosIguais(documento.toString()))
        documento = kNuloTexto;

    // 4. Header.
    const TCurrency desconto = moeda(linha, "VALOR_DESCONTO");
    const TCurrency acrescimo = moeda(linha, "VALOR_ACRESCIMO");
    const QString hora = str(linha, "HORA_TRANSACAO_UK");
    LinhasVenda::Linha cab;
    cab.bindValue(QStringLiteral(":LOJA"), lojaVenda);
    cab.bindValue(QStringLiteral(":TRANSACAO"), numero);
    cab.bindValue(QStringLiteral(":PDV"), pdv);
    cab.bindValue(QStringLiteral(":IMPRESSORA"), inteiro(linha, "NUMERO_IMPRESSORA_UK"));
    cab.bindValue(QStringLiteral(":SERIE"), serie);
    cab.bindValue(QStringLiteral(":DATA_HORA"),
                  QDateTime(data, hora.size() >= 8
                                      ? QTime::fromString(hora.left(8), QStringLiteral("HH:mm:ss"))
                                      : QTime(0, 0)));
    cab.bindValue(QStringLiteral(":HORA_INICIO"), txt(linha, "HORA_INICIO_DIGITACAO"));
    cab.bindValue(QStringLiteral(":HORA_FIM"), txt(linha, "HORA_FIM_DIGITACAO"));
    cab.bindValue(QStringLiteral(":TIPO_CONSUMIDOR"), QStringLiteral("F"));
    cab.bindValue(QStringLiteral(":NUMERO_PEDIDO"), txt(linha, "NUMERO_PEDIDO"));
    cab.bindValue(QStringLiteral(":OBSERVACAO"), txt(linha, "OBSERVACAO"));
    cab.bindValue(QStringLiteral(":HOST_PDV"), txt(linha, "HOST_PDV"));
    cab.bindValue(QStringLiteral(":DOC_FIDELIDADE"), txt(linha, "DOC_FIDELIDADE"));
    cab.bindValue(QStringLiteral(":CODIGO_PRE_VENDA"), txt(linha, "CODIGO_PRE_VENDA"));
    cab.bindValue(QStringLiteral(":PEDIDO_MARKETPLACE"), txt(linha, "PEDIDO_MARKETPLACE"));
    cab.bindValue(QStringLiteral(":PARCELA_MARKETPLACE"), txt(linha, "PARCELA_MARKETPLACE"));
    cab.bindValue(QStringLiteral(":ID_CONSUMIDOR_DOTZ"), txt(linha, "ID_CONSUMIDOR_DOTZ"));
    cab.bindValue(QStringLiteral(":MOTIVO_CANC"), txt(linha, "MOTIVO_CANC_FKN"));
    cab.bindValue(QStringLiteral(":USUARIO_CANC"), txt(linha, "USUARIO_CANC_FKN"));
    cab.bindValue(QStringLiteral(":CANCELADA"), cancelada);
    cab.bindValue(QStringLiteral(":USUARIO_FK"), inteiro(linha, "USUARIO_FK"));
    cab.bindValue(QStringLiteral(":CONSUMIDOR_FK"), inteiro(linha, "CONSUMIDOR_FK"));
    cab.bindValue(QStringLiteral(":CONDICAO_VENDA"), inteiro(linha, "CONDICAO_VENDA"));
    cab.bindValue(QStringLiteral(":VENDEDOR"), inteiro(linha, "VENDEDOR"));
    cab.bindValue(QStringLiteral(":SEGCEL_CUPOM_ORIGEM"), inteiro(linha, "SEGCEL_CUPOM_ORIGEM"));
    cab.bindValue(QStringLiteral(":CHAVE_ACESSO"), txt(linha, "CHAVE_ACESSO_NFCE"));
    cab.bindValue(QStringLiteral(":VALOR_FRETE"), moedaVar(linha, "VALOR_FRETE"));
    cab.bindValue(QStringLiteral(":VALOR_LIQUIDO"), moeda(linha, "VALOR_LIQUIDO").ToSqlText());
    cab.bindValue(QStringLiteral(":VALOR_BRUTO"), moeda(linha, "VALOR_BRUTO").ToSqlText());
    cab.bindValue(QStringLiteral(":NOME_CONSUMIDOR"), nome);
    cab.bindValue(QStringLiteral(":DOCUMENTO_CONSUMIDOR"), documento);
    cab.bindValue(QStringLiteral(":NSU_SERVICO"),
                  kTiposServicoNsu.contains(tipo) ? txt(linha, "NSU") : kNuloTexto);
    cab.bindValue(QStringLiteral(":VALOR_DESCONTO"),
                  (acrescimo < desconto ? desconto - acrescimo : TCurrency()).ToSqlText());
    cab.bindValue(QStringLiteral(":VALOR_ACRESCIMO"),
                  (acrescimo < desconto ? TCurrency() : acrescimo - desconto).ToSqlText());
    cab.bindValue(QStringLiteral(":DATA_HORA_INTEGRACAO_PDV"),
                  dataHora(linha, "DATA_HORA_INTEGRACAO_PDV"));
    cab.bindValue(QStringLiteral(":SEGCEL_DATA_ORIGEM"), dataHora(linha, "SEGCEL_DATA_ORIGEM"));
    cab.bindValue(QStringLiteral(":VERSAO_INTERFACE"), cfg.VersaoInterface);
    // The header's type is bound at step 11: steps 5 and 9 may turn it into NI.
    auto marcarNI = [&] { *tipoAtual = QStringLiteral("NI"); };
    // The sale's central events of `sql`: the stretch's (carregarLote) when they settle the step,
    // else read now.
    auto eventos = [&](const QHash<QString, QVector<QSqlRecord>> &lote, const QString &chaveLote,
                       QSqlQuery &q, auto decidir) {
        if (c.eventosLoteLidos && noLote && decidir(lote.value(chaveLote)))
            return;
        executar(q);
        decidir(todasLinhas(q));
    };

    bool aguardando = false;
    // 5. SAT coupon: its event in the central database.
    if (tipo == u"S" || tipo == u"M") {
        aguardando = true;
        QSqlQuery &sat = c.qryTransacaoSatOracle2;
        sat.bindValue(QStringLiteral(":LOJA"), lojaVenda);
        sat.bindValue(QStringLiteral(":CUPOM"), numero);
        sat.bindValue(QStringLiteral(":SERIE"), serie);
        sat.bindValue(QStringLiteral(":DATA"), data);
        eventos(
            c.satLote, chaveEvento({lojaVenda, numero, serie, data}), sat,
            [&](const QVector<QSqlRecord> &lidos) {
                for (const QSqlRecord &ev : lidos) {
                    if (!aguardando)
                        break;
                    const QString op = str(ev, "OP");
                    if ((op == u"A" && cancelada == u"N") || (op == u"C" && cancelada == u"S")) {
                        LinhasVenda::Linha ins;
                        ins.bindValue(QStringLiteral(":SERIAL"), txt(ev, "SERIE_SAT"));
                        ins.bindValue(QStringLiteral(":CHAVE"), txt(ev, "CHAVE_ACESSO"));
                        ins.bindValue(QStringLiteral(":NUMERO"), inteiro(ev, "NUM_CFE"));
                        const QString h = str(ev, "HORA");
                        ins.bindValue(QStringLiteral(":AUTORIZACAO"),
                                      QDateTime(ev.value(QStringLiteral("DATA")).toDate(),
                                                h.isEmpty() ? QTime(0, 0)
                                                            : QTime::fromString(
                                                                  h, QStringLiteral("HH:mm:ss"))));
                        c.linhasVenda.adicionar(LinhasVenda::CFeSAT, std::move(ins));
                        aguardando = false;
                    } else if (op == u"I") {
                        marcarNI();
                        aguardando = false;
                    }
                }
                return !aguardando;
            });
    }

    // 6. Phone insurance and warranty: the final consumer.
    if (tipo == u"SC" || tipo == u"GE") {
        LinhasVenda::Linha seg;
        for (const char *campo :
             {"NOME", "ENDERECO", "BAIRRO", "FONE_DDD", "FONE_PREFIXO", "FONE_SUFIXO",
              "TIPO_PESSOA", "CIDADE", "UF", "NUMERO", "SEXO", "DATA_NASC", "ESTADO_CIVIL"})
            seg.bindValue(u':' + QString::fromLatin1(campo),
                          consumidores.isEmpty() ? kNuloTexto : txt(consumidor, campo));
        seg.bindValue(QStringLiteral(":NUM_DOCUMENTO"),
                      consumidores.isEmpty() ? kNuloTexto : txt(consumidor, "NUMERO_DOCUMENTO"));
        const QString cep = consumidores.isEmpty() ? QString() : str(consumidor, "CEP");
        seg.bindValue(QStringLiteral(":CEP"),
                      cep.isEmpty() ? kNuloInteiro : QVariant(qlonglong(somenteDigitos(cep))));
        c.linhasVenda.adicionar(LinhasVenda::ClienteSeguro, std::move(seg));
    }

    // 7. Items (their rows and the payments' are inserted together after step 8).
    TCurrency totalItens;
    const bool cancelamentoItem = tipo == u"IC" || tipo == u"IN";
    QVector<QSqlRecord> linhasItens;
    if (noLote && !cancelamentoItem) { // cancelled items are read by their sale
        linhasItens = c.itensLote.value(chave);
    } else {
        QSqlQuery &itens = c.qryTransacaoItemLoja;
        chaveLoja(itens);
        itens.bindValue(QStringLiteral(":CANCELADO"),
                        cancelamentoItem ? QStringLiteral("S") : QStringLiteral("N"));
        executar(itens);
        linhasItens = todasLinhas(itens, &c.layoutItens);
    }
    for (const QSqlRecord &it : linhasItens) {
        const QString situacao = str(it, "SITUACAO_TRIBUTARIA").trimmed();
        const TCurrency aliquota = moeda(it, "ALIQUOTA");
        const QString chaveImposto = situacao + u'|' + aliquota.ToSqlText();
        auto imposto = c.impostos.constFind(chaveImposto);
        if (imposto == c.impostos.constEnd()) {
            QSqlQuery &imp = c.qryTransacaoItemImposto;
            imp.bindValue(QStringLiteral(":SITUACAO"), situacao);
            imp.bindValue(QStringLiteral(":ALIQUOTA"), aliquota.ToSqlText());
            executar(imp);
            QSqlRecord achado;
            if (imp.next())
                achado = imp.record();
            imp.finish();
            imposto = c.impostos.insert(chaveImposto, achado);
        }
        const QSqlRecord &mapa = imposto.value();

        const TCurrency d = moeda(it, "VALOR_DESCONTO");
        const TCurrency a = moeda(it, "VALOR_ACRESCIMO");
        QString ean = str(it, "EAN").trimmed().left(14);
        QVariant cfop = kNuloTexto;
        if (kTiposTotais.contains(*tipoAtual))
            cfop = mapa.isEmpty() ? kNuloTexto : txt(mapa, "cfop");
        else if (kTiposCfopEspecial.contains(*tipoAtual))
            cfop = textoOuNulo(cfg.CFOPEspecial);

        LinhasVenda::Linha ins;
        ins.bindValue(QStringLiteral(":NUMERO_ITEM"), inteiro(it, "NUMERO_ITEM_UK"));
        ins.bindValue(QStringLiteral(":PRIMARIO"), inteiro(it, "CODIGO_PRIMARIO_UK"));
        ins.bindValue(QStringLiteral(":SECUNDARIO"), inteiro(it, "CODIGO_SECUNDARIO_UK"));
        ins.bindValue(QStringLiteral(":TIPO_ITEM"), txt(it, "TIPO_ITEM"));
        for (const char *campo :
             {"CODIGO_IMEI", "CST_PIS", "CST_COFINS", "CEST", "SEGCEL_MARCA", "PROMOCAO_DOTZ",
              "QUANTIDADE_DOTZ", "DESCR_COMPLEMENTAR", "NUMERO_BILHETE", "GARANTIA_PLANO",
              "GARANTIA_CATEGORIA", "FIDELIDADE_KIT", "FIDELIDADE_ZPROMO", "ORIGEM_PREVENDA"})
            ins.bindValue(u':' + QString::fromLatin1(campo), txt(it, campo));
        ins.bindValue(QStringLiteral(":EAN"),
                      QString::number(ean.isEmpty() ? 0 : somenteDigitos(ean)));
        ins.bindValue(QStringLiteral(":DATA_HORA"), dataHora(it, "DATA_HORA"));
        for (const char *campo :
             {"QUANTIDADE", "VALOR_UNITARIO", "PROMOCAO", "VALOR_DESCONTO_PROMO", "VALOR_FRETE",
              "ALIQUOTA_PIS", "ALIQUOTA_COFINS", "ALIQUOTA_FCP", "GARANTIA_PREMIO_LIQUIDO"})
            ins.bindValue(u':' + QString::fromLatin1(campo), moedaVar(it, campo));
        const TCurrency valorTotal = moeda(it, "VALOR_TOTAL");
        ins.bindValue(QStringLiteral(":VALOR_TOTAL"), valorTotal.ToSqlText());
        ins.bindValue(QStringLiteral(":ALIQUOTA"), aliquota.ToSqlText());
        ins.bindValue(QStringLiteral(":GARANTIA_FAB"), inteiro(it, "GARANTIA_FAB"));
        ins.bindValue(QStringLiteral(":GARANTIA_PRAZO"), inteiro(it, "GARANTIA_PRAZO"));
        ins.bindValue(QStringLiteral(":MOTIVO_CANC"), inteiro(it, "MOTIVO_CANC_FKN"));
        ins.bindValue(QStringLiteral(":USUARIO_CANC"), inteiro(it, "USUARIO_CANC_FKN"));
        ins.bindValue(QStringLiteral(":SEGCEL_NSERIE"), txt(it, "SEGCEL_NUM_SERIE"));
        ins.bindValue(QStringLiteral(":SEGCEL_VALOR_PRODUTO"), moedaVar(it, "PRECO_ORIGINAL"));
        ins.bindValue(QStringLiteral(":VALOR_DESCONTO"), (a < d ? d - a : TCurrency()).ToSqlText());
        ins.bindValue(QStringLiteral(":VALOR_ACRESCIMO"),
                      (a < d ? TCurrency() : a - d).ToSqlText());
        ins.bindValue(QStringLiteral(":SITUACAO_ORIGINAL"), textoOuNulo(situacao));
        ins.bindValue(QStringLiteral(":SITUACAO_ICMS"),
                      mapa.isEmpty() ? kNuloTexto : txt(mapa, "situacao_icms"));
        ins.bindValue(QStringLiteral(":SITUACAO_IPI"),
                      mapa.isEmpty() ? kNuloTexto : txt(mapa, "situacao_ipi"));
        ins.bindValue(QStringLiteral(":SITUACAO_TRIBUTARIA"),
                      mapa.isEmpty() ? kNuloTexto : txt(mapa, "situacao_tributaria"));
        ins.bindValue(QStringLiteral(":CFOP"), cfop);
        ins.bindValue(QStringLiteral(":CANCELADO"), txt(it, "CANCELADO"));
        c.linhasVenda.adicionar(LinhasVenda::Item, std::move(ins));
        totalItens += valorTotal;
    }

    // 8. Payments.
    TCurrency totalRecebimentos;
    bool totalizadorXXX = false;
    struct Pagamento
    {
        QSqlRecord r;
        TCurrency valor;
    };
    QVector<Pagamento> pagamentos;
    bool temRecebimento = false;
    if (!cancelamentoItem) {
        QVector<QSqlRecord> todos;
        if (noLote) {
            todos = c.recebimentosLote.value(chave);
        } else {
            QSqlQuery &rec = c.qryTransacaoRecebimentoLoja;
            chaveLoja(rec);
            executar(rec);
            todos = todasLinhas(rec, &c.layoutRecebimentos);
        }
        temRecebimento = !todos.isEmpty();
        for (const QSqlRecord &r : todos)
            if (str(r, "TEM_MOVIMENTO") == u"S" && moeda(r, "VALOR_RECEBIDO") > TCurrency())
                pagamentos.append({r, moeda(r, "VALOR_RECEBIDO")});
    }
    // The change goes on the largest payment of the change's payment type (the first one of
    // equal values).
    int comTroco = -1;
    for (int i = 0; i < pagamentos.size(); ++i) {
        const QSqlRecord &r = pagamentos[i].r;
        if (r.value(QStringLiteral("ORIGEM_TROCO")).isNull() ||
            r.value(QStringLiteral("TIPO_RECEBIMENTO")).toInt() !=
                r.value(QStringLiteral("ORIGEM_TROCO")).toInt())
            continue;
        if (comTroco < 0 || pagamentos[comTroco].valor < pagamentos[i].valor)
            comTroco = i;
    }

    int contador = 0;
    auto inserirRecebimento = [&](const QVariant &parcelas, const QVariant &vencimento,
                                  const QVariant &dataHoraRec, TCurrency troco, TCurrency recebido,
                                  int tipoRecebimento, const QSqlRecord *r) {
        ++contador;
        LinhasVenda::Linha ins;
        ins.bindValue(QStringLiteral(":NUMERO"), contador);
        ins.bindValue(QStringLiteral(":PARCELAS"), parcelas);
        ins.bindValue(QStringLiteral(":VENCIMENTO"), vencimento);
        ins.bindValue(QStringLiteral(":DATA_HORA"), dataHoraRec);
        ins.bindValue(QStringLiteral(":TROCO"), troco.ToSqlText());
        ins.bindValue(QStringLiteral(":RECEBIDO"), recebido.ToSqlText());
        ins.bindValue(QStringLiteral(":TIPO_RECEBIMENTO"), tipoRecebimento);
        const bool cheque = tipoRecebimento == 2 || tipoRecebimento == 3;
        const QVariant nenhum = kNuloTexto;
        ins.bindValue(QStringLiteral(":BANCO"), r && cheque ? txt(*r, "BANCO") : nenhum);
        ins.bindValue(QStringLiteral(":AGENCIA"), r && cheque ? txt(*r, "AGENCIA") : nenhum);
        ins.bindValue(QStringLiteral(":CONTA"), r && cheque ? txt(*r, "CONTA") : nenhum);
        ins.bindValue(QStringLiteral(":TITULAR"), r && cheque ? txt(*r, "NOME_TERCEIRO") : nenhum);
        ins.bindValue(QStringLiteral(":TROCA"),
                      r ? txt(*r, "NUMERO_TROCA") : QVariant(QStringLiteral("0")));
        ins.bindValue(QStringLiteral(":NOVO_CONTRATO"), r ? txt(*r, "NOVO_CONTRATO") : nenhum);
        ins.bindValue(QStringLiteral(":BILHETE_ORIGINAL"),
                      r ? txt(*r, "NUMERO_BILHETE_ORIGINAL") : nenhum);
        ins.bindValue(QStringLiteral(":CODIGO_MKT"), r ? txt(*r, "CODIGO_MKT") : nenhum);
        ins.bindValue(QStringLiteral(":CARTEIRA_DIGITAL"),
                      r ? txt(*r, "CARTEIRA_DIGITAL") : nenhum);
        ins.bindValue(QStringLiteral(":CARTEIRA_TIPO_PRODUTO"),
                      r ? txt(*r, "CARTEIRA_TIPO_PRODUTO") : nenhum);
        ins.bindValue(QStringLiteral(":TOTALIZADOR"), r ? txt(*r, "TOTALIZADOR") : nenhum);
        ins.bindValue(QStringLiteral(":CHEQUE"), r ? inteiro(*r, "NUMERO_CHEQUE") : kNuloInteiro);
        ins.bindValue(QStringLiteral(":CARTAO"),
                      r ? inteiro(*r, "CODIGO_CARTAO_ZEMORA") : kNuloInteiro);

        // Card columns.
        QVariant rede = nenhum, bin = nenhum, nsu = nenhum, nsuHost = nenhum, tipoCartao = nenhum,
                 autorizacao = nenhum, seTef = nenhum;
        if (r) {
            const QString observacao = str(*r, "OBSERVACAO").trimmed();
            const QString agencia = str(*r, "AGENCIA").trimmed();
            const bool servicoRede =
                QStringList{QStringLiteral("IP"), QStringLiteral("R"), QStringLiteral("PS"),
                            QStringLiteral("TP"), QStringLiteral("DP")}
                    .contains(tipo);
            // The payment row's own card columns.
            const QString redeLinha =
                tipoRecebimento == 7 ? (servicoRede ? observacao : agencia) : QString();
            const QString binLinha = tipoRecebimento == 7 ? str(*r, "CONTA").trimmed() : QString();
            const QString nsuLinha = cheque ? QString() : str(*r, "BANCO").trimmed();
            const QString nsuHostLinha =
                tipoRecebimento == 7 ? str(*r, "NOME_TERCEIRO").trimmed() : QString();
            if (tipoRecebimento == 7 || tipoRecebimento == 18 || tipoRecebimento == 19) {
                QSqlRecord tef;
                bool temTef = false;
                if (tipoRecebimento != 19 && noLote) {
                    tef = c.tefLote.value(
                        chave + u'|' +
                        QString::number(inteiro(*r, "NUMERO_RECEBIMENTO_UK").toLongLong()));
                    temTef = !tef.isEmpty() && !str(tef, "NSU").isEmpty();
                } else if (tipoRecebimento != 19) {
                    QSqlQuery &q = c.qryDadosTefLoja;
                    q.bindValue(QStringLiteral(":UNIDADE"), lojaVenda);
                    q.bindValue(QStringLiteral(":CUPOM"), numero);
                    q.bindValue(QStringLiteral(":CAIXA"), pdv);
                    q.bindValue(QStringLiteral(":SERIAL"), serie);
                    q.bindValue(QStringLiteral(":DATA"), QDateTime(data, QTime(0, 0)));
                    q.bindValue(QStringLiteral(":SEQUENCIA"), inteiro(*r, "NUMERO_RECEBIMENTO_UK"));
                    executar(q);
                    tef = primeiraLinha(q, c.layoutTef);
                    temTef = !tef.isEmpty() && !str(tef, "NSU").isEmpty();
                }
                if (temTef) {
                    rede = str(tef, "CODIGO_REDE").isEmpty() ? QVariant(QStringLiteral("0"))
                                                             : txt(tef, "CODIGO_REDE");
                    bin = txt(tef, "CODIGO_BIN_CARTAO");
                    nsu = txt(tef, "NSU");
                    nsuHost = txt(tef, "NSU_HOST");
                    tipoCartao = txt(tef, "TIPO_CARTAO");
                    autorizacao = txt(tef, "CODIGO_AUTORIZACAO");
                    seTef = txt(tef, "SE_TEF");
                } else {
                    auto inteiro64 = [](const QString &s) {
                        if (s.isEmpty())
                            return QStringLiteral("0");
                        bool ok = false;
                        const qlonglong n = s.toLongLong(&ok);
                        if (!ok)
                            throw EServico(
                                QStringLiteral("'%1' is not a valid integer value").arg(s));
                        return QString::number(n);
                    };
                    rede = inteiro64(redeLinha);
                    bin = inteiro64(binLinha);
                    nsu = QString::number(somenteDigitos(nsuLinha));
                    nsuHost = QString::number(somenteDigitos(nsuHostLinha));
                }
            }
            const QString nsuAtual = nsu.toString();
            if (QStringList{QStringLiteral("IR"), QStringLiteral("IP"), QStringLiteral("R"),
                            QStringLiteral("TP"), QStringLiteral("DP"), QStringLiteral("PS")}
                    .contains(tipo) &&
                (nsuAtual.isEmpty() || nsuAtual == u"0"))
                nsu = QString::number(somenteDigitos(nsuLinha));
        }
        ins.bindValue(QStringLiteral(":CODIGO_REDE"), rede);
        ins.bindValue(QStringLiteral(":CODIGO_BIN"), bin);
        ins.bindValue(QStringLiteral(":NSU"), nsu);
        ins.bindValue(QStringLiteral(":NSU_HOST"), nsuHost);
        ins.bindValue(QStringLiteral(":TIPO_CARTAO"), tipoCartao);
        ins.bindValue(QStringLiteral(":CODIGO_AUTORIZACAO"), autorizacao);
        ins.bindValue(QStringLiteral(":SE_TEF"), seTef);
        c.linhasVenda.adicionar(LinhasVenda::Recebimento, std::move(ins));
        if (tipoRecebimento != 13)
            totalRecebimentos += recebido - troco;
    };

    const QVariant diaVenda = QDateTime(data, QTime(0, 0));
    if (cancelamentoItem) {
        inserirRecebimento(1, diaVenda, diaVenda, TCurrency(), moeda(linha, "VALOR_BRUTO"), 99,
                           nullptr);
    } else if (!temRecebimento) {
        inserirRecebimento(1, diaVenda, diaVenda, TCurrency(), moeda(linha, "VALOR_LIQUIDO"), 1,
                           nullptr);
    } else {
        for (int i = 0; i < pagamentos.size(); ++i) {
            const QSqlRecord &r = pagamentos[i].r;
            totalizadorXXX = str(r, "TOTALIZADOR").trimmed() == u"XXX";
            inserirRecebimento(inteiro(r, "QTD_PARCELAS"), dataHora(r, "DATA_VENCIMENTO"),
                               dataHora(r, "DATA_HORA"),
                               i == comTroco ? moeda(r, "TROCO") : TCurrency(), pagamentos[i].valor,
                               r.value(QStringLiteral("TIPO_RECEBIMENTO")).toInt(), &r);
        }
    }

    // 9. NFC-e: its authorisation or cancellation event.
    if (tipo == u"N") {
        aguardando = true;
        QSqlQuery &ev = c.qryEventoNFCeOracle2;
        ev.bindValue(QStringLiteral(":LOJA"), lojaVenda);
        ev.bindValue(QStringLiteral(":CUPOM"), numero);
        ev.bindValue(QStringLiteral(":PDV"), pdv);
        ev.bindValue(QStringLiteral(":SERIE"), serie);
        ev.bindValue(QStringLiteral(":DATA"), data);
        ev.bindValue(QStringLiteral(":NUM_NFE"), inteiro(linha, "NNF"));
        eventos(
            c.nfceLote, chaveEvento({lojaVenda, numero, pdv, serie, data, inteiro(linha, "NNF")}),
            ev, [&](const QVector<QSqlRecord> &lidos) {
                for (const QSqlRecord &e : lidos) {
                    if (!aguardando)
                        break;
                    const QString status = str(e, "tfis_status_sefaz_pk").trimmed();
                    if (((status == u"100" || status == u"150") && cancelada != u"S") ||
                        (status == u"135" && cancelada == u"S")) {
                        LinhasVenda::Linha ins;
                        const QString versao = str(e, "tfis_versao_xml");
                        ins.bindValue(QStringLiteral(":VER"),
                                      versao.isEmpty()
                                          ? kNuloTexto
                                          : QVariant(PConvertStrToCurr(versao).ToSqlText()));
                        ins.bindValue(QStringLiteral(":STATUS"), txt(e, "tfis_status_sefaz_pk"));
                        ins.bindValue(QStringLiteral(":UF"), txt(e, "tfis_codigo_uf"));
                        ins.bindValue(QStringLiteral(":ANO"), txt(e, "tfis_ano"));
                        ins.bindValue(QStringLiteral(":MES"), txt(e, "tfis_mes"));
                        ins.bindValue(QStringLiteral(":SERIE"), txt(e, "tfis_serie_nota_pk"));
                        ins.bindValue(QStringLiteral(":CHAVE"), txt(e, "tfis_chave_acesso"));
                        ins.bindValue(QStringLiteral(":PROTOCOLO"), txt(e, "tfis_protocolo"));
                        ins.bindValue(QStringLiteral(":NUMERO"), inteiro(e, "tfis_numero_nota_pk"));
                        ins.bindValue(QStringLiteral(":ALEATORIO"),
                                      inteiro(e, "tfis_numero_aleatorio"));
                        ins.bindValue(QStringLiteral(":DIGITO"), inteiro(e, "tfis_dig_controle"));
                        ins.bindValue(QStringLiteral(":MODELO"), inteiro(e, "tfis_modelo"));
                        ins.bindValue(QStringLiteral(":AUTORIZACAO"),
                                      dataHora(e, "tfis_protocolo_time"));
                        c.linhasVenda.adicionar(LinhasVenda::NFCe, std::move(ins));
                        aguardando = false;
                    } else if (status == u"102" || totalizadorXXX) {
                        marcarNI();
                        aguardando = false;
                    }
                }
                return !aguardando;
            });
        if (aguardando && str(linha, "CHAVE_ACESSO_NFCE").mid(34, 1) == u"9")
            aguardando = false; // offline contingency
    }

    // 10. Totals, exact to the fourth decimal.
    bool totaisOk = true;
    if (kTiposTotais.contains(tipo) || kTiposTotais.contains(*tipoAtual))
        totaisOk = totalItens == moeda(linha, "VALOR_BRUTO") &&
                   totalRecebimentos == moeda(linha, "VALOR_LIQUIDO");

    // 11. Commit or roll back.
    if (totaisOk && !aguardando) {
        cab.bindValue(QStringLiteral(":TIPO"), *tipoAtual);
        c.linhasVenda.adicionar(LinhasVenda::Cabecalho, std::move(cab));
        c.linhasVenda.gravar(); // a sale another instance wrote meanwhile is settled too
        return true;
    }
    c.linhasVenda.descartar();
    // A sale that waits for its fiscal event or whose insurance rows don't add up is settled when
    // its natural key is already central (written meanwhile by another instance), as if its
    // header had been written first.
    if (QStringList{QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("M"),
                    QStringLiteral("SC"), QStringLiteral("GE")}
            .contains(tipo)) {
        QSqlQuery &q = c.qryChaveNatural;
        q.bindValue(QStringLiteral(":LOJA"), lojaVenda);
        q.bindValue(QStringLiteral(":TRANSACAO"), numero);
        q.bindValue(QStringLiteral(":PDV"), pdv);
        q.bindValue(QStringLiteral(":SERIE"), serie);
        q.bindValue(QStringLiteral(":DATA"), data);
        q.bindValue(QStringLiteral(":CANCELADA"), cancelada);
        executar(q);
        const bool central = q.next();
        q.finish();
        if (central)
            return true;
    }
    avisarPendente(
        linha,
        !totaisOk
            ? QStringLiteral(
                  "os totais não conferem (itens %1 / bruto %2, recebimentos %3 / líquido %4)")
                  .arg(totalItens.ToSqlText(), moeda(linha, "VALOR_BRUTO").ToSqlText(),
                       totalRecebimentos.ToSqlText(), moeda(linha, "VALOR_LIQUIDO").ToSqlText())
            : QStringLiteral("o evento fiscal do documento ainda não está no banco central"));
    return false;
}

void TdtmTransacaoLoja::avisarPendente(const QSqlRecord &linha, const QString &motivo)
{
    const QString chave =
        QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
            .arg(str(linha, "NUMERO_LOJA_UK"), str(linha, "NUMERO_TRANSACAO_UK"),
                 str(linha, "NUMERO_PDV_UK"), str(linha, "NUMERO_SERIE_IMPRESSORA_UK"),
                 linha.value(QStringLiteral("DATA_TRANSACAO_UK")).toDate().toString(Qt::ISODate),
                 str(linha, "TIPO").trimmed(), str(linha, "CANCELADA"));
    const QDate hoje = Clock::today();
    if (m_avisados.value(chave) == hoje)
        return;
    m_avisados.removeIf([&](const auto &item) { return item.value() != hoje; }); // earlier days
    m_avisados.insert(chave, hoje);
    log(QStringLiteral("Transação ainda não integrada (nova tentativa nos próximos ciclos): ") +
        motivo + QStringLiteral(".\r\nTransação: ") + chave);
}

// Step 12: the store flag of a settled sale, queued in the pass's batch of flags; errors are
// ignored (the sale is flagged later).
void TdtmTransacaoLoja::gravarRetorno(Consultas &c, const QSqlRecord &linha, const QString &tipo)
{
    try {
        const QDateTime data(linha.value(QStringLiteral("DATA_TRANSACAO_UK")).toDate(),
                             QTime(0, 0));
        const QString serie = str(linha, "NUMERO_SERIE_IMPRESSORA_UK");
        if (tipo == u"IC" || tipo == u"IN") {
            c.retorno.marcar(
                QString::fromLatin1(kSqlAtualizaItemCancelado),
                {{QStringLiteral(":TNOT_INTEGRADO"), QStringLiteral("S")},
                 {QStringLiteral(":LOJA"), inteiro(linha, "NUMERO_LOJA_UK")},
                 {QStringLiteral(":CAIXA"), inteiro(linha, "NUMERO_PDV_UK")},
                 {QStringLiteral(":NUMERO_IMPRESSORA"), inteiro(linha, "NUMERO_IMPRESSORA_UK")},
                 {QStringLiteral(":NUMERO_SERIE"), serie},
                 {QStringLiteral(":DATA"), data},
                 {QStringLiteral(":NUMERO_CUPOM"), inteiro(linha, "NUMERO_TRANSACAO_UK")}},
                false);
        } else if (str(linha, "CANCELADA") != u"S") {
            c.retorno.marcar(
                QString::fromLatin1(kSqlAtualizaTransacao),
                {{QStringLiteral(":TPED_INTEGRADO"), QStringLiteral("S")},
                 {QStringLiteral(":OLD_TPED_CAIXA_FK_PK"), inteiro(linha, "NUMERO_PDV_UK")},
                 {QStringLiteral(":OLD_TPED_DATA_PEDIDO"), data},
                 {QStringLiteral(":OLD_TPED_NUMERO_PEDIDO_PK"),
                  inteiro(linha, "NUMERO_TRANSACAO_UK")},
                 {QStringLiteral(":OLD_TPED_SERIAL_ECF_PK"), serie},
                 {QStringLiteral(":OLD_TPED_UNIDADE_FK_PK"), inteiro(linha, "NUMERO_LOJA_UK")}},
                false);
        } else {
            c.retorno.marcar(
                QString::fromLatin1(kSqlAtualizaCancelamento),
                {{QStringLiteral(":TPED_INTEGRADO"), QStringLiteral("S")},
                 {QStringLiteral(":OLD_TPED_CAIXA_FK_PK"), inteiro(linha, "NUMERO_PDV_UK")},
                 {QStringLiteral(":OLD_TPED_DATA"), data},
                 {QStringLiteral(":OLD_TPED_NUMERO_CUPOM_PK"),
                  inteiro(linha, "NUMERO_TRANSACAO_UK")},
                 {QStringLiteral(":OLD_TPED_SERIAL_ECF_PK"), serie},
                 {QStringLiteral(":OLD_TPED_UNIDADE_FK_PK"), inteiro(linha, "NUMERO_LOJA_UK")}},
                false);
        }
    } catch (const std::exception &) {
        // this sale is flagged by a later pass
    }
}

// ---- store event flows -----------------------------------------------------------------------

namespace {

const char *const kSqlPDVDadosLoja = "SELECT * FROM tfis_pdv_eventos PDV WHERE (((:TIPO_EXTRACAO = "
                                     "'F') AND (PDV.TFIS_INTEGRADO = 'N') AND "
                                     "(PDV.TFIS_MOVIMENTO >= :DATA_INICIAL_N)) OR ((:TIPO_EXTRACAO "
                                     "= 'D') AND (PDV.TFIS_MOVIMENTO BETWEEN "
                                     ":DATA_INICIAL AND :DATA_FINAL)))";

const char *const kSqlEventoNFCeLoja =
    "SELECT * FROM TFIS_EVENTO_NFCE NFCE WHERE NFCE.TFIS_STATUS_SEFAZ_PK IN (100, 102, 150, 135) "
    "AND "
    "(((:TIPO_EXTRACAO = 'F') AND (NFCE.TFIS_INTEGRADO = 'N') AND (NFCE.TFIS_DATA >= "
    ":DATA_INICIAL_N)) OR "
    "((:TIPO_EXTRACAO = 'D') AND (NFCE.TFIS_DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL)))";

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
    "(EV.TFIS_DATA >= :DATA_INICIAL_N)) OR ((:TIPO_EXTRACAO = 'D') AND (EV.TFIS_DATA BETWEEN "
    "CAST(:DATA_INICIAL AS timestamp) AND CAST(:DATA_FINAL AS timestamp))))";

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
    "CASE WHEN CHAR_LENGTH(COALESCE(O.TLOG_HORA_PK, '')) < 8 THEN '00:00:00' ELSE O.TLOG_HORA_PK "
    "END AS HORA_TRANSACAO_UK, "
    "O.TLOG_OPERADOR_FK AS USUARIO_FK, O.TLOG_SUPERVISOR_FK AS SUPERVISOR_FK, O.TLOG_DESCRICAO AS "
    "DESCRICAO, "
    "O.TLOG_MOTIVO AS MOTIVO, O.TLOG_TIPO_OPER_PK AS TIPO, O.TLOG_CODIGO_PRI_FK AS CODIGO_PRI_FKN, "
    "O.TLOG_CODIGO_SEC_FK AS CODIGO_SEC_FKN, O.TLOG_CHAVE_FK AS MOTIVO_FKN, O.TLOG_VALOR AS VALOR "
    "FROM TLOG_OPERACOES_FISCAL O WHERE (((:TIPO_EXTRACAO = 'F') AND (O.TLOG_INTEGRADO = 'N') AND "
    "(O.TLOG_DATA_PK >= :DATA_INICIAL_N)) OR ((:TIPO_EXTRACAO = 'D') AND (O.TLOG_DATA_PK BETWEEN "
    ":DATA_INICIAL "
    "AND :DATA_FINAL))) ORDER BY O.ID_SEQUENCIAL_QUARVEL";

// A value of a store row as it is; CHAR blanks cut and empty texts NULL.
QVariant valorCopiado(const QSqlRecord &r, const QString &campo)
{
    const QVariant v = r.value(campo);
    if (v.typeId() == QMetaType::QString)
        return txt(r, campo.toLatin1().constData());
    return v;
}

} // namespace

struct TdtmTransacaoLoja::Extracao
{
    QString tipo;
    QDateTime inicialN, inicial, final;
    bool marcar = false; // store rows are flagged in 'F' mode or in the re-integration pass

    void aplicar(QSqlQuery &q) const
    {
        q.bindValue(QStringLiteral(":TIPO_EXTRACAO"), tipo);
        q.bindValue(QStringLiteral(":DATA_INICIAL_N"), inicialN);
        q.bindValue(QStringLiteral(":DATA_INICIAL"), inicial);
        q.bindValue(QStringLiteral(":DATA_FINAL"), final);
    }
};

TdtmTransacaoLoja::Extracao TdtmTransacaoLoja::extracao(const RDadosLoja &l) const
{
    Extracao e;
    const bool reintegracao = passoReintegracao();
    const QDate hoje = Clock::today();
    e.tipo = reintegracao ? QStringLiteral("D") : l.TipoExtracao;
    e.inicialN = QDateTime(dataOuZero(l.DataInicioIntegracao), QTime(0, 0));
    e.inicial = QDateTime(reintegracao ? hoje : dataOuZero(l.DataInicioExtracao), QTime(0, 0));
    e.final = QDateTime(reintegracao ? hoje : dataOuZero(l.DataFimExtracao), QTime(0, 0));
    e.marcar = l.TipoExtracao == u"F" || reintegracao;
    return e;
}

bool TdtmTransacaoLoja::transacaoAtiva() const
{
    RDadosLoja l;
    return dtmParametros && dtmParametros->DadosLoja(m_lojaSAP, l) && l.Transacao.Ativa &&
           dtmParametros->parametros()->Centralizador.Transacao.Ativa;
}

void TdtmTransacaoLoja::copiarEventos(const QString &sqlLeitura, const QString &tabela,
                                      const QStringList &colunas, const QStringList &chave,
                                      const QString &mensagemErro)
{
    QSqlDatabase central = dbIntegracaoSAP->db();
    QSqlDatabase banco = dbIntegracaoTransacao->db();
    try {
        const Extracao e = extracao(loja());
        QSqlQuery leitura(banco);
        preparar(leitura, sqlLeitura);
        e.aplicar(leitura);
        executar(leitura);
        const QVector<QSqlRecord> linhas = todasLinhas(leitura);

        QStringList condicao;
        for (const QString &c : chave)
            condicao << QStringLiteral("%1 = :%1").arg(c);
        QSqlQuery existe(central);
        preparar(existe, QStringLiteral("SELECT COUNT(*) AS QTD FROM %1 WHERE %2")
                             .arg(tabela, condicao.join(QStringLiteral(" AND "))));
        QStringList parametros;
        for (const QString &c : colunas)
            parametros << u':' + c;
        QSqlQuery insere(central);
        preparar(insere, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(tabela, colunas.join(QStringLiteral(", ")),
                                  parametros.join(QStringLiteral(", "))));
        const QString sqlMarca = QStringLiteral("UPDATE %1 SET TFIS_INTEGRADO = 'S' WHERE %2")
                                     .arg(tabela, condicao.join(QStringLiteral(" AND ")));
        LoteLoja marcas(banco);

        for (const QSqlRecord &r : linhas) {
            if (!transacaoAtiva())
                return;
            avancou();
            for (const QString &c : chave)
                existe.bindValue(u':' + c, valorCopiado(r, c));
            executar(existe);
            const bool existente = existe.next() && existe.value(0).toLongLong() > 0;
            existe.finish();
            if (!existente) {
                if (!central.transaction())
                    throw EServico(central.lastError().text().trimmed());
                for (const QString &c : colunas)
                    insere.bindValue(u':' + c, valorCopiado(r, c));
                executar(insere);
                if (!central.commit())
                    throw EServico(central.lastError().text().trimmed());
            }
            if (e.marcar) {
                LoteLoja::Valores valores;
                for (const QString &c : chave)
                    valores.append({u':' + c, valorCopiado(r, c)});
                marcas.marcar(sqlMarca, std::move(valores), true);
            }
        }
        marcas.gravar(true);
    } catch (const std::exception &ex) {
        central.rollback();
        banco.rollback();
        log(mensagemErro + QStringLiteral("\r\nMensagem de Erro: ") + QString::fromUtf8(ex.what()));
    }
}

void TdtmTransacaoLoja::integrarPDVDados()
{
    const QStringList colunas{
        QStringLiteral("TFIS_UNIDADE"),        QStringLiteral("TFIS_CNPJ"),
        QStringLiteral("TFIS_CAIXA"),          QStringLiteral("TFIS_MOVIMENTO"),
        QStringLiteral("TFIS_SERIAL_VIRTUAL"), QStringLiteral("TFIS_NFE_SERIE"),
        QStringLiteral("TFIS_NFE_MODELO"),     QStringLiteral("TFIS_INTEGRADO")};
    copiarEventos(QString::fromLatin1(kSqlPDVDadosLoja), QStringLiteral("TFIS_PDV_EVENTOS"),
                  colunas, colunas.mid(0, 7),
                  QStringLiteral("Erro ao tentar enviar um evento NFCe para o Oracle."));
}

void TdtmTransacaoLoja::integrarEventoNFCe()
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
    copiarEventos(QString::fromLatin1(kSqlEventoNFCeLoja), QStringLiteral("TFIS_EVENTO_NFCE"),
                  colunas, colunas.mid(0, 5),
                  QStringLiteral("Erro ao tentar enviar um evento NFCe para o Oracle."));
}

void TdtmTransacaoLoja::integrarInutilizacaoNFCe()
{
    QSqlDatabase central = dbIntegracaoSAP->db();
    try {
        const RDadosLoja l = loja();
        const Extracao e = extracao(l);
        QSqlQuery leitura(central);
        preparar(leitura, QString::fromLatin1(kSqlInutilizacaoOracle));
        e.aplicar(leitura);
        leitura.bindValue(QStringLiteral(":LOJA"), l.NumeroZemora);
        executar(leitura);
        const QVector<QSqlRecord> linhas = todasLinhas(leitura);

        QSqlQuery existe(central);
        preparar(existe,
                 QStringLiteral(
                     "SELECT COUNT(*) AS QTD from TINUTILIZACAO_NFCE t where t.chave = :chave"));
        QStringList parametros;
        for (const QString &c : kColunasInutilizacao)
            parametros << u':' + c;
        QSqlQuery insere(central);
        preparar(insere, QStringLiteral("INSERT INTO TINUTILIZACAO_NFCE (ID_PK, %1) VALUES "
                                        "(nextval('seq_inutilizacao_nfce'), %2)")
                             .arg(kColunasInutilizacao.join(QStringLiteral(", ")),
                                  parametros.join(QStringLiteral(", "))));
        QSqlQuery marca(central);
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
            if (chave.isEmpty()) {
                const QString id = QStringLiteral("%1|%2|%3|%4")
                                       .arg(str(r, "numero_loja_fk"), str(r, "serial_vecf"),
                                            str(r, "serie_nfe"), str(r, "num_nfe"));
                if (m_avisados.value(QStringLiteral("inut|") + id) != Clock::today()) {
                    m_avisados.insert(QStringLiteral("inut|") + id, Clock::today());
                    log(QStringLiteral("Inutilização sem chave de acesso ignorada: ") + id);
                }
                continue;
            }
            existe.bindValue(QStringLiteral(":chave"), chave);
            executar(existe);
            const bool existente = existe.next() && existe.value(0).toLongLong() > 0;
            existe.finish();
            if (!existente) {
                if (!central.transaction())
                    throw EServico(central.lastError().text().trimmed());
                for (const QString &c : kColunasInutilizacao)
                    insere.bindValue(u':' + c, r.value(c).isNull() ? kNuloTexto : r.value(c));
                executar(insere);
                if (!central.commit())
                    throw EServico(central.lastError().text().trimmed());
            }
            // The central event is flagged always, in its own transaction.
            if (!central.transaction())
                throw EServico(central.lastError().text().trimmed());
            marca.bindValue(QStringLiteral(":LOJA"), r.value(QStringLiteral("numero_loja_fk")));
            marca.bindValue(QStringLiteral(":SERIAL"), r.value(QStringLiteral("serial_vecf")));
            marca.bindValue(QStringLiteral(":SERIE"), r.value(QStringLiteral("serie_nfe")));
            marca.bindValue(QStringLiteral(":NUMERO"), r.value(QStringLiteral("num_nfe")));
            executar(marca);
            if (!central.commit())
                throw EServico(central.lastError().text().trimmed());
        }
    } catch (const std::exception &ex) {
        central.rollback();
        log(QStringLiteral(
                "Erro ao tentar enviar inutilização para o Oracle.\r\nMensagem de Erro: ") +
            QString::fromUtf8(ex.what()));
    }
}

void TdtmTransacaoLoja::integrarOperacaoNFiscal()
{
    QSqlDatabase central = dbIntegracaoSAP->db();
    QSqlDatabase banco = dbIntegracaoTransacao->db();
    try {
        const RDadosLoja l = loja();
        const Extracao e = extracao(l);
        QSqlQuery leitura(banco);
        preparar(leitura, QString::fromLatin1(kSqlOperacaoNFiscalLoja));
        e.aplicar(leitura);
        leitura.bindValue(QStringLiteral(":LOJA"), l.NumeroZemora);
        executar(leitura);
        const QVector<QSqlRecord> linhas = todasLinhas(leitura);

        QSqlQuery existe(central);
        preparar(
            existe,
            QStringLiteral(
                "SELECT COUNT(*) AS QTD FROM TOPERACAO_NFISCAL T WHERE T.SEQUENCIA = :SEQUENCIA "
                "AND T.NUMERO_LOJA_UK = :LOJA"));
        QSqlQuery insere(central);
        preparar(insere, QStringLiteral(
                             "INSERT INTO TOPERACAO_NFISCAL (ID_PK, SEQUENCIA, NUMERO_LOJA_UK, "
                             "NUMERO_TRANSACAO_UK, NUMERO_PDV_UK, "
                             "NUMERO_IMPRESSORA, NUMERO_SERIE_IMPRESSORA_UK, "
                             "DATA_HORA_TRANSACAO_UK, USUARIO_FK, SUPERVISOR_FK, DESCRICAO, "
                             "MOTIVO, TIPO, MOTIVO_FKN, CODIGO_PRI_FKN, CODIGO_SEC_FKN, VALOR) "
                             "VALUES (nextval('seq_toperacao_nfiscal'), "
                             ":SEQUENCIA, :LOJA, :TRANSACAO, :PDV, :IMPRESSORA, :SERIE, "
                             ":DATA_HORA, :USUARIO, :SUPERVISOR, :DESCRICAO, "
                             ":MOTIVO, :TIPO, :MOTIVO_FKN, :PRI, :SEC, CAST(:VALOR AS numeric))"));
        LoteLoja marcas(banco);

        for (const QSqlRecord &r : linhas) {
            if (!transacaoAtiva())
                return;
            existe.bindValue(QStringLiteral(":SEQUENCIA"), inteiro(r, "IDPK"));
            existe.bindValue(QStringLiteral(":LOJA"), inteiro(r, "NUMERO_LOJA_UK"));
            executar(existe);
            const bool existente = existe.next() && existe.value(0).toLongLong() > 0;
            existe.finish();
            if (!existente) {
                if (!central.transaction())
                    throw EServico(central.lastError().text().trimmed());
                insere.bindValue(QStringLiteral(":SEQUENCIA"), inteiro(r, "IDPK"));
                insere.bindValue(QStringLiteral(":LOJA"), inteiro(r, "NUMERO_LOJA_UK"));
                insere.bindValue(QStringLiteral(":TRANSACAO"), inteiro(r, "NUMERO_TRANSACAO_UK"));
                insere.bindValue(QStringLiteral(":PDV"), inteiro(r, "NUMERO_PDV_UK"));
                insere.bindValue(QStringLiteral(":IMPRESSORA"), inteiro(r, "NUMERO_IMPRESSORA"));
                insere.bindValue(QStringLiteral(":SERIE"), txt(r, "NUMERO_SERIE_IMPRESSORA_UK"));
                insere.bindValue(QStringLiteral(":DATA_HORA"),
                                 QDateTime(r.value(QStringLiteral("DATA_TRANSACAO_UK")).toDate(),
                                           QTime::fromString(str(r, "HORA_TRANSACAO_UK").left(8),
                                                             QStringLiteral("HH:mm:ss"))));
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
                if (!central.commit())
                    throw EServico(central.lastError().text().trimmed());
            }
            if (e.marcar)
                marcas.marcar(
                    QStringLiteral("update TLOG_OPERACOES_FISCAL set TLOG_INTEGRADO = 'S' "
                                   "where ID_SEQUENCIAL_QUARVEL = :ID_SEQUENCIAL_QUARVEL"),
                    {{QStringLiteral(":ID_SEQUENCIAL_QUARVEL"), inteiro(r, "IDPK")}}, true);
        }
        marcas.gravar(true);
    } catch (const std::exception &ex) {
        central.rollback();
        banco.rollback();
        log(QStringLiteral("Erro ao tentar enviar operação para o Oracle.\r\nMensagem de Erro: ") +
            QString::fromUtf8(ex.what()));
    }
}
