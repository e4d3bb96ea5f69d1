/*
 * Maintains the sales conditions of a business unit: one is found by code, edited on two tabs, and
 * saved or deleted together with its instalment plan. The list in Columns shapes the record query
 * FQM_, its SELECT and its updates, and the edits bind to those fields by name. The password pair
 * is not bound, so SetMode loads it and ExecuteAction(6) writes it back. The plan lives in the
 * detail form FPrazo; a new condition with an empty plan is sent there before it can be saved, and
 * BeforeApply refuses a plan that is not valid or, for a new condition, has the wrong number of
 * rows.
 */
#include "commercial/man_condicao_venda.h"

#include "commercial/man_condicao_venda_prazo.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/ndbvalidtext.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/users/man_usuarios.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A column named here becomes a field of FQM_, an item of its SELECT and part of its updates.
// Unless it is also in one of the two type lists below, or is the expiry date, it is treated as
// text.
const char *const Columns[] = {"TPED_CONDICAO_VENDA_PK",
                               "TPED_UNIDADE_FK",
                               "TPED_NOME",
                               "TPED_TEMPORARIA",
                               "TPED_DATA_VENCIMENTO",
                               "TPED_VENDA_NORMAL",
                               "TPED_PREVENDA",
                               "TPED_VENDA_PROMOCIONAL",
                               "TPED_TIPO_PRAZO",
                               "TPED_QTDE_PARCELAS",
                               "TPED_DIA_SEMANA_FIXO",
                               "TPED_DIA_VENCIMENTO_FIXO",
                               "TPED_CRITERIO_VALOR_MINIMO",
                               "TPED_VALOR_MINIMO_PEDIDO",
                               "TPED_DESCONTO_GERAL",
                               "TPED_ACRESCIMO_GERAL",
                               "TPED_SENHA",
                               "TPED_VENDA_INTERNA_VAREJO",
                               "TPED_VENDA_BALCAO_ATACADO",
                               "TPED_CONCEDE_DESC_AVISTA",
                               "TPED_CONCEDE_DESC_APRAZO",
                               "TPED_CONCEITO_CLIENTE",
                               "TPED_ATIVA",
                               "TPED_PAGTO_ICMS_RETIDO",
                               "TPED_ASSOCIA_PROMOCAO",
                               "TPED_CRITERIO_ACRESCIMO_PRAZO",
                               "TPED_VALOR_ACRESCE_PRAZO",
                               "TPED_QUANT_ACRESCE_PRAZO",
                               "TPED_ITEM_ACRESCE_PRAZO",
                               "TPED_PRAZO_ACRESCIMO",
                               "TPED_ACRESCIMO_CLASSIF_FISCAL",
                               "TPED_CLASSIF_FISCAL_ACRESCIMO",
                               "TPED_DESTACA_DESCONTO_ITEM",
                               "TPED_TODOS_CLIENTES",
                               "TPED_OBSERVACAO_DOCUMENTO"};
// Matched by exact name in the constructor's loop; a column moved out of this list turns into a
// text field of 30 characters.
const char *const IntegerColumns[] = {"TPED_CONDICAO_VENDA_PK",  "TPED_UNIDADE_FK",
                                      "TPED_QTDE_PARCELAS",      "TPED_DIA_VENCIMENTO_FIXO",
                                      "TPED_ITEM_ACRESCE_PRAZO", "TPED_PRAZO_ACRESCIMO"};
// Percentages stand here beside the money amounts because both are edited with decimals.
// TPED_QUANT_ACRESCE_PRAZO is the one shown with three places.
const char *const MoneyColumns[] = {"TPED_VALOR_MINIMO_PEDIDO", "TPED_DESCONTO_GERAL",
                                    "TPED_ACRESCIMO_GERAL",     "TPED_VALOR_ACRESCE_PRAZO",
                                    "TPED_QUANT_ACRESCE_PRAZO", "TPED_ACRESCIMO_CLASSIF_FISCAL"};
// The term-extension columns, 0 at every apply.
const char *const ExtensionColumns[] = {"TPED_ITEM_ACRESCE_PRAZO", "TPED_VALOR_ACRESCE_PRAZO",
                                        "TPED_QUANT_ACRESCE_PRAZO", "TPED_PRAZO_ACRESCIMO"};

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção.");
const QString SVencimento = QStringLiteral(
    "A data de vencimento da condição de venda não pode ser menor que a data do faturamento da "
    "unidade de negócio informada.");
const QString SParcelas = QStringLiteral("A quantidade de parcelas para esta condição de venda "
                                         "deve ser um valor numérico válido maior que zero.");
const QString SPercentual = QStringLiteral("Valor de percentual de desconto inválido.");
const QString SSenhaTamanho = QStringLiteral("Uma senha precisa conter entre 4 e 10 caracteres.");
const QString SSenhaConfere =
    QStringLiteral("A senha digitada não confere. Digite a senha novamente.");
// Raised by both checks of BeforeApply: the plan is not valid, or its rows do not match the
// instalment count.
const QString SParcelamento = QStringLiteral(
    "As informações sobre o parcelamento para esta condição não estão corretamente definidas! "
    "Verifique os valores, prazos e percentuais antes de gravar a condição de venda.");
const QString SAtiva = QStringLiteral("Esta condição de venda está ativa e não pode ser excluída.");

// The date typed in a date edit (invalid when the text is none).
QDate typedDate(const QString &text)
{
    bool ok = false;
    const QDate date = TextToDate(text, &ok);
    // Qt orders an invalid QDate before every valid one, so a caller comparing with < sees
    // unreadable text as earlier than any real date.
    return ok ? date : QDate();
}

} // namespace

// Builds the queries before the controls, since the edits bind to fields that must already exist
// in FQM_. The slots capture this and read the member pointers only when they run, so some of them
// name panels and edits that are created further down.
TManCondicaoVenda::TManCondicaoVenda(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManCondicaoVenda"));
    setWindowTitle(QStringLiteral("Cadastro de Condição de Venda"));

    QStringList columns;
    for (const char *c : Columns) {
        const QString name = QLatin1String(c);
        columns << name;
        // Text of 30 is the fallback and the name tests below override it. TPED_NOME stays
        // String(30), TPED_QTDE_PARCELAS becomes Integer, and TPED_DESCONTO_GERAL becomes Currency
        // shown as ,0.00.
        TNFieldType type = TNFieldType::String;
        int size = 30;
        if (name == QLatin1String("TPED_DATA_VENCIMENTO"))
            type = TNFieldType::Date;
        else if (std::find_if(std::begin(IntegerColumns), std::end(IntegerColumns),
                              [c](const char *i) { return qstrcmp(i, c) == 0; }) !=
                 std::end(IntegerColumns))
            type = TNFieldType::Integer;
        else if (std::find_if(std::begin(MoneyColumns), std::end(MoneyColumns), [c](const char *i) {
                     return qstrcmp(i, c) == 0;
                 }) != std::end(MoneyColumns))
            type = TNFieldType::Currency;
        // The size counts for text only; the other types are added with 0.
        TNField *f = FQM_->AddField(name, type, type == TNFieldType::String ? size : 0);
        f->SetOrigin(QStringLiteral("TPED_CONDICAO_VENDA.") + name);
        if (type == TNFieldType::Currency)
            f->SetDisplayFormat(name == QLatin1String("TPED_QUANT_ACRESCE_PRAZO")
                                    ? QStringLiteral("0.000")
                                    : QStringLiteral(",0.00"));
        else if (type == TNFieldType::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
    // The parameters stand in the order unit, code, and SearchRecord passes its values in that
    // same order. Swapping the two conditions here means swapping them there.
    FQM_->SetSQL(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM TPED_CONDICAO_VENDA WHERE TPED_UNIDADE_FK = "
                                ":TPED_UNIDADE_FK AND TPED_CONDICAO_VENDA_PK = "
                                ":TPED_CONDICAO_VENDA_PK"));
    // Updates find their row by the condition's code alone; the unit takes part in the search but
    // not in this key.
    FUpdateQM = ColumnUpdates(QStringLiteral("TPED_CONDICAO_VENDA"), columns,
                              {QStringLiteral("TPED_CONDICAO_VENDA_PK")});
    FKM->KeyList().Strings() = {QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK")};

    // Joined with line breaks in the BeforeDelete handler, where %s takes the code of the
    // condition being deleted.
    STR_EXCLUI = {QStringLiteral("DELETE FROM "), QStringLiteral("TPED_CONDICAO_VENDA_PRAZO"),
                  QStringLiteral("WHERE"), QStringLiteral("(TPED_CONDICAO_VENDA_FK_PK = %s)")};

    // Feeds the search lookup only. It lists the conditions of one unit and is separate from FQM_,
    // so browsing it does not move the record being edited.
    QS_CONDICAO_VENDA_ = ManNamed(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, "
                                   "TPED_CONDICAO_VENDA.TPED_UNIDADE_FK, "
                                   "TPED_CONDICAO_VENDA.TPED_NOME FROM TPED_CONDICAO_VENDA "
                                   "WHERE TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = :TPED_UNIDADE_FK"),
                    this),
        "QS_CONDICAO_VENDA_");
    auto qsField = [this](const char *name, TNFieldType type, const QString &label) {
        TNField *f = QS_CONDICAO_VENDA_->AddField(QLatin1String(name), type,
                                                  type == TNFieldType::String ? 30 : 0);
        f->SetOrigin(QStringLiteral("TPED_CONDICAO_VENDA.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        return f;
    };
    qsField("TPED_CONDICAO_VENDA_PK", TNFieldType::Integer, QStringLiteral("Código"));
    // The unit is the same on each row, being the query's filter, so its column is kept out of
    // sight.
    qsField("TPED_UNIDADE_FK", TNFieldType::Integer, QStringLiteral("Unidade"))->SetVisible(false);
    qsField("TPED_NOME", TNFieldType::String, QStringLiteral("Descrição"));
    KP_CONDICAO_VENDA_ = ManNamed(new TNKeyProvider(this), "KP_CONDICAO_VENDA_");
    KP_CONDICAO_VENDA_->SetQuery(QS_CONDICAO_VENDA_);
    // The entries name columns as table.column, the same form qsField sets as each field's origin;
    // keep the two in step.
    KP_CONDICAO_VENDA_->KeyList().Strings() = {
        QStringLiteral("1=TPED_CONDICAO_VENDA.TPED_NOME"),
        QStringLiteral("0=TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK")};
    KP_CONDICAO_VENDA_->SearchField = QStringLiteral("TPED_CONDICAO_VENDA_PK");
    KP_CONDICAO_VENDA_->InfoField = QStringLiteral("TPED_NOME");
    KP_CONDICAO_VENDA_->Caption = QStringLiteral("Consulta de Condições de Venda");
    // The unit is read when the parameters are requested, not when the form is built, so the
    // lookup follows a change of unit. A blank unit gives 0, because toInt returns 0 for text that
    // is no number.
    KP_CONDICAO_VENDA_->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TPED_UNIDADE_FK"), FEditUnit->Text().trimmed().toInt());
    };

    // Search panel.
    EDT_CONSULTA_CONDICAO_VENDA =
        ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_CONDICAO_VENDA",
                         QStringLiteral("Pesquisar Condição de Venda"),
                         "EDT_CONSULTA_CONDICAO_VENDA", KP_CONDICAO_VENDA_);
    // Five digits, like the code edit on page A; the key filter below is there for digits and
    // OnValidate checks that the code exists.
    EDT_CONSULTA_CONDICAO_VENDA->SetMaxLength(5);
    EDT_CONSULTA_CONDICAO_VENDA->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_CONSULTA_CONDICAO_VENDA->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };

    TTPLEditBuilder edits(*this, FQM_);
    // Stays null when the tag module has not been created, and the yes/no edits are then bound
    // without a provider.
    TNTagProvider *simNao = DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr;

    // Page A.
    FPageControl->setTabText(0, QStringLiteral("Página(A)"));
    QWidget *a = FScrollBox0->widget();
    // The unit edit comes from the base form; binding it here makes the unit part of the
    // condition's record.
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("TPED_UNIDADE_FK"));
    EDT_TPED_CODICAO_VENDA_PK = edits.Bind(a, new TNDBEdit(a), "EDT_TPED_CODICAO_VENDA_PK",
                                           "TPED_CONDICAO_VENDA_PK", QStringLiteral("Código"));
    EDT_TPED_CODICAO_VENDA_PK->SetMaxLength(5);
    EDT_TPED_NOME = edits.Bind(a, new TNDBEdit(a), "EDT_TPED_NOME", "TPED_NOME",
                               QStringLiteral("Nome da Condição de Venda"));
    // Matches the 30 characters given to the TPED_NOME field in the loop above.
    EDT_TPED_NOME->SetMaxLength(30);
    EDT_TPED_NOME->setToolTip(QStringLiteral("A VISTA, 30/60/90 ou ENTRADA + 30/60"));
    EDT_TPED_NOME->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TPED_NOME->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TPED_TEMPORARIA = edits.BindTag(a, "EDT_TPED_TEMPORARIA", "TPED_TEMPORARIA",
                                        QStringLiteral("Condição de Venda é Temporária?"), simNao);
    connect(EDT_TPED_TEMPORARIA, &QLineEdit::textChanged, this, [this] {
        const bool temporary =
            EDT_TPED_TEMPORARIA->Text().trimmed().toUpper() == QLatin1String("S");
        // Follows each change of the text, typed or loaded: "S" or "s" opens the expiry date, and
        // anything else, an empty text included, closes it.
        ExpandPanels({PNL_TPED_DATA_VENCIMENTO}, temporary, true);
    });
    PNL_TPED_DATA_VENCIMENTO = ManPanel(a, "PNL_TPED_DATA_VENCIMENTO");
    PNL_TPED_DATA_VENCIMENTO->setLayout(new QVBoxLayout);
    PNL_TPED_DATA_VENCIMENTO->layout()->setContentsMargins(0, 0, 0, 0);
    EDT_TPED_DATA_VENCIMENTO =
        edits.Bind(PNL_TPED_DATA_VENCIMENTO, new TNDateDBEdit(PNL_TPED_DATA_VENCIMENTO),
                   "EDT_TPED_DATA_VENCIMENTO", "TPED_DATA_VENCIMENTO",
                   QStringLiteral("Data de Vencimento da Condição de Venda"));
    // The same check runs again from ValidatePage, so a date never visited by the user is still
    // tested before saving.
    EDT_TPED_DATA_VENCIMENTO->OnValidate = [this](QWidget *s) { ValidateVencimento(s); };
    a->layout()->addWidget(PNL_TPED_DATA_VENCIMENTO);
    EDT_TPED_QTDE_PARCELAS =
        edits.Bind(a, new TNDBEdit(a), "EDT_TPED_QTDE_PARCELAS", "TPED_QTDE_PARCELAS",
                   QStringLiteral("Quantidade de Parcelas do Prazo"));
    // Two digits limit a plan to 99 instalments.
    EDT_TPED_QTDE_PARCELAS->SetMaxLength(2);
    EDT_TPED_QTDE_PARCELAS->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_TPED_QTDE_PARCELAS->OnValidate = [this](QWidget *s) { ValidateQtdeParcelas(s); };

    // Page B.
    auto *scroll = new TTPLScrollBox;
    // This page is added after the one the base form brings, and ValidatePage checks its edits
    // under index 1. Changing the order of the tabs means changing the indexes there.
    scroll->setWidgetResizable(true);
    auto *b = new QWidget;
    b->setLayout(new QVBoxLayout);
    scroll->setWidget(b);
    FPageControl->addTab(scroll, QStringLiteral("Página(B)"));
    BindScrollBoxExit(scroll);
    b->layout()->addWidget(new QLabel(QStringLiteral("Acréscimos / Descontos / Ativação"), b));
    EDT_TPED_VALOR_MINIMO_PEDIDO =
        edits.Bind(b, new TNFloatDBEdit(b), "EDT_TPED_VALOR_MINIMO_PEDIDO",
                   "TPED_VALOR_MINIMO_PEDIDO", QStringLiteral("Valor Mínimo do Pedido"));
    EDT_TPED_VALOR_MINIMO_PEDIDO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TPED_ACRESCIMO_GERAL =
        edits.Bind(b, new TNFloatDBEdit(b), "EDT_TPED_ACRESCIMO_GERAL", "TPED_ACRESCIMO_GERAL",
                   QStringLiteral("Acréscimo Geral (%)"));
    EDT_TPED_ACRESCIMO_GERAL->OnValidate = [this](QWidget *s) { ValidatePercentual(s); };
    EDT_TPED_DESCONTO_GERAL =
        edits.Bind(b, new TNFloatDBEdit(b), "EDT_TPED_DESCONTO_GERAL", "TPED_DESCONTO_GERAL",
                   QStringLiteral("Desconto Geral (%)"));
    EDT_TPED_DESCONTO_GERAL->OnValidate = [this](QWidget *s) { ValidatePercentual(s); };
    // A discount excludes the surcharge and the other way round.
    auto exclusive = [this](TNFloatDBEdit *edit, const char *other) {
        // Listens to textEdited, which Qt emits for the user's typing and not for text set by
        // code. Typing a discount of 5 sets the surcharge field to 0, and the refresh of the
        // surcharge edit does not fire back and clear the discount.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, other] {
            if (editing() && std::lround(edit->GetValue()) > 0)
                field(other)->SetValue(0);
        });
    };
    exclusive(EDT_TPED_DESCONTO_GERAL, "TPED_ACRESCIMO_GERAL");
    exclusive(EDT_TPED_ACRESCIMO_GERAL, "TPED_DESCONTO_GERAL");
    // Builds a masked edit in a panel of its own, so that the confirmation can be opened and
    // closed separately. The panel is returned through the reference and the edit as the result.
    // Neither edit is bound to the record: the text reaches TPED_SENHA only in ExecuteAction(6).
    auto password = [this, b](const char *panelName, const char *name, const QString &caption,
                              TNPanel *&panel) {
        panel = ManPanel(b, panelName);
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(caption, panel));
        auto *e = ManNamed(new TNEdit(panel), name);
        e->setEchoMode(QLineEdit::Password);
        // The upper half of the 4 to 10 rule; ValidateSenha tests only the lower one.
        e->SetMaxLength(10);
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        layout->addWidget(e);
        b->layout()->addWidget(panel);
        return e;
    };
    EDT_SENHA_1 = password("PNL_SENHA_1", "EDT_SENHA_1",
                           QStringLiteral("Senha Para Uso da Condição de Venda"), PNL_SENHA_1);
    EDT_SENHA_1->OnValidate = [this](QWidget *s) { ValidateSenha(s); };
    // An empty password needs no confirmation, so leaving the edit blank does not lead into the
    // second one.
    EDT_SENHA_1->OnExit = [this](QWidget *) {
        if (!EDT_SENHA_1->Text().trimmed().isEmpty())
            UserPasswordExit(*this, GetState(), PNL_SENHA_2, EDT_SENHA_2);
    };
    // A typed password opens its confirmation at once: Tab goes into it, as into any edit.
    connect(EDT_SENHA_1, &QLineEdit::textChanged, this, [this] {
        // Clearing the password closes the confirmation in any state. Opening it requires a record
        // in edition, so text that SetMode loads outside edition does not open it.
        if (EDT_SENHA_1->Text().trimmed().isEmpty())
            ExpandPanels({PNL_SENHA_2}, false, true);
        else if (editing())
            ExpandPanels({PNL_SENHA_2}, true, false);
    });
    EDT_SENHA_2 =
        password("PNL_SENHA_2", "EDT_SENHA_2", QStringLiteral("Confirmação da Senha"), PNL_SENHA_2);
    EDT_SENHA_2->OnValidate = [this](QWidget *s) { ValidateConfirmacao(s); };
    EDT_TPED_ATIVA = edits.BindTag(b, "EDT_TPED_ATIVA", "TPED_ATIVA",
                                   QStringLiteral("Deseja Ativar Esta Condição de Venda?"), simNao);
    EDT_TPED_TODOS_CLIENTES =
        edits.BindTag(b, "EDT_TPED_TODOS_CLIENTES", "TPED_TODOS_CLIENTES",
                      QStringLiteral("Liberar Condição  para Todos os Clientes?"), simNao);

    BtnPrazo =
        ManButton(FDetailButtonsPanel, "BtnPrazo", QStringLiteral("&Prazos da Condição de Venda"),
                  [this] { BtnPrazoClick(); });
    // The report is opened through the main form; when this form has none, the click does nothing.
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] {
        if (TTPLMainForm *main = MainFormOf(this))
            main->OpenForm(QStringLiteral("TRelCnfCondVenda"), this);
    });
}

void TManCondicaoVenda::NFormCreate()
{
    // Set before the base creation runs, so that the setting is already in place for it.
    Settings().UnitScoped = true;
    TTPLManPageForm::NFormCreate();
    // FPrazo is null until this call, which is why the methods that use the plan test the pointer
    // first.
    CreateDetail(FPrazo);
    // Gives a new record values for columns that mostly have no edit on this form. The temporary,
    // active and all-customers answers get none, so the user has to choose them: ValidatePage
    // demands a tag in each. The instalment count starts at 0, which ValidateQtdeParcelas refuses,
    // so it must be typed too.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([](TNQuery &q) {
        auto set = [&q](const char *name, const QVariant &value) {
            q.FieldByName(QLatin1String(name))->SetValue(value);
        };
        set("TPED_CLASSIF_FISCAL_ACRESCIMO", QString());
        set("TPED_ACRESCIMO_CLASSIF_FISCAL", 0);
        set("TPED_VENDA_NORMAL", QStringLiteral("S"));
        set("TPED_PREVENDA", QStringLiteral("N"));
        set("TPED_VENDA_PROMOCIONAL", QStringLiteral("N"));
        set("TPED_QTDE_PARCELAS", 0);
        set("TPED_DESCONTO_GERAL", 0);
        set("TPED_ACRESCIMO_GERAL", 0);
        set("TPED_TIPO_PRAZO", QStringLiteral("PC"));
        set("TPED_CRITERIO_VALOR_MINIMO", QStringLiteral("CV"));
        set("TPED_VENDA_INTERNA_VAREJO", QStringLiteral("S"));
        set("TPED_VENDA_BALCAO_ATACADO", QStringLiteral("S"));
        set("TPED_ASSOCIA_PROMOCAO", QStringLiteral("N"));
        set("TPED_CRITERIO_ACRESCIMO_PRAZO", QStringLiteral("N"));
        set("TPED_DESTACA_DESCONTO_ITEM", QStringLiteral("N"));
        for (const char *c : ExtensionColumns)
            set(c, 0);
        set("TPED_CONCEITO_CLIENTE", QStringLiteral("E"));
        set("TPED_CONCEDE_DESC_AVISTA", QStringLiteral("N"));
        set("TPED_CONCEDE_DESC_APRAZO", QStringLiteral("N"));
        set("TPED_PAGTO_ICMS_RETIDO", QStringLiteral("3"));
    }));
    // Queues the deletion of the dependent rows ahead of the condition itself; left in place, they
    // would still refer to the deleted code.
    FMan.After(&TNQuery::BeforeDelete, FHandlers.Guard([this](TNQuery &q) {
        // Empties the lists first, so that statements queued for an earlier record are not run
        // along with this one's.
        ClearSQLLists();
        // The code is taken from the field as an integer, so the text joined into the SQL below
        // can hold only a number: code 12 ends the second statement with "= 12".
        const QString code =
            QString::number(q.FieldByName(QStringLiteral("TPED_CONDICAO_VENDA_PK"))->AsInteger());
        PreSQL() << FormatQuoted(STR_EXCLUI.join(QLatin1Char('\n')), {code})
                 // The customers' links to the condition (the customer register links every
                 // new customer to its unit's first condition) go with it; a condition that
                 // another register uses is still refused by its foreign key.
                 << QStringLiteral("DELETE FROM TLNK_CLIENTE_CONDICAO WHERE "
                                   "TLNK_CONDICAO_VENDA_FK_PK = ") +
                        code;
    }));
}

// Apart from the defaults set after an insert, this form writes to a field only after this test
// has passed.
bool TManCondicaoVenda::editing() const
{
    return FQM_->IsEditing();
}

TNField *TManCondicaoVenda::field(const char *name) const
{
    return FQM_->FieldByName(QLatin1String(name));
}

void TManCondicaoVenda::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    bool ok = false;
    // Empty or non-numeric text leaves ok false, and the condition below then raises without
    // opening the query.
    const int code = EDT_CONSULTA_CONDICAO_VENDA->Text().trimmed().toInt(&ok);
    const QVariantList params{FEditUnit->Text().trimmed().toInt(), code};
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, params), EDT_CONSULTA_CONDICAO_VENDA);
}

void TManCondicaoVenda::SetMode(quint8 mode)
{
    // The base goes first because GetState, read further down, must already reflect the new mode.
    TTPLManPageForm::SetMode(mode);
    // Mode 0 empties both edits so that one condition's password does not stay on screen for the
    // next. Clearing the first also closes the confirmation panel through its textChanged slot.
    if (mode == 0) {
        EDT_SENHA_1->SetText(QString());
        EDT_SENHA_2->SetText(QString());
    } else if (mode == 2) {
        // Both edits get the stored text, so a password left untouched passes ValidateConfirmacao
        // without being typed again. With the query closed there is no field to read and both
        // become empty.
        const QString stored = FQM_->Active() ? field("TPED_SENHA")->AsString() : QString();
        EDT_SENHA_1->SetText(stored);
        EDT_SENHA_2->SetText(stored);
        // Has to follow the SetText calls: loading the first edit during edition fires its
        // textChanged slot, which opens the confirmation.
        CollapsePanels({PNL_SENHA_2});
    }
    const int state = GetState();
    EDT_SENHA_1->setReadOnly(state != 2 && state != 3);
    // Locked in state 2, so the count of a stored condition does not drift from its plan.
    // BeforeApply relies on this and compares the two only in state 3, a new condition.
    EDT_TPED_QTDE_PARCELAS->setEnabled(state == 1 || state == 3);
    // Read from the record and not from the edit, with the query tested first because a closed one
    // has no value to give.
    const bool temporary =
        FQM_->Active() && field("TPED_TEMPORARIA")->AsString() == QLatin1String("S");
    ExpandPanels({PNL_TPED_DATA_VENCIMENTO}, temporary, false);
}

void TManCondicaoVenda::UpdateButtons()
{
    TTPLManPageForm::UpdateButtons();
    // Off during an insert as well; the plan of a new condition is reached through
    // ExecuteAction(6) instead.
    BtnPrazo->setEnabled(GetState() == 1);
}

// Compares the expiry with the billing date of the unit typed on the form. An expiry equal to the
// billing date passes; one day earlier raises. When the parameter module is missing or its query
// does not open, only the check that the text is a date applies.
void TManCondicaoVenda::ValidateVencimento(QWidget *edit)
{
    TPLForceValidateDate(edit);
    const int unit = FManEditUnit->Text().trimmed().toInt();
    TNQuery *billing = DM_PARAMS ? DM_PARAMS->QRY_FATURAMENTO_ATACADO_ : nullptr;
    if (!billing || !OpenQuery(*billing, unit))
        return;
    const QDate date = billing->FieldByName(QStringLiteral("TPAR_DATA_FATURAMENTO"))->AsDate();
    // Closed before the comparison, since the raise leaves the method and the query belongs to a
    // shared module.
    billing->Close();
    RaiseValidationIf(SVencimento, typedDate(EDT_TPED_DATA_VENCIMENTO->Text()) < date, edit);
}

// Tests the instalment edit itself; the argument only tells the raise which control is concerned.
void TManCondicaoVenda::ValidateQtdeParcelas(QWidget *edit)
{
    RaiseValidationIf(SParcelas, !IsPositiveNumber(EDT_TPED_QTDE_PARCELAS->Text().trimmed()), edit);
}

void TManCondicaoVenda::ValidatePercentual(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    RaiseValidationIf(SPercentual,
                      std::lround(static_cast<TNFloatDBEdit *>(edit)->GetValue()) < -990000, edit);
}

// A blank password is accepted and means that none is asked for. Otherwise three characters raise
// and four pass. Outside edition nothing is tested.
void TManCondicaoVenda::ValidateSenha(QWidget *edit)
{
    const QString text = EDT_SENHA_1->Text();
    if (editing() && !text.trimmed().isEmpty())
        RaiseValidationIf(SSenhaTamanho, text.size() < 4, edit);
}

// The comparison is exact, upper and lower case included. A blank first password skips it,
// whatever the confirmation holds.
void TManCondicaoVenda::ValidateConfirmacao(QWidget *edit)
{
    if (!EDT_SENHA_1->Text().trimmed().isEmpty())
        RaiseValidationIf(SSenhaConfere, EDT_SENHA_2->Text() != EDT_SENHA_1->Text(), edit);
}

void TManCondicaoVenda::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex == 0) {
        TPLForceValidateKeyExist(FManEditUnit);
        TPLForceValidateEmpty(EDT_TPED_NOME);
        // Comes before the date step, which depends on this answer being a proper tag.
        TPLForceValidateTag(EDT_TPED_TEMPORARIA);
        // Clears a date left over from an earlier "S" answer. Its panel is closed by then, so the
        // user could not see it or remove it.
        if (EDT_TPED_TEMPORARIA->Text().trimmed().toUpper() != QLatin1String("S"))
            EDT_TPED_DATA_VENCIMENTO->SetText(QString());
        else
            ValidateVencimento(EDT_TPED_DATA_VENCIMENTO);
        ValidateQtdeParcelas(EDT_TPED_QTDE_PARCELAS);
    } else if (pageIndex == 1) {
        TPLForceValidateEmpty(EDT_TPED_VALOR_MINIMO_PEDIDO);
        TPLForceValidatePercentZero(EDT_TPED_DESCONTO_GERAL);
        TPLForceValidateNegative(EDT_TPED_ACRESCIMO_GERAL);
        // The length is tested before the confirmation, so a password that is too short is
        // reported as such and not as a mismatch.
        ValidateSenha(EDT_SENHA_1);
        ValidateConfirmacao(EDT_SENHA_2);
        if (editing())
            for (const char *c : ExtensionColumns)
                field(c)->SetValue(0);
        TPLForceValidateTag(EDT_TPED_ATIVA);
        TPLForceValidateTag(EDT_TPED_TODOS_CLIENTES);
    }
}

void TManCondicaoVenda::BeforeApply(TNQuery *dataSet)
{
    TTPLManPageForm::BeforeApply(dataSet);
    // A missing detail form counts as a plan that is not valid, so nothing is written without one.
    RaiseValidationIf(SParcelamento, !FPrazo || !FPrazo->PlanValid(), nullptr);
    // A new condition is saved with one row per instalment: the count may have changed after
    // the plan was accepted.
    if (GetState() == 3) {
        // Stays 0 when the plan's query was never opened, which no accepted count can equal. With
        // three rows planned, a count of 3 passes and a count changed to 4 raises.
        int rows = 0;
        TNQuery *rowsQuery = FPrazo->FQD_;
        if (rowsQuery->Active())
            rows = rowsQuery->RecordCount();
        RaiseValidationIf(SParcelamento, rows != EDT_TPED_QTDE_PARCELAS->Text().trimmed().toInt(),
                          nullptr);
    }
}

// Does this form's part of an action and then hands it to the base. A raise, or the return in case
// 6, keeps the base from carrying it out.
void TManCondicaoVenda::ExecuteAction(quint8 action)
{
    switch (action) {
    case 0:
        CollapsePanels({PNL_TPED_DATA_VENCIMENTO});
        break;
    case 4:
        // During edition the answer may be half typed, so it must be a valid tag before the test
        // below relies on it.
        if (editing())
            TPLForceValidateTag(EDT_TPED_ATIVA);
        // An active condition is not deleted: it has to be saved with "N" first.
        RaiseValidationIf(SAtiva, EDT_TPED_ATIVA->Text().trimmed().toUpper() == QLatin1String("S"),
                          nullptr);
        break;
    case 6: {
        if (!editing())
            break;
        if (EDT_TPED_TEMPORARIA->Text().trimmed().toUpper() == QLatin1String("N"))
            field("TPED_DATA_VENCIMENTO")->SetValue(QVariant());
        // The one place where the typed password enters the record. It comes before the plan is
        // opened, so the field is already filled if the method returns early.
        field("TPED_SENHA")->SetValue(EDT_SENHA_1->Text());
        // A new condition without a plan opens the plan form instead of being saved. The focus
        // goes back to where it was, and the return skips the base action, so this call writes
        // nothing.
        if (GetState() == 3 && FPrazo && FPrazo->IsEmpty()) {
            QWidget *focus = QApplication::focusWidget();
            BtnPrazoClick();
            if (focus)
                focus->setFocus();
            return;
        }
        break;
    }
    default:
        break;
    }
    TTPLManPageForm::ExecuteAction(action);
}

void TManCondicaoVenda::BtnPrazoClick()
{
    if (!FPrazo || !FQM_->Active())
        return;
    // The pages are checked before the plan opens, because the plan's header is made from the name
    // and the instalment count entered on them.
    if (editing())
        ValidatePages();
    const bool inserting = GetState() == 3;
    // A new condition is passed as code 0 and shown as "(Nova)"; a stored one with code 7 is
    // passed as 7 and shown as "7". The header values go in a fixed order: code, name, term type,
    // instalment count.
    const int code = inserting ? 0 : field("TPED_CONDICAO_VENDA_PK")->AsInteger();
    FPrazo->OpenDetail(code, {inserting ? QStringLiteral("(Nova)") : QString::number(code),
                              field("TPED_NOME")->AsString(), field("TPED_TIPO_PRAZO")->AsString(),
                              field("TPED_QTDE_PARCELAS")->AsString()});
}

bool TManCondicaoVenda::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("CONDICAO VENDA");
    info.Module = QStringLiteral("Faturamento");
    // Takes the window title set in the constructor, so a new title also changes the text recorded
    // here.
    info.Instance = windowTitle();
    return true;
}
