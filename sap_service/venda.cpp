/*
 * Turns the store rows of one sale into an RVenda, in memory only. converterVenda fills the header
 * first, then the consumer, the items with their total, and the payments last, because the
 * payments read the kind, date, gross and net values that the header step sets. Each step keeps
 * typed the values that later decisions need and puts the rest in lists of placeholder and value.
 * Card-terminal rows are not passed in but fetched through a callback, one payment at a time. A
 * value that does not convert throws, and the partly filled sale is dropped with it.
 */
#include "sap_service/venda.h"

#include "sap_service/leituraloja.h"
#include "sap_service/uutils.h"

#include <QDateTime>
#include <QStringList>

#include <vector>

using namespace LeituraLoja;

namespace {

// Kinds whose header carries the service's NSU.
const QStringList kTiposServicoNsu{
    QStringLiteral("R"),  QStringLiteral("IP"), QStringLiteral("IR"),
    QStringLiteral("DP"), QStringLiteral("TP"), QStringLiteral("GF"),
    QStringLiteral("GP"), QStringLiteral("SR"), QStringLiteral("PS")};

// Store columns copied as they are, with their placeholders (":" and the column's name) built
// once.
struct Campos
{
    // Takes the array by reference so that its length is deduced. Only the name pointers are
    // copied, so the names must outlive the object; the callers pass static arrays of literals.
    template <std::size_t N>
    explicit Campos(const char *const (&nomes)[N]) : colunas(nomes, nomes + N)
    {
        // Filled in the order of colunas: the copying loops use one index for both lists, so the
        // two must stay parallel.
        for (const char *nome : colunas)
            marcas << u':' + QString::fromLatin1(nome);
    }
    std::vector<const char *> colunas;
    QStringList marcas;
};

QVariant textoOuNulo(const QString &s)
{
    return s.isEmpty() ? kNuloTexto : QVariant(s);
}

// A discount and a surcharge as the central rows hold them: only the larger one, less the other.
std::pair<TCurrency, TCurrency> liquidos(TCurrency desconto, TCurrency acrescimo)
{
    // A discount of 5.00 with a surcharge of 2.00 gives 3.00 and zero; swapped, zero and 3.00.
    // Equal amounts fall to the second return and give zero for both, so neither result is ever
    // negative.
    if (acrescimo < desconto)
        return {desconto - acrescimo, TCurrency()};
    return {TCurrency(), acrescimo - desconto};
}

// Sets the typed fields before the column list, which reads some of them back: the kind decides
// whether the NSU is bound, and the net and gross values are bound from their converted form.
void cabecalho(RVenda &v, const QSqlRecord &linha)
{
    v.loja = inteiro(linha, "NUMERO_LOJA_UK");
    v.numero = inteiro(linha, "NUMERO_TRANSACAO_UK");
    v.pdv = inteiro(linha, "NUMERO_PDV_UK");
    v.serie = str(linha, "NUMERO_SERIE_IMPRESSORA_UK");
    v.data = valorCampo(linha, "DATA_TRANSACAO_UK").toDate();
    // A text shorter than eight characters, an empty one included, counts as midnight. A longer
    // one is cut to its first eight, so "14:05:09.1230" gives 14:05:09, while "25:00:00" is no
    // valid time and throws below.
    const QString hora = str(linha, "HORA_TRANSACAO_UK");
    v.hora = hora.size() >= 8 ? QTime::fromString(hora.left(8), QStringLiteral("HH:mm:ss"))
                              : QTime(0, 0);
    if (!v.hora.isValid()) // not midnight: the sale is set aside
        throw EServico(QStringLiteral("Hora inválida em HORA_TRANSACAO_UK: '%1'.").arg(hora));
    // Trimmed because the kind is later compared exactly, here against kTiposServicoNsu and also
    // in cartao and cancelamentoItem; a padded "R " would match none of them.
    v.tipo = str(linha, "TIPO").trimmed();
    v.cancelada = str(linha, "CANCELADA");
    v.nnf = inteiro(linha, "NNF");
    v.consumidorFk = inteiro(linha, "CONSUMIDOR_FK");
    v.chaveAcesso = str(linha, "CHAVE_ACESSO_NFCE");
    v.bruto = moeda(linha, "VALOR_BRUTO");
    v.liquido = moeda(linha, "VALOR_LIQUIDO");
    const auto [desconto, acrescimo] =
        liquidos(moeda(linha, "VALOR_DESCONTO"), moeda(linha, "VALOR_ACRESCIMO"));
    RVenda::Colunas &c = v.cabecalho;
    // Assigns the whole list, so anything added to v.cabecalho must come after this. For a kind
    // outside kTiposServicoNsu the NSU is bound as NULL even when the store row has one.
    c = {{QStringLiteral(":IMPRESSORA"), inteiro(linha, "NUMERO_IMPRESSORA_UK")},
         {QStringLiteral(":HORA_INICIO"), txt(linha, "HORA_INICIO_DIGITACAO")},
         {QStringLiteral(":HORA_FIM"), txt(linha, "HORA_FIM_DIGITACAO")},
         {QStringLiteral(":TIPO_CONSUMIDOR"), QStringLiteral("F")},
         {QStringLiteral(":NUMERO_PEDIDO"), txt(linha, "NUMERO_PEDIDO")},
         {QStringLiteral(":OBSERVACAO"), txt(linha, "OBSERVACAO")},
         {QStringLiteral(":HOST_PDV"), txt(linha, "HOST_PDV")},
         {QStringLiteral(":DOC_FIDELIDADE"), txt(linha, "DOC_FIDELIDADE")},
         {QStringLiteral(":CODIGO_PRE_VENDA"), txt(linha, "CODIGO_PRE_VENDA")},
         {QStringLiteral(":PEDIDO_MARKETPLACE"), txt(linha, "PEDIDO_MARKETPLACE")},
         {QStringLiteral(":PARCELA_MARKETPLACE"), txt(linha, "PARCELA_MARKETPLACE")},
         {QStringLiteral(":ID_CONSUMIDOR_DOTZ"), txt(linha, "ID_CONSUMIDOR_DOTZ")},
         {QStringLiteral(":MOTIVO_CANC"), txt(linha, "MOTIVO_CANC_FKN")},
         {QStringLiteral(":USUARIO_CANC"), txt(linha, "USUARIO_CANC_FKN")},
         {QStringLiteral(":USUARIO_FK"), inteiro(linha, "USUARIO_FK")},
         {QStringLiteral(":CONSUMIDOR_FK"), v.consumidorFk},
         {QStringLiteral(":CONDICAO_VENDA"), inteiro(linha, "CONDICAO_VENDA")},
         {QStringLiteral(":VENDEDOR"), inteiro(linha, "VENDEDOR")},
         {QStringLiteral(":SEGCEL_CUPOM_ORIGEM"), inteiro(linha, "SEGCEL_CUPOM_ORIGEM")},
         {QStringLiteral(":CHAVE_ACESSO"), txt(linha, "CHAVE_ACESSO_NFCE")},
         {QStringLiteral(":VALOR_FRETE"), moedaVar(linha, "VALOR_FRETE")},
         {QStringLiteral(":VALOR_LIQUIDO"), v.liquido.ToSqlText()},
         {QStringLiteral(":VALOR_BRUTO"), v.bruto.ToSqlText()},
         {QStringLiteral(":NSU_SERVICO"),
          kTiposServicoNsu.contains(v.tipo) ? txt(linha, "NSU") : kNuloTexto},
         {QStringLiteral(":VALOR_DESCONTO"), desconto.ToSqlText()},
         {QStringLiteral(":VALOR_ACRESCIMO"), acrescimo.ToSqlText()},
         {QStringLiteral(":DATA_HORA_INTEGRACAO_PDV"), dataHora(linha, "DATA_HORA_INTEGRACAO_PDV")},
         {QStringLiteral(":SEGCEL_DATA_ORIGEM"), dataHora(linha, "SEGCEL_DATA_ORIGEM")}};
}

// Builds the consumer from one row. Name and document are kept apart for the writer and also
// repeated among the insurance columns, where the document goes by the placeholder :NUM_DOCUMENTO.
RVenda::Consumidor consumidor(const QSqlRecord &r)
{
    RVenda::Consumidor c;
    c.nome = txt(r, "NOME");
    c.documento = txt(r, "NUMERO_DOCUMENTO");
    static const char *const kTextos[] = {
        "NOME",   "ENDERECO", "BAIRRO", "FONE_DDD", "FONE_PREFIXO", "FONE_SUFIXO", "TIPO_PESSOA",
        "CIDADE", "UF",       "NUMERO", "SEXO",     "DATA_NASC",    "ESTADO_CIVIL"};
    // Static, so the placeholders are built on the first call only and then shared by later sales;
    // it is const and must stay so.
    static const Campos textos(kTextos);
    for (std::size_t k = 0; k < textos.colunas.size(); ++k)
        c.seguro.append({textos.marcas[qsizetype(k)], txt(r, textos.colunas[k])});
    c.seguro.append({QStringLiteral(":NUM_DOCUMENTO"), c.documento});
    const QString cep = str(r, "CEP");
    // Bound as a number, so leading zeros of the postal code are not kept; an empty one becomes an
    // integer NULL instead of 0.
    c.seguro.append({QStringLiteral(":CEP"),
                     cep.isEmpty() ? kNuloInteiro : QVariant(qlonglong(somenteDigitos(cep)))});
    return c;
}

// Converts one item row. Tax situation, rate and total are kept typed and also bound among the
// columns from those same converted values, so the two forms agree.
RVenda::Item item(const QSqlRecord &it)
{
    RVenda::Item i;
    i.situacao = str(it, "SITUACAO_TRIBUTARIA").trimmed();
    i.aliquota = moeda(it, "ALIQUOTA");
    i.valorTotal = moeda(it, "VALOR_TOTAL");
    // Blanks go before the cut, so they do not use up the 14 characters. An empty code is bound
    // below as "0", not as NULL.
    const QString ean = str(it, "EAN").trimmed().left(14);
    const auto [desconto, acrescimo] =
        liquidos(moeda(it, "VALOR_DESCONTO"), moeda(it, "VALOR_ACRESCIMO"));
    RVenda::Colunas &c = i.colunas;
    c = {{QStringLiteral(":NUMERO_ITEM"), inteiro(it, "NUMERO_ITEM_UK")},
         {QStringLiteral(":PRIMARIO"), inteiro(it, "CODIGO_PRIMARIO_UK")},
         {QStringLiteral(":SECUNDARIO"), inteiro(it, "CODIGO_SECUNDARIO_UK")},
         {QStringLiteral(":TIPO_ITEM"), txt(it, "TIPO_ITEM")}};
    static const char *const kTextos[] = {
        "CODIGO_IMEI",       "CST_PIS",        "CST_COFINS",         "CEST",
        "SEGCEL_MARCA",      "PROMOCAO_DOTZ",  "QUANTIDADE_DOTZ",    "DESCR_COMPLEMENTAR",
        "NUMERO_BILHETE",    "GARANTIA_PLANO", "GARANTIA_CATEGORIA", "FIDELIDADE_KIT",
        "FIDELIDADE_ZPROMO", "ORIGEM_PREVENDA"};
    static const char *const kValores[] = {
        "QUANTIDADE",   "VALOR_UNITARIO",  "PROMOCAO",     "VALOR_DESCONTO_PROMO",   "VALOR_FRETE",
        "ALIQUOTA_PIS", "ALIQUOTA_COFINS", "ALIQUOTA_FCP", "GARANTIA_PREMIO_LIQUIDO"};
    static const Campos textos(kTextos), valores(kValores);
    // The last 14 are the two single appends plus the twelve pairs of the closing list, so the
    // room is 4 + 14 + 9 + 14 = 41. A column added without raising it costs a reallocation,
    // nothing more.
    c.reserve(c.size() + textos.colunas.size() + valores.colunas.size() + 14);
    // The column name doubles as the placeholder for these texts. A column whose placeholder
    // differs, such as SEGCEL_NUM_SERIE for :SEGCEL_NSERIE, has to be listed by hand further down.
    for (std::size_t k = 0; k < textos.colunas.size(); ++k)
        c.append({textos.marcas[qsizetype(k)], txt(it, textos.colunas[k])});
    c.append({QStringLiteral(":EAN"), QString::number(ean.isEmpty() ? 0 : somenteDigitos(ean))});
    c.append({QStringLiteral(":DATA_HORA"), dataHora(it, "DATA_HORA")});
    for (std::size_t k = 0; k < valores.colunas.size(); ++k)
        c.append({valores.marcas[qsizetype(k)], moedaVar(it, valores.colunas[k])});
    c += RVenda::Colunas{{QStringLiteral(":VALOR_TOTAL"), i.valorTotal.ToSqlText()},
                         {QStringLiteral(":ALIQUOTA"), i.aliquota.ToSqlText()},
                         {QStringLiteral(":GARANTIA_FAB"), inteiro(it, "GARANTIA_FAB")},
                         {QStringLiteral(":GARANTIA_PRAZO"), inteiro(it, "GARANTIA_PRAZO")},
                         {QStringLiteral(":MOTIVO_CANC"), inteiro(it, "MOTIVO_CANC_FKN")},
                         {QStringLiteral(":USUARIO_CANC"), inteiro(it, "USUARIO_CANC_FKN")},
                         {QStringLiteral(":SEGCEL_NSERIE"), txt(it, "SEGCEL_NUM_SERIE")},
                         {QStringLiteral(":SEGCEL_VALOR_PRODUTO"), moedaVar(it, "PRECO_ORIGINAL")},
                         {QStringLiteral(":VALOR_DESCONTO"), desconto.ToSqlText()},
                         {QStringLiteral(":VALOR_ACRESCIMO"), acrescimo.ToSqlText()},
                         {QStringLiteral(":SITUACAO_ORIGINAL"), textoOuNulo(i.situacao)},
                         {QStringLiteral(":CANCELADO"), txt(it, "CANCELADO")}};
    return i;
}

// A text of digits as an integer text ("0" when empty); throws when it is not one.
QString inteiro64(const QString &s)
{
    // An empty text is taken as zero before the conversion, which would refuse it. "00123" comes
    // out as "123"; "12A" and numbers beyond 64 bits throw.
    if (s.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (!ok)
        throw EServico(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return QString::number(n);
}

// The card columns of a payment row of a sale of kind `tipo`: from its card-terminal row when
// that has an NSU, else from the payment row's own columns.
RVenda::Colunas cartao(const QSqlRecord &r, int tipoRecebimento, const QString &tipo,
                       const TLeituraTef &lerTef)
{
    // Every card column starts as NULL and stays so for payment types other than 7, 18 and 19,
    // except the NSU, which the last step may still fill.
    const QVariant nenhum = kNuloTexto;
    QVariant rede = nenhum, bin = nenhum, nsu = nenhum, nsuHost = nenhum, tipoCartao = nenhum,
             autorizacao = nenhum, seTef = nenhum;
    const bool cheque = tipoRecebimento == 2 || tipoRecebimento == 3;
    const bool servicoRede =
        QStringList{QStringLiteral("IP"), QStringLiteral("R"), QStringLiteral("PS"),
                    QStringLiteral("TP"), QStringLiteral("DP")}
            .contains(tipo);
    // For type 7 the payment row carries card data in columns with other names. The network code
    // is in OBSERVACAO for the five service kinds and in AGENCIA for the rest; other payment types
    // leave it empty, which inteiro64 later turns into "0".
    const QString redeLinha = tipoRecebimento == 7 ? (servicoRede ? str(r, "OBSERVACAO").trimmed()
                                                                  : str(r, "AGENCIA").trimmed())
                                                   : QString();
    const QString binLinha = tipoRecebimento == 7 ? str(r, "CONTA").trimmed() : QString();
    // Read for every type except cheques, not just the card ones, because the fallback at the end
    // needs it. For a cheque, BANCO is the bank and pagamento binds it as such.
    const QString nsuLinha = cheque ? QString() : str(r, "BANCO").trimmed();
    const QString nsuHostLinha =
        tipoRecebimento == 7 ? str(r, "NOME_TERCEIRO").trimmed() : QString();
    if (tipoRecebimento == 7 || tipoRecebimento == 18 || tipoRecebimento == 19) {
        // Type 19 never asks for a terminal row; its empty record leads to the payment row's own
        // columns, as does a terminal row that was not found or has no NSU.
        const QSqlRecord tef =
            tipoRecebimento != 19 ? lerTef(inteiro(r, "NUMERO_RECEBIMENTO_UK")) : QSqlRecord();
        if (!tef.isEmpty() && !str(tef, "NSU").isEmpty()) {
            // A missing network code is bound as "0" here too, matching what the other branch
            // gives for an empty one.
            rede = str(tef, "CODIGO_REDE").isEmpty() ? QVariant(QStringLiteral("0"))
                                                     : txt(tef, "CODIGO_REDE");
            bin = txt(tef, "CODIGO_BIN_CARTAO");
            nsu = txt(tef, "NSU");
            nsuHost = txt(tef, "NSU_HOST");
            tipoCartao = txt(tef, "TIPO_CARTAO");
            autorizacao = txt(tef, "CODIGO_AUTORIZACAO");
            seTef = txt(tef, "SE_TEF");
        } else {
            // inteiro64 throws on text that is no integer, so a network or BIN column holding
            // words stops the conversion of the whole sale.
            rede = inteiro64(redeLinha);
            bin = inteiro64(binLinha);
            nsu = QString::number(somenteDigitos(nsuLinha));
            nsuHost = QString::number(somenteDigitos(nsuHostLinha));
        }
    }
    // A NULL gives an empty text here, so the test below treats NULL, empty and "0" alike.
    const QString nsuAtual = nsu.toString();
    // For service kinds the NSU falls back to the one in BANCO whatever the payment type: a type 1
    // payment in a sale of kind R gets it too. This list has IR besides the five kinds of
    // servicoRede.
    if (QStringList{QStringLiteral("IR"), QStringLiteral("IP"), QStringLiteral("R"),
                    QStringLiteral("TP"), QStringLiteral("DP"), QStringLiteral("PS")}
            .contains(tipo) &&
        (nsuAtual.isEmpty() || nsuAtual == u"0"))
        nsu = QString::number(somenteDigitos(nsuLinha));
    return {{QStringLiteral(":CODIGO_REDE"), rede},
            {QStringLiteral(":CODIGO_BIN"), bin},
            {QStringLiteral(":NSU"), nsu},
            {QStringLiteral(":NSU_HOST"), nsuHost},
            {QStringLiteral(":TIPO_CARTAO"), tipoCartao},
            {QStringLiteral(":CODIGO_AUTORIZACAO"), autorizacao},
            {QStringLiteral(":SE_TEF"), seTef}};
}

// A payment as written: `r` its store row, or none for the single payment of an item
// cancellation or of a sale without payments.
RVenda::Pagamento pagamento(RVenda &v, const QVariant &parcelas, const QVariant &vencimento,
                            const QVariant &dataHoraRec, TCurrency troco, TCurrency recebido,
                            int tipoRecebimento, const QSqlRecord *r, const TLeituraTef &lerTef)
{
    RVenda::Pagamento p;
    p.tipo = tipoRecebimento;
    p.recebido = recebido;
    p.troco = troco;
    const bool cheque = tipoRecebimento == 2 || tipoRecebimento == 3;
    const QVariant nenhum = kNuloTexto;
    RVenda::Colunas &c = p.colunas;
    // The number comes from the payments already in the sale, so each one must be appended before
    // the next is built, or two would share a number. The first gets 1.
    c = {{QStringLiteral(":NUMERO"), int(v.pagamentos.size() + 1)},
         {QStringLiteral(":PARCELAS"), parcelas},
         {QStringLiteral(":VENCIMENTO"), vencimento},
         {QStringLiteral(":DATA_HORA"), dataHoraRec},
         {QStringLiteral(":TROCO"), troco.ToSqlText()},
         {QStringLiteral(":RECEBIDO"), recebido.ToSqlText()},
         {QStringLiteral(":TIPO_RECEBIMENTO"), tipoRecebimento},
         {QStringLiteral(":BANCO"), r && cheque ? txt(*r, "BANCO") : nenhum},
         {QStringLiteral(":AGENCIA"), r && cheque ? txt(*r, "AGENCIA") : nenhum},
         {QStringLiteral(":CONTA"), r && cheque ? txt(*r, "CONTA") : nenhum},
         {QStringLiteral(":TITULAR"), r && cheque ? txt(*r, "NOME_TERCEIRO") : nenhum},
         {QStringLiteral(":TROCA"), r ? txt(*r, "NUMERO_TROCA") : QVariant(QStringLiteral("0"))},
         {QStringLiteral(":NOVO_CONTRATO"), r ? txt(*r, "NOVO_CONTRATO") : nenhum},
         {QStringLiteral(":BILHETE_ORIGINAL"), r ? txt(*r, "NUMERO_BILHETE_ORIGINAL") : nenhum},
         {QStringLiteral(":CODIGO_MKT"), r ? txt(*r, "CODIGO_MKT") : nenhum},
         {QStringLiteral(":CARTEIRA_DIGITAL"), r ? txt(*r, "CARTEIRA_DIGITAL") : nenhum},
         {QStringLiteral(":CARTEIRA_TIPO_PRODUTO"), r ? txt(*r, "CARTEIRA_TIPO_PRODUTO") : nenhum},
         {QStringLiteral(":TOTALIZADOR"), r ? txt(*r, "TOTALIZADOR") : nenhum},
         {QStringLiteral(":CHEQUE"), r ? inteiro(*r, "NUMERO_CHEQUE") : kNuloInteiro},
         {QStringLiteral(":CARTAO"), r ? inteiro(*r, "CODIGO_CARTAO_ZEMORA") : kNuloInteiro}};
    // Without a store row the card placeholders are still added, as NULL, so that each payment
    // offers the same set of names. The list must match the one cartao returns.
    if (r)
        c += cartao(*r, tipoRecebimento, v.tipo, lerTef);
    else
        for (const char *campo : {":CODIGO_REDE", ":CODIGO_BIN", ":NSU", ":NSU_HOST",
                                  ":TIPO_CARTAO", ":CODIGO_AUTORIZACAO", ":SE_TEF"})
            c.append({QString::fromLatin1(campo), nenhum});
    return p;
}

// Step 8: the payments with a cash movement and a value; the change on the largest payment of
// the change's payment type (the first one of equal values); a single payment for an item
// cancellation (the gross value) or a sale without payment rows (the net value).
void pagamentos(RVenda &v, const QVector<QSqlRecord> &recebimentos, const TLeituraTef &lerTef)
{
    // Midnight of the sale's day serves as both due date and payment time of a payment that has no
    // store row; v.data must already be set.
    const QVariant diaVenda = QDateTime(v.data, QTime(0, 0));
    // Payments of type 13 are listed but left out of the total. The others count less their
    // change: 100.00 received with 12.50 change adds 87.50.
    auto incluir = [&](RVenda::Pagamento p) {
        if (p.tipo != 13)
            v.totalRecebimentos += p.recebido - p.troco;
        v.pagamentos.append(std::move(p));
    };
    // Tested first, so an item cancellation ignores its payment rows even when it has some. Its
    // payment is of type 99.
    if (v.cancelamentoItem()) {
        incluir(pagamento(v, 1, diaVenda, diaVenda, TCurrency(), v.bruto, 99, nullptr, lerTef));
        return;
    }
    // Looks at the rows as received, before the filter below. A sale whose rows all lack a
    // movement or a value therefore gets no payment at all, not the synthetic one of type 1.
    if (recebimentos.isEmpty()) {
        incluir(pagamento(v, 1, diaVenda, diaVenda, TCurrency(), v.liquido, 1, nullptr, lerTef));
        return;
    }
    // Holds pointers into recebimentos, which the caller keeps unchanged for the whole call; the
    // records are not copied.
    QVector<const QSqlRecord *> comValor;
    for (const QSqlRecord &r : recebimentos)
        if (str(r, "TEM_MOVIMENTO") == u"S" && moeda(r, "VALOR_RECEBIDO") > TCurrency())
            comValor.append(&r);
    // Stays -1 when no payment is of the change's type; no index equals it in the last loop, so no
    // payment gets change.
    qsizetype comTroco = -1;
    for (qsizetype i = 0; i < comValor.size(); ++i) {
        const QSqlRecord &r = *comValor[i];
        const QVariant origem = valorCampo(r, "ORIGEM_TROCO");
        if (origem.isNull() || valorCampo(r, "TIPO_RECEBIMENTO").toInt() != origem.toInt())
            continue;
        // The strict comparison keeps the earlier of equal amounts: with candidates of 50.00,
        // 80.00 and 80.00 the second one is chosen.
        if (comTroco < 0 ||
            moeda(*comValor[comTroco], "VALOR_RECEBIDO") < moeda(r, "VALOR_RECEBIDO"))
            comTroco = i;
    }
    for (qsizetype i = 0; i < comValor.size(); ++i) {
        const QSqlRecord &r = *comValor[i];
        // Overwritten on each pass, so the last payment with a value decides. The synthetic
        // payments never reach this line and leave it false.
        v.totalizadorXXX = str(r, "TOTALIZADOR").trimmed() == u"XXX";
        // Only the chosen row passes on its TROCO; on the others it is replaced by zero, so the
        // change is subtracted once from the total.
        incluir(pagamento(v, inteiro(r, "QTD_PARCELAS"), dataHora(r, "DATA_VENCIMENTO"),
                          dataHora(r, "DATA_HORA"), i == comTroco ? moeda(r, "TROCO") : TCurrency(),
                          moeda(r, "VALOR_RECEBIDO"), valorCampo(r, "TIPO_RECEBIMENTO").toInt(), &r,
                          lerTef));
    }
}

} // namespace

RVenda converterVenda(const QSqlRecord &linha, const QVector<QSqlRecord> &consumidores,
                      const QVector<QSqlRecord> &itens, const QVector<QSqlRecord> &recebimentos,
                      const TLeituraTef &tef)
{
    RVenda v;
    // Must run before pagamentos, which takes the kind, the date and the amounts from the sale.
    cabecalho(v, linha);
    // Only the first consumer row is used; without one the optional stays empty.
    if (!consumidores.isEmpty())
        v.consumidor = consumidor(consumidores.first());
    for (const QSqlRecord &r : itens) {
        v.itens.append(item(r));
        // Adds up each item read, whatever its CANCELADO column says.
        v.totalItens += v.itens.last().valorTotal;
    }
    pagamentos(v, recebimentos, tef);
    return v;
}
