/*
 * Edits the billing parameters of one unit, a single row of TPAR_FATURAMENTO_ATACADO, and copies
 * that row to units that have none. The tables PageA and PageB drive the constructor: each row
 * becomes a dataset field, a column of the SELECT and update statements, and an edit kept in
 * FEdits. SearchRecord opens the row of the typed unit. The payment types are a checked list
 * outside the data binding, so dataset events load it and write it back. Edits are checked on
 * exit, and BeforeApply runs its own list of checks before the row is saved.
 */
#include "stores_pos/par_faturamento_atacado.h"

#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ntagselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// The kind decides two things that must agree: the type of the dataset field and the class of edit
// that build creates. Key is a numeric key, KeyText one stored as text.
enum class Kind { Date, Number, Number3, Money, Integer, Text, Memo, Flag, Tag, Key, KeyText };

// For text kinds `size` is the length of the dataset field. Integer, Text, Key and KeyText also
// use it as the typing limit of the edit; for dates and decimals it is 0 and not used.
struct Column
{
    const char *name;
    const char *caption;
    Kind kind;
    int size;
};

// The order here is the order on the screen. A new row needs nothing more for its field, SQL and
// edit, but a Tag row also needs an entry in `tagProviders`, and a Key or KeyText row one in
// `providers`; without it the edit gets a null provider.
const Column PageA[] = {
    {"TPAR_DATA_FATURAMENTO", "Data do faturamento atual", Kind::Date, 0},
    {"TPAR_PERC_DESC_MAXIMO_CAIXA", "Percentual máximo para desconto do caixa", Kind::Number, 0},
    {"TPAR_VALOR_DESC_MAXIMO_CAIXA", "Valor máximo para desconto no caixa", Kind::Money, 0},
    {"TPAR_CLIENTE_PADRAO_ASERV_FKN",
     "Informe o código do cliente padrão para venda no auto-serviço", Kind::Key, 10},
    {"TPAR_VEND_PADRAO_VAREJO_FKN",
     "Informe o código do vendedor padrão para venda no auto-serviço", Kind::Key, 4},
    {"TPAR_EMITE_LEITURAX_TROCA_PERI", "Realiza Leitura X no processo de Troca de Período",
     Kind::Flag, 1},
    {"TPAR_DIAS_TOLERANCIA_CAIXA",
     "Número de dias de tolerância p/ prazo no caixa s/ necessitar a senha do responsável",
     Kind::Integer, 3},
    {"TPAR_ALERTA_QUANT_MERC_VAREJO",
     "Quantidade para alerta na digitação do item do caixa off-line ", Kind::Number, 0},
    {"TPAR_MENSAGEM_RODAPE_CUPOM", "Mensagem padrão para cupom fiscal", Kind::Text, 96},
    {"TPAR_SEGUNDA_VIA_SANGRIA", "Imprime 2ª Via de Sangria no Caixa", Kind::Flag, 1},
    {"TPAR_TIPO_PAGAMENTO", "Formas de pagamento utilizadas pela empresa", Kind::Text, 200},
    {"TPAR_DIAS_VENC_RECARGA", "Número de dias para Vencimento Recarga de Celular", Kind::Integer,
     2},
    {"TPAR_DIAS_VENC_RECEBER_IBI", "Número de dias para Vencimento Saque", Kind::Integer, 2},
    {"TPAR_DIAS_VENC_PAGAR_IBI", "Número de dias para Vencimento Pagamento de Fatura",
     Kind::Integer, 2},
    {"TPAR_IDENT_CONSUMIDOR_ECF", "Quando informar os dados do Consumidor", Kind::Tag, 1},
    {"TPAR_TIPO_CODMERC_ECF", "Tipo de Impressão do Código da Mercadoria no Cupom Fiscal",
     Kind::Tag, 1},
    {"TPAR_ASSINATURA_SAT",
     "Assinatura CF-e-S@t - Zemora e cliente - NÃO USAR! Verificar na configuração do PDV",
     Kind::Memo, 500},
    {"TPAR_CUP_DESC_MIN", "Valor mínimo para cupom de desconto", Kind::Money, 0},
    {"TPAR_GRUPO_CELULAR", "Código Grupo Mercadoria - Celular", Kind::KeyText, 4},
    {"TPAR_VLR_IDENT_CONSUMIDOR", "Valor Limite para solicitar Consumidor no PDV", Kind::Money, 0},
    {"TPAR_ENVIA_PIS_COFINS_NFCE", "Envia informação de PIS/ COFINS NFC-e", Kind::Flag, 1},
    {"TPAR_USA_CARTAO_SENHA_SUP", "Supervisor Utiliza Cartão de Acesso", Kind::Flag, 1},
    {"TPAR_CODIGO_CUP_DESC_FKN", "Código para Cupom de Desconto no PDV", Kind::Key, 10},
    {"TPAR_CODIGO_BEEP_MERC_FKN", "Código para Beep de Mercadoria não Encontrada no PDV", Kind::Key,
     10},
    {"TPAR_EXPORTA_ESPHERA", "Unidade Exporta Dados para Esphera", Kind::Tag, 1},
    {"TPAR_CODIGO_REPRESENTANTE", "Código do Representante do Seguro/Garantia Estendida ",
     Kind::Text, 3},
    {"TPAR_FRANQUIA", "Franquia do Seguro", Kind::Number3, 0},
    {"TPAR_IOF", "IOF do Seguro/Garantia Estendida", Kind::Number3, 0},
    {"TPAR_REMUNERACAO_PERCENT_GE", "Percentual Remuneração GE", Kind::Number, 0},
    {"TPAR_REMUNERACAO_PERCENT_SG", "Percentual Remuneração SG", Kind::Number, 0},
    {"TPAR_FILIPETA_FID_FKN", "Arquivo Filipeta com Fidelidade", Kind::Key, 10},
    {"TPAR_FILIPETA_SEM_FID_FKN", "Arquivo Filipeta sem Fidelidade", Kind::Key, 10},
    {"TPAR_LIMITE_MIN_CANC_NFCE", "Limite Máximo Cancelamento NFCE", Kind::Integer, 4},
};

// TPAR_VENDA_IMEI_SOLIC_AUT is the row that puts the shared PNL_VENDA_IMEI on the page, and
// TPAR_VENDA_IMEI_FALHA only joins it. Removing the first would leave the panel outside the page's
// layout.
const Column PageB[] = {
    {"TPAR_BIN_PRIVATE_LABEL", "BIN de Validação do Private Label", Kind::Memo, 250},
    {"TPAR_UPC_CARTAO_PRESENTE", "UPC de Validação do Cartão Presente", Kind::Memo, 250},
    {"TPAR_REDE_CARTAO_PRESENTE", "Rede do Cartão Presente", Kind::KeyText, 20},
    {"TPAR_CARTAO_PARCELAMENTO_FK", "Cartão Padrão do Parcelamento", Kind::Key, 5},
    {"TPAR_PERMITE_MULTI_PAGAMENTO", "Permite Pagamento Multi Cartões?", Kind::Flag, 1},
    {"TPAR_EXIBE_QRCODE_PINPAD", "Exibe QRCODE da Carteira Digital no PINPAD?", Kind::Flag, 1},
    {"TPAR_UPC_SEM_VLR_FACE", "UPC de Validação GIFT sem Valor de Face", Kind::Memo, 250},
    {"TPAR_UTILIZA_MONITORACAO", "Utiliza a Monitoração de Dados DATADOG?", Kind::Flag, 1},
    {"TPAR_TEMPO_ENVIO_MONITORACAO", "Tempo de Envio dos Dados DATADOG", Kind::Integer, 4},
    {"TPAR_VALIDA_IMEI_PROXY", "Utiliza Validação do IMEI com o Proxy?", Kind::Flag, 1},
    {"TPAR_VENDA_IMEI_SOLIC_AUT", "Solicitar Senha IMEI?", Kind::Flag, 1},
    {"TPAR_VENDA_IMEI_FALHA", "Solicitar Senha IMEI ao Houver Falha?", Kind::Flag, 1},
};

// Read and written back unchanged.
const char *const Hidden[] = {"TPAR_CLIENTE_CONSUMIDOR_FKN",
                              "TPAR_EMITE_LEITURAX_ABERTURA",
                              "TPAR_PERMITE_DIG_PED_BLOQ",
                              "TPAR_LIBERA_PED_BLOQ_AVIST",
                              "TPAR_LIBERA_PED_BLOQ_DINH",
                              "TPAR_PADRAO_LEITURA_CODIGO",
                              "TPAR_TIPO_PREVIEW_CARTAO_PDV",
                              "TPAR_CONTROLE_PAF",
                              "TPAR_TIPO_CARGA",
                              "TPAR_EXIGE_NSU_CARTAO_MANUAL"};
// Matched to Hidden by position, so both arrays must keep the same length: the loop in the
// constructor counts over Hidden and would read past this one if it were shorter. Only the first
// column is a number.
const TNFieldType HiddenTypes[] = {TNFieldType::Integer, TNFieldType::String, TNFieldType::String,
                                   TNFieldType::String,  TNFieldType::String, TNFieldType::String,
                                   TNFieldType::String,  TNFieldType::String, TNFieldType::String,
                                   TNFieldType::String};

// The columns the copy to new stores takes from the shown store's row.
const char *const Copied[] = {
    "TPAR_TIPO_TIT_CONTA_REC1_FK",
    "TPAR_TIPO_TIT_CONTA_REC2_FK",
    "TPAR_TIPO_TIT_VENDA_VEICULO_FK",
    "TPAR_RECEBER_PAGAR_PK",
    "TPAR_DATA_FATURAMENTO",
    "TPAR_DATA_ULTIMO_FECHA_DIA",
    "TPAR_DATA_ULTIMO_FECHA_MES",
    "TPAR_REGISTRA_FALTAS",
    "TPAR_LIMPA_FALTAS",
    "TPAR_FATURA_PRECO_ANTERIOR",
    "TPAR_QUANTIDADE_ITENS_NOTA",
    "TPAR_CONTINUA_PAGINA_NOTA",
    "TPAR_SOMA_FRETE_VALOR_NOTA",
    "TPAR_ALIQUOTA_IMPOSTO_SERV",
    "TPAR_TIPO_CALCULO_IPI_VENDA",
    "TPAR_EMITE_ROMANEIO",
    "TPAR_VALOR_MINIMO_FATURAMENTO",
    "TPAR_VENDEDOR_GERA_ESTOQ_NEG",
    "TPAR_VALOR_LIMITE_VENDA_MERCAD",
    "TPAR_TIPO_TOTAL_PEDIDO_VENDA",
    "TPAR_FATURAMENTO_POR_CARGA",
    "TPAR_SOLIC_NUMERO_CARGA",
    "TPAR_DESCONT_MAXIMO_MERCAD",
    "TPAR_ACRESCI_MAXIMO_MERDCAD",
    "TPAR_EXIBE_MSG_FALTA_PEDIDO",
    "TPAR_SOLIC_INFO_COMPLEMEN",
    "TPAR_SOLIC_CODI_TRANSPORT",
    "TPAR_ORDEM_MERCAD_TELA",
    "TPAR_ORDEM_MERCAD_LISTA",
    "TPAR_ORDEM_MERCAD_NOTA",
    "TPAR_SOLIC_PROMOCAO",
    "TPAR_MERCADORIA_PROMOCAO",
    "TPAR_DIAS_TOLER_ATRASO",
    "TPAR_EXIBE_PEDIDOS_VENDEDOR",
    "TPAR_EXIBE_DADOS_ADIC_CLIENTE",
    "TPAR_EXIBE_TITULOS_CLIENTE",
    "TPAR_EXIBE_PEDIDO_CLIENTE",
    "TPAR_ALTERA_PEDIDO_LISTADO",
    "TPAR_REDUZ_PRC_MERCAD_PROMOC",
    "TPAR_FREQ_ALTERA_PRC_MERCAD",
    "TPAR_PERMITE_ALTER_PRC_PROMOC",
    "TPAR_PRC_ACIMA_ACRESCIMO",
    "TPAR_DEFAULT_ESTOQUE_NEGATIVO",
    "TPAR_VOLUMES_DIGITADOS",
    "TPAR_PESO_LIQ_DIGITADO",
    "TPAR_PESO_BRUTO_DIGITADO",
    "TPAR_IGUALA_PESO_DIGITACAO",
    "TPAR_INCLUI_ITEM_CONFERENCIA",
    "TPAR_DIGITA_QTDE_CONFERENCIA",
    "TPAR_STATUS_PED_APOS_CONF",
    "TPAR_DIGITA_LOTE_FABR_CONF",
    "TPAR_DIGITA_LOTE_FABR_ESPECIAL",
    "TPAR_IMPRIME_ETIQ_EMB",
    "TPAR_ETIQ_EMB_APOS_CONFERENCIA",
    "TPAR_SUGERE_VOLUMES_ETIQ_EMB",
    "TPAR_MODELO_ETIQ_EMB",
    "TPAR_INFORMA_SEPARADOR_CONF",
    "TPAR_INFORMA_EMBALADOR_CONF",
    "TPAR_USA_GENERICO",
    "TPAR_CANC_PEDIDO_CALCULADO",
    "TPAR_CANC_CALCULADO_NAO_IMPRES",
    "TPAR_ULT_EXPORTACAO_SINTEGRA",
    "TPAR_ORDEM_GERACAO_NOTA",
    "TPAR_USA_ROTINA_CONFERENCIA",
    "TPAR_USA_LINHA_VENDA",
    "TPAR_GERA_SEM_CONFERENCIA",
    "TPAR_LIMITE_DIAS_CANCELAMENTO",
    "TPAR_PRECO_COLIGADA",
    "TPAR_EXPORTA_CUSTO_COLIGADA",
    "TPAR_DATA_REDIR_COMISSAO",
    "TPAR_DATA_ULTIMO_CALC_COMISSAO",
    "TPAR_MODELO_PEDIDO_VENDA",
    "TPAR_CLIENTE_CONSUMIDOR_FKN",
    "TPAR_INFORMA_TIPO_ENTREGA",
    "TPAR_DIGITA_DATAS_PRODUTIV",
    "TPAR_CLIENTE_PADRAO_BALCAO_FKN",
    "TPAR_MODELO_NOTA_FISCAL_FKN",
    "TPAR_INFORMA_TIPO_PAGAMENTO",
    "TPAR_TIPO_PAGAMENTO",
    "TPAR_PERC_DESC_MAXIMO_CAIXA",
    "TPAR_VALOR_DESC_MAXIMO_CAIXA",
    "TPAR_PORTADOR_BANCO_BALCAO_FKN",
    "TPAR_DIAS_PERMANENCIA_ORCAMENT",
    "TPAR_CLIENTE_CONTRI_SEM_IE_FKN",
    "TPAR_DIAS_TOLERANCIA_CAIXA",
    "TPAR_EMITE_REDUCAOZ_FECHAMENTO",
    "TPAR_EMITE_LEITURAX_ABERTURA",
    "TPAR_EMITE_LEITURAX_TROCA_PERI",
    "TPAR_DATA_ULTIMA_AUDITORIA",
    "TPAR_CLIENTE_PADRAO_ASERV_FKN",
    "TPAR_VEND_PADRAO_VAREJO_FKN",
    "TPAR_PERCENT_CLASSE_A",
    "TPAR_PERCENT_CLASSE_B",
    "TPAR_PERMITE_DIG_PED_BLOQ",
    "TPAR_LIBERA_PED_BLOQ_AVIST",
    "TPAR_LIBERA_PED_BLOQ_DINH",
    "TPAR_DIAS_TOLER_CRED_BXA_CHQ",
    "TPAR_SAIDA_TIPO_VENDA",
    "TPAR_IMPRESSAO_SEQUENCIAL_NF",
    "TPAR_DESC_COND_VENDA_LOJA_ENTR",
    "TPAR_LOJA_ENTREGA_ESPECIAL",
    "TPAR_DIAS_LIM_COMPRA_MAXIMA",
    "TPAR_DIAS_LIM_FAT_PRECO_ANT",
    "TPAR_PERCENTUAL_ESTOQUE_VAREJO",
    "TPAR_REGRA_CLIENTE_SEM_ANVISA",
    "TPAR_SOMA_DESP_ACESSORIA_NF",
    "TPAR_PESO_PALETE_ROMANEIO",
    "TPAR_STATUS_EMITE_PEDIDO",
    "TPAR_TIPO_EXPORT_TIT_CR",
    "TPAR_TIPO_NIVEL_ATEND",
    "TPAR_TIPOS_PERMITE_DESC",
    "TPAR_CLIE_CO_MERC_ANTECIP",
    "TPAR_GERA_ACERTO_PRECO_MAN",
    "TPAR_TIPO_ACERTO_PADRAO_FKN",
    "TPAR_SEGUNDA_VIA_SANGRIA",
    "TPAR_SOLIC_SNH_CANC_ITEM_CXA",
    "TPAR_PADRAO_LEITURA_CODIGO",
    "TPAR_ALERTA_QUANT_MERC_VAREJO",
    "TPAR_MENSAGEM_RODAPE_CUPOM",
    "TPAR_QTDE_ITENS_SERVICO",
    "TPAR_USA_MOD_LOJA_LIVRE",
    "TPAR_FAIXA_INICIAL",
    "TPAR_FAIXA_FINAL",
    "TPAR_TIPO_PREVIEW_CARTAO_PDV",
    "TPAR_TIPO_CARGA",
    "TPAR_EXIGE_NSU_CARTAO_MANUAL",
    "TPAR_CONTROLE_PAF",
    "TPAR_CHAVE_PUBLICA_PAF",
    "TPAR_CHAVE_PRIVADA_PAF",
    "TPAR_DIAS_VENC_RECEBER_IBI",
    "TPAR_DIAS_VENC_PAGAR_IBI",
    "TPAR_IDENT_CONSUMIDOR_ECF",
    "TPAR_DIAS_VENC_RECARGA",
    "TPAR_TIPO_CODMERC_ECF",
    "TPAR_GERA_CARGA_OFFLINE",
    "TPAR_GRUPO_CELULAR",
    "TPAR_PERCENTUAL_SEGCEL",
    "TPAR_PROCESSAR_FORCE_INTEG",
    "TPAR_IMPRESSAO_DANFE_NFCE",
    "TPAR_ASSINATURA_SAT",
    "TPAR_URL_MONITOR_PDV",
    "TPAR_INTERVALO_MONITOR_PDV",
    "TPAR_VLR_IDENT_CONSUMIDOR",
    "TPAR_QUANTIDADE_VD_PDV",
    "TPAR_CUP_DESC_MIN",
    "TPAR_ENVIA_PIS_COFINS_NFCE",
    "TPAR_USA_CARTAO_SENHA_SUP",
    "TPAR_CODIGO_BEEP_MERC_FKN",
    "TPAR_CODIGO_CUP_DESC_FKN",
    "TPAR_EXPORTA_ESPHERA",
    "TPAR_CODIGO_REPRESENTANTE",
    "TPAR_FRANQUIA",
    "TPAR_IOF",
    "TPAR_REMUNERACAO_PERCENT_GE",
    "TPAR_REMUNERACAO_PERCENT_SG",
    "TPAR_FILIPETA_FID_FKN",
    "TPAR_FILIPETA_SEM_FID_FKN",
    "TPAR_LIMITE_MIN_CANC_NFCE",
    "TPAR_BIN_PRIVATE_LABEL",
    "TPAR_UPC_CARTAO_PRESENTE",
};

const QString SQL_CLIENTE =
    QStringLiteral("SELECT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO, "
                   "TCLI_CLIENTE.TCLI_FANTASIA FROM TCLI_CLIENTE");
// Only sellers linked to the unit bound to :UNIDADE are found, so a seller's code may be valid for
// one unit and unknown for another.
const QString SQL_VENDEDOR = QStringLiteral(
    "SELECT TVND_VENDEDOR.TVND_VENDEDOR_PK, TVND_VENDEDOR.TVND_NOME FROM TVND_VENDEDOR JOIN "
    "TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = "
    "TVND_VENDEDOR.TVND_VENDEDOR_PK WHERE TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = :UNIDADE");
const QString SQL_GRUPO = QStringLiteral(
    "SELECT TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK, TMER_GRUPO_MERCADORIA.TMER_DESCRICAO "
    "FROM TMER_GRUPO_MERCADORIA");
// PDV files of the login unit; the extension condition is added per lookup.
const QString SQL_ARQUIVO = QStringLiteral(
    "SELECT TPDV_UTILITS_FILES.TPDV_CODIGO, TPDV_UTILITS_FILES.TPDV_DESCRICAO, "
    "TPDV_UTILITS_FILES.TPDV_EXTENSAO FROM TPDV_UTILITS_FILES WHERE "
    "TPDV_UTILITS_FILES.TPDV_SEQUENCIA = 1 AND TPDV_UTILITS_FILES.TPDV_ATIVO = 'S' AND "
    "TPDV_UTILITS_FILES.TPDV_UNIDADE = :UNIDADE AND ");
const QString SQL_REDE =
    QStringLiteral("SELECT TTES_REDE_CARTAO.TTES_REDE_CARTAO_PK, TTES_REDE_CARTAO.TTES_NOME FROM "
                   "TTES_REDE_CARTAO");
// A card has to meet all the conditions to be offered. The comparison of the instalment limits
// also drops a card where either limit is null, since the comparison is then not true.
const QString SQL_CARTAO = QStringLiteral(
    "SELECT TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK, TTES_CARTAO_CREDITO.TTES_NOME FROM "
    "TTES_CARTAO_CREDITO WHERE TTES_CARTAO_CREDITO.TTES_UNIDADE_FK_PK = :UNIDADE AND "
    "TTES_CARTAO_CREDITO.TTES_OPERADORA_CARTAO_FKN IS NOT NULL AND "
    "TTES_CARTAO_CREDITO.TTES_STATUS = 'A' AND TTES_CARTAO_CREDITO.TTES_USA_TEF = 'S' AND "
    "TTES_CARTAO_CREDITO.TTES_DEBITO_CREDITO_AMBOS = 'C' AND "
    "TTES_CARTAO_CREDITO.TTES_PARCELA_FINAL >= TTES_CARTAO_CREDITO.TTES_PARCELA_INICIAL");

const QString SCupomSemImagem = QStringLiteral(
    "Ao informar o valor do cupom desconto é obrigatório selecionar o arquivo referente a imagem "
    "do cupom. ");
const QString SCupomSemValor = QStringLiteral(
    "Ao selecionar o arquivo referente a imagem do cupom é obrigatório informar o valor do cupom "
    "desconto . ");
const QString SConfirmaReplicar = QStringLiteral(
    "Confirma o cadastro dos parâmetros da(s) nova(s) Loja(s) com base na Loja selecionada?");
const QString SReplicar = QStringLiteral("Replicar &Parâmetros");
const QString SQrCode = QStringLiteral(
    "Informando 'S', irá exibir o QRCODE para pagamentos com carteira digital no PINPAD. Essa "
    "opção deve-se levar em consideração que a empresa contém equipamento adequado para a "
    "exibição do QRCODE. Caso não queira exibir no PINPAD, informando 'N', o PDV irá exibir na "
    "tela do PDV");

// Takes the code from a list line: "A - Dados do Consumidor" gives "A". Only the text before the
// first " - " counts, and a line without that separator is returned whole, trimmed.
QString tagCode(const QString &line)
{
    return line.section(QStringLiteral(" - "), 0, 0).trimmed();
}

// Blanks alone count as empty. An edit that is not a TNLineEdit, and a null pointer too, counts as
// filled, because the cast then gives null.
bool filled(QWidget *edit)
{
    if (auto *line = dynamic_cast<TNLineEdit *>(edit))
        return !line->Text().trimmed().isEmpty();
    return true;
}

} // namespace

// The order of the steps matters: fields and SQL come first because the edits bind to them, then
// the tag and key providers the edits are given, then the edits, and last the checks and
// connections, which look the edits up by column name.
TParFaturamentoAtacado::TParFaturamentoAtacado(QWidget *owner) : TTPLManParamForm(owner)
{
    setObjectName(QStringLiteral("ParFaturamentoAtacado"));
    setWindowTitle(QStringLiteral("Manutenção de Parâmetros de Faturamento"));

    // The main dataset; its statements are the form's own.
    QStringList names{QStringLiteral("TPAR_UNIDADE_FK_PK")};
    // The key column is added by hand, as it is in neither page table. `names` starts with it and
    // gathers every column for both the SELECT and the update statements.
    FQM_->AddField(names.first(), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TPAR_FATURAMENTO_ATACADO.TPAR_UNIDADE_FK_PK"));
    // Adding the field and its name in one place keeps the dataset and the SELECT list in step.
    // The origin ties the field to its table column.
    auto addField = [this, &names](const QString &name, TNFieldType type, int size) {
        TNField *f = FQM_->AddField(name, type, size);
        f->SetOrigin(QStringLiteral("TPAR_FATURAMENTO_ATACADO.") + name);
        names << name;
        return f;
    };
    std::vector<Column> shown(std::begin(PageA), std::end(PageA));
    shown.insert(shown.end(), std::begin(PageB), std::end(PageB));
    for (const Column &c : shown) {
        // Text, Memo, Flag, Tag and KeyText all fall to the default and stay strings; only these
        // pass on their size.
        TNFieldType type = TNFieldType::String;
        switch (c.kind) {
        case Kind::Date:
            type = TNFieldType::Date;
            break;
        case Kind::Number:
        case Kind::Number3:
            type = TNFieldType::Float;
            break;
        case Kind::Money:
            type = TNFieldType::Currency;
            break;
        case Kind::Integer:
        case Kind::Key:
            // Keys are 64-bit like the key fields of their lookups, which are LargeInt too unless
            // the key is text.
            type = TNFieldType::LargeInt;
            break;
        default:
            break;
        }
        TNField *f =
            addField(QLatin1String(c.name), type, type == TNFieldType::String ? c.size : 0);
        // The decimals shown must agree with those build allows in the edit: three for Number3,
        // two for Number and Money. With ",0.00" the value 1234.5 has two decimals, and with
        // ",0.000" three.
        if (c.kind == Kind::Number || c.kind == Kind::Money)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        else if (c.kind == Kind::Number3)
            f->SetDisplayFormat(QStringLiteral(",0.000"));
    }
    // These columns get no edit, yet they belong to the SELECT and the update statements like the
    // others. Text ones have a fixed field size of 20.
    for (int i = 0; i < int(std::size(Hidden)); ++i)
        addField(QLatin1String(Hidden[i]), HiddenTypes[i],
                 HiddenTypes[i] == TNFieldType::String ? 20 : 0);
    // The key is the only condition, so an opened dataset holds the row of one unit or none at
    // all.
    FQM_->SetSQL(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM TPAR_FATURAMENTO_ATACADO WHERE TPAR_UNIDADE_FK_PK = "
                                ":TPAR_UNIDADE_FK_PK"));
    // The statements are built from `names`, so this has to come after the last addField; a column
    // added later would be missing from them.
    FUpdateQM = ColumnUpdates(QStringLiteral("TPAR_FATURAMENTO_ATACADO"), names,
                              {QStringLiteral("TPAR_UNIDADE_FK_PK")});
    FUpdateQM.DeleteSQL.clear(); // a unit's parameters are kept
    FEditUnit->SetMaxLength(4);
    FUnitLabel->setText(QStringLiteral("Informar Unidade"));

    // Tag lists.
    auto tags = [this](const char *name, const QString &caption, const QStringList &lines) {
        // Each line is a code, " - " and a description. The edits that use these lists accept one
        // character, so a code has to be a single letter.
        auto *p = ManNamed(new TNTagProvider(this), name);
        p->SetCaption(caption);
        p->TagList().Strings() = lines;
        return p;
    };
    TAG_IDENT_CONSUMIDOR_ECF =
        tags("TAG_IDENT_CONSUMIDOR_ECF", QStringLiteral("Quando informar os dados do Consumidor"),
             {QStringLiteral("A - Dados do Consumidor ao Final (Padrão)"),
              QStringLiteral("B - Dados do Consumidor no Início")});
    TAG_TIPO_CODMERC_ECF =
        tags("TAG_TIPO_CODMERC_ECF", QStringLiteral("Tipo de Impressão do Código da Mercadoria"),
             {QStringLiteral("A - O que for carregado pelo PDV"),
              QStringLiteral("B - O Código de Barras"),
              QStringLiteral("C - Sempre o Código de Barras padrão")});
    TAG_EXPORTACAO_ESPHERA =
        tags("TAG_EXPORTACAO_ESPHERA", QStringLiteral("Exportação"),
             {QStringLiteral("N - Não exporta"), QStringLiteral("S - Exportação Esphera"),
              QStringLiteral("C - Exportação Control Shop")});

    // Lookups.
    auto lookup = [this](const char *name, const QString &sql, const QString &table,
                         const QStringList &fields, const QStringList &labels,
                         const QString &caption) {
        // The query is created without a session and belongs to the form. The first name in
        // `fields` is the key and the second the descriptive text; further ones, such as the
        // extension of a file, are extra columns of the lookup.
        auto *query = new TNQuery(nullptr, sql, this);
        for (int i = 0; i < fields.size(); ++i) {
            // Two lookups have text keys: the goods group and the card network. Their first field
            // is a string of 100 like the other columns, while every other key is a LargeInt
            // without a size. They belong to the two KeyText rows of the page tables.
            const bool textKey = fields.at(i) == QLatin1String("TMER_GRUPO_MERCADORIA_PK") ||
                                 fields.at(i) == QLatin1String("TTES_REDE_CARTAO_PK");
            TNField *f = query->AddField(
                fields.at(i), i == 0 && !textKey ? TNFieldType::LargeInt : TNFieldType::String,
                i == 0 && !textKey ? 0 : 100);
            f->SetDisplayLabel(labels.value(i));
            f->SetOrigin(table + QLatin1Char('.') + fields.at(i));
        }
        auto *p = ManNamed(new TNKeyProvider(this), name);
        p->SetQuery(query);
        QStringList keys;
        // The first two fields are numbered from 0 and written with their table. For the sellers
        // this gives "0=TVND_VENDEDOR.TVND_VENDEDOR_PK" and "1=TVND_VENDEDOR.TVND_NOME". A lookup
        // with one field would get one line.
        for (int i = 0; i < qMin(2, fields.size()); ++i)
            keys << QString::number(i) + QLatin1Char('=') + table + QLatin1Char('.') + fields.at(i);
        p->KeyList().Strings() = keys;
        p->SearchField = fields.first();
        p->InfoField = fields.value(1);
        p->Caption = caption;
        return p;
    };
    const QString loginUnit = QStringLiteral("UNIDADE");
    // Three rules choose the unit of a lookup. Files follow the unit of the logged-in user, cards
    // the unit of the row shown, and sellers the unit typed in FEditUnit. The login is read again
    // at each call, so nothing is fixed when the form is built.
    auto byLoginUnit = [this](TNKeyProvider &, TNQuery &q) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        q.SetParam(QStringLiteral("UNIDADE"), info.UnitID);
    };
    auto byRowUnit = [this](TNKeyProvider &, TNQuery &q) {
        // With the dataset open its own key counts, even if another number has been typed since.
        // With it closed the typed text is used, and toInt gives 0 for a text that is not a
        // number.
        q.SetParam(QStringLiteral("UNIDADE"),
                   FQM_->Active()
                       ? FQM_->FieldByName(QStringLiteral("TPAR_UNIDADE_FK_PK"))->AsInteger()
                       : FEditUnit->Text().trimmed().toInt());
    };
    KP_CLIENTE_ASERV = lookup(
        "KP_CLIENTE_ASERV", SQL_CLIENTE, QStringLiteral("TCLI_CLIENTE"),
        {QStringLiteral("TCLI_CLIENTE_PK"), QStringLiteral("TCLI_NOME_RAZAO"),
         QStringLiteral("TCLI_FANTASIA")},
        {QStringLiteral("Código"), QStringLiteral("Razão Social"), QStringLiteral("Fantasia")},
        QStringLiteral("Seleção de Cliente Padrão do Auto-Serviço"));
    KP_VENDEDOR = lookup("KP_VENDEDOR", SQL_VENDEDOR, QStringLiteral("TVND_VENDEDOR"),
                         {QStringLiteral("TVND_VENDEDOR_PK"), QStringLiteral("TVND_NOME")},
                         {QStringLiteral("Código"), QStringLiteral("Nome")},
                         QStringLiteral("Consulta de Vendedores"));
    // The unit is taken from the text at the moment of the lookup, so the list follows what is
    // typed in FEditUnit.
    KP_VENDEDOR->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
    };
    KEY_TMER_GRUPO_MERCADORIA =
        lookup("KEY_TMER_GRUPO_MERCADORIA", SQL_GRUPO, QStringLiteral("TMER_GRUPO_MERCADORIA"),
               {QStringLiteral("TMER_GRUPO_MERCADORIA_PK"), QStringLiteral("TMER_DESCRICAO")},
               {QStringLiteral("Código"), QStringLiteral("Descrição")},
               QStringLiteral("Consulta de Grupo de Mercadoria"));
    const QStringList fileFields{QStringLiteral("TPDV_CODIGO"), QStringLiteral("TPDV_DESCRICAO"),
                                 QStringLiteral("TPDV_EXTENSAO")};
    const QStringList fileLabels{QStringLiteral("Código"), QStringLiteral("Descrição"),
                                 QStringLiteral("Extensão")};
    const QString table = QStringLiteral("TPDV_UTILITS_FILES");
    // LOWER makes the stored extension match in any letter case, so ".BMP" is an image as well.
    const QString bmp = QStringLiteral("LOWER(TPDV_UTILITS_FILES.TPDV_EXTENSAO) = '.bmp'");
    // Anything but an image passes, so report files with ".fr3" are offered here too. A row with a
    // null extension is in none of these lists.
    const QString notBmp = QStringLiteral("LOWER(TPDV_UTILITS_FILES.TPDV_EXTENSAO) <> '.bmp'");
    const QString fr3 = QStringLiteral("LOWER(TPDV_UTILITS_FILES.TPDV_EXTENSAO) = '.fr3'");
    KP_CUPOM_DESC = lookup("KP_CUPOM_DESC", SQL_ARQUIVO + bmp, table, fileFields, fileLabels,
                           QStringLiteral("Consulta de Imagens para Cupom Desconto"));
    KP_BEEP_MERC =
        lookup("KP_BEEP_MERC", SQL_ARQUIVO + notBmp, table, fileFields, fileLabels,
               QStringLiteral("Consulta de Áudio para Beep de Mercadoria Não Encontrada"));
    KP_ARQUIVO_FILIPETA = lookup("KP_ARQUIVO_FILIPETA", SQL_ARQUIVO + fr3, table, fileFields,
                                 fileLabels, QStringLiteral("Consulta de Arquivos"));
    KP_ARQUIVO_SEM_FILIPETA =
        lookup("KP_ARQUIVO_SEM_FILIPETA", SQL_ARQUIVO + fr3, table, fileFields, fileLabels,
               QStringLiteral("Consulta de Arquivos"));
    for (TNKeyProvider *p :
         {KP_CUPOM_DESC, KP_BEEP_MERC, KP_ARQUIVO_FILIPETA, KP_ARQUIVO_SEM_FILIPETA})
        p->OnSetParams = byLoginUnit;
    KP_REDE_CARTAO_ = lookup("KP_REDE_CARTAO_", SQL_REDE, QStringLiteral("TTES_REDE_CARTAO"),
                             {QStringLiteral("TTES_REDE_CARTAO_PK"), QStringLiteral("TTES_NOME")},
                             {QStringLiteral("Código"), QStringLiteral("Nome")},
                             QStringLiteral("Consulta de Redes"));
    KP_CONSULTA_CARTAO_CREDITO =
        lookup("KP_CONSULTA_CARTAO_CREDITO", SQL_CARTAO, QStringLiteral("TTES_CARTAO_CREDITO"),
               {QStringLiteral("TTES_CARTAO_CREDITO_PK"), QStringLiteral("TTES_NOME")},
               {QStringLiteral("Código"), QStringLiteral("Nome")},
               QStringLiteral("Consulta de Cartões de Crédito"));
    KP_CONSULTA_CARTAO_CREDITO->OnSetParams = byRowUnit;
    Q_UNUSED(loginUnit);

    // build looks the provider up by column name; the nine entries cover each Key and KeyText row
    // of the two pages.
    const QHash<QString, TNKeyProvider *> providers{
        {QStringLiteral("TPAR_CLIENTE_PADRAO_ASERV_FKN"), KP_CLIENTE_ASERV},
        {QStringLiteral("TPAR_VEND_PADRAO_VAREJO_FKN"), KP_VENDEDOR},
        {QStringLiteral("TPAR_GRUPO_CELULAR"), KEY_TMER_GRUPO_MERCADORIA},
        {QStringLiteral("TPAR_CODIGO_CUP_DESC_FKN"), KP_CUPOM_DESC},
        {QStringLiteral("TPAR_CODIGO_BEEP_MERC_FKN"), KP_BEEP_MERC},
        {QStringLiteral("TPAR_FILIPETA_FID_FKN"), KP_ARQUIVO_FILIPETA},
        {QStringLiteral("TPAR_FILIPETA_SEM_FID_FKN"), KP_ARQUIVO_SEM_FILIPETA},
        {QStringLiteral("TPAR_REDE_CARTAO_PRESENTE"), KP_REDE_CARTAO_},
        {QStringLiteral("TPAR_CARTAO_PARCELAMENTO_FK"), KP_CONSULTA_CARTAO_CREDITO}};
    // Only Tag rows are listed. Flag rows share the yes/no list of DM_TAG and need no entry.
    const QHash<QString, TNTagProvider *> tagProviders{
        {QStringLiteral("TPAR_IDENT_CONSUMIDOR_ECF"), TAG_IDENT_CONSUMIDOR_ECF},
        {QStringLiteral("TPAR_TIPO_CODMERC_ECF"), TAG_TIPO_CODMERC_ECF},
        {QStringLiteral("TPAR_EXPORTA_ESPHERA"), TAG_EXPORTACAO_ESPHERA}};

    // The two pages.
    FPageControl->setTabText(0, QStringLiteral("Página (A)"));
    // The second page is made by hand to match the first, which the base form supplies. The inner
    // widget has its layout before setWidget is called, as QScrollArea requires, and
    // setWidgetResizable lets it follow the width of the page.
    auto *scrollB = new QScrollArea;
    scrollB->setWidgetResizable(true);
    auto *clientB = new QWidget;
    clientB->setLayout(new QVBoxLayout);
    scrollB->setWidget(clientB);
    FPageControl->addTab(scrollB, QStringLiteral("Página (B)"));
    // Both panels must exist before the rows of PageB are built, because three of those rows put
    // their edits inside them instead of directly on the page.
    PNL_TEMPO_ENVIO_MONITORACAO = ManPanel(clientB, "PNL_TEMPO_ENVIO_MONITORACAO");
    PNL_TEMPO_ENVIO_MONITORACAO->setLayout(new QVBoxLayout);
    PNL_VENDA_IMEI = ManPanel(clientB, "PNL_VENDA_IMEI");
    PNL_VENDA_IMEI->setLayout(new QVBoxLayout);

    // Turns one table row into a caption and an edit. It captures the constructor's locals by
    // reference, so it can be called only while the constructor runs; handlers that outlive it
    // capture `this` instead.
    auto build = [&, this](QWidget *page, const Column &c) {
        const QString name = QLatin1String(c.name);
        QWidget *parent = page;
        if (name == QLatin1String("TPAR_TEMPO_ENVIO_MONITORACAO")) {
            parent = PNL_TEMPO_ENVIO_MONITORACAO;
            // The panel joins the page when its first edit is built, which gives it the place of
            // that row among the others.
            page->layout()->addWidget(parent);
        } else if (name == QLatin1String("TPAR_VENDA_IMEI_SOLIC_AUT")) {
            parent = PNL_VENDA_IMEI;
            page->layout()->addWidget(parent);
        } else if (name == QLatin1String("TPAR_VENDA_IMEI_FALHA")) {
            parent = PNL_VENDA_IMEI;
        }
        parent->layout()->addWidget(ManLabel(parent, "", QString::fromUtf8(c.caption)));
        const QByteArray editName = QByteArray("EDT_") + c.name;
        // The payment types are several codes in one text column, which a bound edit cannot show.
        // The list is therefore not tied to FQM_: ShowTiposPagamento ticks its lines from the
        // field and the BeforePost handler writes the ticks back.
        if (name == QLatin1String("TPAR_TIPO_PAGAMENTO")) {
            EDT_TPAR_TIPO_PAGAMENTO = ManNamed(new TNTagSelection(parent), editName.constData());
            // Without DM_TAG the list gets no provider and no lines.
            if (DM_TAG) {
                EDT_TPAR_TIPO_PAGAMENTO->SetTagProvider(DM_TAG->TAG_TIPO_PAGAMENTO);
                EDT_TPAR_TIPO_PAGAMENTO->LoadTags();
            }
            EDT_TPAR_TIPO_PAGAMENTO->setMinimumHeight(200);
            parent->layout()->addWidget(EDT_TPAR_TIPO_PAGAMENTO);
            FEdits.insert(name, EDT_TPAR_TIPO_PAGAMENTO);
            return;
        }
        // Memos return early: they are bound to the field but have no exit handler and no lookup,
        // and no typing limit is set on them here.
        if (c.kind == Kind::Memo) {
            auto *memo = ManNamed(new TNDBMemo(parent), editName.constData());
            memo->SetDataSet(FQM_);
            memo->SetDataField(name);
            memo->setMaximumHeight(70);
            parent->layout()->addWidget(memo);
            FEdits.insert(name, memo);
            return;
        }
        // The part common to every other edit. Being generic, it returns the edit with its own
        // type, so each case can go on with the settings of its class. FEdits keeps the edit under
        // its column name, which is how the later steps and checks find it.
        auto bindEdit = [&](auto *edit) {
            edit->setObjectName(QLatin1String(editName));
            edit->SetDataSet(FQM_);
            edit->SetDataField(name);
            edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
            parent->layout()->addWidget(edit);
            FEdits.insert(name, edit);
            return edit;
        };
        switch (c.kind) {
        case Kind::Date: {
            auto *e = bindEdit(new TNDateDBEdit(parent));
            // The date is shown but cannot be changed here.
            e->setEnabled(false);
            break;
        }
        case Kind::Number:
        case Kind::Number3:
        case Kind::Money: {
            auto *e = bindEdit(new TNFloatDBEdit(parent));
            e->SetBaseSize(12);
            e->SetDecimalSize(c.kind == Kind::Number3 ? 3 : 2);
            // A minus sign can be typed in any decimal edit; refusing it is left to the checks
            // attached to single columns further down.
            e->SetNegative(true);
            break;
        }
        case Kind::Integer:
        case Kind::Text: {
            auto *e = bindEdit(new TNDBEdit(parent));
            if (c.size)
                e->SetMaxLength(c.size);
            break;
        }
        case Kind::Flag:
        case Kind::Tag: {
            auto *e = bindEdit(new TNTagDBEdit(parent));
            // A Flag falls back to a null provider when DM_TAG is missing; a Tag takes its list
            // from the form and does not depend on DM_TAG.
            e->SetTagProvider(c.kind == Kind::Tag ? tagProviders.value(name)
                                                  : (DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr));
            e->SetMaxLength(1);
            // A typed "s" becomes "S". The code depends on this, since ShowDependentPanels and
            // BeforeApply compare with a capital "S" only.
            e->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
            e->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
            e->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
            break;
        }
        case Kind::Key:
        case Kind::KeyText: {
            auto *e = bindEdit(new TNKeyDBEdit(parent));
            e->SetMaxLength(c.size);
            e->SetKeyProvider(providers.value(name));
            // A numeric key filters the typing through TPLKeyFilterNumber, while a text key
            // accepts letters and turns them into capitals.
            if (c.kind == Kind::Key)
                e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
            else
                e->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
            e->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
            e->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
            break;
        }
        default:
            break;
        }
    };
    // Both loops must be finished before the checks below, because those look for edits that exist
    // only once build has run for their row.
    QWidget *clientA = FScrollBox0->widget();
    for (const Column &c : PageA)
        build(clientA, c);
    for (const Column &c : PageB)
        build(clientB, c);

    // Checks on exit (repeated on apply).
    auto validate = [this](const char *column, std::function<void(QWidget *)> check) {
        // Attaches a check to the edit of a column. The two edit families have no common
        // OnValidate, so each is tried in turn; an edit of neither kind gets no check. The check
        // is copied into the handler and so outlives the constructor.
        QWidget *e = Edit(QLatin1String(column));
        if (auto *line = dynamic_cast<TNLineEdit *>(e))
            line->OnValidate = [check](QWidget *s) { check(s); };
        else if (auto *f = dynamic_cast<TNCustomFloatEdit *>(e))
            f->OnValidate = [check](QWidget *s) { check(s); };
    };
    // BeforeApply has a list of its own, so a column added to one of these groups is checked again
    // on apply only if it is also named there.
    for (const char *c : {"TPAR_PERC_DESC_MAXIMO_CAIXA", "TPAR_VALOR_DESC_MAXIMO_CAIXA",
                          "TPAR_ALERTA_QUANT_MERC_VAREJO", "TPAR_CUP_DESC_MIN"})
        validate(c, [this](QWidget *s) { TPLForceValidateNegative(s); });
    for (const char *c : {"TPAR_DIAS_TOLERANCIA_CAIXA", "TPAR_DIAS_VENC_RECARGA",
                          "TPAR_DIAS_VENC_RECEBER_IBI", "TPAR_DIAS_VENC_PAGAR_IBI"})
        validate(c, [this](QWidget *s) { TPLForceValidateZero(s); });
    for (const char *c : {"TPAR_MENSAGEM_RODAPE_CUPOM", "TPAR_VLR_IDENT_CONSUMIDOR"})
        validate(c, [this](QWidget *s) { TPLForceValidateEmpty(s); });
    for (const char *c :
         {"TPAR_EMITE_LEITURAX_TROCA_PERI", "TPAR_SEGUNDA_VIA_SANGRIA", "TPAR_IDENT_CONSUMIDOR_ECF",
          "TPAR_TIPO_CODMERC_ECF", "TPAR_ENVIA_PIS_COFINS_NFCE", "TPAR_USA_CARTAO_SENHA_SUP",
          "TPAR_EXPORTA_ESPHERA", "TPAR_PERMITE_MULTI_PAGAMENTO", "TPAR_EXIBE_QRCODE_PINPAD",
          "TPAR_UTILIZA_MONITORACAO", "TPAR_VALIDA_IMEI_PROXY"})
        validate(c, [this](QWidget *s) { TPLForceValidateTag(s); });
    // On exit keys go through TPLValidateKeyExist, while BeforeApply calls
    // TPLForceValidateKeyExist for the ones it lists. The two are not interchangeable, so keep the
    // difference when a key is added.
    for (const char *c :
         {"TPAR_CLIENTE_PADRAO_ASERV_FKN", "TPAR_VEND_PADRAO_VAREJO_FKN", "TPAR_GRUPO_CELULAR",
          "TPAR_CODIGO_CUP_DESC_FKN", "TPAR_CODIGO_BEEP_MERC_FKN", "TPAR_FILIPETA_FID_FKN",
          "TPAR_FILIPETA_SEM_FID_FKN", "TPAR_REDE_CARTAO_PRESENTE", "TPAR_CARTAO_PARCELAMENTO_FK"})
        validate(c, [this](QWidget *s) { TPLValidateKeyExist(s); });

    // Key filters.
    for (const char *c : {"TPAR_DIAS_TOLERANCIA_CAIXA", "TPAR_DIAS_VENC_RECARGA",
                          "TPAR_DIAS_VENC_RECEBER_IBI", "TPAR_DIAS_VENC_PAGAR_IBI"})
        static_cast<TNDBEdit *>(Edit(QLatin1String(c)))->OnKeyPress = [](QWidget *, QChar &k) {
            // Typing arrives one character at a time, and setting it to a null QChar discards it.
            // Backspace, tab and return come the same way, so they must be in the list for those
            // keys to work.
            static const QString allowed = QStringLiteral(" &(\b\t\r");
            if (!k.isDigit() && !allowed.contains(k))
                k = QChar();
        };
    static_cast<TNDBEdit *>(Edit(QStringLiteral("TPAR_TEMPO_ENVIO_MONITORACAO")))->OnKeyPress =
        [](QWidget *, QChar &k) {
            // Here just the digits and backspace pass; anything else is discarded.
            if (!k.isDigit() && k != QLatin1Char('\b'))
                k = QChar();
        };
    // The NFC-e cancellation limit drops every non-digit as it is typed.
    static_cast<TNDBEdit *>(Edit(QStringLiteral("TPAR_LIMITE_MIN_CANC_NFCE")))->OnKeyPress =
        [](QWidget *, QChar &k) {
            if (!k.isDigit() && k != QLatin1Char('\b'))
                k = QChar();
        };

    // Dependent panels.
    for (const char *c : {"TPAR_UTILIZA_MONITORACAO", "TPAR_VALIDA_IMEI_PROXY"})
        connect(static_cast<TNTagDBEdit *>(Edit(QLatin1String(c))), &QLineEdit::textChanged, this,
                [this] { ShowDependentPanels(); });

    Edit(QStringLiteral("TPAR_EXIBE_QRCODE_PINPAD"))->setToolTip(SQrCode);

    // The caption and the enabled state are not fixed here; UpdateButtons sets them from the
    // number of units still without parameters.
    btnReplicar =
        ManButton(FButtonsPanel, "btnReplicar", SReplicar, [this] { btnReplicarClick(); });
}

void TParFaturamentoAtacado::NFormCreate()
{
    // The base form goes first, and the handlers of this form are then added to the dataset events
    // through FMan.
    TTPLManParamForm::NFormCreate();
    // A new row has no key yet, so it takes the typed unit. The payment list is read again as
    // well, since it would otherwise keep the ticks of the row shown before.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        q.FieldByName(QStringLiteral("TPAR_UNIDADE_FK_PK"))
            ->SetValue(FEditUnit->Text().trimmed().toInt());
        ShowTiposPagamento();
    }));
    // Opening and starting an edit both bring the unbound parts back in line with the field
    // values: the ticks of the payment list and the two panels.
    for (auto event : {&TNQuery::AfterOpen, &TNQuery::AfterEdit})
        FMan.After(event, FHandlers.Guard([this](TNQuery &) {
            ShowTiposPagamento();
            ShowDependentPanels();
        }));
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        // Rebuilds the column from the ticks just before the row is posted: with the lines "A - x"
        // and "C - y" ticked the field gets "A, C". With nothing ticked it gets null, not an empty
        // text.
        QStringList codes;
        QListWidget *list = EDT_TPAR_TIPO_PAGAMENTO->CheckList();
        for (int i = 0; i < EDT_TPAR_TIPO_PAGAMENTO->Count(); ++i)
            if (EDT_TPAR_TIPO_PAGAMENTO->Checked(i))
                codes << tagCode(list->item(i)->text());
        q.FieldByName(QStringLiteral("TPAR_TIPO_PAGAMENTO"))
            ->SetValue(codes.isEmpty() ? QVariant() : QVariant(codes.join(QStringLiteral(", "))));
    }));
    // Sets the panels once for the state without an open row.
    ShowDependentPanels();
}

void TParFaturamentoAtacado::SearchRecord()
{
    // The base step runs outside the try block, so an exception from it passes straight through
    // without the clean-up below.
    TTPLManParamForm::SearchRecord();
    try {
        // The dataset is closed before its parameter changes, and opening it again reads the row
        // of the newly typed unit. A text that is not a number searches for unit 0.
        FQM_->Close();
        FQM_->SetParam(QStringLiteral("TPAR_UNIDADE_FK_PK"), FEditUnit->Text().trimmed().toInt());
        FQM_->Open();
    } catch (...) {
        // On any failure the form must not stay half open: the dataset is closed and the mode set
        // to 1 before the error goes on to the caller.
        FQM_->Close();
        SetMode(1);
        throw;
    }
}

void TParFaturamentoAtacado::UpdateButtons()
{
    TTPLManParamForm::UpdateButtons();
    const int state = GetState();
    // The payment list is not bound to the dataset, so it does not follow the dataset's state by
    // itself and is switched here.
    EDT_TPAR_TIPO_PAGAMENTO->setEnabled(state >= 2);
    // The count runs a query, so it is made only in state 1, the one state in which the copy is
    // allowed. With 3 units missing the caption ends in " - 3"; with none it is the plain text and
    // the button is disabled.
    const int missing = state == 1 ? UnitsWithoutParameters() : 0;
    btnReplicar->setText(missing > 0 ? SReplicar + QStringLiteral(" - ") + QString::number(missing)
                                     : SReplicar);
    btnReplicar->setEnabled(state == 1 && missing > 0);
}

int TParFaturamentoAtacado::UnitsWithoutParameters()
{
    // Without a session there is nothing to count, and the 0 keeps the copy button disabled.
    TNSession *session = GetDatabase();
    if (!session)
        return 0;
    // The condition is the same as in the query of btnReplicarClick. They have to change together,
    // or the number on the button would differ from the units the copy reaches.
    return SelectCount(*session, QStringLiteral("TUND_UNIDADE"),
                       QStringLiteral("NOT EXISTS (SELECT 1 FROM TPAR_FATURAMENTO_ATACADO P WHERE "
                                      "P.TPAR_UNIDADE_FK_PK = TUND_UNIDADE.TUND_UNIDADE_PK)"));
}

void TParFaturamentoAtacado::ShowTiposPagamento()
{
    // With no open row the ticks are left as they are.
    if (!FQM_->Active())
        return;
    const QString stored = FQM_->FieldByName(QStringLiteral("TPAR_TIPO_PAGAMENTO"))->AsString();
    QListWidget *list = EDT_TPAR_TIPO_PAGAMENTO->CheckList();
    for (int i = 0; i < EDT_TPAR_TIPO_PAGAMENTO->Count(); ++i) {
        const QString code = tagCode(list->item(i)->text());
        // A stored "A, C" ticks the lines with the codes A and C. The test is a plain search
        // within the text, so it needs codes of which none is part of another. The empty code is
        // excluded because every text contains the empty text.
        EDT_TPAR_TIPO_PAGAMENTO->SetChecked(i, !code.isEmpty() && stored.contains(code));
    }
}

void TParFaturamentoAtacado::ShowDependentPanels()
{
    auto flag = [this](const char *column) {
        // Reads the text of the edit and not the field, since textChanged arrives while the user
        // is still typing.
        return static_cast<TNTagDBEdit *>(Edit(QLatin1String(column)))->Text().trimmed() ==
               QLatin1String("S");
    };
    ExpandPanels({PNL_TEMPO_ENVIO_MONITORACAO}, flag("TPAR_UTILIZA_MONITORACAO"), false);
    ExpandPanels({PNL_VENDA_IMEI}, flag("TPAR_VALIDA_IMEI_PROXY"), false);
}

// Runs one check and, if it throws, brings the edit into view before passing the error on.
// BeforeApply uses it because the edit that fails may be on the page not shown.
template <class F> void TParFaturamentoAtacado::checkOnPage(QWidget *control, F check)
{
    try {
        check(control);
    } catch (...) {
        // Climbs from the edit through its parents until one is a page of the tab control; indexOf
        // gives -1 for every other widget. This also works for edits inside the nested panels.
        for (QWidget *w = control; w; w = w->parentWidget()) {
            const int page = FPageControl->indexOf(w);
            if (page >= 0) {
                FPageControl->setCurrentIndex(page);
                break;
            }
        }
        // Focus comes after the page change, because a widget on a hidden page cannot take it.
        control->setFocus();
        // Rethrowing is what stops the apply; without it the row would be saved in spite of the
        // failed check.
        throw;
    }
}

void TParFaturamentoAtacado::BeforeApply(TNQuery *dataSet)
{
    TTPLManParamForm::BeforeApply(dataSet);
    auto e = [this](const char *column) { return Edit(QLatin1String(column)); };
    // `check` is a pointer to a method of the base form, so each call below names just the column
    // and the rule. A failed check throws, which means the user sees one message at a time, the
    // first in this order.
    auto run = [this, e](const char *column, void (TTPLDataForm::*check)(QWidget *)) {
        checkOnPage(e(column), [this, check](QWidget *w) { (this->*check)(w); });
    };
    run("TPAR_PERC_DESC_MAXIMO_CAIXA", &TTPLDataForm::TPLForceValidateNegative);
    run("TPAR_VALOR_DESC_MAXIMO_CAIXA", &TTPLDataForm::TPLForceValidateNegative);
    run("TPAR_DIAS_TOLERANCIA_CAIXA", &TTPLDataForm::TPLForceValidateZero);
    run("TPAR_EMITE_LEITURAX_TROCA_PERI", &TTPLDataForm::TPLForceValidateTag);
    // An exit check runs only when the user leaves the edit, so a key never visited is first
    // tested here.
    run("TPAR_CLIENTE_PADRAO_ASERV_FKN", &TTPLDataForm::TPLForceValidateKeyExist);
    run("TPAR_VEND_PADRAO_VAREJO_FKN", &TTPLDataForm::TPLForceValidateKeyExist);
    run("TPAR_SEGUNDA_VIA_SANGRIA", &TTPLDataForm::TPLForceValidateTag);
    run("TPAR_ALERTA_QUANT_MERC_VAREJO", &TTPLDataForm::TPLForceValidateNegative);
    run("TPAR_MENSAGEM_RODAPE_CUPOM", &TTPLDataForm::TPLForceValidateEmpty);
    run("TPAR_DIAS_VENC_PAGAR_IBI", &TTPLDataForm::TPLForceValidateZero);
    run("TPAR_DIAS_VENC_RECEBER_IBI", &TTPLDataForm::TPLForceValidateZero);
    run("TPAR_DIAS_VENC_RECARGA", &TTPLDataForm::TPLForceValidateZero);
    run("TPAR_IDENT_CONSUMIDOR_ECF", &TTPLDataForm::TPLForceValidateTag);
    run("TPAR_TIPO_CODMERC_ECF", &TTPLDataForm::TPLForceValidateTag);
    run("TPAR_GRUPO_CELULAR", &TTPLDataForm::TPLForceValidateKeyExist);
    run("TPAR_CARTAO_PARCELAMENTO_FK", &TTPLDataForm::TPLForceValidateKeyExist);
    run("TPAR_CUP_DESC_MIN", &TTPLDataForm::TPLForceValidateNegative);
    run("TPAR_USA_CARTAO_SENHA_SUP", &TTPLDataForm::TPLForceValidateTag);
    run("TPAR_PERMITE_MULTI_PAGAMENTO", &TTPLDataForm::TPLForceValidateTag);

    QWidget *image = e("TPAR_CODIGO_CUP_DESC_FKN");
    QWidget *minimum = e("TPAR_CUP_DESC_MIN");
    // The coupon image and its minimum value go together. Each half of the rule has its own
    // message and points to the edit left empty, as filled() sees it; both edits are read
    // directly, not through the dataset.
    checkOnPage(image, [&](QWidget *w) {
        RaiseValidationIf(SCupomSemImagem, !filled(w) && filled(minimum), w);
    });
    checkOnPage(minimum, [&](QWidget *w) {
        RaiseValidationIf(SCupomSemValor, filled(image) && !filled(w), w);
    });
    run("TPAR_UTILIZA_MONITORACAO", &TTPLDataForm::TPLForceValidateTag);
    // The sending time matters only when monitoring is on, and its panel follows the same flag.
    // Checking it always would stop the user at an edit whose panel is not expanded. The flag is
    // validated on the line before, so its value is settled by now.
    if (dataSet->FieldByName(QStringLiteral("TPAR_UTILIZA_MONITORACAO"))->AsString() ==
        QLatin1String("S"))
        run("TPAR_TEMPO_ENVIO_MONITORACAO", &TTPLDataForm::TPLForceValidateZero);
    run("TPAR_VALIDA_IMEI_PROXY", &TTPLDataForm::TPLForceValidateTag);
    // The same pattern for the IMEI questions: with anything but "S" in the flag, the two answers
    // are not checked.
    if (dataSet->FieldByName(QStringLiteral("TPAR_VALIDA_IMEI_PROXY"))->AsString() ==
        QLatin1String("S")) {
        run("TPAR_VENDA_IMEI_SOLIC_AUT", &TTPLDataForm::TPLForceValidateTag);
        run("TPAR_VENDA_IMEI_FALHA", &TTPLDataForm::TPLForceValidateTag);
    }
}

void TParFaturamentoAtacado::btnReplicarClick()
{
    // Only a saved row being shown can be the source: the copy reads the database, so changes not
    // yet applied would not be part of it.
    if (GetState() != 1 || !FQM_->Active())
        return;
    if (ShowDialog(SConfirmaReplicar, QStringLiteral("Confirma"), doYesNo, diQuestion, dbDefault) !=
        drYes)
        return;
    // The same list is used for the INSERT and for the SELECT, so target and source columns pair
    // up by position. A column not in Copied is left out of the INSERT and gets the default of the
    // table in the new row.
    QStringList columns;
    for (const char *c : Copied)
        columns << QLatin1String(c);
    const QString list = columns.join(QStringLiteral(", "));
    const QString sql =
        QStringLiteral("INSERT INTO TPAR_FATURAMENTO_ATACADO (TPAR_UNIDADE_FK_PK, ") + list +
        QStringLiteral(") SELECT CAST(:NOVA AS integer), ") + list +
        QStringLiteral(" FROM TPAR_FATURAMENTO_ATACADO WHERE TPAR_UNIDADE_FK_PK = "
                       "CAST(:ORIGEM AS integer)");
    // The source is the key of the open row and not the text of FEditUnit, which may have changed
    // since the search.
    const int source = FQM_->FieldByName(QStringLiteral("TPAR_UNIDADE_FK_PK"))->AsInteger();
    TNSession &session = *GetDatabase();
    TNQuery units(&session,
                  QStringLiteral("SELECT TUND_UNIDADE_PK FROM TUND_UNIDADE WHERE NOT EXISTS "
                                 "(SELECT 1 FROM TPAR_FATURAMENTO_ATACADO P WHERE "
                                 "P.TPAR_UNIDADE_FK_PK = TUND_UNIDADE.TUND_UNIDADE_PK) ORDER BY "
                                 "TUND_UNIDADE_PK"));
    units.AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Integer);
    units.Open();
    // The units are read into a list and the query is closed before the first insert, because each
    // insert changes the very condition the query selects by.
    QList<int> missing;
    for (units.First(); !units.Eof(); units.Next())
        missing << units.FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger();
    units.Close();
    // Each store's copy stands alone: those already made stay when a later one fails.
    try {
        for (int unit : missing) {
            // One transaction per unit. With 5, 7 and 9 missing and an error at 7, unit 5 keeps
            // its new row and 9 is not tried.
            TNTransaction transaction(session);
            session.ExecSQL(sql,
                            {{QStringLiteral("NOVA"), unit}, {QStringLiteral("ORIGEM"), source}});
            transaction.commit();
        }
    } catch (...) {
        // The button is refreshed before the error goes on, so in the example above it shows the 2
        // units still missing and the copy can be started again for those alone.
        UpdateButtons();
        throw;
    }
    UpdateButtons();
}
