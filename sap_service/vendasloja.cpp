// The POS-data worker's copy of the store's sales: the pass's selection in stretches, the
// stretch's store rows, existence test and fiscal events read in batches, each sale written in
// one statement and its store flag queued in the stretch's batch of flags.
#include "sap_service/vendasloja.h"
#include "sap_service/vendasloja_consultas.h"

#include "core/clock.h"
#include "sap_service/avisofalha.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/leituraloja.h"
#include "sap_service/passoloja.h"
#include "sap_service/transacaofirebird.h"
#include "sap_service/uutils.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <future>
#include <memory>
#include <optional>
#include <utility>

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

const QStringList kTiposTotais{QStringLiteral("P"),  QStringLiteral("N"),  QStringLiteral("S"),
                               QStringLiteral("M"),  QStringLiteral("IC"), QStringLiteral("IN"),
                               QStringLiteral("NI"), QStringLiteral("SC"), QStringLiteral("GE")};
const QStringList kTiposCfopEspecial{QStringLiteral("R"), QStringLiteral("PS"),
                                     QStringLiteral("IP"), QStringLiteral("IR")};

} // namespace

// Thrown when the answer of a sent sale shows the connection lost: the pass ends, its entry logged.
struct PassoEncerrado
{
};

RDadosLoja TVendasLoja::loja() const
{
    RDadosLoja l;
    m_parametros.DadosLoja(m_lojaSAP, l);
    return l;
}

// Step 2: the store's and the service's switches, as the parameters hold them now.
bool TVendasLoja::transacaoAtiva() const
{
    RDadosLoja atual;
    return m_parametros.DadosLoja(m_lojaSAP, atual) && atual.Transacao.Ativa &&
           m_parametros.parametros()->Centralizador.Transacao.Ativa;
}

// Step 1: the pass's selection of the store's sales, by the extraction mode and its dates; kept
// prepared on the store connection from one pass to the next.
std::unique_ptr<TCursorFirebird> TVendasLoja::abrirSelecao(const RDadosLoja &dadosLoja,
                                                           bool reintegracao,
                                                           const QString &tipoExtracao)
{
    const QDate hoje = Clock::today();
    const TTransacaoFirebird::Valores valores{
        {QStringLiteral(":DATA_INICIAL_N"),
         QDateTime(dataOuZero(dadosLoja.DataInicioIntegracao), QTime(0, 0))},
        {QStringLiteral(":TIPO_EXTRACAO"), tipoExtracao},
        {QStringLiteral(":DATA_INICIAL"),
         QDateTime(reintegracao ? hoje : dataOuZero(dadosLoja.DataInicioExtracao), QTime(0, 0))},
        {QStringLiteral(":DATA_FINAL_SEGUINTE"),
         QDateTime((reintegracao ? hoje : dataOuZero(dadosLoja.DataFimExtracao)).addDays(1),
                   QTime(0, 0))},
        {QStringLiteral(":VALOR_MAXIMO_CUPOM"),
         m_parametros.parametros()->Centralizador.ValorMaximoCupom.ToDouble()}};
    return m_loja.selecoes().abrir(m_loja.db(), sqlTransacaoLoja(), valores);
}

void TVendasLoja::integrarTransacoes()
{
    const RDadosLoja dadosLoja = loja();
    const bool reintegracao = m_passo.reintegracao();
    const QString tipoExtracao = reintegracao ? QStringLiteral("D") : dadosLoja.TipoExtracao;
    const QString prefixoDiagnostico =
        QStringLiteral("Seq%1Par%2 p1|%3")
            .arg(m_passo.sequencia())
            .arg(m_parametros.parametros()->Centralizador.IteracoesReintegracao)
            .arg(tipoExtracao);
    auto erroSelecao = [&](const std::exception &e) {
        log(QStringLiteral(
                "#2 - Erro ao tentar enviar transação para o Oracle.\r\nMensagem de Erro: ") +
            causaErro(QString::fromUtf8(e.what())) + QStringLiteral("\r\n") + prefixoDiagnostico);
    };
    // Declared before the statements of the pass: the flags are written before it closes.
    std::optional<SelecaoLoja> selecao;
    std::unique_ptr<Consultas> consultas;
    try {
        selecao.emplace(abrirSelecao(dadosLoja, reintegracao, tipoExtracao));
        consultas =
            std::make_unique<Consultas>(m_loja.db(), m_central.db(), m_central.limiteResposta());
    } catch (const std::exception &e) {
        erroSelecao(e);
        return;
    }

    Consultas &c = *consultas;
    // Taken on this thread: Qt gives a connection only to the thread that opened it.
    const QSqlDatabase loja = m_loja.db();
    TSelecoesFirebird &selecoes = m_loja.selecoes();
    // The next stretch is read while the current one's sales go to the central database.
    const auto anteciparSeguinte = [&c, &selecao, &selecoes, loja] {
        c.seguinte = std::async(std::launch::async, [&selecao, &selecoes, loja] {
            return lerTrecho(*selecao, selecoes, loja);
        });
    };
    TrechoLoja trecho = lerTrecho(*selecao, selecoes, loja);
    for (;;) {
        if (trecho.erroSelecao) {
            try {
                std::rethrow_exception(trecho.erroSelecao);
            } catch (const std::exception &e) {
                erroSelecao(e);
            }
            return;
        }
        if (trecho.linhas.isEmpty())
            return;
        if (!integrarTrecho(c, std::move(trecho), prefixoDiagnostico, anteciparSeguinte))
            return;
        c.liberarLoja();
        if (c.lido) {
            trecho = std::move(*c.lido);
            c.lido.reset();
        } else {
            trecho = lerTrecho(*selecao, selecoes, loja);
        }
        c.retorno.gravar(false); // the stretch's flags: its sales are committed
    }
}

// The next stretch of the selection and its store rows, on the store connection alone; a failed
// fetch is kept in the result.
TVendasLoja::TrechoLoja TVendasLoja::lerTrecho(SelecaoLoja &selecao, TSelecoesFirebird &selecoes,
                                               const QSqlDatabase &loja)
{
    TrechoLoja t;
    try {
        t.linhas = selecao.proximoTrecho();
        if (!t.linhas.isEmpty()) {
            t.faixa = faixa(t.linhas);
            carregarLinhasLote(selecoes, loja, selecao.cursor(), t);
        }
    } catch (...) {
        t.linhas.clear();
        t.erroSelecao = std::current_exception();
    }
    return t;
}

// A sale's identity among those set aside.
static QString chaveFalha(const QSqlRecord &linha)
{
    return chaveVendaSelecionada(linha) + u'|' + str(linha, "TIPO").trimmed() + u'|' +
           str(linha, "CANCELADA");
}

// The sale's identification in the entries of its errors.
static QString diagnosticoVenda(const QString &prefixo, const QSqlRecord &linha,
                                const QString &tipo)
{
    return prefixo + QStringLiteral("|") +
           QStringLiteral("|%1|%2|%3|%4|%5|%6|%7")
               .arg(str(linha, "NUMERO_LOJA_UK"), str(linha, "NUMERO_TRANSACAO_UK"),
                    str(linha, "NUMERO_PDV_UK"),
                    textoLegivel(str(linha, "NUMERO_SERIE_IMPRESSORA_UK").trimmed()),
                    linha.value(QStringLiteral("DATA_TRANSACAO_UK"))
                        .toDate()
                        .toString(QStringLiteral("dd/MM/yyyy")),
                    tipo, str(linha, "CANCELADA"));
}

// The sales of one stretch of the selection, in order, the next stretch's read started once its
// rows are in place; false when the pass ends.
bool TVendasLoja::integrarTrecho(Consultas &c, TrechoLoja lido, const QString &prefixoDiagnostico,
                                 const std::function<void()> &anteciparSeguinte)
{
    const QVector<QSqlRecord> trecho = lido.linhas;
    for (qsizetype i = 0; i < trecho.size(); ++i) {
        const QSqlRecord &linha = trecho[i];
        const QString tipo = str(linha, "TIPO").trimmed();
        if (!transacaoAtiva()) { // step 2: the switches are read again before every sale
            try {
                confirmarEnviada(c);
            } catch (const PassoEncerrado &) {
            }
            return false;
        }
        if (i == 0) {
            // Store sales of one identity (the day of their date, whatever its time): their rows
            // cannot be told apart, so none of them is copied.
            c.horasIdentidade.clear();
            for (const QSqlRecord &l : trecho) {
                QStringList &horas = c.horasIdentidade[chaveFalha(l)];
                const QString hora = valorCampo(l, "DATA_TRANSACAO_UK")
                                         .toDateTime()
                                         .toString(QStringLiteral("HH:mm:ss"));
                if (!horas.contains(hora)) // a row met twice through the day's joins is one
                    horas.append(hora);
            }
            carregarLote(c, std::move(lido));
            anteciparSeguinte();
        }
        QString tipoAtual = tipo;
        bool liquidada = false;
        try {
            liquidada = integrarVenda(c, linha, &tipoAtual);
        } catch (const PassoEncerrado &) {
            marcarConfirmada(c);
            return false;
        } catch (const std::exception &e) {
            marcarConfirmada(c);
            try {
                confirmarEnviada(c); // the sale sent before answers first
            } catch (const PassoEncerrado &) {
                return false;
            }
            if (!falhaVenda(c, e, prefixoDiagnostico, linha, tipo, tipoAtual))
                return false;
            continue;
        }
        m_passo.avancou();
        if (liquidada && c.linhasVenda.pendente() && !c.enviada)
            c.enviada = Consultas::Enviada{linha, tipo, prefixoDiagnostico, tipoAtual}; // sent now
        else if (liquidada)
            gravarRetorno(c, linha, tipo);
    }
    try {
        confirmarEnviada(c);
    } catch (const PassoEncerrado &) {
        return false;
    }
    return true;
}

// Waits for the answer of the sale sent last, if any: committed (or written meanwhile by another
// instance), its flag is queued (with `marcar`; else by marcarConfirmada()); failed, its entry is
// logged as when it was written; a lost connection ends the pass (PassoEncerrado).
void TVendasLoja::confirmarEnviada(Consultas &c, bool marcar)
{
    if (!c.enviada)
        return;
    const Consultas::Enviada e = std::move(*c.enviada);
    c.enviada.reset();
    qlonglong id = 0;
    try {
        id = c.linhasVenda.concluir();
        // Its key met in the central database: flagged only when the sale there is this one.
        if (id == LinhasVenda::kJaGravada &&
            !ocupanteChave(c, e.linha, e.tipoAtual == u"IC" || e.tipoAtual == u"IN"))
            return; // gone meanwhile: tried again by a later pass
    } catch (const std::exception &erro) {
        if (!falhaVenda(c, erro, e.prefixoDiagnostico, e.linha, e.tipo, e.tipoAtual))
            throw PassoEncerrado{};
        return;
    }
    if (id != LinhasVenda::kJaGravada) // written by another instance: nothing written now
        m_passo.escritaFunciona();
    m_falhas.aceitar(chaveFalha(e.linha));
    c.confirmada = e;
    if (marcar)
        marcarConfirmada(c);
}

bool TVendasLoja::falhaVenda(Consultas &c, const std::exception &erro,
                             const QString &prefixoDiagnostico, const QSqlRecord &linha,
                             const QString &tipo, const QString &tipoAtual)
{
    QSqlDatabase central = m_central.db();
    desfazerCentral(central);
    const QString causa = causaErro(QString::fromUtf8(erro.what()));
    const QString entrada =
        QStringLiteral(
            "#1 - Erro ao tentar enviar transação para o Oracle.\r\nMensagem de Erro: ") +
        causa + QStringLiteral("\r\n") + diagnosticoVenda(prefixoDiagnostico, linha, tipo) +
        QStringLiteral(" tp:") + tipoAtual;
    c.liberarLoja(); // the test below reads the store connection
    if (falhaServidorCentral(erro)) {
        // Not the sale's fault: the pass ends, the outage logged once, when it starts.
        if (m_passo.falhaEscrita())
            log(entrada);
        m_passo.conexaoPerdida();
        return false;
    }
    // The sale is set aside; logged again only when its cause changes.
    const QString id = chaveFalha(linha);
    if (m_falhas.recusar(id, causa))
        log(entrada);
    if (m_passo.conexaoPerdida()) {
        m_falhas.aceitar(id); // not the sale's fault: the next pass reconnects
        return false;
    }
    return true;
}

// Queues the flag of the sale answered last, if any.
void TVendasLoja::marcarConfirmada(Consultas &c)
{
    if (c.confirmada) {
        gravarRetorno(c, c.confirmada->linha, c.confirmada->tipo);
        c.confirmada.reset();
    }
}

// Whether a central sale of the identity of the store's `linha` is that sale: the same time of day
// and values. Another one (a store restored from an older copy reusing its numbers) is the
// sale's error: set aside, never flagged.
static bool mesmaVenda(const QSqlRecord &linha, const QString &hora, const QVariant &bruto,
                       const QVariant &liquido)
{
    const auto centavos = [](double v) { return qRound64(v * 10000); };
    return hora == str(linha, "HORA_TRANSACAO_UK").left(8) &&
           centavos(bruto.toDouble()) == centavos(moeda(linha, "VALOR_BRUTO").ToDouble()) &&
           centavos(liquido.toDouble()) == centavos(moeda(linha, "VALOR_LIQUIDO").ToDouble());
}
static EServico outraVenda(const QVariant &id, const QString &hora, const QVariant &bruto,
                           const QVariant &liquido, const QSqlRecord &linha)
{
    return EServico(
        QStringLiteral("o banco central já tem outra venda com a mesma identidade (TTRANSACAO "
                       "ID_PK=%1, hora %2, bruto %3, líquido %4; na loja: hora %5, bruto %6, "
                       "líquido %7)")
            .arg(id.toString(), hora, bruto.toString(), liquido.toString(),
                 str(linha, "HORA_TRANSACAO_UK").left(8), moeda(linha, "VALOR_BRUTO").ToSqlText(),
                 moeda(linha, "VALOR_LIQUIDO").ToSqlText()));
}

bool TVendasLoja::vendaCentral(Consultas &c, const QSqlRecord &linha, const QString &tipo)
{
    const QString cancelada = str(linha, "CANCELADA");
    const QDate data = valorCampo(linha, "DATA_TRANSACAO_UK").toDate();
    const QVariant lojaVenda = inteiro(linha, "NUMERO_LOJA_UK");
    const QVariant numero = inteiro(linha, "NUMERO_TRANSACAO_UK");
    const QVariant pdv = inteiro(linha, "NUMERO_PDV_UK");
    const QString serie = str(linha, "NUMERO_SERIE_IMPRESSORA_UK");
    const QString chaveNatural = chaveCentral(lojaVenda, numero, pdv, serie, data);
    bool jaExiste = false;
    if (c.centralLoteLido && c.vendasLote.contains(chaveVendaSelecionada(linha)) &&
        !c.escritasLote.contains(chaveNatural)) {
        const Consultas::VendaCentral *outra = nullptr;
        for (const Consultas::VendaCentral &v : c.centralLote.value(chaveNatural))
            if ((v.tipo == u"NI" || (!tipo.isEmpty() && v.tipo == tipo)) && !cancelada.isEmpty() &&
                v.cancelada == cancelada) {
                if (mesmaVenda(linha, v.hora, v.bruto, v.liquido))
                    jaExiste = true;
                else
                    outra = &v;
            }
        if (!jaExiste && outra)
            throw outraVenda(outra->id, outra->hora, outra->bruto, outra->liquido, linha);
    } else {
        confirmarEnviada(c);
        QSqlQuery &existe = c.qryConsultaTransacao();
        existe.bindValue(QStringLiteral(":LOJA"), lojaVenda);
        existe.bindValue(QStringLiteral(":TRANSACAO"), numero);
        existe.bindValue(QStringLiteral(":PDV"), pdv);
        existe.bindValue(QStringLiteral(":NUMERO_SERIE"), serie.trimmed());
        existe.bindValue(QStringLiteral(":DATA_HORA"), data);
        existe.bindValue(QStringLiteral(":TIPO"), tipo);
        existe.bindValue(QStringLiteral(":CANCELADA"), cancelada);
        executar(existe);
        std::optional<EServico> outra;
        while (!jaExiste && existe.next()) {
            const QString hora = existe.value(0).toString();
            if (mesmaVenda(linha, hora, existe.value(1), existe.value(2)))
                jaExiste = true;
            else
                outra = outraVenda(existe.value(3), hora, existe.value(1), existe.value(2), linha);
        }
        existe.finish();
        if (!jaExiste && outra)
            throw *outra;
    }
    if (!jaExiste)
        c.escritasLote.insert(chaveNatural);
    return jaExiste;
}

// The sale's store rows, from its stretch's reads (carregarLote) or read here, converted.
RVenda TVendasLoja::lerVenda(Consultas &c, const QSqlRecord &linha)
{
    const QVariant lojaVenda = inteiro(linha, "NUMERO_LOJA_UK");
    const QVariant numero = inteiro(linha, "NUMERO_TRANSACAO_UK");
    const QVariant pdv = inteiro(linha, "NUMERO_PDV_UK");
    const QString serie = str(linha, "NUMERO_SERIE_IMPRESSORA_UK");
    const QDateTime dia(valorCampo(linha, "DATA_TRANSACAO_UK").toDate(), QTime(0, 0));
    const QString tipo = str(linha, "TIPO").trimmed();
    const bool cancelamentoItem = tipo == u"IC" || tipo == u"IN";
    const QString chave = chaveVenda(lojaVenda, numero, pdv, serie, dia);
    const bool noLote = c.vendasLote.contains(chave);
    if (!noLote || cancelamentoItem)
        c.liberarLoja(); // this sale reads the store itself
    // Read as the stretch's rows are (the store's texts as its code page holds them).
    auto ler = [&](const QString &sql, TTransacaoFirebird::Valores valores) {
        valores += {{QStringLiteral(":UNIDADE"), lojaVenda},
                    {QStringLiteral(":NUMERO_PEDIDO"), numero},
                    {QStringLiteral(":CAIXA"), pdv},
                    {QStringLiteral(":NUMERO_SERIE"), serie},
                    {QStringLiteral(":DATA"), dia},
                    {QStringLiteral(":DATA_SEGUINTE"), dia.addDays(1)}};
        return linhasLoja(m_loja, sql, valores);
    };
    const QVector<QSqlRecord> consumidores =
        noLote ? c.clientesLote.value(chave) : ler(sqlConsultaCliente(), {});
    QVector<QSqlRecord> itens;
    if (noLote && !cancelamentoItem) { // cancelled items are read by their sale
        itens = c.itensLote.value(chave);
    } else {
        itens = ler(sqlTransacaoItemLoja(),
                    {{QStringLiteral(":CANCELADO"),
                      cancelamentoItem ? QStringLiteral("S") : QStringLiteral("N")}});
    }
    QVector<QSqlRecord> recebimentos;
    if (!cancelamentoItem)
        recebimentos = noLote ? c.recebimentosLote.value(chave) : ler(sqlRecebimentoLoja(), {});
    const TLeituraTef tef = [&](const QVariant &sequencia) {
        if (noLote)
            return c.tefLote.value(chave + u'|' + QString::number(sequencia.toLongLong()));
        const QVector<QSqlRecord> linhas =
            linhasLoja(m_loja, QString::fromLatin1(kSqlDadosTefLoja),
                       {{QStringLiteral(":UNIDADE"), lojaVenda},
                        {QStringLiteral(":CUPOM"), numero},
                        {QStringLiteral(":CAIXA"), pdv},
                        {QStringLiteral(":SERIAL"), serie},
                        {QStringLiteral(":DATA"), dia},
                        {QStringLiteral(":DATA_SEGUINTE"), dia.addDays(1)},
                        {QStringLiteral(":SEQUENCIA"), sequencia}});
        return linhas.isEmpty() ? QSqlRecord() : linhas.first();
    };
    return converterVenda(linha, consumidores, itens, recebimentos, tef);
}

// Step 6: the insurance's consumer row (phone insurance and warranty); NULL columns when the
// sale has no final consumer.
static LinhasVenda::Linha linhaSeguro(const RVenda &v)
{
    LinhasVenda::Linha seg;
    if (v.consumidor) {
        seg.valores = v.consumidor->seguro;
        return seg;
    }
    for (const char *campo : {":NOME", ":ENDERECO", ":BAIRRO", ":FONE_DDD", ":FONE_PREFIXO",
                              ":FONE_SUFIXO", ":TIPO_PESSOA", ":CIDADE", ":UF", ":NUMERO", ":SEXO",
                              ":DATA_NASC", ":ESTADO_CIVIL", ":NUM_DOCUMENTO"})
        seg.bindValue(QString::fromLatin1(campo), kNuloTexto);
    seg.bindValue(QStringLiteral(":CEP"), kNuloInteiro);
    return seg;
}

// Steps 3 to 11 for one sale; true when the sale is settled (committed or already central).
bool TVendasLoja::integrarVenda(Consultas &c, const QSqlRecord &linha, QString *tipoAtual)
{
    const QStringList horas = c.horasIdentidade.value(chaveFalha(linha));
    if (horas.size() > 1)
        throw EServico(QStringLiteral("a loja tem %1 vendas com a mesma identidade no dia (a data "
                                      "às %2)")
                           .arg(horas.size())
                           .arg(horas.join(QStringLiteral(", "))));
    if (vendaCentral(c, linha, *tipoAtual))
        return true;
    const RVenda v = lerVenda(c, linha);
    // Every step decides on rows read beforehand (the central events of steps 5 and 9 included),
    // so the sale's rows are written only when it commits, all in one statement that is atomic by
    // itself: one round trip (step 11).
    c.linhasVenda.descartar();
    LinhasVenda::Linha cab = cabecalhoCentral(c, v);
    const bool noLote = c.vendasLote.contains(chaveVendaSelecionada(linha));
    bool aguardando = false;
    if (v.tipo == u"S" || v.tipo == u"M") // 5. SAT coupon: its event in the central database
        aguardando = !eventoSat(c, v, noLote, tipoAtual);
    if (v.tipo == u"SC" || v.tipo == u"GE") // 6. Phone insurance and warranty: the consumer
        c.linhasVenda.adicionar(LinhasVenda::ClienteSeguro, linhaSeguro(v));
    for (const RVenda::Item &item : v.itens) // 7. Items
        c.linhasVenda.adicionar(LinhasVenda::Item, linhaItem(c, item, *tipoAtual));
    for (const RVenda::Pagamento &p : v.pagamentos) // 8. Payments
        c.linhasVenda.adicionar(LinhasVenda::Recebimento, LinhasVenda::Linha{p.colunas});
    if (v.tipo == u"N") // 9. NFC-e: its authorisation or cancellation event
        aguardando = !eventoNFCe(c, v, noLote, tipoAtual) && !v.contingencia();
    return liquidarOuAvisar(c, linha, v, std::move(cab), aguardando, *tipoAtual);
}

// Steps 10 and 11: the sale's rows written when its totals add up and nothing waits, else
// dropped (settled when another instance wrote it meanwhile, reported as waiting otherwise).
bool TVendasLoja::liquidarOuAvisar(Consultas &c, const QSqlRecord &linha, const RVenda &v,
                                   LinhasVenda::Linha cab, bool aguardando,
                                   const QString &tipoAtual)
{
    // 10. Totals, exact to the fourth decimal.
    const bool totaisOk = !(kTiposTotais.contains(v.tipo) || kTiposTotais.contains(tipoAtual)) ||
                          (v.totalItens == v.bruto && v.totalRecebimentos == v.liquido);
    // 11. Commit or roll back.
    if (totaisOk && !aguardando) {
        cab.bindValue(QStringLiteral(":TIPO"), tipoAtual);
        c.linhasVenda.adicionar(LinhasVenda::Cabecalho, std::move(cab));
        c.linhasVenda.montar();
        confirmarEnviada(c, false);
        if (!transacaoAtiva()) { // switched off while the sale before was sent
            c.linhasVenda.descartar();
            throw PassoEncerrado{};
        }
        c.linhasVenda.enviar(); // answered by confirmarEnviada; a sale another instance wrote
        marcarConfirmada(c);    // meanwhile is settled too
        return true;
    }
    c.linhasVenda.descartar();
    confirmarEnviada(c); // the sale before logs first
    if (chaveNaturalCentral(c, linha, v))
        return true;
    avisarPendente(
        linha,
        !totaisOk
            ? QStringLiteral(
                  "os totais não conferem (itens %1 / bruto %2, recebimentos %3 / líquido %4)")
                  .arg(v.totalItens.ToSqlText(), v.bruto.ToSqlText(),
                       v.totalRecebimentos.ToSqlText(), v.liquido.ToSqlText())
            : QStringLiteral("o evento fiscal do documento ainda não está no banco central"));
    return false;
}

// Step 4: the header's row, but for its type (steps 5 and 9 may turn it into NI); the final
// consumer's name and document from the store, else from the customer register.
LinhasVenda::Linha TVendasLoja::cabecalhoCentral(Consultas &c, const RVenda &v)
{
    QVariant nome = kNuloTexto, documento = kNuloTexto;
    if (v.consumidor) {
        nome = v.consumidor->nome;
        documento = v.consumidor->documento;
    } else if (!v.consumidorFk.isNull()) {
        confirmarEnviada(c);
        QSqlQuery &cli = c.qryConsultaClienteOracle();
        cli.bindValue(QStringLiteral(":CLIENTE"), v.consumidorFk);
        executar(cli);
        if (cli.next()) {
            nome = txt(cli.record(), "NOME");
            documento = txt(cli.record(), "NUMERO_DOCUMENTO");
        }
        cli.finish();
    }
    if (onzeDigitosIguais(documento.toString()))
        documento = kNuloTexto;
    LinhasVenda::Linha cab{v.cabecalho};
    cab.bindValue(QStringLiteral(":LOJA"), v.loja);
    cab.bindValue(QStringLiteral(":TRANSACAO"), v.numero);
    cab.bindValue(QStringLiteral(":PDV"), v.pdv);
    cab.bindValue(QStringLiteral(":SERIE"), v.serie);
    cab.bindValue(QStringLiteral(":DATA_HORA"), QDateTime(v.data, v.hora));
    cab.bindValue(QStringLiteral(":CANCELADA"), v.cancelada);
    cab.bindValue(QStringLiteral(":NOME_CONSUMIDOR"), nome);
    cab.bindValue(QStringLiteral(":DOCUMENTO_CONSUMIDOR"), documento);
    cab.bindValue(QStringLiteral(":VERSAO_INTERFACE"),
                  m_parametros.parametros()->Centralizador.VersaoInterface);
    return cab;
}

// An item's row: the tax mapping of its situation and rate (read once per pass) and its CFOP.
LinhasVenda::Linha TVendasLoja::linhaItem(Consultas &c, const RVenda::Item &item,
                                          const QString &tipo)
{
    const QString chaveImposto = item.situacao + u'|' + item.aliquota.ToSqlText();
    auto imposto = c.impostos.constFind(chaveImposto);
    if (imposto == c.impostos.constEnd()) {
        confirmarEnviada(c);
        QSqlQuery &imp = c.qryTransacaoItemImposto();
        imp.bindValue(QStringLiteral(":SITUACAO"), item.situacao);
        imp.bindValue(QStringLiteral(":ALIQUOTA"), item.aliquota.ToSqlText());
        executar(imp);
        QSqlRecord achado;
        if (imp.next())
            achado = imp.record();
        imp.finish();
        imposto = c.impostos.insert(chaveImposto, achado);
    }
    const QSqlRecord &mapa = imposto.value();
    QVariant cfop = kNuloTexto;
    if (kTiposTotais.contains(tipo))
        cfop = mapa.isEmpty() ? kNuloTexto : txt(mapa, "cfop");
    else if (kTiposCfopEspecial.contains(tipo))
        cfop = textoOuNulo(m_parametros.parametros()->Centralizador.CFOPEspecial);
    LinhasVenda::Linha l{item.colunas};
    l.bindValue(QStringLiteral(":SITUACAO_ICMS"),
                mapa.isEmpty() ? kNuloTexto : txt(mapa, "situacao_icms"));
    l.bindValue(QStringLiteral(":SITUACAO_IPI"),
                mapa.isEmpty() ? kNuloTexto : txt(mapa, "situacao_ipi"));
    l.bindValue(QStringLiteral(":SITUACAO_TRIBUTARIA"),
                mapa.isEmpty() ? kNuloTexto : txt(mapa, "situacao_tributaria"));
    l.bindValue(QStringLiteral(":CFOP"), cfop);
    return l;
}

// The sale's central events: the stretch's (carregarLote) when they settle the step (`decidir`
// gives true), else those read now by `ler`.
template <typename Decidir, typename Ler>
static bool decidirEventos(bool doLote, const QVector<QSqlRecord> &lote, Decidir decidir, Ler ler)
{
    if (doLote && decidir(lote))
        return true;
    QSqlQuery &q = ler();
    executar(q);
    return decidir(todasLinhas(q));
}

// Step 5: the SAT event that settles the coupon (its CF-e row, or NI for a voided one); false
// while there is none.
bool TVendasLoja::eventoSat(Consultas &c, const RVenda &v, bool noLote, QString *tipoAtual)
{
    const auto ler = [&]() -> QSqlQuery & {
        confirmarEnviada(c);
        QSqlQuery &sat = c.qryTransacaoSatOracle2();
        sat.bindValue(QStringLiteral(":LOJA"), v.loja);
        sat.bindValue(QStringLiteral(":CUPOM"), v.numero);
        sat.bindValue(QStringLiteral(":SERIE"), v.serie);
        sat.bindValue(QStringLiteral(":DATA"), v.data);
        return sat;
    };
    const auto decidir = [&](const QVector<QSqlRecord> &eventos) {
        for (const QSqlRecord &ev : eventos) {
            const QString op = str(ev, "OP");
            if ((op == u"A" && v.cancelada == u"N") || (op == u"C" && v.cancelada == u"S")) {
                LinhasVenda::Linha ins;
                ins.bindValue(QStringLiteral(":SERIAL"), txt(ev, "SERIE_SAT"));
                ins.bindValue(QStringLiteral(":CHAVE"), txt(ev, "CHAVE_ACESSO"));
                ins.bindValue(QStringLiteral(":NUMERO"), inteiro(ev, "NUM_CFE"));
                const QString h = str(ev, "HORA");
                const QTime hora =
                    h.isEmpty() ? QTime(0, 0) : QTime::fromString(h, QStringLiteral("HH:mm:ss"));
                if (!hora.isValid()) // not midnight: the sale waits for an event that reads
                    throw EServico(
                        QStringLiteral("Hora inválida em TFIS_EVENTO_SAT.TFIS_HORA: '%1'.").arg(h));
                ins.bindValue(QStringLiteral(":AUTORIZACAO"),
                              QDateTime(valorCampo(ev, "DATA").toDate(), hora));
                c.linhasVenda.adicionar(LinhasVenda::CFeSAT, std::move(ins));
                return true;
            }
            if (op == u"I") {
                *tipoAtual = QStringLiteral("NI");
                return true;
            }
        }
        return false;
    };
    return decidirEventos(c.eventosLoteLidos && noLote,
                          c.satLote.value(chaveEvento({v.loja, v.numero, v.serie, v.data})),
                          decidir, ler);
}

// The central row of an NFC-e event that settles its coupon.
static LinhasVenda::Linha linhaNFCe(const QSqlRecord &e)
{
    LinhasVenda::Linha ins;
    const QString versao = str(e, "tfis_versao_xml");
    ins.bindValue(QStringLiteral(":VER"),
                  versao.isEmpty() ? kNuloTexto : QVariant(PConvertStrToCurr(versao).ToSqlText()));
    ins.bindValue(QStringLiteral(":STATUS"), txt(e, "tfis_status_sefaz_pk"));
    ins.bindValue(QStringLiteral(":UF"), txt(e, "tfis_codigo_uf"));
    ins.bindValue(QStringLiteral(":ANO"), txt(e, "tfis_ano"));
    ins.bindValue(QStringLiteral(":MES"), txt(e, "tfis_mes"));
    ins.bindValue(QStringLiteral(":SERIE"), txt(e, "tfis_serie_nota_pk"));
    ins.bindValue(QStringLiteral(":CHAVE"), txt(e, "tfis_chave_acesso"));
    ins.bindValue(QStringLiteral(":PROTOCOLO"), txt(e, "tfis_protocolo"));
    ins.bindValue(QStringLiteral(":NUMERO"), inteiro(e, "tfis_numero_nota_pk"));
    ins.bindValue(QStringLiteral(":ALEATORIO"), inteiro(e, "tfis_numero_aleatorio"));
    ins.bindValue(QStringLiteral(":DIGITO"), inteiro(e, "tfis_dig_controle"));
    ins.bindValue(QStringLiteral(":MODELO"), inteiro(e, "tfis_modelo"));
    ins.bindValue(QStringLiteral(":AUTORIZACAO"), dataHora(e, "tfis_protocolo_time"));
    return ins;
}

// Step 9: the NFC-e event that settles the coupon (its authorisation or cancellation row, or NI
// for a voided number or an XXX totalizer); false while there is none.
bool TVendasLoja::eventoNFCe(Consultas &c, const RVenda &v, bool noLote, QString *tipoAtual)
{
    const auto ler = [&]() -> QSqlQuery & {
        confirmarEnviada(c);
        QSqlQuery &ev = c.qryEventoNFCeOracle2();
        ev.bindValue(QStringLiteral(":LOJA"), v.loja);
        ev.bindValue(QStringLiteral(":CUPOM"), v.numero);
        ev.bindValue(QStringLiteral(":PDV"), v.pdv);
        ev.bindValue(QStringLiteral(":SERIE"), v.serie);
        ev.bindValue(QStringLiteral(":DATA"), v.data);
        ev.bindValue(QStringLiteral(":NUM_NFE"), v.nnf);
        return ev;
    };
    const auto decidir = [&](const QVector<QSqlRecord> &eventos) {
        for (const QSqlRecord &e : eventos) {
            const QString status = str(e, "tfis_status_sefaz_pk").trimmed();
            if (((status == u"100" || status == u"150") && v.cancelada != u"S") ||
                (status == u"135" && v.cancelada == u"S")) {
                c.linhasVenda.adicionar(LinhasVenda::NFCe, linhaNFCe(e));
                return true;
            }
            if (status == u"102" || v.totalizadorXXX) {
                *tipoAtual = QStringLiteral("NI");
                return true;
            }
        }
        return false;
    };
    return decidirEventos(
        c.eventosLoteLidos && noLote,
        c.nfceLote.value(chaveEvento({v.loja, v.numero, v.pdv, v.serie, v.data, v.nnf})), decidir,
        ler);
}

// A sale that waits for its fiscal event or whose insurance rows don't add up is settled when
// its natural key is already central (written meanwhile by another instance), as if its header
// had been written first; another sale holding the key is its error.
bool TVendasLoja::chaveNaturalCentral(Consultas &c, const QSqlRecord &linha, const RVenda &v)
{
    if (!QStringList{QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("M"),
                     QStringLiteral("SC"), QStringLiteral("GE")}
             .contains(v.tipo))
        return false;
    confirmarEnviada(c);
    return ocupanteChave(c, linha, false);
}

// Whether the sale holding the natural key of the store's `linha` (of its item cancellations
// with `itemCancelado`) is that sale; false when none holds it; another one is the sale's error
// (thrown).
bool TVendasLoja::ocupanteChave(Consultas &c, const QSqlRecord &linha, bool itemCancelado)
{
    QSqlQuery &q = c.qryChaveNatural();
    q.bindValue(QStringLiteral(":LOJA"), inteiro(linha, "NUMERO_LOJA_UK"));
    q.bindValue(QStringLiteral(":TRANSACAO"), inteiro(linha, "NUMERO_TRANSACAO_UK"));
    q.bindValue(QStringLiteral(":PDV"), inteiro(linha, "NUMERO_PDV_UK"));
    q.bindValue(QStringLiteral(":SERIE"), str(linha, "NUMERO_SERIE_IMPRESSORA_UK"));
    q.bindValue(QStringLiteral(":DATA"), valorCampo(linha, "DATA_TRANSACAO_UK").toDate());
    q.bindValue(QStringLiteral(":CANCELADA"), str(linha, "CANCELADA"));
    q.bindValue(QStringLiteral(":ITEM_CANCELADO"),
                itemCancelado ? QStringLiteral("true") : QStringLiteral("false"));
    executar(q);
    if (!q.next()) {
        q.finish();
        return false;
    }
    const QString hora = q.value(0).toString();
    const QVariant bruto = q.value(1), liquido = q.value(2), id = q.value(3);
    q.finish();
    if (!mesmaVenda(linha, hora, bruto, liquido))
        throw outraVenda(id, hora, bruto, liquido, linha);
    return true;
}

// A sale left waiting, logged once a day.
void TVendasLoja::avisarPendente(const QSqlRecord &linha, const QString &motivo)
{
    QHash<QString, QDate> &avisados = *m_passo.avisados;
    const QString chave =
        QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
            .arg(str(linha, "NUMERO_LOJA_UK"), str(linha, "NUMERO_TRANSACAO_UK"),
                 str(linha, "NUMERO_PDV_UK"), str(linha, "NUMERO_SERIE_IMPRESSORA_UK"),
                 linha.value(QStringLiteral("DATA_TRANSACAO_UK")).toDate().toString(Qt::ISODate),
                 str(linha, "TIPO").trimmed(), str(linha, "CANCELADA"));
    const QDate hoje = Clock::today();
    if (avisados.value(chave) == hoje)
        return;
    avisados.removeIf([&](const auto &item) { return item.value() != hoje; }); // earlier days
    avisados.insert(chave, hoje);
    log(QStringLiteral("Transação ainda não integrada (nova tentativa nos próximos ciclos): ") +
        motivo + QStringLiteral(".\r\nTransação: ") + chave);
}

// Step 12: the store flag of a settled sale, queued in the pass's batch of flags; errors are
// ignored (the sale is flagged later). The store rows are found by their day, whatever time their
// date column holds.
void TVendasLoja::gravarRetorno(Consultas &c, const QSqlRecord &linha, const QString &tipo)
{
    try {
        const QDateTime data(linha.value(QStringLiteral("DATA_TRANSACAO_UK")).toDate(),
                             QTime(0, 0));
        const QDateTime seguinte = data.addDays(1);
        const QString serie = str(linha, "NUMERO_SERIE_IMPRESSORA_UK");
        if (c.retorno.gravaAoMarcar())
            c.liberarLoja();
        if (tipo == u"IC" || tipo == u"IN") {
            c.retorno.marcar(
                QString::fromLatin1(kSqlAtualizaItemCancelado),
                {{QStringLiteral(":TNOT_INTEGRADO"), QStringLiteral("S")},
                 {QStringLiteral(":LOJA"), inteiro(linha, "NUMERO_LOJA_UK")},
                 {QStringLiteral(":CAIXA"), inteiro(linha, "NUMERO_PDV_UK")},
                 {QStringLiteral(":NUMERO_IMPRESSORA"), inteiro(linha, "NUMERO_IMPRESSORA_UK")},
                 {QStringLiteral(":NUMERO_SERIE"), serie},
                 {QStringLiteral(":DATA"), data},
                 {QStringLiteral(":DATA_SEGUINTE"), seguinte},
                 {QStringLiteral(":NUMERO_CUPOM"), inteiro(linha, "NUMERO_TRANSACAO_UK")}},
                false);
        } else if (str(linha, "CANCELADA") != u"S") {
            c.retorno.marcar(
                QString::fromLatin1(kSqlAtualizaTransacao),
                {{QStringLiteral(":TPED_INTEGRADO"), QStringLiteral("S")},
                 {QStringLiteral(":OLD_TPED_CAIXA_FK_PK"), inteiro(linha, "NUMERO_PDV_UK")},
                 {QStringLiteral(":OLD_TPED_DATA_PEDIDO"), data},
                 {QStringLiteral(":DATA_SEGUINTE"), seguinte},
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
                 {QStringLiteral(":DATA_SEGUINTE"), seguinte},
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