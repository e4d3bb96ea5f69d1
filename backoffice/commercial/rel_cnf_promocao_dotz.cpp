/*
 * Builds the selection form for Dotz promotions and prints the matching ones as a text listing.
 * NFormCreate fetches the store name and the billing date, and InitSelection uses that date as the
 * start value of both period edits. After ValidatePanel has checked the choices, GetWhereClause
 * adds the conditions with two named parameters, which OnSetParams fills from the edits. The print
 * handlers then write the header and one line for each row of FQS_.
 */
#include "commercial/rel_cnf_promocao_dotz.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "core/session/nsysconnection.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_listing_header.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Ends in a condition that is true for any row, so GetWhereClause can append its parts with a
// leading AND.
const QString SQL_FQS = QStringLiteral(
    "SELECT TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK, TMER_PROMOCAO_DOTZ.TMER_DESCRICAO, "
    "TMER_PROMOCAO_DOTZ.TMER_FATOR_BONIFICACAO, TMER_PROMOCAO_DOTZ.TMER_BONIFICACAO_EXTRA, "
    "TMER_PROMOCAO_DOTZ.TMER_QTDE_BONIFICAO_EXTRA, TMER_PROMOCAO_DOTZ.TMER_DATA_INICIO, "
    "TMER_PROMOCAO_DOTZ.TMER_DATA_FIM FROM TMER_PROMOCAO_DOTZ WHERE 1 = 1");
const QString SQL_QRY_PROMOCAO = QStringLiteral(
    "SELECT TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK, TMER_PROMOCAO_DOTZ.TMER_DESCRICAO "
    "FROM TMER_PROMOCAO_DOTZ");
const QString SReportName = QStringLiteral("Relatório de Conferência do Cadastro de Promoção Dotz");
const QString SNenhumaPromocao = QStringLiteral("Nenhuma Promoção foi selecionada.");
// FReportPrintDetail places its values by fixed column numbers, for instance the description at 11
// and the start date at 81, so headings and values have to be moved together.
const QString SCaption = QStringLiteral(
    "    Código Descrição                       Fator Bonif. Bonif. Extra Qtde Bonif. dt. Inicio "
    " Dt. Final");
constexpr int Columns = 130;

} // namespace

TRelCnfPromocaoDotz::TRelCnfPromocaoDotz(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfPromocaoDotz"));
    setWindowTitle(QStringLiteral("Listagem de Conferência da Promoção Dotz"));

    FQS_->SetSQL(SQL_FQS);
    // There is one key line only, so the listing comes in the order of the promotion code and the
    // form offers no other.
    FKO_->KeyList().Strings() = {QStringLiteral("0=TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK")};
    // The period is bound, not written into the statement.
    FKO_->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        // SQL_FQS itself names neither parameter; they come in with GetWhereClause. The tests keep
        // the handler usable for a statement without them.
        if (params.HasParam(QStringLiteral("DATA_INICIAL")))
            params.SetParam(QStringLiteral("DATA_INICIAL"),
                            NDateText::Parse(EDT_DATA_INICIAL->Text()));
        if (params.HasParam(QStringLiteral("DATA_FINAL")))
            params.SetParam(QStringLiteral("DATA_FINAL"), NDateText::Parse(EDT_DATA_FINAL->Text()));
    };

    QRY_PROMOCAO_ = ManNamed(new TNQuery(nullptr, SQL_QRY_PROMOCAO, this), "QRY_PROMOCAO_");
    QRY_PROMOCAO_->AddField(QStringLiteral("TMER_PROMOCAO_DOTZ_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK"));
    QRY_PROMOCAO_->FieldByName(QStringLiteral("TMER_PROMOCAO_DOTZ_PK"))
        ->SetDisplayLabel(QStringLiteral("Código"));
    QRY_PROMOCAO_->AddField(QStringLiteral("TMER_DESCRICAO"), TNFieldType::String, 30)
        ->SetOrigin(QStringLiteral("TMER_PROMOCAO_DOTZ.TMER_DESCRICAO"));
    QRY_PROMOCAO_->FieldByName(QStringLiteral("TMER_DESCRICAO"))
        ->SetDisplayLabel(QStringLiteral("Descrição"));
    KP_PROMOCAO_ = ManNamed(new TNKeyProvider(this), "KP_PROMOCAO_");
    KP_PROMOCAO_->SetQuery(QRY_PROMOCAO_);
    // The lookup can be ordered by code or by description, while the search itself goes by the
    // code.
    KP_PROMOCAO_->KeyList().Strings() = {
        QStringLiteral("0=TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK"),
        QStringLiteral("1=TMER_PROMOCAO_DOTZ.TMER_DESCRICAO")};
    KP_PROMOCAO_->SearchField = QStringLiteral("TMER_PROMOCAO_DOTZ_PK");
    KP_PROMOCAO_->InfoField = QStringLiteral("TMER_DESCRICAO");

    QWidget *content = FSelContent;
    ManKeyListChoice(
        this, content, FPromocao,
        {.Names = KeyListChoiceNames("PROMOCAO", QStringLiteral("Seleção de Promoção(ões)"),
                                     QStringLiteral("Promoção(ões)")),
         .Lookup = KP_PROMOCAO_,
         .Check = TTPLChoiceCheck::Letters,
         .MaxLength = 9,
         .Quote = true,
         .ConfirmDelete = true,
         .ListHeight = 120,
         .None = SNenhumaPromocao});

    // Builds a label and a date edit with the same checks for both ends of the period. The edit's
    // name is passed in because the two differ only in name and caption.
    auto dateEdit = [this, content](const char *name, const QString &caption) {
        content->layout()->addWidget(ManLabel(content, "", caption));
        auto *e = ManNamed(new TNDateEdit(content), name);
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
        content->layout()->addWidget(e);
        return e;
    };
    EDT_DATA_INICIAL = dateEdit("EDT_DATA_INICIAL", QStringLiteral("Data Inicial"));
    EDT_DATA_FINAL = dateEdit("EDT_DATA_FINAL", QStringLiteral("Data Final"));

    SetupListing(
        *FReport, SReportName, pmCondensed, Columns,
        [this](TNTextReport &r) { FReportPrintHeader(r); },
        [this](TNTextReport &r) { FReportPrintDetail(r); }, SCaption);
}

void TRelCnfPromocaoDotz::NFormCreate()
{
    // InitSelection writes FBillingDate into the edits, so the date has to be there before that
    // runs; here it is fetched even ahead of the base call.
    FStoreName = ListingStoreName();
    FBillingDate = ListingBillingDate();
    TTPLReportSelectForm::NFormCreate();
}

void TRelCnfPromocaoDotz::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    FPromocao.Init(DM_TAG->TAG_TIPO_SELECAO_M);
    // An invalid billing date gives empty text here, and both edits then start empty.
    const QString billing = FBillingDate.toString(QStringLiteral("dd/MM/yyyy"));
    for (TNDateEdit *e : {EDT_DATA_INICIAL, EDT_DATA_FINAL}) {
        // Both ends start on the same day, so the user widens the period to list promotions that
        // run longer.
        e->SetText(billing);
        e->ValidateDate();
    }
}

void TRelCnfPromocaoDotz::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    // The range check comes last because comparing the two ends makes sense only once each has
    // been checked as a date.
    FPromocao.Validate(this);
    TPLForceValidateDate(EDT_DATA_INICIAL);
    TPLForceValidateDate(EDT_DATA_FINAL);
    ValidateDateRange(EDT_DATA_INICIAL, EDT_DATA_FINAL);
}

void TRelCnfPromocaoDotz::GetWhereClause(QString &text)
{
    TTPLReportSelectForm::GetWhereClause(text);
    // Without a choice no condition on the code is added, which lists the promotions of the period
    // whatever their code.
    if (FPromocao.Chosen())
        text += QStringLiteral(" AND TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK IN (") +
                FPromocao.List->GetValueList() + QLatin1Char(')');
    // Added whether or not promotions are chosen. For 01/03 to 31/03, a promotion from 05/03 to
    // 20/03 is listed, but one from 25/02 to 10/03 is not, as it starts too early. A row with a
    // null start or end date fails the comparison and stays out. The parameter names must match
    // those in OnSetParams.
    text += QStringLiteral(" AND TMER_PROMOCAO_DOTZ.TMER_DATA_INICIO >= :DATA_INICIAL"
                           " AND TMER_PROMOCAO_DOTZ.TMER_DATA_FIM <= :DATA_FINAL");
}

void TRelCnfPromocaoDotz::FReportPrintHeader(TNTextReport &report)
{
    // Both texts are put in capitals and lose their accents before they reach the page.
    WriteListingHeader(report, RemoveAccents(FStoreName.toUpper()),
                       RemoveAccents(SReportName.toUpper()));
}

void TRelCnfPromocaoDotz::FReportPrintDetail(TNTextReport &report)
{
    const auto field = [this](const char *name) { return FQS_->FieldByName(QLatin1String(name)); };
    // Goes through the result from the first row, so the outcome does not depend on where FQS_
    // stood before.
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const int line = report.CurrentLine() + 1;
        report.WriteText(line, 1, field("TMER_PROMOCAO_DOTZ_PK")->AsString());
        report.WriteText(line, 11, field("TMER_DESCRICAO")->AsString());
        // QString::number writes a point whatever the locale, so replacing it gives the decimal
        // comma: 1.5 prints as 1,500.
        report.WriteText(line, 46,
                         QString::number(field("TMER_FATOR_BONIFICACAO")->AsFloat(), 'f', 3)
                             .replace(QLatin1Char('.'), QLatin1Char(',')));
        report.WriteText(line, 59, field("TMER_BONIFICACAO_EXTRA")->AsString());
        report.WriteText(line, 71, field("TMER_QTDE_BONIFICAO_EXTRA")->AsString());
        report.WriteText(
            line, 81, field("TMER_DATA_INICIO")->AsDate().toString(QStringLiteral("dd/MM/yyyy")));
        report.WriteText(line, 92,
                         field("TMER_DATA_FIM")->AsDate().toString(QStringLiteral("dd/MM/yyyy")));
    }
    // An empty result prints this closing line alone, two lines below the current one.
    report.WriteText(report.CurrentLine() + 2, 0,
                     QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')));
}
