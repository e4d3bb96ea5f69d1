// Every text column the service reads from a store, filled to its declared length, arrives in the
// central database as the store holds it, whatever expression of its selection gives it: the
// sales (header, items, insurance items, payments, card data, consumers), the event flows (PDV
// data, NFC-e events, non-fiscal operations) and the day-closes.
#include "sap_service/dtmreducaozloja.h"
#include "sap_service/tests/transacaofixture.h"
#include "sap_service/uutils.h"

#include <gtest/gtest.h>

namespace {

// The central row of each sale: 400 a coupon with its consumer and a card payment, 401 a service
// sale, 402 a phone insurance, 403 a coupon paid by cheque.
#define VENDA(n) "numero_transacao_uk = " #n
// Child tables hold the sale's id_pk, not its number, so the condition looks the id up. As a
// scalar subquery it needs the number to match at most one ttransacao row: with two, PostgreSQL
// raises an error; with none, the comparison is null and no child row is selected.
#define FILHA(n)                                                                                   \
    "transacao_fk_uk = (SELECT id_pk FROM ttransacao WHERE numero_transacao_uk = " #n ")"

// Each entry drives both ends of the check: the UPDATE that fills the store column and the SELECT
// that reads the central one. A new column needs just a new entry, provided the rows that
// copiarEComparar inserts already lead to a central row meeting `linha`.
struct Coluna
{
    // Split at ";" and then at ".", so the 60M and 60A serial numbers, inserted equal, are both
    // filled with the same text and stay equal.
    const char *loja;    // the store's table.column (";" between columns that hold one value)
    // Counted in characters. The store gets Windows-1252, one byte a character, so 200 here also
    // writes 200 bytes.
    int tamanho;         // its declared length
    // Also the key of `esperados`, so it must name a central column once: a second entry for it
    // would replace the expected text of the first.
    const char *central; // the central table.column
    // "true" takes the whole table. If the condition selects several rows, their values are joined
    // by commas and the comparison fails, so it must single out one row.
    const char *linha;   // the central row's condition
};

// The UPDATEs have no WHERE, so a sales column is filled in all the sales that have the row.
// `linha` then picks the sale to read it from: 403, the cheque, for the bank, agency and account,
// or 402, the insurance, for the ttransacao_cliente_segcel columns.
const Coluna kColunas[] = {
    {"TPED_PEDIDO_VENDA.TPED_OBSERVACAO", 200, "ttransacao.observacao", VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_HOST_PDV", 60, "ttransacao.host_pdv", VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_HORA_DIGITACAO_INICIO", 8, "ttransacao.hora_inicio_digitacao",
     VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_HORA_DIGITACAO_FIM", 8, "ttransacao.hora_fim_digitacao", VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_ID_CONSUMIDOR_DOTZ", 30, "ttransacao.id_consumidor_dotz", VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_DOC_FIDELIDADE", 30, "ttransacao.doc_fidelidade", VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_CODIGO_PRE_VENDA", 30, "ttransacao.codigo_pre_venda", VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_PEDIDO_MARKETPLACE", 40, "ttransacao.pedido_marketplace", VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_PARCELA_MARKETPLACE", 10, "ttransacao.parcela_marketplace",
     VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_CHAVE_ACESSO", 44, "ttransacao.chave_acesso", VENDA(400)},
    {"TPED_PEDIDO_VENDA.TPED_SVC_NSU_SITEF", 30, "ttransacao.nsu_servico", VENDA(401)},
    {"TNOT_ECF.TNOT_NUMERO_PV", 20, "ttransacao.numero_pedido", VENDA(400)},
    {"TPED_CONSUMIDOR_FINAL.TPED_NOME", 100, "ttransacao.nome_consumidor", VENDA(400)},
    {"TPED_CONSUMIDOR_FINAL.TPED_NUM_DOCUMENTO", 20, "ttransacao.documento_consumidor", VENDA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_DESCR_COMPLEMENTAR", 200, "ttransacao_item.descr_complementar",
     FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_FIDELIDADE_KIT", 20, "ttransacao_item.fidelidade_kit",
     FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_FIDELIDADE_ZPROMO", 20, "ttransacao_item.fidelidade_zpromo",
     FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_ORIGEM_PREVENDA", 20, "ttransacao_item.origem_prevenda",
     FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_CODIGO_IMEI", 30, "ttransacao_item.codigo_imei", FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_SEGCEL_NUM_SERIE", 30, "ttransacao_item.segcel_nserie",
     FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_SEGCEL_MARCA", 30, "ttransacao_item.segcel_marca", FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_PROMOCAO_DOTZ", 20, "ttransacao_item.promocao_dotz", FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_QUANTIDADE_DOTZ", 20, "ttransacao_item.quantidade_dotz",
     FILHA(400)},
    {"TNOT_ECF_ITEM.TNOT_CST_PIS", 3, "ttransacao_item.cst_pis", FILHA(400)},
    {"TNOT_ECF_ITEM.TNOT_CST_COFINS", 3, "ttransacao_item.cst_cofins", FILHA(400)},
    {"TNOT_ECF_ITEM.TNOT_CEST", 10, "ttransacao_item.cest", FILHA(400)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_NUMERO_BILHETE", 30, "ttransacao_item.numero_bilhete",
     FILHA(402)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_GARANTIA_PLANO", 30, "ttransacao_item.garantia_plano",
     FILHA(402)},
    {"TPED_PEDIDO_VENDA_ITEM.TPED_GARANTIA_CATEGORIA", 30, "ttransacao_item.garantia_categoria",
     FILHA(402)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TROCA_EXTENDIDA", 20, "ttransacao_recebimentos.numero_troca",
     FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_NOVO_CONTRATO", 30, "ttransacao_recebimentos.novo_contrato",
     FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_NUMERO_BILHETE_ORIGINAL", 30,
     "ttransacao_recebimentos.numero_bilhete_original", FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_CODIGO_MKT", 20, "ttransacao_recebimentos.codigo_mkt", FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TOTALIZADOR", 10, "ttransacao_recebimentos.totalizador",
     FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_CARTEIRA_DIGITAL", 30, "ttransacao_recebimentos.carteira_digital",
     FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_CARTEIRA_TIPO_PRODUTO", 30,
     "ttransacao_recebimentos.carteira_tipo_produto", FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TEF_REDE_AUTORIZA", 20, "ttransacao_recebimentos.codigo_rede",
     FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TEF_CODIGO_TIPO_CARTAO", 10, "ttransacao_recebimentos.tipo_cartao",
     FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TEF_NSU_SITEF", 30, "ttransacao_recebimentos.nsu", FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TEF_NSU_HOST", 30, "ttransacao_recebimentos.nsu_host", FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TEF_COD_AUTORIZA_CRED", 30,
     "ttransacao_recebimentos.codigo_autorizacao", FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TEF_BIN_CARTAO", 20, "ttransacao_recebimentos.codigo_bin_cartao",
     FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_TEF_TRANSACAO", 10, "ttransacao_recebimentos.se_tef", FILHA(400)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_BANCO", 30, "ttransacao_recebimentos.numero_banco", FILHA(403)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_AGENCIA", 30, "ttransacao_recebimentos.numero_agencia",
     FILHA(403)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_CONTA", 30, "ttransacao_recebimentos.numero_conta", FILHA(403)},
    {"TCXA_MOVIMENTACAO_REC.TCXA_NOME_TERCEIRO", 60, "ttransacao_recebimentos.nome_titular",
     FILHA(403)},
    {"TPED_CONSUMIDOR_FINAL.TPED_SC_CIDADE", 60, "ttransacao_cliente_segcel.cidade", FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_SC_UF", 2, "ttransacao_cliente_segcel.uf", FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_NUMERO", 10, "ttransacao_cliente_segcel.numero", FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_ENDERECO", 100, "ttransacao_cliente_segcel.endereco", FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_BAIRRO", 60, "ttransacao_cliente_segcel.bairro", FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_DDD_CONSUMIDOR", 4, "ttransacao_cliente_segcel.fone_ddd",
     FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_PREFIXO_CONSUMIDOR", 5, "ttransacao_cliente_segcel.fone_prefixo",
     FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_FONE_CONSUMIDOR", 5, "ttransacao_cliente_segcel.fone_sufixo",
     FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_TIPO_PESSOA", 1, "ttransacao_cliente_segcel.tipo_pessoa",
     FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_SC_SEXO", 1, "ttransacao_cliente_segcel.sexo", FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_SC_DATA_NASC", 10, "ttransacao_cliente_segcel.data_nasc",
     FILHA(402)},
    {"TPED_CONSUMIDOR_FINAL.TPED_SC_ESTADO_CIVIL", 20, "ttransacao_cliente_segcel.estado_civil",
     FILHA(402)},
    {"TFIS_PDV_EVENTOS.TFIS_CNPJ", 14, "tfis_pdv_eventos.tfis_cnpj", "true"},
    {"TFIS_PDV_EVENTOS.TFIS_SERIAL_VIRTUAL", 20, "tfis_pdv_eventos.tfis_serial_virtual", "true"},
    {"TFIS_PDV_EVENTOS.TFIS_NFE_SERIE", 5, "tfis_pdv_eventos.tfis_nfe_serie", "true"},
    {"TFIS_PDV_EVENTOS.TFIS_NFE_MODELO", 5, "tfis_pdv_eventos.tfis_nfe_modelo", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_SERIAL_VECF_PK", 20, "tfis_evento_nfce.tfis_serial_vecf_pk", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_SERIE_NOTA_PK", 5, "tfis_evento_nfce.tfis_serie_nota_pk", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_PROTOCOLO", 30, "tfis_evento_nfce.tfis_protocolo", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_CHAVE_ACESSO", 44, "tfis_evento_nfce.tfis_chave_acesso", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_CODIGO_UF", 5, "tfis_evento_nfce.tfis_codigo_uf", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_MES", 2, "tfis_evento_nfce.tfis_mes", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_ANO", 4, "tfis_evento_nfce.tfis_ano", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_VERSAO_XML", 10, "tfis_evento_nfce.tfis_versao_xml", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_JUSTIFICATIVA", 255, "tfis_evento_nfce.tfis_justificativa", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_MOTIVO", 255, "tfis_evento_nfce.tfis_motivo", "true"},
    {"TFIS_EVENTO_NFCE.TFIS_HORA", 8, "tfis_evento_nfce.tfis_hora", "true"},
    {"TLOG_OPERACOES_FISCAL.TLOG_SERIAL_ECF_FK_PK", 20,
     "toperacao_nfiscal.numero_serie_impressora_uk", "true"},
    {"TLOG_OPERACOES_FISCAL.TLOG_DESCRICAO", 200, "toperacao_nfiscal.descricao", "true"},
    {"TLOG_OPERACOES_FISCAL.TLOG_MOTIVO", 200, "toperacao_nfiscal.motivo", "true"},
    {"TLOG_OPERACOES_FISCAL.TLOG_TIPO_OPER_PK", 10, "toperacao_nfiscal.tipo", "true"},
    {"TLOG_OPERACOES_FISCAL.TLOG_CODIGO_PRI_FK", 20, "toperacao_nfiscal.codigo_pri_fkn", "true"},
    {"TLOG_OPERACOES_FISCAL.TLOG_CODIGO_SEC_FK", 20, "toperacao_nfiscal.codigo_sec_fkn", "true"},
    {"TLOG_OPERACOES_FISCAL.TLOG_CHAVE_FK", 20, "toperacao_nfiscal.motivo_fkn", "true"},
    {"TFIS_REGISTRO60M.TFIS_NUMERO_SERIE_PK;TFIS_REGISTRO60A.TFIS_NUMERO_SERIE_PK", 20,
     "treducaoz.numero_serie_impressora_uk", "true"},
    {"TFIS_REGISTRO60M.TFIS_NFCE", 1, "treducaoz.virtual", "true"},
};

// `tamanho` characters taken in turn from `letras`.
QString preenchido(const QString &letras, int tamanho)
{
    QString texto;
    // The length so far is the index of the next letter, wrapped by the remainder: with 10 letters
    // and a length of 12, the indexes run 0 to 9, then 0 and 1. A `tamanho` of 0 gives an empty
    // text; `letras` must not be empty, as the remainder would divide by zero.
    while (texto.size() < tamanho)
        texto += letras.at(texto.size() % letras.size());
    return texto;
}

// The base gives the store, the central database, the log and the transaction module; the tests
// here differ only in the letters they hand to copiarEComparar.
class ColunasTexto : public Transacao
{
protected:
    // Fills every column of kColunas with `letras` to its length, runs the copies twice and
    // compares each central value with it.
    void copiarEComparar(const QString &letras)
    {
        VendaLoja cupom = VendaLoja::cupom(400, 5);
        // kColunas expects nome_consumidor and documento_consumidor on this sale, and their source
        // is the consumer's own table.
        cupom.consumidor = true;
        cupom.pagamentos[0].tipo = 7;
        cupom.pagamentos[0].tefNsu = QStringLiteral("123");
        // The kind "R" makes this the service sale, the one on which nsu_servico is checked; its
        // NSU is replaced by the fill.
        VendaLoja servico = VendaLoja::cupom(401, 5, QStringLiteral("R"));
        servico.nsu = QStringLiteral("77");
        // The kind "SC" makes this the insurance sale. It needs a consumer as well, since the
        // address, phone and personal columns are checked on it.
        VendaLoja seguro = VendaLoja::cupom(402, 5, QStringLiteral("SC"));
        seguro.consumidor = true;
        VendaLoja cheque = VendaLoja::cupom(403, 5);
        cheque.pagamentos[0].tipo = 2;
        // Read once, so the event and day-close rows share one date even if midnight passes while
        // the statements are built.
        const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The order matters: the inserts come first and the fills after them, as an UPDATE reaches
        // only rows that already exist.
        QStringList sql;
        for (const VendaLoja *v : {&cupom, &servico, &seguro, &cheque})
            sql << v->sql();
        // Short texts such as '1' and 'SV2' only let the row be inserted; the fills replace them.
        // The unit, the cash register, the date and the other numbers stay as written here.
        sql << QStringLiteral(
                   "INSERT INTO TFIS_PDV_EVENTOS (TFIS_UNIDADE, TFIS_CNPJ, TFIS_CAIXA, "
                   "TFIS_MOVIMENTO, TFIS_SERIAL_VIRTUAL, TFIS_NFE_SERIE, TFIS_NFE_MODELO) VALUES "
                   "(21, '1', 2, '%1', 'SV2', '1', '65');")
                   .arg(hoje)
            << QStringLiteral(
                   "INSERT INTO TFIS_EVENTO_NFCE (TFIS_UNIDADE_FK_PK, TFIS_SERIAL_VECF_PK, "
                   "TFIS_SERIE_NOTA_PK, TFIS_NUMERO_NOTA_PK, TFIS_STATUS_SEFAZ_PK, TFIS_CAIXA, "
                   "TFIS_DATA, TFIS_COO) VALUES (21, 'SER9', '1', 7, 100, 2, '%1', 7);")
                   .arg(hoje)
            << QStringLiteral("INSERT INTO TLOG_OPERACOES_FISCAL (ID_SEQUENCIAL_QUARVEL, "
                              "TLOG_SEQUENCIA_PK, TLOG_NUMERO_CUPOM_PK, TLOG_CAIXA_FK_PK, "
                              "TLOG_DATA_PK, TLOG_HORA_PK, TLOG_VALOR) VALUES (1, 1, 500, 2, "
                              "'%1', '08:00:00', 12.5);")
                   .arg(hoje)
            << QStringLiteral(
                   "INSERT INTO TFIS_REGISTRO60M (TFIS_UNIDADE_FK_PK, TFIS_DATA_EMISSAO_PK, "
                   "TFIS_NUMERO_SERIE_PK, TFIS_NUMERO_MAQUINA_PK, TFIS_CONTADOR_REDUCAO_Z, "
                   "TFIS_CAIXA_FK_PK, TFIS_VENDA_BRUTA, TFIS_VALOR_TOTALIZADOR, "
                   "TFIS_HORA_EMISSAO_RZ) VALUES (21, '%1', 'ECF', 3, 100, 2, 10, 500, "
                   "'22:10:05');")
                   .arg(hoje)
            << QStringLiteral(
                   "INSERT INTO TFIS_REGISTRO60A (TFIS_UNIDADE_FK_PK, TFIS_DATA_EMISSAO_PK, "
                   "TFIS_NUMERO_SERIE_PK, TFIS_SITUACAO_TRIBUTARIA_PK, TFIS_TOTALIZADOR_PARCIAL) "
                   "VALUES (21, '%1', 'ECF', '1700', 10);")
                   .arg(hoje);
        // Holds the expected text by central column, so the comparison after the copies needs no
        // second call to preenchido.
        QHash<QString, QString> esperados;
        for (const Coluna &c : kColunas) {
            // Columns named for hours, dates or numbers get letters too, so this holds only while
            // the copies pass them on as plain text, with no parsing on the way.
            const QString valor = preenchido(letras, c.tamanho);
            QByteArray bytes;
            // A failed conversion ends the helper here, before anything is written to the store.
            ASSERT_TRUE(bytesWin1252(valor, &bytes));
            // The bytes go in as a hexadecimal literal marked _OCTETS, so Firebird doesn't convert
            // them from the character set of the isql session. For the 3 characters of
            // TNOT_CST_PIS, "çÇã" becomes x'e7c7e3'.
            for (const QString &coluna : QString::fromLatin1(c.loja).split(u';'))
                sql << QStringLiteral("UPDATE %1 SET %2 = _OCTETS x'%3';")
                           .arg(coluna.section(u'.', 0, 0), coluna.section(u'.', 1),
                                QString::fromLatin1(bytes.toHex()));
            esperados.insert(QString::fromLatin1(c.central), valor);
        }
        // The store has to be complete before the first executarPasso, so the inserts and the
        // fills go in as one script.
        m_loja->isql(sql.join(u'\n'));
        // A day-close already in the central database would add its value to the queries whose
        // condition is "true", so both tables are emptied, the items before the closes they belong
        // to. The 'S' turns the day-close on for the stores.
        sqlCentral(QStringLiteral("DELETE FROM treducaoz_item; DELETE FROM treducaoz; "
                                  "UPDATE tloja_sap SET ativa_reducaoz = 'S'"));
        // The module was built on *m_parametros, so it is released before configurar runs and
        // built again on the parameters that follow from it.
        m_dm.reset();
        configurar(QStringLiteral("AtivaReducaoZ=1\n"));
        m_dm = std::make_unique<TdtmTransacaoLoja>(*m_parametros, m_log.escrita());
        // The same 1021 goes to the day-close module below, so both copy for one store.
        m_dm->setInfoLoja(1021, 77);
        TdtmReducaoZLoja reducaoZ(*m_parametros, 55, 1021, m_log.escrita());

        // The second pass meets data that was already copied. If it inserted a row again,
        // string_agg would return two values with a comma between them and the comparison below
        // would fail.
        for (int passo = 0; passo < 2; ++passo) {
            m_dm->executarPasso();
            reducaoZ.executarPasso();
        }
        // A copy that fails reports it in the log, so an empty log rules out a pass that skipped
        // rows after an error.
        EXPECT_TRUE(m_log.entradas().isEmpty()) << m_log.texto().toStdString();
        for (const Coluna &c : kColunas) {
            const QString central = QString::fromLatin1(c.central);
            SCOPED_TRACE(c.loja);
            // Comparing the hexadecimal of the UTF-8 bytes keeps the client's encoding out of it
            // and makes control characters readable in a failure: "ç" is c3a7 on both sides. With
            // no matching row string_agg gives null, which can't equal the expected text, as no
            // declared length is zero.
            const QString lido = valor(
                QStringLiteral("SELECT string_agg(encode(convert_to(%1, 'UTF8'), 'hex'), ',') "
                               "FROM %2 WHERE %3")
                    .arg(central.section(u'.', 1), central.section(u'.', 0, 0),
                         QString::fromLatin1(c.linha)));
            EXPECT_EQ(lido.toStdString(), esperados.value(central).toUtf8().toHex().toStdString());
        }
        // This module is local to the helper, unlike m_dm, so its connections are closed here,
        // before it goes out of scope.
        reducaoZ.FecharConexoes();
    }
};

} // namespace

// Each of these letters takes one byte in Windows-1252 and two in UTF-8, so the 255 characters of
// TFIS_MOTIVO arrive as 510 bytes. A limit counted in bytes anywhere along the way would cut the
// text.
TEST_F(ColunasTexto, AccentedLettersFillingEachColumnArriveExactly)
{
    copiarEComparar(QStringLiteral("çÇãÃéÉõÕúÚ"));
}

// Windows-1252 assigns no character to the bytes 81, 8D, 8F, 90 and 9D. They are expected as the
// control characters of the same number, U+0081 as c281 in UTF-8, not as a question mark or a
// replacement character. The plain letters between them show whether a byte was dropped or
// shifted.
TEST_F(ColunasTexto, TheBytesTheCodePageLeavesUndefinedArriveExactly)
{
    copiarEComparar(QStringLiteral("\u0081a\u008Db\u008Fc\u0090d\u009De"));
}
