/*
 * Keeps the table of plans and terms up to date: search for one row, edit it, save it. The
 * constructor sets up the dataset, its write statements, the two lookups, the search edits and the
 * record edits. NFormCreate then fills the choice lists. SearchRecord opens the dataset for the
 * plan and term typed, the edits bind to that dataset, and BeforeApply checks the values and
 * derives the guarantee type before they are written. Plan and term together are the key, which
 * the user types and may change.
 */
#include "fiscal_reports/man_tabela_enquadramento.h"

#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLayout>

namespace {

// Every name here must also appear in SQL_FQM, because the constructor adds one dataset field per
// entry and takes its type from the name.
const char *const Columns[] = {"TBAS_PLANO",     "TBAS_PRAZO",        "TBAS_FAIXA_INI",
                               "TBAS_FAIXA_FIM", "TBAS_VALOR_PREMIO", "TBAS_COBERTURA",
                               "TBAS_CATEGORIA", "TBAS_TIPO_GARANTIA"};

// Both key columns are in the WHERE, so the dataset holds the row of one plan and term.
// SearchRecord passes its values in this parameter order, plan first.
const QString SQL_FQM = QStringLiteral(
    "SELECT TBAS_PLANO, TBAS_PRAZO, TBAS_FAIXA_INI, TBAS_FAIXA_FIM, TBAS_VALOR_PREMIO, "
    "TBAS_COBERTURA, TBAS_CATEGORIA, TBAS_TIPO_GARANTIA FROM TBAS_ENQUADRAMENTO "
    "WHERE TBAS_PLANO = :TBAS_PLANO AND TBAS_PRAZO = :TBAS_PRAZO");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TBAS_ENQUADRAMENTO (TBAS_PLANO, TBAS_PRAZO, TBAS_FAIXA_INI, TBAS_FAIXA_FIM, "
    "TBAS_VALOR_PREMIO, TBAS_COBERTURA, TBAS_CATEGORIA, TBAS_TIPO_GARANTIA) VALUES "
    "(:TBAS_PLANO, :TBAS_PRAZO, :TBAS_FAIXA_INI, :TBAS_FAIXA_FIM, :TBAS_VALOR_PREMIO, "
    ":TBAS_COBERTURA, :TBAS_CATEGORIA, :TBAS_TIPO_GARANTIA)");
// The key columns are in the SET list too, so a key can be changed. The WHERE therefore needs the
// OLD_ values: when plan AA, term 12 becomes AB, term 12, the row is still found as AA and 12.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TBAS_ENQUADRAMENTO SET TBAS_PLANO = :TBAS_PLANO, TBAS_PRAZO = :TBAS_PRAZO, "
    "TBAS_FAIXA_INI = :TBAS_FAIXA_INI, TBAS_FAIXA_FIM = :TBAS_FAIXA_FIM, "
    "TBAS_VALOR_PREMIO = :TBAS_VALOR_PREMIO, TBAS_COBERTURA = :TBAS_COBERTURA, "
    "TBAS_CATEGORIA = :TBAS_CATEGORIA, TBAS_TIPO_GARANTIA = :TBAS_TIPO_GARANTIA "
    "WHERE TBAS_PLANO = :OLD_TBAS_PLANO AND TBAS_PRAZO = :OLD_TBAS_PRAZO");
const QString SQL_DELETE = QStringLiteral("DELETE FROM TBAS_ENQUADRAMENTO WHERE TBAS_PLANO = "
                                          ":OLD_TBAS_PLANO AND TBAS_PRAZO = :OLD_TBAS_PRAZO");
const QString SQL_QS_PLANO = QStringLiteral("SELECT DISTINCT TBAS_PLANO FROM TBAS_ENQUADRAMENTO");
// Limits the terms offered to those of one plan; KP_PRAZO supplies the plan when the lookup runs.
const QString SQL_QS_PRAZO = QStringLiteral(
    "SELECT DISTINCT TBAS_PRAZO FROM TBAS_ENQUADRAMENTO WHERE TBAS_PLANO = :TBAS_PLANO");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SFaixaIniZero = QStringLiteral("A faixa inicial deve ser maior que zero. ");
const QString SFaixaFimZero = QStringLiteral("A faixa final deve ser maior que zero. ");
const QString SFaixaFimMenor =
    QStringLiteral("A faixa final não pode ser menor que a faixa inicial. ");
const QString SPremioZero = QStringLiteral("O valor do prêmio deve ser maior que zero. ");
const QString STiposServicos = QStringLiteral("Tipos de serviços");

// `value` rounded to a whole number, halves to the even neighbour.
TCurrency RoundHalfEven(TCurrency value)
{
    // Works on the scaled integer, so no floating point error can turn an exact half into
    // something just above or below it.
    const qint64 scaled = value.Scaled();
    qint64 units = scaled / TCurrency::Scale;
    const qint64 rest = scaled % TCurrency::Scale;
    const qint64 half = TCurrency::Scale / 2;
    // Integer division truncates towards zero, so rounding up in size means adding -1 for a
    // negative amount and 1 otherwise.
    const qint64 away = scaled < 0 ? -1 : 1;
    const qint64 absRest = rest < 0 ? -rest : rest;
    // An exact half moves only when the whole part is odd: 2.5 stays at 2 and 3.5 becomes 4, while
    // -2.5 gives -2 and -3.5 gives -4. Testing units % 2 against zero, not against 1, matters
    // because the remainder of a negative odd number is -1.
    if (absRest > half || (absRest == half && units % 2 != 0))
        units += away;
    return TCurrency::FromUnits(units);
}

} // namespace

TManTabelaEnquadramento::TManTabelaEnquadramento(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManTabelaEnquadramento"));
    setWindowTitle(QStringLiteral("Tabela de Enquadramento de Produtos - Garantia Estendida"));

    FQM_->SetSQL(SQL_FQM);
    // Text of size 30 is the default type. The term becomes an integer, and the two band limits
    // and the premium become currency shown with two decimals; the prefix test covers both
    // TBAS_FAIXA_INI and TBAS_FAIXA_FIM.
    for (const char *c : Columns) {
        const QString name = QLatin1String(c);
        TNFieldType type = TNFieldType::String;
        int size = 30;
        if (name == QLatin1String("TBAS_PRAZO"))
            type = TNFieldType::Integer, size = 0;
        else if (name.startsWith(QLatin1String("TBAS_FAIXA")) ||
                 name == QLatin1String("TBAS_VALOR_PREMIO"))
            type = TNFieldType::Currency, size = 0;
        TNField *f = FQM_->AddField(name, type, size);
        f->SetOrigin(QStringLiteral("TBAS_ENQUADRAMENTO.") + name);
        if (type == TNFieldType::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
    }
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    // The key is made of two columns, joined by a colon in a single entry.
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TBAS_ENQUADRAMENTO.TBAS_PLANO:TBAS_ENQUADRAMENTO.TBAS_PRAZO")};

    QS_PLANO = ManNamed(new TNQuery(nullptr, SQL_QS_PLANO, this), "QS_PLANO");
    TNField *plan = QS_PLANO->AddField(QStringLiteral("TBAS_PLANO"), TNFieldType::String, 2);
    plan->SetDisplayLabel(QStringLiteral("Plano"));
    plan->SetOrigin(QStringLiteral("TBAS_ENQUADRAMENTO.TBAS_PLANO"));
    KP_PLANO = ManNamed(new TNKeyProvider(this), "KP_PLANO");
    KP_PLANO->SetQuery(QS_PLANO);
    KP_PLANO->KeyList().Strings() = {QStringLiteral("0=TBAS_ENQUADRAMENTO.TBAS_PLANO")};
    KP_PLANO->SearchField = QStringLiteral("TBAS_PLANO");
    KP_PLANO->Caption = QStringLiteral("Plano");

    QS_PRAZO = ManNamed(new TNQuery(nullptr, SQL_QS_PRAZO, this), "QS_PRAZO");
    TNField *term = QS_PRAZO->AddField(QStringLiteral("TBAS_PRAZO"), TNFieldType::Integer);
    term->SetDisplayLabel(QStringLiteral("Prazo"));
    term->SetOrigin(QStringLiteral("TBAS_ENQUADRAMENTO.TBAS_PRAZO"));
    KP_PRAZO = ManNamed(new TNKeyProvider(this), "KP_PRAZO");
    KP_PRAZO->SetQuery(QS_PRAZO);
    KP_PRAZO->KeyList().Strings() = {QStringLiteral("0=TBAS_ENQUADRAMENTO.TBAS_PRAZO")};
    KP_PRAZO->SearchField = QStringLiteral("TBAS_PRAZO");
    KP_PRAZO->Caption = QStringLiteral("Prazo");
    // The plan is read from the search edit at lookup time, not when the form is built, so the
    // terms follow whatever plan is typed at that moment.
    KP_PRAZO->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TBAS_PLANO"), EDT_CONSULTA_PLANO->Text().trimmed());
    };

    // The providers get just their captions here; NFormCreate sets their entries once the base
    // class has done its own creation.
    TAG_COBERTURA = ManNamed(new TNTagProvider(this), "TAG_COBERTURA");
    TAG_COBERTURA->SetCaption(STiposServicos);
    TAG_CATEGORIA = ManNamed(new TNTagProvider(this), "TAG_CATEGORIA");
    TAG_CATEGORIA->SetCaption(STiposServicos);

    // Search panel.
    auto searchEdit = [this](const char *label, const char *name, const QString &caption,
                             TNKeyProvider *provider, int length) {
        // Adds the label before the edit so the layout shows them in that order, then wires the
        // same exit, check and browse handlers to both search edits.
        FSearchPanel->layout()->addWidget(ManLabel(FSearchPanel, label, caption));
        auto *edit = ManNamed(new TNKeyEdit(FSearchPanel), name);
        edit->SetMaxLength(length);
        edit->SetKeyProvider(provider);
        edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        edit->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
        FSearchPanel->layout()->addWidget(edit);
        return edit;
    };
    EDT_CONSULTA_PLANO = searchEdit("LBL_CONSULTA_PLANO", "EDT_CONSULTA_PLANO",
                                    QStringLiteral("Informar Plano"), KP_PLANO, 2);
    // Capitals are forced here and in the record's plan edit alike, so a code typed as "ab" in
    // either place becomes "AB" and the search matches what was saved.
    EDT_CONSULTA_PLANO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_CONSULTA_PRAZO = searchEdit("LBL_CONSULTA_PRAZO", "EDT_CONSULTA_PRAZO",
                                    QStringLiteral("Informar Prazo"), KP_PRAZO, 20);
    EDT_CONSULTA_PRAZO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TBAS_ENQUADRAMENTO_PLANO = edits.Bind(new TNDBEdit(record), "EDT_TBAS_ENQUADRAMENTO_PLANO",
                                              "TBAS_PLANO", QStringLiteral("Plano"));
    EDT_TBAS_ENQUADRAMENTO_PLANO->SetMaxLength(2);
    EDT_TBAS_ENQUADRAMENTO_PLANO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TBAS_ENQUADRAMENTO_PLANO->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    EDT_TBAS_ENQUADRAMENTO_PRAZO = edits.Bind(new TNDBEdit(record), "EDT_TBAS_ENQUADRAMENTO_PRAZO",
                                              "TBAS_PRAZO", QStringLiteral("Prazo"));
    EDT_TBAS_ENQUADRAMENTO_PRAZO->SetMaxLength(2);
    EDT_TBAS_ENQUADRAMENTO_PRAZO->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_TBAS_ENQUADRAMENTO_PRAZO->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    auto number = [this, &edits, record](const char *name, const char *field,
                                         const QString &caption) {
        // The builder is captured by reference and lives only as long as the constructor. The
        // inner handler runs later, so it must capture nothing but this.
        TNFloatDBEdit *e = edits.Bind(new TNFloatDBEdit(record), name, field, caption);
        e->OnValidate = [this](QWidget *s) {
            // An amount must be filled in and not negative when its edit is left. Zero is refused
            // later, in BeforeApply.
            TPLValidateEmpty(s);
            TPLValidateNegative(s);
        };
        return e;
    };
    EDT_TBAS_ENQUADRAMENTO_FAIXA_INI = number("EDT_TBAS_ENQUADRAMENTO_FAIXA_INI", "TBAS_FAIXA_INI",
                                              QStringLiteral("Faixa Inicial"));
    EDT_TBAS_ENQUADRAMENTO_FAIXA_FIM =
        number("EDT_TBAS_ENQUADRAMENTO_FAIXA_FIM", "TBAS_FAIXA_FIM", QStringLiteral("Faixa Final"));
    EDT_TBAS_ENQUADRAMENTO_VALOR_PREMIO =
        number("EDT_TBAS_ENQUADRAMENTO_VALOR_PREMIO", "TBAS_VALOR_PREMIO",
               QStringLiteral("Valor do prêmio"));
    // Cover and category are chosen from tag lists. TBAS_TIPO_GARANTIA has no edit of its own,
    // since BeforeApply works it out from the category.
    EDT_TBAS_ENQUADRAMENTO_COBERTURA =
        edits.BindTag(record, "EDT_TBAS_ENQUADRAMENTO_COBERTURA", "TBAS_COBERTURA",
                      QStringLiteral("Cobertura"), TAG_COBERTURA);
    EDT_TBAS_ENQUADRAMENTO_CATEGORIA =
        edits.BindTag(record, "EDT_TBAS_ENQUADRAMENTO_CATEGORIA", "TBAS_CATEGORIA",
                      QStringLiteral("Categoria"), TAG_CATEGORIA);
}

void TManTabelaEnquadramento::NFormCreate()
{
    // Rows do not belong to a store, so unit scoping is off before the base class creates the
    // form.
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    // The codes are words, longer than the shared lists' ids: entries set as lines.
    TAG_COBERTURA->TagList().Strings() = {QStringLiteral("TROCA - Troca"),
                                          QStringLiteral("REPARO - Reparo")};
    // The code "TROCA GARANTIDA" is compared literally in BeforeApply, so a change to it here must
    // be made there as well.
    TAG_CATEGORIA->TagList().Strings() = {QStringLiteral("TROCA GARANTIDA - Troca Garantida"),
                                          QStringLiteral("PEQUENO PORTE - Pequeno Porte")};
}

void TManTabelaEnquadramento::showEvent(QShowEvent *event)
{
    TTPLManSingleForm::showEvent(event);
    // Comes after the base call, so the button ends up hidden whatever the base class did with it,
    // and this is repeated at each show.
    FPrintButton->setVisible(false);
}

void TManTabelaEnquadramento::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    // An empty or non-numeric term leaves ok false, and the || below then skips OpenQuery, so no
    // query runs with a term of 0. Either failure gives the same message on the plan edit.
    const int term = EDT_CONSULTA_PRAZO->Text().trimmed().toInt(&ok);
    RaiseValidationIf(
        SNaoAbriu,
        !ok || !OpenQuery(*FQM_, QVariantList{EDT_CONSULTA_PLANO->Text().trimmed(), term}),
        EDT_CONSULTA_PLANO);
}

void TManTabelaEnquadramento::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    // The edits check themselves on leaving, but a save can come without that, so the required
    // ones are checked again here. The category has to pass before the guarantee type is derived
    // from it.
    TPLForceValidateEmpty(EDT_TBAS_ENQUADRAMENTO_PLANO);
    TPLForceValidateEmpty(EDT_TBAS_ENQUADRAMENTO_PRAZO);
    TPLForceValidateTag(EDT_TBAS_ENQUADRAMENTO_COBERTURA);
    TPLForceValidateTag(EDT_TBAS_ENQUADRAMENTO_CATEGORIA);

    // The edits' texts: the focused edit writes its field only when it is left.
    FQM_->FieldByName(QStringLiteral("TBAS_TIPO_GARANTIA"))
        ->SetAsString(EDT_TBAS_ENQUADRAMENTO_CATEGORIA->Text().trimmed() ==
                              QLatin1String("TROCA GARANTIDA")
                          ? QStringLiteral("R")
                          : QStringLiteral("Y"));

    // Amounts are also taken from the edits, so a value still being typed takes part in the
    // checks.
    const TCurrency first = EDT_TBAS_ENQUADRAMENTO_FAIXA_INI->GetCurrencyValue();
    const TCurrency last = EDT_TBAS_ENQUADRAMENTO_FAIXA_FIM->GetCurrencyValue();
    const TCurrency premium = EDT_TBAS_ENQUADRAMENTO_VALOR_PREMIO->GetCurrencyValue();
    // These comparisons catch zero alone; negative amounts are the business of each edit's
    // OnValidate.
    RaiseValidationIf(SFaixaIniZero, first == TCurrency(), EDT_TBAS_ENQUADRAMENTO_FAIXA_INI);
    RaiseValidationIf(SFaixaFimZero, last == TCurrency(), EDT_TBAS_ENQUADRAMENTO_FAIXA_FIM);
    // The start is rounded before the comparison and the end is not: a start of 10.50 counts as
    // 10, one of 11.50 as 12. Equal values pass, so a band may hold a single amount.
    RaiseValidationIf(SFaixaFimMenor, last < RoundHalfEven(first),
                      EDT_TBAS_ENQUADRAMENTO_FAIXA_INI);
    RaiseValidationIf(SPremioZero, premium == TCurrency(), EDT_TBAS_ENQUADRAMENTO_VALOR_PREMIO);
}

bool TManTabelaEnquadramento::FillAuditInfo(TArchLogInfo &info)
{
    // Returning false with info untouched tells the caller there is no audit entry for this table.
    Q_UNUSED(info);
    return false;
}
