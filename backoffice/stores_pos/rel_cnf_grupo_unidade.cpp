/*
 * Prints a check listing of the store groups, filtered by group kind and optionally by typed
 * groups, with the stores of each group below it when asked. The ticked kinds in SEL_TIPO_GRUPO
 * are shared state: they limit both the groups offered by the lookup and the rows chosen by
 * GetWhereClause. PrintDetail walks the main query and, for each group, runs QRY_UNIDADES as a
 * nested detail query. InitSelection loads the kinds before the user can pick groups, because with
 * none ticked nothing matches.
 */
#include "stores_pos/rel_cnf_grupo_unidade.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_listing_header.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/grids/ntagselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// There is no WHERE here, so the text built by GetWhereClause starts with a bare condition and not
// with AND.
const QString SQL_FQS = QStringLiteral(
    "SELECT TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK, TUND_GRUPOS_UNIDADE.TUND_DESCRICAO, "
    "TUND_GRUPOS_UNIDADE.TUND_TIPO_GRUPO FROM TUND_GRUPOS_UNIDADE");
// The always true WHERE lets the lookup's OnRequestSQL append its condition with a plain " AND".
const QString SQL_QS_GRUPO = QStringLiteral(
    "SELECT TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK, TUND_GRUPOS_UNIDADE.TUND_DESCRICAO FROM "
    "TUND_GRUPOS_UNIDADE WHERE 1 = 1");
// The inner join lists a link only when its store exists. PrintDetail supplies :GRUPO with the
// code of the group being printed.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT U.TUND_UNIDADE_PK, U.TUND_RAZAO_SOCIAL, U.TUND_FANTASIA FROM TLNK_UNIDADE_GRUPO L "
    "JOIN TUND_UNIDADE U ON U.TUND_UNIDADE_PK = L.TLNK_UNIDADE_FK_PK WHERE "
    "L.TLNK_GRUPO_UNIDADE_FK_PK = :GRUPO ORDER BY U.TUND_UNIDADE_PK");
const QString STitulo = QStringLiteral("Relatorio de Conferencia de Grupos de Unidade");

// The short text of a group kind.
QString kindText(const QString &kind)
{
    // These texts are kept apart from the longer ones in TAG_TIPO_GRUPO, which serve the
    // selection. A new kind needs an entry in both, or it prints as "Indeterminado".
    static const QHash<QString, QString> texts = {
        {QStringLiteral("A"), QStringLiteral("Cadastro de Clientes")},
        {QStringLiteral("B"), QStringLiteral("Cadastro de Mercadorias")},
        {QStringLiteral("C"), QStringLiteral("Manutenção de Preços")},
        {QStringLiteral("D"), QStringLiteral("Rede de Lojas")}};
    return texts.value(kind, QStringLiteral("Indeterminado"));
}

} // namespace

TRelCnfGrupoUnidades::TRelCnfGrupoUnidades(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfGrupoUnidades"));
    setWindowTitle(QStringLiteral("Relatório de conferência de Grupo de Unidades"));
    FQS_->SetSQL(SQL_FQS);
    // The listing runs in group code order; unlike the filter, this order is fixed.
    FKO_->KeyList().Strings() = {QStringLiteral("0=TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK")};

    TAG_TIPO_GRUPO = ManNamed(new TNTagProvider(this), "TAG_TIPO_GRUPO");
    TAG_TIPO_GRUPO->SetCaption(QStringLiteral("Tipos de Grupo de Unidades"));
    // The leading letters are the kind values compared with TUND_TIPO_GRUPO in the filters and
    // looked up by kindText.
    TAG_TIPO_GRUPO->TagList().Strings() = {
        QStringLiteral("A - Cadastro de Clientes Corporativos"),
        QStringLiteral("B - Cadastro de Mercadorias Corporativo"),
        QStringLiteral("C - Preços de venda Corporativos"), QStringLiteral("D - Rede de Lojas")};

    QS_GRUPO = ManNamed(new TNQuery(nullptr, SQL_QS_GRUPO, this), "QS_GRUPO");
    QS_GRUPO->AddField(QStringLiteral("TUND_GRUPO_UNIDADE_PK"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Código"));
    QS_GRUPO->AddField(QStringLiteral("TUND_DESCRICAO"), TNFieldType::String, 30)
        ->SetDisplayLabel(QStringLiteral("Descrição"));
    QS_GRUPO->FieldByName(QStringLiteral("TUND_GRUPO_UNIDADE_PK"))
        ->SetOrigin(QStringLiteral("TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK"));
    QS_GRUPO->FieldByName(QStringLiteral("TUND_DESCRICAO"))
        ->SetOrigin(QStringLiteral("TUND_GRUPOS_UNIDADE.TUND_DESCRICAO"));
    KP_GRUPO = ManNamed(new TNKeyProvider(this), "KP_GRUPO");
    KP_GRUPO->SetQuery(QS_GRUPO);
    KP_GRUPO->KeyList().Strings() = {QStringLiteral("0=TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK"),
                                     QStringLiteral("1=TUND_GRUPOS_UNIDADE.TUND_DESCRICAO")};
    KP_GRUPO->SearchField = QStringLiteral("TUND_GRUPO_UNIDADE_PK");
    KP_GRUPO->InfoField = QStringLiteral("TUND_DESCRICAO");
    KP_GRUPO->Caption = QStringLiteral("Grupos de Unidades de Negócios");
    // Only groups of the ticked kinds.
    KP_GRUPO->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        // The ticks are read each time the lookup asks for its SQL, so it follows later changes.
        // This also lets the lambda use SEL_TIPO_GRUPO, which is created further down in this
        // constructor; the lookup must not be queried before that.
        const QString kinds = SEL_TIPO_GRUPO->GetValueList();
        sql += QStringLiteral(" AND TUND_GRUPOS_UNIDADE.TUND_TIPO_GRUPO IN (") +
               (kinds.isEmpty() ? QStringLiteral("NULL") : kinds) + QLatin1Char(')');
    };
    QRY_UNIDADES = ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "QRY_UNIDADES");

    QWidget *sel = FSelContent;
    ManKeyListChoice(this, sel, FSelecao,
                     {.Names = {"", QStringLiteral("Informar Grupo de Unidade(s)"),
                                "EDT_TIPO_SELECAO", "PNL_GRUPOS", "",
                                QStringLiteral("Grupo de Unidade(s)"), "EDT_GRUPO", "SEL_GRUPOS"},
                      .Lookup = KP_GRUPO,
                      .Tags = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr,
                      .MaxLength = 5,
                      .Clears = TTPLChoiceClears::Nothing,
                      .SkipUnchanged = true});
    FSelecao.Edit->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    FSelecao.Edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    // A code typed but not yet in the list is taken over when the edit loses focus. Blank text is
    // ignored.
    FSelecao.Edit->OnExit = [this](QWidget *) {
        if (!FSelecao.Edit->Text().trimmed().isEmpty())
            FSelecao.List->AddKey(FSelecao.Edit);
    };
    sel->layout()->addWidget(ManLabel(sel, "", QStringLiteral("Tipo de Grupo")));
    SEL_TIPO_GRUPO = ManNamed(new TNTagSelection(sel), "SEL_TIPO_GRUPO");
    SEL_TIPO_GRUPO->SetTagProvider(TAG_TIPO_GRUPO);
    // The kinds are letters and go straight into an SQL IN list, so they need quotes.
    SEL_TIPO_GRUPO->SetQuoteValue(true);
    sel->layout()->addWidget(SEL_TIPO_GRUPO);
    EDT_LISTA_UNIDADES =
        ManChoiceEdit(this, sel, "", QStringLiteral("Lista Unidades"), "EDT_LISTA_UNIDADES",
                      DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr);

    SetupListing(
        *FReport, STitulo, pmNormal, 80, [this](TNTextReport &r) { PrintHeader(r); },
        [this](TNTextReport &r) { PrintDetail(r); });
    FReport->RemoveAccents = true;
    FReport->setLines(63);
}

void TRelCnfGrupoUnidades::InitSelection()
{
    // The tags have to be loaded before they can be ticked. All kinds start ticked, so the first
    // listing is not narrowed by kind.
    SEL_TIPO_GRUPO->LoadTags();
    SEL_TIPO_GRUPO->SetAllChecked(true);
    FSelecao.Init();
    EDT_LISTA_UNIDADES->SetText(QStringLiteral("S"));
}

void TRelCnfGrupoUnidades::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    // The selection controls belong to panel 0; the other panels have only the inherited checks.
    if (panel != 0)
        return;
    FSelecao.Validate(this);
    TPLForceValidateTag(EDT_LISTA_UNIDADES);
}

void TRelCnfGrupoUnidades::GetWhereClause(QString &text)
{
    const QString kinds = SEL_TIPO_GRUPO->GetValueList();
    // With no kind ticked the list becomes IN (NULL), which is valid SQL and matches no row,
    // whereas an empty IN () would be a syntax error. The same rule is used for the lookup, so a
    // group that can be picked under the current ticks can also be listed.
    text = QStringLiteral("TUND_GRUPOS_UNIDADE.TUND_TIPO_GRUPO IN (") +
           (kinds.isEmpty() ? QStringLiteral("NULL") : kinds) + QLatin1Char(')');
    // "S" with no group typed selects nothing.
    if (FSelecao.Chosen())
        text += QStringLiteral(" AND ") +
                (FSelecao.List->IsEmpty() ? QStringLiteral("1 = 0") : FSelecao.List->GetFilter());
}

void TRelCnfGrupoUnidades::PrintHeader(TNTextReport &report)
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    const int l = WriteListingHeader(report, info.UnitTradeName, STitulo.toUpper());
    WriteListingColumns(
        report, l + 4,
        QStringLiteral("Codigo    Descrição                           Tipo de Grupo"));
}

// Writes each group on one line and, if stores are wanted, a framed block under it with either its
// stores or a note that it has none. Each line number comes from CurrentLine() just before
// writing, because the blocks differ in height and no position can be worked out ahead.
void TRelCnfGrupoUnidades::PrintDetail(TNTextReport &report)
{
    // Two columns are kept for the bars at either side: with 80 columns the centred text gets 78.
    const int inner = report.Columns() - 2;
    const bool listUnits = EDT_LISTA_UNIDADES->Text().trimmed() == QLatin1String("S");
    const QString line79(79, QLatin1Char('-'));
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const int code = FQS_->FieldByName(QStringLiteral("TUND_GRUPO_UNIDADE_PK"))->AsInteger();
        const QString kind = FQS_->FieldByName(QStringLiteral("TUND_TIPO_GRUPO"))->AsString();
        int l = report.CurrentLine() + 1;
        report.WriteText(l, 0, QString::number(code));
        report.WriteText(l, 10, FQS_->FieldByName(QStringLiteral("TUND_DESCRICAO"))->AsString());
        // Kind B prints as "B-Cadastro de Mercadorias", 25 characters from column 45, which ends
        // within the 80 columns of the page.
        report.WriteText(l, 45, kind + QLatin1Char('-') + kindText(kind));
        if (!listUnits)
            continue;
        // A false result is handled as a group without stores: the note and a closing rule are
        // printed and the loop moves on to the next group.
        if (!OpenQuery(*QRY_UNIDADES, code)) {
            report.WriteText(
                report.CurrentLine() + 1, 0,
                QLatin1Char('|') +
                    CenterText(QStringLiteral("Unidade(s) Associada(s) : Nenhuma"), inner) +
                    QLatin1Char('|'));
            report.WriteText(report.CurrentLine() + 1, 0, line79);
            continue;
        }
        report.WriteText(report.CurrentLine() + 1, 0,
                         QLatin1Char('|') +
                             CenterText(QStringLiteral("Unidade(s) Associada(s)"), inner) +
                             QLatin1Char('|'));
        report.WriteText(report.CurrentLine() + 1, 0,
                         QStringLiteral("|Codigo  Razao Social                               "
                                        "Fantasia                  |"));
        report.WriteText(report.CurrentLine() + 1, 0, line79);
        for (QRY_UNIDADES->First(); !QRY_UNIDADES->Eof(); QRY_UNIDADES->Next()) {
            // The variable of the group line is reused here; its three values are already written,
            // and each store needs a line of its own.
            l = report.CurrentLine() + 1;
            report.WriteText(
                l, 0, QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsString());
            report.WriteText(
                l, 10, QRY_UNIDADES->FieldByName(QStringLiteral("TUND_RAZAO_SOCIAL"))->AsString());
            report.WriteText(
                l, 53, QRY_UNIDADES->FieldByName(QStringLiteral("TUND_FANTASIA"))->AsString());
        }
        // The detail query is closed before the next group opens it again with another code.
        QRY_UNIDADES->Close();
    }
    // The end mark stands outside the loop, so it is printed even when no group was found.
    report.WriteText(report.CurrentLine() + 2, 0,
                     QString(5, QLatin1Char('-')) + QStringLiteral("Fim") +
                         QString(50, QLatin1Char('-')));
}
