/*
 * Lets the user pick stores, tills, operators, supervisors, goods, a period and a set of layouts,
 * then previews a report on cancelled and similar till operations. Confirm drives the work: it
 * validates the panels, writes the choices as flagged rows to RSYS_SELECAO, and runs a stored
 * procedure. It then counts the rows in RREL_ANALISE_CANCELAMENTOS per flag, drops checked layouts
 * that got none, and builds and shows the rest. The checked layouts also decide which fields are
 * visible, validated and written, so those three places must agree.
 */
#include "fiscal_reports/rel_analise_cancelamentos.h"
#include "fiscal_reports/rel_analise_cancelamentos_paginas.h"
#include "fiscal_reports/selecao_codigos.h"

#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/report/nbandedreport.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfieldexit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/grids/ntagselection.h"
#include "ui/helpers/nprocsui.h"
#include "ui/prefs/nlogcontrol.h"
#include "ui/report/nbandedpreview.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTime>
#include <QVBoxLayout>

using namespace AnaliseCancelamentos;

namespace {

// Text that does not fit day/month/year gives an invalid QDate, which sorts before every valid
// one. Callers should therefore validate the edit first, as ValidatePanel does.
QDate dateOf(const TNDateEdit *edit)
{
    return QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

const QString SProcessar = QStringLiteral("Desculpe não foi possível processar os dados: ");
const QString SSemDados = QStringLiteral(
    "Não existe dados para a seleção atual, ou não foi selecionado nenhum layout para "
    "impressão.");

} // namespace

TRelAnaliseCancelamentos::TRelAnaliseCancelamentos(QWidget *owner)
    : TTPLCustomSelectForm(owner), frxReport(std::make_unique<TNBandedReport>())
{
    setObjectName(QStringLiteral("RelAnaliseCancelamentos"));
    setWindowTitle(QStringLiteral("Análise de Operações Ocorridas nos PDVs"));
    // Names the file for the choices that InitSelection registers with FLG_.
    FLG_->FileName = QStringLiteral("rel_analise_cancelamentos.ini");
    QRY_DETALHE = ManNamed(new TNQuery(GetDatabase(), QString(), this), "QRY_DETALHE");

    // Each line has the form "code - text"; the code before the dash is what the edits hold and
    // what the rest of the form compares.
    auto tags = [this](const char *name, const QString &caption, const QStringList &lines) {
        auto *t = ManNamed(new TNTagProvider(this), name);
        t->SetCaption(caption);
        t->TagList().Strings() = lines;
        return t;
    };
    // The codes 0 to 9 are positions in the list inside OrderColumns, so both lists must keep the
    // same order and length.
    TG_ORDENACAO = tags("TG_ORDENACAO", QStringLiteral("Ordenação"),
                        {QStringLiteral("0 - Unidade de Negócio, Data, Hora"),
                         QStringLiteral("1 - Data, Hora"), QStringLiteral("2 - Fiscal, Data, Hora"),
                         QStringLiteral("3 - Fiscal, Unidade de Negócio, Data, Hora"),
                         QStringLiteral("4 - Operador, Data, Hora"),
                         QStringLiteral("5 - Operador, Unidade de Negócio, Data, Hora"),
                         QStringLiteral("6 - PDV, Data, Hora"),
                         QStringLiteral("7 - PDV, Unidade de Negócio, Data, Hora"),
                         QStringLiteral("8 - Motivo de Cancelamento"),
                         QStringLiteral("9 - Motivo de Cancelamento mais Usado")});
    QStringList layouts;
    const char *names[] = {"Cancelamento de Vendas",
                           "Cancelamento de Itens",
                           "Abandono de Vendas",
                           "Descontos Concedidos",
                           "Reimpressão de Notas",
                           "Consultas de Preço",
                           "Total de Vendas Canceladas",
                           "Total de Itens Cancelados",
                           "Total de Abandono de Vendas",
                           "Total de Descontos",
                           "Total de Reimpressão de Notas",
                           "Total de Consultas de Produto"};
    // The captions pair with the Layouts table by position. LayoutCount must not exceed the number
    // of captions, or the loop reads past the end of the array.
    for (int i = 0; i < LayoutCount; ++i)
        layouts << QLatin1String(Layouts[i].code) + QStringLiteral(" - ") +
                       QString::fromUtf8(names[i]);
    TG_LAYOUT = tags("TG_LAYOUT", QStringLiteral("Selecione o Layot do Relatório"), layouts);
    TG_ORIGEM =
        tags("TG_ORIGEM", QStringLiteral("Origem"),
             {QStringLiteral("0 - Todas"), QStringLiteral("1 - Cupom"), QStringLiteral("2 - NFCe"),
              QStringLiteral("3 - S@T"), QStringLiteral("4 - MFe")});

    // The key is the field `key` of the list; the last field describes the row.
    auto lookup = [this](const char *providerName, const QString &sql, const QString &table,
                         const QStringList &fields, const QString &caption, int key = 0) {
        // Builds query, fields and provider together. Each field's origin is table.field, and the
        // key entry uses the same form, so `key` must be a valid index into `fields`.
        auto *query = new TNQuery(nullptr, sql, this);
        for (const QString &f : fields) {
            TNField *field = query->AddField(f, TNFieldType::String, 60);
            field->SetOrigin(table + QLatin1Char('.') + f);
        }
        auto *provider = ManNamed(new TNKeyProvider(this), providerName);
        provider->SetQuery(query);
        provider->KeyList().Strings() = {QStringLiteral("0=") + table + QLatin1Char('.') +
                                         fields[key]};
        provider->SearchField = fields[key];
        provider->InfoField = fields.last();
        provider->Caption = caption;
        return provider;
    };
    // The key is field 1, the till code, because field 0 holds the store. SelectionRows reads the
    // chosen tills from column 1 for the same reason.
    KP_PDV = lookup("KP_PDV",
                    QStringLiteral("SELECT CAST(TCXA_CAIXA.TCXA_UNIDADE_FK_PK AS VARCHAR) AS "
                                   "TCXA_UNIDADE_FK_PK, CAST(TCXA_CAIXA.TCXA_CAIXA_PK AS VARCHAR) "
                                   "AS TCXA_CAIXA_PK, TCXA_CAIXA.TCXA_NOME FROM TCXA_CAIXA"),
                    QStringLiteral("TCXA_CAIXA"),
                    {QStringLiteral("TCXA_UNIDADE_FK_PK"), QStringLiteral("TCXA_CAIXA_PK"),
                     QStringLiteral("TCXA_NOME")},
                    QStringLiteral("Consulta de PDVs"), 1);
    KP_OPERADOR = lookup("KP_OPERADOR",
                         QStringLiteral("SELECT CAST(TSYS_USUARIO.TSYS_USUARIO_PK AS VARCHAR) AS "
                                        "TSYS_USUARIO_PK, TSYS_USUARIO.TSYS_NOME FROM "
                                        "TSYS_USUARIO WHERE TSYS_USUARIO.TSYS_USUARIO_PK > 0"),
                         QStringLiteral("TSYS_USUARIO"),
                         {QStringLiteral("TSYS_USUARIO_PK"), QStringLiteral("TSYS_NOME")},
                         QStringLiteral("Consulta de Operadores"));
    // DISTINCT is needed because the join yields a user once per matching row in
    // TSYS_USUARIO_ESPECIAL, and one with two such rows would be listed twice.
    KP_SUPERVISOR =
        lookup("KP_SUPERVISOR",
               QStringLiteral("SELECT DISTINCT CAST(TSYS_USUARIO.TSYS_USUARIO_PK AS VARCHAR) AS "
                              "TSYS_USUARIO_PK, TSYS_USUARIO.TSYS_NOME FROM TSYS_USUARIO JOIN "
                              "TSYS_USUARIO_ESPECIAL E ON E.TSYS_USUARIO_FK_PK = "
                              "TSYS_USUARIO.TSYS_USUARIO_PK WHERE E.TSYS_SUPERVISOR_CAIXA = 'S'"),
               QStringLiteral("TSYS_USUARIO"),
               {QStringLiteral("TSYS_USUARIO_PK"), QStringLiteral("TSYS_NOME")},
               QStringLiteral("Consulta de Supervisores"));
    KP_GRUPO_MERC =
        lookup("KP_GRUPO_MERC",
               QStringLiteral("SELECT TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK, "
                              "TMER_GRUPO_MERCADORIA.TMER_DESCRICAO FROM TMER_GRUPO_MERCADORIA"),
               QStringLiteral("TMER_GRUPO_MERCADORIA"),
               {QStringLiteral("TMER_GRUPO_MERCADORIA_PK"), QStringLiteral("TMER_DESCRICAO")},
               QStringLiteral("Consulta de Grupos de Mercadoria"));
    // The WHERE 1 = 1 changes nothing by itself; it lets the condition from OnRequestSQL, which
    // starts with AND, follow directly.
    KP_PRODUTO =
        lookup("KP_PRODUTO",
               QStringLiteral("SELECT CAST(TMER_MERCADORIA.TMER_CODIGO_PRI_PK AS VARCHAR) "
                              "AS TMER_CODIGO_PRI_PK, CAST(TMER_MERCADORIA."
                              "TMER_CODIGO_SEC_PK AS VARCHAR) AS TMER_CODIGO_SEC_PK, "
                              "TMER_MERCADORIA.TMER_NOME FROM TMER_MERCADORIA WHERE 1 = 1"),
               QStringLiteral("TMER_MERCADORIA"),
               {QStringLiteral("TMER_CODIGO_PRI_PK"), QStringLiteral("TMER_CODIGO_SEC_PK"),
                QStringLiteral("TMER_NOME")},
               QStringLiteral("Consulta de Produtos"));
    // Goods of the chosen groups only.
    KP_PRODUTO->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        // The text is left as it came unless groups are being selected and at least one is in the
        // grid. An empty grid would produce IN (), which is not valid SQL.
        if (EDT_GRUPO_MERC->Text() == QLatin1String("S") && !DBS_GRUPO_MERC->IsEmpty())
            sql = QStringLiteral(" AND TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK IN (") +
                  DBS_GRUPO_MERC->GetValueList() + QLatin1Char(')');
    };

    // Codes in digits, checked by their lookups; goods typed are taken unchecked.
    const TSelecaoCodigosRegras digits{90, true}, groups{90}, goods{90, true, true};
    QLayout *sel = FSelContent->layout();
    // Each call fills in the four member pointers passed at its end: the type choice, its panel,
    // the code edit and the grid. InitSelection, ControlChanged and ValidatePanel rely on them
    // being set.
    AddSelecaoCodigos(this, FSelContent, QStringLiteral("Unidade(s) de Negócio"),
                      {"EDT_UNIDADE", "PNL_UNIDADES", "EDT_SEL_UNIDADE", "DBS_UNIDADES"}, FKeyUnit,
                      digits, EDT_UNIDADE, PNL_UNIDADES, EDT_SEL_UNIDADE, DBS_UNIDADES);
    AddSelecaoCodigos(this, FSelContent, QStringLiteral("PDV(s)"),
                      {"EDT_PDV", "PNL_PDV", "EDT_SEL_PDV", "DBS_PDV"}, KP_PDV, digits, EDT_PDV,
                      PNL_PDV, EDT_SEL_PDV, DBS_PDV);
    AddSelecaoCodigos(this, FSelContent, QStringLiteral("Operador(es)"),
                      {"EDT_OPERADOR", "PNL_OPERADOR", "EDT_SEL_OPERADOR", "DBS_OPERADOR"},
                      KP_OPERADOR, digits, EDT_OPERADOR, PNL_OPERADOR, EDT_SEL_OPERADOR,
                      DBS_OPERADOR);
    AddSelecaoCodigos(this, FSelContent, QStringLiteral("Supervisor(es)"),
                      {"EDT_SUPERVISOR", "PNL_SUPERVISOR", "EDT_SEL_SUPERVISOR", "DBS_SUPERVISOR"},
                      KP_SUPERVISOR, digits, EDT_SUPERVISOR, PNL_SUPERVISOR, EDT_SEL_SUPERVISOR,
                      DBS_SUPERVISOR);
    // The group block sits in a panel of its own, so that ControlChanged can hide it whole, type
    // choice included. The inner PNL_GRUPO_MERC opens and closes separately, according to that
    // choice.
    PNL_SEL_GRUPO_MERC = ManPanel(FSelContent, "PNL_SEL_GRUPO_MERC");
    PNL_SEL_GRUPO_MERC->setLayout(new QVBoxLayout);
    sel->addWidget(PNL_SEL_GRUPO_MERC);
    AddSelecaoCodigos(this, PNL_SEL_GRUPO_MERC, QStringLiteral("Grupo(s) de Mercadoria"),
                      {"EDT_GRUPO_MERC", "PNL_GRUPO_MERC", "EDT_SEL_GRUPO_MERC", "DBS_GRUPO_MERC"},
                      KP_GRUPO_MERC, groups, EDT_GRUPO_MERC, PNL_GRUPO_MERC, EDT_SEL_GRUPO_MERC,
                      DBS_GRUPO_MERC);
    // Wrapped like the group block, since goods apply to the same layouts.
    PNL_SEL_PRODUTO = ManPanel(FSelContent, "PNL_SEL_PRODUTO");
    PNL_SEL_PRODUTO->setLayout(new QVBoxLayout);
    sel->addWidget(PNL_SEL_PRODUTO);
    AddSelecaoCodigos(this, PNL_SEL_PRODUTO, QStringLiteral("Produto(s)"),
                      {"EDT_PRODUTO", "PNL_PRODUTO", "EDT_SEL_PRODUTO", "DBS_PRODUTO"}, KP_PRODUTO,
                      goods, EDT_PRODUTO, PNL_PRODUTO, EDT_SEL_PRODUTO, DBS_PRODUTO);

    TTPLEditBuilder edits(*this, nullptr);
    EDT_DATA_INICIAL = edits.Labelled(FSelContent, new TNDateEdit(FSelContent), "EDT_DATA_INICIAL",
                                      QStringLiteral("Data da Operação"));
    EDT_DATA_FIM = edits.Labelled(FSelContent, new TNDateEdit(FSelContent), "EDT_DATA_FIM",
                                  QStringLiteral("até"));
    // Checks each date alone as its edit is left; the order of the two is checked in
    // ValidatePanel.
    for (TNDateEdit *e : {EDT_DATA_INICIAL, EDT_DATA_FIM})
        e->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_HORA_INICIAL = edits.Labelled(FSelContent, new TNEdit(FSelContent), "EDT_HORA_INICIAL",
                                      QStringLiteral("Hora da Operação"));
    EDT_HORA_FINAL = edits.Labelled(FSelContent, new TNEdit(FSelContent), "EDT_HORA_FINAL",
                                    QStringLiteral("até"));
    for (TNEdit *e : {EDT_HORA_INICIAL, EDT_HORA_FINAL}) {
        e->setMaxLength(5);
        // Digits, the colon and control characters below 32, such as backspace, pass; any other
        // key is replaced by a null character. This filters keys only, so "99:99" can still be
        // typed and is refused in ValidatePanel.
        e->OnKeyPress = [](QWidget *, QChar &k) {
            if (!k.isDigit() && k != QLatin1Char(':') && k.unicode() >= 32)
                k = QChar();
        };
    }

    EDT_ORDENACAO = ManNotifyingChoiceEdit(this, FCusContent, "", QStringLiteral("Ordenação"),
                                           "EDT_ORDENACAO", nullptr);
    EDT_ORDENACAO->SetTagProvider(TG_ORDENACAO);
    FCusContent->layout()->addWidget(
        ManLabel(FCusContent, "", QStringLiteral("Selecione o Layot do Relatório")));
    EDT_LAYOUT = ManNamed(new TNTagSelection(FCusContent), "EDT_LAYOUT");
    EDT_LAYOUT->SetTagProvider(TG_LAYOUT);
    EDT_LAYOUT->setMinimumHeight(200);
    // Entering the list sets the selection back to all and the origin to all; leaving it shows
    // the goods and origin fields of the layouts checked.
    if (auto *list = dynamic_cast<TNFieldControl *>(EDT_LAYOUT->CheckList()))
        list->OnEnter = [this](QWidget *) {
            for (TNTagEdit *e :
                 {EDT_UNIDADE, EDT_PDV, EDT_OPERADOR, EDT_SUPERVISOR, EDT_GRUPO_MERC, EDT_PRODUTO})
                e->SetText(QStringLiteral("T"));
            EDT_ORIGEM->SetText(QStringLiteral("0"));
        };
    // Passes through ControlChanged so that panel visibility is worked out in one place.
    EDT_LAYOUT->OnValidate = [this](QWidget *) { ControlChanged(EDT_LAYOUT); };
    FCusContent->layout()->addWidget(EDT_LAYOUT);
    // The origin edit has its own panel because it is hidden when no checked layout uses it.
    PNL_ORIGEM = ManPanel(FCusContent, "PNL_ORIGEM");
    PNL_ORIGEM->setLayout(new QVBoxLayout);
    FCusContent->layout()->addWidget(PNL_ORIGEM);
    EDT_ORIGEM = ManNotifyingChoiceEdit(this, PNL_ORIGEM, "", QStringLiteral("Origem"),
                                        "EDT_ORIGEM", nullptr);
    EDT_ORIGEM->SetTagProvider(TG_ORIGEM);
}

// Defined here, where TNBandedReport is a complete type, which the unique_ptr member needs in
// order to delete it.
TRelAnaliseCancelamentos::~TRelAnaliseCancelamentos() = default;

void TRelAnaliseCancelamentos::NFormCreate()
{
    // Set before the base call so that the base class's creation already sees it.
    FUseLocalParams = true;
    TTPLCustomSelectForm::NFormCreate();
    // The period runs from the first day of the billing date's month to that date.
    TNQuery *billing = DM_PARAMS->QRY_FATURAMENTO_ATACADO_;
    // If the query does not open, both dates are left as they are. With a billing date on the
    // 17th, the period runs from the 1st to the 17th of that month.
    if (OpenQuery(*billing, DM_SYSTEM->Connection.UnitID)) {
        const QDate day = billing->FieldByName(QStringLiteral("TPAR_DATA_FATURAMENTO"))->AsDate();
        EDT_DATA_INICIAL->SetText(
            QDate(day.year(), day.month(), 1).toString(QStringLiteral("dd/MM/yyyy")));
        EDT_DATA_FIM->SetText(day.toString(QStringLiteral("dd/MM/yyyy")));
    }
}

void TRelAnaliseCancelamentos::InitSelection()
{
    TTPLCustomSelectForm::InitSelection();
    for (TNTagEdit *e :
         {EDT_UNIDADE, EDT_PDV, EDT_OPERADOR, EDT_SUPERVISOR, EDT_GRUPO_MERC, EDT_PRODUTO}) {
        // The provider comes before the text, so "T" is set on an edit that already has its list.
        // "T" means no restriction: SelectionRows writes rows for a type only when it holds "S".
        e->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_F);
        e->SetText(QStringLiteral("T"));
    }
    for (TNDBSelection *g :
         {DBS_UNIDADES, DBS_PDV, DBS_OPERADOR, DBS_SUPERVISOR, DBS_GRUPO_MERC, DBS_PRODUTO}) {
        // Store codes are numbers and go unquoted. The others are quoted, which shapes the value
        // list that the goods lookup puts inside its IN clause.
        g->SetQuoteValue(g != DBS_UNIDADES);
        g->Initialize();
    }
    // These two values stand for the whole day, and SelectionRows compares against exactly these
    // texts to leave the time row out.
    EDT_HORA_INICIAL->setText(QStringLiteral("00:00"));
    EDT_HORA_FINAL->setText(QStringLiteral("23:59"));
    EDT_ORDENACAO->SetText(QStringLiteral("0"));
    EDT_ORIGEM->SetText(QStringLiteral("0"));
    // The list has to be loaded before its checks can be cleared, and CheckedLayouts depends on
    // its rows being there.
    EDT_LAYOUT->LoadTags();
    EDT_LAYOUT->SetAllChecked(false);
    FLG_->RegisterControls({EDT_ORDENACAO, EDT_LAYOUT, EDT_ORIGEM});
    // The layout list holds several checks rather than one text, so it is saved as its checked
    // indexes and restored the same way. The other registered controls use the shared conversion.
    FLG_->OnSetValues = [this](QString &value, QWidget *control) {
        if (control == EDT_LAYOUT)
            value = EDT_LAYOUT->GetCheckedIndexes();
        else
            FLG_SetValues(value, control);
    };
    FLG_->OnGetValues = [this](const QString &value, QWidget *control) {
        if (control == EDT_LAYOUT)
            EDT_LAYOUT->SetCheckedIndexes(value);
        else
            FLG_GetValues(value, control);
    };
    // Sets the panels to match the starting values; no particular control has changed, hence the
    // null sender.
    ControlChanged(nullptr);
}

QStringList TRelAnaliseCancelamentos::CheckedLayouts() const
{
    QStringList codes;
    // Row i of the check list is taken to be line i of TG_LAYOUT, so the two must not be sorted or
    // filtered separately. Codes come back in list order.
    for (int i = 0; i < EDT_LAYOUT->Count(); ++i)
        if (EDT_LAYOUT->Checked(i))
            codes << TNTag::ExtractId(TG_LAYOUT->TagList().Strings().at(i));
    return codes;
}

bool TRelAnaliseCancelamentos::itemLayouts() const
{
    const QStringList codes = CheckedLayouts();
    // These layouts use the goods selection. ControlChanged, ValidatePanel and SelectionRows all
    // ask here, so a new layout of this kind needs its code added in this one place.
    return codes.contains(QStringLiteral("1")) || codes.contains(QStringLiteral("5")) ||
           codes.contains(QStringLiteral("B")) || codes.contains(QStringLiteral("F"));
}

bool TRelAnaliseCancelamentos::originLayouts() const
{
    const QStringList codes = CheckedLayouts();
    // These layouts use the origin. The set overlaps the goods layouts without matching them: with
    // just "5" checked the goods fields show and the origin is hidden, while "1" shows both.
    return codes.contains(QStringLiteral("0")) || codes.contains(QStringLiteral("1")) ||
           codes.contains(QStringLiteral("A")) || codes.contains(QStringLiteral("B"));
}

void TRelAnaliseCancelamentos::ControlChanged(QObject *sender)
{
    TTPLCustomSelectForm::ControlChanged(sender);
    // Hidden panels keep their selections.
    const QList<std::pair<TNTagEdit *, TNPanel *>> panels = {
        {EDT_UNIDADE, PNL_UNIDADES},      {EDT_PDV, PNL_PDV},
        {EDT_OPERADOR, PNL_OPERADOR},     {EDT_SUPERVISOR, PNL_SUPERVISOR},
        {EDT_GRUPO_MERC, PNL_GRUPO_MERC}, {EDT_PRODUTO, PNL_PRODUTO}};
    // A grid panel is open while its type choice is "S" and closed for anything else.
    for (const auto &[type, panel] : panels)
        ExpandPanels({panel}, type->Text() == QLatin1String("S"), false);
    // Hiding a block does not clear it, so a goods choice made earlier survives. The code that
    // validates and writes must therefore ask itemLayouts again instead of trusting the edits.
    PNL_SEL_GRUPO_MERC->setVisible(itemLayouts());
    PNL_SEL_PRODUTO->setVisible(itemLayouts());
    PNL_ORIGEM->setVisible(originLayouts());
}

void TRelAnaliseCancelamentos::ValidatePanel(int panel)
{
    TTPLCustomSelectForm::ValidatePanel(panel);
    // Panel 0 holds the selection and period, and panel 2 the ordering, layouts and origin.
    // Confirm asks for both.
    if (panel == 0) {
        const struct
        {
            TNTagEdit *type;
            TNDBSelection *grid;
            TNKeyEdit *edit;
            const char *message;
            bool items;
        } checks[] = {
            {EDT_UNIDADE, DBS_UNIDADES, EDT_SEL_UNIDADE, "Nenhuma Unidade de Negócio selecionada.",
             false},
            {EDT_PDV, DBS_PDV, EDT_SEL_PDV, "Nenhum PDV selecionado.", false},
            {EDT_OPERADOR, DBS_OPERADOR, EDT_SEL_OPERADOR, "Nenhum Operador selecionado.", false},
            {EDT_SUPERVISOR, DBS_SUPERVISOR, EDT_SEL_SUPERVISOR, "Nenhum Supervisor selecionado.",
             false},
            {EDT_GRUPO_MERC, DBS_GRUPO_MERC, EDT_SEL_GRUPO_MERC,
             "Nenhum Grupo de Mercadoria foi selecionado.", true},
            {EDT_PRODUTO, DBS_PRODUTO, EDT_SEL_PRODUTO, "Nenhum Produto selecionado.", true}};
        for (const auto &c : checks) {
            // Goods checks are skipped when no checked layout uses goods, since their fields are
            // hidden and the user could not correct them.
            if (c.items && !itemLayouts())
                continue;
            TPLForceValidateTag(c.type);
            // Choosing "S" with an empty grid is refused. Otherwise SelectionRows would add no row
            // of that kind and the choice would look the same as "T".
            RaiseValidationIf(QString::fromUtf8(c.message),
                              c.type->Text() == QLatin1String("S") && c.grid->IsEmpty(), c.edit);
        }
        TPLForceValidateDate(EDT_DATA_INICIAL);
        TPLForceValidateDate(EDT_DATA_FIM);
        // Both dates have passed their own checks by now, so neither side of the comparison is an
        // invalid date. Equal dates are accepted, giving a single day.
        RaiseValidationIf(QStringLiteral("A data inicial não pode ser superior a data final."),
                          dateOf(EDT_DATA_INICIAL) > dateOf(EDT_DATA_FIM), EDT_DATA_INICIAL);
        for (TNEdit *e : {EDT_HORA_INICIAL, EDT_HORA_FINAL}) {
            TPLForceValidateEmpty(e);
            // A text such as "24:00" or "12" does not parse as a time and is refused.
            RaiseValidationIf(QStringLiteral("A hora informada não é uma hora válida."),
                              !QTime::fromString(e->text(), QStringLiteral("HH:mm")).isValid(), e);
        }
        // The hours are compared without regard to the dates, so 22:00 to 06:00 is refused even
        // when the period covers several days.
        RaiseValidationIf(QStringLiteral("A hora inicial não pode ser superior a hora final."),
                          QTime::fromString(EDT_HORA_INICIAL->text(), QStringLiteral("HH:mm")) >
                              QTime::fromString(EDT_HORA_FINAL->text(), QStringLiteral("HH:mm")),
                          EDT_HORA_INICIAL);
    } else if (panel == 2) {
        TPLForceValidateTag(EDT_ORDENACAO);
        RaiseValidationIf(QStringLiteral("Nenhum Layout selecionado."),
                          EDT_LAYOUT->GetCheckedCount() == 0, EDT_LAYOUT);
        // The origin is required only while it is visible.
        if (originLayouts())
            TPLForceValidateTag(EDT_ORIGEM);
    }
}

QList<TRelAnaliseCancelamentos::TSelectionRow> TRelAnaliseCancelamentos::SelectionRows() const
{
    QList<TSelectionRow> rows;
    // Reads one column of a grid's chosen rows from first to last, moving the query's cursor as it
    // goes. A grid without an open selection gives an empty list, so no rows are written for it.
    auto values = [](TNDBSelection *grid, int column) {
        QStringList list;
        TNQuery *q = grid->Selection();
        if (q && q->Active())
            for (q->First(); !q->Eof(); q->Next())
                list << q->Fields(column)->AsString().trimmed();
        return list;
    };
    auto chosen = [](TNTagEdit *e) { return e->Text() == QLatin1String("S"); };
    const QString origin = EDT_ORIGEM->Text().trimmed();
    // Origin "0" means all, so it adds no row, just as a hidden or empty origin adds none.
    if (originLayouts() && !origin.isEmpty() && origin != QLatin1String("0"))
        rows.append({QStringLiteral("ORIGE"), {{QStringLiteral("RSYS_CODIGO_ORIGEM"), origin}}});
    if (chosen(EDT_UNIDADE))
        for (const QString &v : values(DBS_UNIDADES, 0))
            rows.append({QStringLiteral("UND"), {{QStringLiteral("RSYS_UNIDADE"), v.toInt()}}});
    if (chosen(EDT_PDV))
        for (const QString &v : values(DBS_PDV, 1))
            rows.append({QStringLiteral("PDV"), {{QStringLiteral("RSYS_CODIGO_PDV"), v}}});
    // Operators, supervisors and goods groups share the column RSYS_CODIGO_OPERADOR; the flag is
    // what tells them apart. The flags pair with this array by index, and entry 2, the groups,
    // also needs a layout that uses goods.
    const std::pair<TNTagEdit *, TNDBSelection *> users[] = {{EDT_OPERADOR, DBS_OPERADOR},
                                                             {EDT_SUPERVISOR, DBS_SUPERVISOR},
                                                             {EDT_GRUPO_MERC, DBS_GRUPO_MERC}};
    const char *flags[] = {"OPERA", "SUPER", "GMERC"};
    for (int i = 0; i < 3; ++i) {
        if (!chosen(users[i].first) || (i == 2 && !itemLayouts()))
            continue;
        for (const QString &v : values(users[i].second, 0))
            rows.append({QLatin1String(flags[i]), {{QStringLiteral("RSYS_CODIGO_OPERADOR"), v}}});
    }
    if (chosen(EDT_PRODUTO) && itemLayouts()) {
        // Two passes over the same grid give lists that match by index. The two halves of the
        // goods code travel in the date columns, and the flag PROD marks them as codes rather than
        // dates.
        const QStringList primary = values(DBS_PRODUTO, 0), secondary = values(DBS_PRODUTO, 1);
        for (int i = 0; i < primary.size(); ++i)
            rows.append({QStringLiteral("PROD"),
                         {{QStringLiteral("RSYS_DATA_INI"), primary[i]},
                          {QStringLiteral("RSYS_DATA_FIM"), secondary.value(i)}}});
    }
    // The period row is added whatever else is chosen, so the list is never empty and the INSERT
    // in writeSelection always has at least one tuple.
    rows.append({QStringLiteral("DATA"),
                 {{QStringLiteral("RSYS_DATA_INI"), EDT_DATA_INICIAL->Text().trimmed()},
                  {QStringLiteral("RSYS_DATA_FIM"), EDT_DATA_FIM->Text().trimmed()}}});
    // The time row is left out for the whole day and written as soon as either end differs; 08:00
    // to 23:59, for example, adds it.
    if (EDT_HORA_INICIAL->text() != QLatin1String("00:00") ||
        EDT_HORA_FINAL->text() != QLatin1String("23:59"))
        rows.append({QStringLiteral("HORA"),
                     {{QStringLiteral("RSYS_DATA_INI"), EDT_HORA_INICIAL->text()},
                      {QStringLiteral("RSYS_DATA_FIM"), EDT_HORA_FINAL->text()}}});
    return rows;
}

void TRelAnaliseCancelamentos::writeSelection()
{
    // Emptied and filled in one transaction, with one multi-row insert of bound values.
    static const QStringList columns = {
        QStringLiteral("RSYS_CODIGO_ORIGEM"), QStringLiteral("RSYS_UNIDADE"),
        QStringLiteral("RSYS_CODIGO_PDV"),    QStringLiteral("RSYS_CODIGO_OPERADOR"),
        QStringLiteral("RSYS_DATA_INI"),      QStringLiteral("RSYS_DATA_FIM")};
    const QList<TSelectionRow> rows = SelectionRows();
    QStringList tuples;
    QVariantMap params;
    for (int r = 0; r < rows.size(); ++r) {
        // Parameter names carry the row and column numbers to stay unique within the one
        // statement. Row 0 becomes (:F0, :V0_0, :V0_1 and so on to :V0_5): the flag, then the six
        // columns in the order of `columns`.
        QStringList names = {QStringLiteral(":F%1").arg(r)};
        params.insert(QStringLiteral("F%1").arg(r), rows[r].flag);
        for (int c = 0; c < columns.size(); ++c) {
            const QString name = QStringLiteral("V%1_%2").arg(r).arg(c);
            names << QLatin1Char(':') + name;
            // A row names just the columns it uses. The others yield an invalid QVariant, which is
            // bound as null, so every tuple has the same width.
            const QVariant value = rows[r].columns.value(columns[c]);
            params.insert(name, value.isValid() ? value : QVariant());
        }
        tuples << QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    TNSession &session = *GetDatabase();
    TNTransaction transaction(session);
    // There is no WHERE, so all rows of the table go before the new ones are added. Nothing from
    // an earlier run can then restrict this one.
    session.ExecSQL(QStringLiteral("DELETE FROM RSYS_SELECAO"));
    // The column names come from the same list as the placeholders, which keeps names and values
    // in step.
    session.ExecSQL(QStringLiteral("INSERT INTO RSYS_SELECAO (RSYS_FLAG, ") +
                        columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ") +
                        tuples.join(QStringLiteral(", ")),
                    params);
    // Reached only when both statements have succeeded, as an exception from either leaves the
    // function first.
    transaction.commit();
}

void TRelAnaliseCancelamentos::runProcedure()
{
    QString result;
    try {
        TNStoredProc proc(*GetDatabase(), QStringLiteral("PREL_ANALISE_CANCELAMENTOS"));
        // The layout codes go in as one text separated by a comma and a space, while the other
        // choices reach the procedure through RSYS_SELECAO. writeSelection must therefore run
        // first.
        proc.SetParam(QStringLiteral("PI_LAYOUT"), CheckedLayouts().join(QStringLiteral(", ")));
        proc.ExecProc();
        result = proc.ParamValue(QStringLiteral("PO_RESULT")).toString();
    } catch (const EDatabaseError &e) {
        // The database's own text says why.
        RaiseValidationIf(SProcessar + e.message(), true, nullptr);
    }
    // Success is the exact text "ok" in lower case. Any other answer, an empty one included, is
    // shown to the user after the general message.
    RaiseValidationIf(SProcessar + result, result != QLatin1String("ok"), nullptr);
}

QString TRelAnaliseCancelamentos::OrderColumns(const QString &code)
{
    // The position in the list is the ordering code. Code 8 sorts by the reason's description, and
    // code 9 puts the highest RREL_QTD_CANCELADOS first and uses the description to break ties.
    static const QStringList orders = {
        QStringLiteral("RREL_UNIDADE, RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_FISCAL, RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_FISCAL, RREL_UNIDADE, RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_OPERADOR, RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_OPERADOR, RREL_UNIDADE, RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_PDV, RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_PDV, RREL_UNIDADE, RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_MOTIVO_DESCRICAO, RREL_DATA, RREL_HORA"),
        QStringLiteral("RREL_QTD_CANCELADOS DESC, RREL_MOTIVO_DESCRICAO, RREL_DATA, RREL_HORA")};
    bool ok = false;
    const int index = code.trimmed().toInt(&ok);
    // The length test refuses texts that toInt would accept, such as "01" or "+1". Anything
    // outside 0 to 9 gives an empty string, which Confirm takes as an invalid ordering.
    return ok && code.trimmed().size() == 1 && index >= 0 && index < orders.size() ? orders[index]
                                                                                   : QString();
}

bool TRelAnaliseCancelamentos::Confirm()
{
    // Both panels are checked before anything is written to the database. Panel 2 matters here as
    // well, since the layouts decide which selection rows exist.
    ValidatePanelOrAbort(0);
    ValidatePanelOrAbort(2);
    QStringList layouts = CheckedLayouts();
    QMap<QString, int> counts;
    try {
        Wait.Show(QStringLiteral("Filtrando os Dados"), false);
        // The order is fixed: the procedure works from the selection rows, and the count further
        // down reads what it produced.
        writeSelection();
        Wait.Show(QStringLiteral("Processando os Dados."), false);
        runProcedure();
        Wait.Show(QStringLiteral("Organizando a Seleção de Dados"), false);
        RaiseValidationIf(QStringLiteral("Opção de Ordenação inválida."),
                          OrderColumns(EDT_ORDENACAO->Text()).isEmpty(), EDT_ORDENACAO);
        // The rows of every flag, counted in one query.
        TNQuery count(GetDatabase(), QStringLiteral("SELECT RREL_FLAG, COUNT(*) AS QTD FROM "
                                                    "RREL_ANALISE_CANCELAMENTOS GROUP BY "
                                                    "RREL_FLAG"));
        count.Open();
        // Flags are trimmed because they are looked up by exact text later. A flag without rows is
        // missing from the map and counts as 0.
        for (count.First(); !count.Eof(); count.Next())
            counts[count.Fields(0)->AsString().trimmed()] = count.Fields(1)->AsInteger();
        Wait.Hide();
    } catch (...) {
        // The wait window must go on failure too, or it would stay up over the error message. The
        // exception is passed on unchanged.
        Wait.Hide();
        throw;
    }
    int details = 0;
    // Adds up the rows under these flags; when there are none, the run stops here with one message
    // instead of a notice for each layout.
    for (const char *flag : {"1", "9", "11", "5", "14", "15", "16", "17"})
        details += counts.value(QLatin1String(flag));
    RaiseValidationIf(QStringLiteral("Nenhum registro encontrado."), details == 0, EDT_ORDENACAO);

    // Checked layouts without rows leave the list, each with its notice.
    for (const QString &code : CheckedLayouts()) {
        // The code comes from a TG_LAYOUT line, which the constructor built from the Layouts
        // table, so it has an entry to find.
        const Layout *l = layoutOf(code);
        int rows = 0;
        // A layout may draw on several flags, and rows under one of them are enough to keep it.
        // With flags "a,b" and counts of 0 and 3, it has 3 rows and stays. The pieces are not
        // trimmed, so the table must have no spaces around its commas.
        for (const QString &f : QString::fromLatin1(l->flags).split(QLatin1Char(',')))
            rows += counts.value(f);
        if (rows == 0) {
            ShowDialog(QString::fromUtf8(l->notice), QStringLiteral(" "), doOk, diInformation,
                       dbDefault);
            // The loop walks a separate list from CheckedLayouts, so removing from `layouts` does
            // not disturb it. The user's checks on the form stay as they were.
            layouts.removeOne(code);
        }
    }
    // Every checked layout may have been dropped although some rows exist, for instance when the
    // rows belong to other flags.
    RaiseValidationIf(SSemDados, layouts.isEmpty(), EDT_LAYOUT);
    // The report is built from the remaining layouts before the preview opens on it. ShowModal
    // holds this function until the user closes the window, so the local preview object lives long
    // enough.
    buildReport(layouts);
    TNBandedPreview preview(*frxReport, this);
    preview.PdfTitle = windowTitle();
    preview.ShowModal();
    return true;
}
