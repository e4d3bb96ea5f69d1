/*
 * Creates the fixed choice lists of the shell as tag providers and shows a unit's billing payment
 * kinds in a panel beside a selection control. The constructor builds each list through provider()
 * from entries of the form "code - text". ShowBillingDefinitions reads the unit's stored kinds
 * from the database, matches them with a fixed table and fills a new panel, which a BesidePlacer
 * keeps next to the control. Panels belong to the form's widgets, so the module holds only guarded
 * pointers to them and deletes those still alive when it ends.
 */
#include "shell/modules/dm_tag.h"

#include "core/common/nprocs.h"
#include "core/db/nsql.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_system.h"
#include "ui/grids/ntagselection.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

// The constructor leaves this pointer alone; the destructor resets it only if it points to the
// module being destroyed.
TDM_TAG *DM_TAG = nullptr;

namespace {

// Decodes the literals as UTF-8, which entries such as "I - Indústria" need to keep their accents.
QStringList lines(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// The payment kinds the billing definitions list, in their order.
const char *const kBillingKinds[] = {
    "CT - Cartão",        "CP - Cheque Pré",       "CV - Cheque a Vista",  "BO - Boleto",
    "DN - Dinheiro",      "NP - Nota Promissória", "NC - Nota de Crédito", "TK - Ticket",
    "VD - Vale Desconto", "VC - Vale Compras",     "CR - Crediário",       "DP - Depósito",
    "IM - Imposto"};

// Keeps a panel beside `anchor` (to its right, as wide as it), wherever the layout moves it:
// placed once, a panel built before its page was laid out would stand over the anchor.
class BesidePlacer : public QObject
{
public:
    // The panel is the parent of the placer, so the two end together, and Qt drops the event
    // filter when its object is destroyed. The first call to place() gives the panel a position
    // before any event arrives.
    BesidePlacer(QWidget *anchor, QWidget *panel) : QObject(panel), m_anchor(anchor), m_panel(panel)
    {
        anchor->installEventFilter(this);
        place();
    }

protected:
    // Returns false so that the anchor still handles the event itself; true would swallow its
    // moves, resizes and shows. Show is watched as well as Move and Resize, so the place is taken
    // afresh when the page appears.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_anchor &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
             event->type() == QEvent::Show))
            place();
        return false;
    }

private:
    void place()
    {
        if (!m_anchor || !m_panel)
            return;
        // geometry() is in the coordinates of the anchor's parent, so the result fits only if
        // anchor and panel have the same parent. ShowBillingDefinitions sees to that by creating
        // the panel in the selection's parent.
        const QRect area = m_anchor->geometry();
        QWidget *parent = m_panel->parentWidget();
        // QRect::right() is left + width - 1, hence the + 1 to reach the true edge; the 10 is the
        // gap. An anchor at x 20 with width 200 has right() 219, so the panel starts at x 230 and
        // is also 200 wide.
        m_panel->setGeometry(area.right() + 1 + 10, area.top(), area.width(),
                             parent ? parent->height() : area.height());
    }

    // Guarded pointers turn null when a widget is destroyed, so place() can tell that the anchor
    // went before the panel.
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_panel;
};
} // namespace

// Each provider's object name repeats its member's name. A code has meaning only within its own
// list: "F" is a branch, female, a natural person, a supplier or fixed addressing, depending on
// the provider. `system` is kept only for its database session, which the lists themselves do not
// need.
TDM_TAG::TDM_TAG(TDM_SYSTEM &system, QObject *owner) : QObject(owner), m_system(system)
{
    setObjectName(QStringLiteral("DM_TAG"));
    TAG_TUNI_TIPO = provider(
        "TAG_TUNI_TIPO", QStringLiteral("Tipo de Unidade de Negócio"),
        lines({"O - Operador Logístico", "C - Comércio (Central)", "F - Comércio (Filial)",
               "I - Indústria", "S - Serviço", "D - Centro Distribuidor", "E - Depósito"}));
    // Ordered by the state's name and not by its code, which is why AP (Amapá) stands before AM
    // (Amazonas) and MT before MS.
    TAG_UF = provider("TAG_UF", QStringLiteral("Unidades Federativas"),
                      lines({"AC - Acre",
                             "AL - Alagoas",
                             "AP - Amapá",
                             "AM - Amazonas",
                             "BA - Bahia",
                             "CE - Ceará",
                             "DF - Distrito Federal",
                             "ES - Espírito Santo",
                             "GO - Goiás",
                             "MA - Maranhão",
                             "MT - Mato Grosso",
                             "MS - Mato Grosso do Sul",
                             "MG - Minas Gerais",
                             "PA - Pará",
                             "PB - Paraíba",
                             "PR - Paraná",
                             "PE - Pernambuco",
                             "PI - Piauí",
                             "RJ - Rio de Janeiro",
                             "RN - Rio Grande do Norte",
                             "RS - Rio Grande do Sul",
                             "RO - Rondônia",
                             "RR - Roraima",
                             "SC - Santa Catarina",
                             "SP - São Paulo",
                             "SE - Sergipe",
                             "TO - Tocantins"}));
    TAG_SEXO =
        provider("TAG_SEXO", QStringLiteral("Sexo"), lines({"M - Masculino", "F - Feminino"}));
    TAG_EST_CIVIL =
        provider("TAG_EST_CIVIL", QStringLiteral("Estado Civil"),
                 lines({"CA - Casado(a)", "SO - Solteiro(a)", "VI - Viúvo(a)", "OU - Outros"}));
    // Two answers only; TAG_SIM_NAO_OMIT below has the same S and N and adds O for a value left
    // out.
    TAG_SIM_NAO =
        provider("TAG_SIM_NAO", QStringLiteral("Sim/Não? "), lines({"S - Sim", "N - Não"}));
    TAG_TIPO_PESSOA = provider("TAG_TIPO_PESSOA", QStringLiteral("Pessoa Física ou Jurídica"),
                               lines({"F - Física", "J - Jurídica"}));
    TAG_TLOC_TIPO = provider("TAG_TLOC_TIPO", QStringLiteral("Tipo de Localização"),
                             lines({"CI - CEP da cidade", "LO - CEP de logradouro"}));
    TAG_TFOR_TIPO_COMPRA =
        provider("TAG_TFOR_TIPO_COMPRA", QStringLiteral("Selecione o tipo de compra"),
                 lines({"F - Fornecedor", "D - Distribuidor"}));
    TAG_PERIODO_ANALISE_COMPRA =
        provider("TAG_PERIODO_ANALISE_COMPRA", QStringLiteral("Período de análise de Compras"),
                 lines({"M - Mensal", "Q - Quinzenal"}));
    TAG_CLASSES_FISCAIS = provider(
        "TAG_CLASSES_FISCAIS", QStringLiteral("Classes Fiscais"),
        lines({"NO - Normal", "IS - Isento", "MI - Micro Empresa", "RU - Rural",
               "CO - Consumidor Final", "EC - ECF", "CL - Coligada", "IN - Indústria",
               "PF - Pessoa Fisica", "ZF - Zona Franca de Manaus", "SN - Simples Nacional"}));
    TAG_TIPO_SELECAO_M = provider("TAG_TIPO_SELECAO_M", QStringLiteral("Tipo de Seleção"),
                                  lines({"T - Todos", "S - Selecionados"}));
    TAG_TIPO_SELECAO_F = provider("TAG_TIPO_SELECAO_F", QStringLiteral("Tipo de Seleção"),
                                  lines({"T - Todas", "S - Selecionadas"}));
    // Two-letter codes repeat across lists too: CA is a wallet collection here and "Casado(a)" in
    // TAG_EST_CIVIL.
    TAG_TIPO_COBRANCA =
        provider("TAG_TIPO_COBRANCA", QStringLiteral("Consulta de Tipos de Cobrança"),
                 lines({"CA - Cobrança em Carteira", "CB - Cobrança Bancária"}));
    TAG_FATOR_PADRAO = provider("TAG_FATOR_PADRAO", QStringLiteral("Fator Padrão"),
                                lines({"D - Divisor", "M - Multiplicador"}));
    // N is a real choice, goods kept without any addressing scheme, and not a missing value.
    TAG_TIPO_ENDERECAMENTO =
        provider("TAG_TIPO_ENDERECAMENTO",
                 QStringLiteral("Consulta de Tipos de Endereçamento da Mercadoria no Estoque"),
                 lines({"F - Endereçamento Fixo", "M - Endereçamento Móvel",
                        "N - Não Utiliza Esquema de Endereçamento no Estoque"}));
    TAG_TIPO_DEMANDA_MERC = provider("TAG_TIPO_DEMANDA_MERC", QStringLiteral("Tipos de Demanda"),
                                     lines({"N - Normal", "S - Sazonal"}));
    // Counts from Sunday as 1 to Saturday as 7, while QDate::dayOfWeek() counts from Monday as 1
    // to Sunday as 7. Converting takes dayOfWeek() % 7 + 1: Sunday is 7 % 7 + 1 = 1 and Monday is
    // 1 % 7 + 1 = 2.
    TAG_DIAS_SEMANA = provider("TAG_DIAS_SEMANA", QStringLiteral("Dias da Semana"),
                               lines({"1 - Domingo", "2 - Segunda", "3 - Terça", "4 - Quarta",
                                      "5 - Quinta", "6 - Sexta", "7 - Sábado"}));
    // Chooses where the minimum order value comes from: PA takes it from the billing parameters,
    // CV from the sale condition itself. CV in the payment lists is a cheque instead.
    TAG_VALOR_MIN_COND_VENDA = provider("TAG_VALOR_MIN_COND_VENDA",
                                        QStringLiteral("Ciritério do Valor Mínimo Para Pedido"),
                                        lines({"PA - Utilizar Valores do Parâmetro de Faturamento",
                                               "CV - Utilizar Valores da Condição de Venda"}));
    // The letters run from best to worst, A to E.
    TAG_CONCEITO_CLIENTE_COND_VENDA =
        provider("TAG_CONCEITO_CLIENTE_COND_VENDA", QStringLiteral("Conceitos do Cliente"),
                 lines({"A - Ótimo", "B - Bom", "C - Razoável", "D - Regular", "E - Ruim"}));
    // Codes in the system's order; DC..NE, RA and EA share TAG_TIPO_NOTA_TEMP's texts (BO and
    // TV read differently).
    TAG_TIPOS_MOVIMENTACAO = provider(
        "TAG_TIPOS_MOVIMENTACAO", QStringLiteral("Tipos de Movimentação"),
        lines({"DC - Devolução de Clientes",
               "DF - Devolução a Fornecedor",
               "OS - Outras Saídas não Especificadas",
               "OE - Outras Entradas não Especificadas",
               "TS - Transferências de Estoques (Saídas)",
               "VM - Vendas de Mercadorias / Produção",
               "RE - Reclassificação de Mercadoria por Entrada",
               "RS - Reclassificação de Mercadoria por Saída",
               "BO - Bonificação, Doação ou Brinde - Saída",
               "VI - Venda de Ativo Imobilizado",
               "EV - Entrada de Vasilhame ou Sacaria",
               "TV - Retorno de Vasilhame ou Sacaria",
               "MV - Remessa de Vasilhame ou Sacaria",
               "DV - Devolução de Vasilhame ou Sacaria",
               "NE - Nota Fiscal Relativa a ECF",
               "VF - Remessa para Venda Fora (em veículo)",
               "RF - Retorno de Remessa para Venda Fora (em veículo)",
               "RA - Remessa para Depósito Fechado/Armazém Geral",
               "RG - Retorno Simbólico de Depósito Fechado/Armazém Geral",
               "EG - Entrada Simbólica de Depósito Fechado/Armazém Geral",
               "EA - Retorno de Remessa para Depósito Fechado/Armazém Geral",
               "RB - Retorno de Bonificação, Doação ou Brinde",
               "RC - Remessa para Conserto",
               "RM - Retorno de Mercadoria Remetida para Conserto",
               "RT - Remessa para Industrialização por Terceiros",
               "RP - Retorno de Industrialização por Terceiros",
               "RO - Remessa em Consignação",
               "SP - Lançamento Efetuado a Título de Baixa de Estoque Decorrente de Perda, "
               "Roubo ou Deterioração",
               "IM - Importação de Mercadorias",
               "CO - Compra para Comercialização",
               "EC - Entrada de Mercadoria em Consignação",
               "VO - Venda de Mercadoria Recebida em Consignação",
               "RX - Retorno de Mercadoria em Consignação",
               "CS - Compra para Uso e Consumo",
               "ET - Entrada de Transferência de Ativo Imobilizado",
               "SV - Saída de Transferência de Ativo Imobilizado",
               "SC - Saída para Uso e Consumo",
               "RR - Ressarcimento ICMS RET p/ Substituição Tributária",
               "RD - Remessa para Demonstração",
               "EP - Entrada de Produção do Estabelecimento",
               "EB - Entrada de Bonificação, Doação ou Brinde",
               "EM - Entrada de Amostra Grátis",
               "DE - Devolução de Remessa para Demonstração",
               "BE - Baixa de Estoque por Consumo Interno",
               "PS - Prestação de Serviço",
               "RI - Remessa para Industrialização",
               "TI - Transferência de Ativo Imobilizado",
               "TE - Transferência de Estoque - Entrada"}));
    // TS and VM are also codes of TAG_TIPOS_MOVIMENTACAO, offered here alone and with shorter
    // texts. A change of either code has to be made in both lists.
    TAG_NATUREZA_MOVIMENTACAO =
        provider("TAG_NATUREZA_MOVIMENTACAO", QStringLiteral("Natureza da Movimentação"),
                 lines({"TS - Transferência de Mercadorias", "VM - Vendas de Mercadorias"}));
    TAG_SIM_NAO_OMIT = provider("TAG_SIM_NAO_OMIT", QStringLiteral("Sim / Não / Omitido"),
                                lines({"S - Sim", "N - Não", "O - Omitido"}));
    TAG_TIPO_VENDA_PADRAO = provider("TAG_TIPO_VENDA_PADRAO", QStringLiteral("Tipos de Venda"),
                                     lines({"N - Normal", "P - Prevenda", "R - Promocional"}));
    TAG_CRITERIO_ACRES_PRAZO_COND_VENDA = provider(
        "TAG_CRITERIO_ACRES_PRAZO_COND_VENDA", QStringLiteral("Critérios Para Acréscimo de Prazo "),
        lines({"V - Valor Mínimo do Pedido", "Q - Quantidade Mínima Para um Mesmo Ítem do Pedido",
               "I - Número Mínimo de Ítens do Pedido", "N - Não Conceder Acréscimo de Prazo"}));
    // The codes combine who is refused with where the rule is looked up. A and F both refuse
    // irregular customers, A by the blocking tables and F by the values entered; B and G do the
    // same for normal customers. C serves both kinds by the entered values, D refuses everyone,
    // and E goes by the tables alone.
    TAG_TIPO_BLOQUEIO = provider(
        "TAG_TIPO_BLOQUEIO", QStringLiteral("Tipos Bloqueio"),
        lines({"A - Não atende cliente irregular. Consulta tabelas de Bloqueio para Clientes e "
               "Mercadorias.",
               "B - Não atende cliente normal. Consulta tabelas de Bloqueio para Clientes e "
               "Mercadorias.",
               "C - Atende cliente irregular e normal. Consulta os valores informados.",
               "D - Não atende cliente algum. Bloqueio Geral.",
               "E - Consulta as tabelas de bloqueios.",
               "F - Não atende cliente irregular.  Consulta os valores informados.",
               "G - Não atende cliente normal.  Consulta os valores informados."}));
    // PO and PG are both weighted terms, PG by group of goods; PC and MG are both instalments, MG
    // by the terms of the groups. PD fixes a day, PF a term.
    TAG_TIPO_PRAZO_COND_VENDA =
        provider("TAG_TIPO_PRAZO_COND_VENDA", QStringLiteral("Tipos de Prazos Para Venda"),
                 lines({"PO - Prazo Ponderado", "PC - Prazo Parcelado Normal",
                        "ME - Prazo Informado no Cadastro da Mercadoria",
                        "PG - Prazo Ponderado por Grupo de Mercadoria",
                        "MG - Prazo Parcelado pelo Prazo dos Grupos de Mercadorias",
                        "DI - Prazo Diferenciado ", "PD - Prazo dia Fixo", "PF - Prazo Fixo"}));
    // Starts with an empty list; its S and N entries are appended at the end of the constructor,
    // after the other providers exist.
    TAG_PISCOF = provider("TAG_PISCOF", QStringLiteral("PIS/COFINS antecipado"), {});
    // Holds the codes of kBillingKinds in the same order and further ones such as TR, CD and PI.
    // The two are separate copies: the billing panel takes its lines from kBillingKinds, so an
    // entry added here does not reach it.
    TAG_TIPO_PAGAMENTO = provider("TAG_TIPO_PAGAMENTO", QStringLiteral("Formas de Pagamento"),
                                  lines({"CT - Cartão",
                                         "CP - Cheque Pré",
                                         "CV - Cheque a Vista",
                                         "BO - Boleto",
                                         "DN - Dinheiro",
                                         "NP - Nota Promissória",
                                         "NC - Nota de Crédito",
                                         "TK - Ticket",
                                         "TR - Troca",
                                         "VD - Vale Desconto",
                                         "VC - Vale Compras",
                                         "CR - Crediário",
                                         "DP - Depósito",
                                         "IM - Imposto",
                                         "DZ - Dotz",
                                         "CD - Cartão Débito",
                                         "CC - Cartão Crédito",
                                         "CO - Cartão Convênio",
                                         "GF - Cartão Presente",
                                         "MK - Marketplace",
                                         "DI - Carteria Digital",
                                         "PI - Pix"}));
    // Shares many codes with TAG_TIPOS_MOVIMENTACAO but is not a plain subset. A shipment for sale
    // outside is VV here and VF there, and its return is RV here and RF there, so a code cannot be
    // carried from one list to the other unchecked.
    TAG_TIPO_NOTA_TEMP = provider(
        "TAG_TIPO_NOTA_TEMP", QStringLiteral("Tipo da Nota Extra-Venda"),
        lines({"DC - Devolução de Clientes", "DF - Devolução a Fornecedor",
               "OS - Outras Saídas não Especificadas", "OE - Outras Entradas não Especificadas",
               "TS - Transferências de Estoques (Saídas)", "VM - Vendas de Mercadorias / Produção",
               "RE - Reclassificação de Mercadoria por Entrada",
               "RS - Reclassificação de Mercadoria por Saída",
               "BO - Remessa em Bonificação, Doação ou Brinde", "VI - Venda de Ativo Imobilizado",
               "EV - Entrada de Vasilhame ou Sacaria", "TV - Retorno de Valilhame ou Sacaria",
               "MV - Remessa de Vasilhame ou Sacaria", "DV - Devolução de Vasilhame ou Sacaria",
               "NE - Nota Fiscal Relativa a ECF", "VV - Remessa para Venda Fora (em veículo)",
               "RV - Retorno de Remessa para Venda Fora (em veículo)",
               "RA - Remessa para Depósito Fechado/Armazém Geral",
               "EA - Retorno de Remessa para Depósito Fechado/Armazém Geral"}));
    // Some codes here mean something else in other lists: TV is telesales here but a return of
    // containers among the movements, and OS is a service order here but other outgoing goods
    // there.
    TAG_ORIGEM_VENDA = provider(
        "TAG_ORIGEM_VENDA", QStringLiteral("Seleção da Origem da Venda"),
        lines({"BA - Venda Balcão", "AE - Venda Pedido Externo",
               "AI - Venda Pedido Externo Informatizado", "TV - Venda Televendas",
               "TM - Venda Telemarketing", "CI - Venda Cliente Informatizado",
               "AS - Auto-Serviço de Atacado", "VR - Venda Varejo", "OS - Ordem de Serviço"}));

    // DataModuleCreate
    TAG_PISCOF->TagList().Strings() << QStringLiteral("S - Sim") << QStringLiteral("N - Não");
}

// The panels have the forms' widgets as parents and would outlive the module. One whose form is
// already gone reads as null through its QPointer, and deleting null does nothing.
TDM_TAG::~TDM_TAG()
{
    // as_const keeps the loop from detaching the implicitly shared Qt container, which would copy
    // it for nothing.
    for (const QPointer<QFrame> &panel : std::as_const(m_panels))
        delete panel.data();
    if (DM_TAG == this)
        DM_TAG = nullptr;
}

// The module is the parent of each provider and frees it. `name` has to be plain ASCII for
// fromLatin1, while caption and items arrive already decoded.
TNTagProvider *TDM_TAG::provider(const char *name, const QString &caption, const QStringList &items)
{
    auto *p = new TNTagProvider(this);
    p->setObjectName(QString::fromLatin1(name));
    p->SetCaption(caption);
    p->TagList().Strings() = items;
    return p;
}

// A blank unit gives nullptr and no panel; text that is not a whole number raises an error. The
// checks and the database read come before the first widget is made, so an exception from them
// leaves no half-built panel on the form. The panel returned belongs to the selection's parent
// widget, so a caller keeping the pointer must reckon with it being deleted along with the form or
// by this module's destructor.
QFrame *TDM_TAG::ShowBillingDefinitions(TNTagSelection *selection, const QString &unitText)
{
    const QString unit = Trim(unitText);
    if (unit.isEmpty())
        return nullptr;
    bool ok = false;
    // Fails for letters and also for numbers beyond the range of int, such as 3000000000. The
    // filter below is built from the parsed number and not from the typed text, so " 007 " asks
    // for unit 7.
    const int unitId = unit.toInt(&ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("Unidade inválida: \"%1\".").arg(unit).toStdString());
    const QString kinds =
        SelectValue(m_system.DBSession, QStringLiteral("TPAR_FATURAMENTO_ATACADO"),
                    QStringLiteral("TPAR_TIPO_PAGAMENTO"),
                    QStringLiteral("TPAR_UNIDADE_FK_PK = %1").arg(unitId));
    // Walks the fixed table and not the stored text, so the order on screen does not depend on how
    // the kinds were saved: a stored "BO,CT" lists "CT - Cartão" first and "BO - Boleto" second.
    // An empty stored value lists nothing, and the panel then shows its title alone.
    QStringList listed;
    for (const char *entry : kBillingKinds) {
        const QString line = QString::fromUtf8(entry);
        // The first two characters of an entry are its code; only they are looked for, so the
        // wording after the dash can change without affecting the match.
        if (kinds.contains(line.left(2)))
            listed << line;
    }

    QWidget *parent = selection->parentWidget();
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("BillingDefinitions"));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(2);
    // A child widget does not paint its own background by default, so without this the form would
    // show through and the white set below would have no effect.
    panel->setAutoFillBackground(true);
    // palette() gives a read-only reference, so the colour is changed in a copy and takes effect
    // only when setPalette hands it back.
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    // Not stored, because the panel owns it. It has to come after the panel has its parent, whose
    // height it reads at once.
    new BesidePlacer(selection, panel);

    auto *layout = new QVBoxLayout(panel);
    auto *title = new QLabel(QStringLiteral("Definições do Faturamento:"), panel);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *list = new QLabel(listed.join(QLatin1Char('\n')), panel);
    list->setObjectName(QStringLiteral("lblDefinitions"));
    // A fixed-width font keeps the two-letter codes and the dashes after them in straight columns.
    list->setFont(QFont(QStringLiteral("Liberation Mono")));
    list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(title, 0, Qt::AlignTop);
    // The stretch of 1 gives the list the height left over by the title, which has 0 and stays at
    // the top.
    layout->addWidget(list, 1);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    panel->show();
    // Remembered only for the destructor; the guarded pointer turns null by itself if the form
    // deletes the panel first.
    m_panels << panel;
    return panel;
}
