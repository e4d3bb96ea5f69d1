/*
 * Prints a check listing of the municipalities with their postal codes, either all of them or the
 * typed ones. The constructor prepares the query, the order choice and the code picker, and hands
 * PrintHeader and PrintDetail to the report as callbacks. GetWhereClause turns the user's choices
 * into a filter and also into the sort key, so both have to be settled before the rows of FQS_ are
 * read. PrintDetail then walks those rows by itself, one line for each.
 */
#include "stores_pos/rel_cnf_cidade_cep.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/report/nreport.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_listing_header.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString SQL_FQS =
    QStringLiteral("SELECT TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK, TLOC_CIDADE_CEP.TLOC_NOME, "
                   "TLOC_CIDADE_CEP.TLOC_UF_FK, TLOC_CIDADE_CEP.TLOC_TIPO, "
                   "TLOC_CIDADE_CEP.TLOC_CEP_CIDADE_ORIGEM FROM TLOC_CIDADE_CEP");
const QString SNenhum = QStringLiteral("Nenhum Município foi selecionado.");
const QString STitulo = QStringLiteral("Relatório de Conferência do Cadastro de Municípios");
// The headings are spaced by hand to sit over the values PrintDetail writes: Nome at column 11, UF
// at 43, Tipo at 47 and the origin code at 71. Moving a column means changing both places.
const QString SColunas = QStringLiteral(
    "CEP        Nome                            UF  Tipo                    CEP de Origem");

QString cepText(const QString &cep)
{
    // The hyphen goes after the fifth digit, so "01310100" prints as "01310-100". An empty code
    // stays empty; without that test a row with no origin code would show a lone hyphen.
    return cep.isEmpty() ? QString() : cep.left(5) + QLatin1Char('-') + cep.mid(5);
}

} // namespace

TRelCnfCidadeCEP::TRelCnfCidadeCEP(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfCidadeCEP"));
    setWindowTitle(QStringLiteral("Relatório de Conferência do Cadastro de Municípios"));
    FQS_->SetSQL(SQL_FQS);
    FKO_->KeyList().Strings() = {QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_NOME")};

    TAG_ORDEM = ManNamed(new TNTagProvider(this), "TAG_ORDEM");
    TAG_ORDEM->SetCaption(QStringLiteral("Ordem de Listagem"));
    // The letter before the hyphen is the value EDT_ORDEM works with. InitSelection sets B and
    // GetWhereClause compares with A, so a changed letter must be changed there too.
    TAG_ORDEM->TagList().Strings() = {QStringLiteral("A - Por Código"),
                                      QStringLiteral("B - Por Nome ")};

    QS_CIDADE_CEP = NewCepQuery(this);
    KP_CIDADE_CEP = NewCepLookup(this, QS_CIDADE_CEP, true);

    QWidget *sel = FSelContent;
    ManKeyListChoice(this, sel, FSelecao,
                     {.Names = {"", QStringLiteral("Informar Munícipio(s)"), "EDT_TIPO_SELECAO",
                                "PNL_MUNICIPIOS", "", QStringLiteral("Município(s)"),
                                "EDT_CIDADE_CEP", "SEL_CIDADE_CEP"},
                      .Lookup = KP_CIDADE_CEP,
                      .Tags = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr,
                      .Keys = TTPLCriterionKeys::Any,
                      .Quote = true,
                      .Clears = TTPLChoiceClears::Nothing,
                      .ClearOnSelect = true,
                      .SkipUnchanged = true,
                      .None = SNenhum});
    FSelecao.Edit->SetEditMask(QStringLiteral("99999-999;0; "));
    FSelecao.Edit->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    FSelecao.Edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    // Leaving the edit passes the typed code to the list; a blank edit is skipped, so tabbing
    // through it adds nothing.
    FSelecao.Edit->OnExit = [this](QWidget *) {
        if (!FSelecao.Edit->Text().trimmed().isEmpty())
            FSelecao.List->AddKey(FSelecao.Edit);
    };
    EDT_ORDEM =
        ManChoiceEdit(this, sel, "", QStringLiteral("Ordem de Listagem"), "EDT_ORDEM", TAG_ORDEM);

    SetupListing(
        *FReport, STitulo, pmCondensed, 132, [this](TNTextReport &r) { PrintHeader(r); },
        [this](TNTextReport &r) { PrintDetail(r); });
    FReport->RemoveAccents = true;
}

void TRelCnfCidadeCEP::InitSelection()
{
    FSelecao.Init();
    EDT_ORDEM->SetText(QStringLiteral("B"));
}

void TRelCnfCidadeCEP::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    FSelecao.Validate(this);
    TPLForceValidateTag(EDT_ORDEM);
}

void TRelCnfCidadeCEP::GetWhereClause(QString &text)
{
    // The first key line orders the rows.
    const bool byCode = EDT_ORDEM->Text().trimmed() == QLatin1String("A");
    // The sort key set in the constructor is replaced on each call, since the user may have
    // changed the order. Anything but A sorts by name.
    FKO_->KeyList().Strings() = {byCode ? QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK")
                                        : QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_NOME")};
    // The text stays empty when no choice is made, which leaves the listing unfiltered.
    text.clear();
    if (FSelecao.Chosen())
        text = FSelecao.List->GetFilter();
}

void TRelCnfCidadeCEP::PrintHeader(TNTextReport &report)
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    QString order;
    TAG_ORDEM->TagList().FindEntry(EDT_ORDEM->Text().trimmed(), order);
    // The order line keeps only what follows the first hyphen, and mid(1) drops the space after
    // it: "A - Por Código" is printed as "Ordem: Por Código".
    const int l =
        WriteListingHeader(report, info.UnitTradeName, RemoveAccents(STitulo).toUpper(),
                           QStringLiteral("Ordem: ") + order.section(QLatin1Char('-'), 1).mid(1));
    WriteListingColumns(report, l + 5, SColunas);
}

void TRelCnfCidadeCEP::PrintDetail(TNTextReport &report)
{
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        // The line number is taken once for the row, before anything is written, so that all its
        // columns land on the same line.
        const int l = report.CurrentLine() + 1;
        auto value = [this](const char *name) {
            return FQS_->FieldByName(QLatin1String(name))->AsString();
        };
        QString kind;
        // Without the tag module the kind column is left blank and the rest of the row still
        // prints.
        if (DM_TAG)
            DM_TAG->TAG_TLOC_TIPO->TagList().FindEntry(value("TLOC_TIPO"), kind);
        report.WriteText(l, 0, cepText(value("TLOC_CIDADE_CEP_PK")));
        report.WriteText(l, 11, value("TLOC_NOME"));
        report.WriteText(l, 43, value("TLOC_UF_FK"));
        report.WriteText(l, 47, kind, 22);
        report.WriteText(l, 71, cepText(value("TLOC_CEP_CIDADE_ORIGEM")));
    }
    report.WriteText(report.CurrentLine() + 2, 0,
                     QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')));
}
