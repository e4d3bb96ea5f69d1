/*
 * Edits the instalments of a sales condition: term or due date, share of the total, financial
 * discount and days of anticipation. SetMasterKeys receives the kind and the number of
 * instalments, ShowDetail then creates or reads the rows and mirrors them in FEntries, and the
 * order and sum checks work on that mirror. An edited row therefore has to reach FEntries before
 * it is checked, which copyRow does. The close button refuses an unfinished plan, while QueryClose
 * refuses only a sum above 100 % and asks about the rest. Shares are added as whole units of
 * 0.0001 %, so the comparison with 100 % is exact.
 */
#include "commercial/man_condicao_venda_prazo.h"

#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/validation/ndbvalidtext.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_man_page_form.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString SPrazoAnterior =
    QStringLiteral("O prazo da parcela informada precisa ser maior que o prazo da parcela "
                   "anterior.");
const QString SAntecipacao =
    QStringLiteral("O número de dias de antecipação para o pagamento da parcela não pode ser "
                   "maior que o prazo da parcela.");
const QString SVencimentoAnterior =
    QStringLiteral("O Vencimento da parcela informada precisa ser maior que o Vencimento da "
                   "parcela anterior.");
const QString SSomaDiferente =
    QStringLiteral("A soma dos percentuais das parcelas é diferente de 100%. Corrija os valores "
                   "antes de liberar a condição de venda para uso.");
const QString SOrdemPrazos = QStringLiteral(
    "A definição de prazos da condição de venda não está correta. Os prazos das parcelas devem "
    "ser definidos em ordem crescente (Por exemplo: 30-60-90). Corrija os valores.");
const QString SSucesso =
    QStringLiteral("O parcelamento da condição de venda foi definido com sucesso.");
const QString SExcede =
    QStringLiteral("A soma dos percentuais das parcelas não pode exceder 100%.");
const QString SSair = QStringLiteral(
    "O parcelamento da condição de venda ainda não está corretamente definido! Pode ser "
    "necessário ajustar os valores dos prazos ou percentuais das parcelas. Se você sair agora, "
    "não poderá gravar a condição de venda ou liberá-la para uso. Deseja mesmo sair?");
const QString SAtencao = QStringLiteral("Atenção");
const QString SInformacao = QStringLiteral("Informação");
const qint64 FullShare = 100 * TCurrency::Scale; // 100 % in 0.0001 units

// Rounds to the nearest unit instead of cutting off, because a decimal share is seldom exact in
// binary. 33.3333 becomes 333333 even if the product comes out slightly below it.
qint64 shareUnits(double percent)
{
    return std::llround(percent * 10000.0);
}

// The date typed in a date edit (invalid when the text is none).
QDate typedDate(const QString &text)
{
    bool ok = false;
    const QDate date = TextToDate(text, &ok);
    return ok ? date : QDate();
}

} // namespace

TManCondicaoVendaPrazo::TManCondicaoVendaPrazo(QWidget *owner) : TTPLDetailGridForm(owner)
{
    setObjectName(QStringLiteral("ManCondicaoVendaPrazo"));
    setWindowTitle(QStringLiteral("Cadastro de Prazos da Condição de Venda"));

    // The sort by instalment number is more than display: ShowDetail fills FEntries by row
    // position and the validators look entries up by number, so the first row has to be instalment
    // 1, the second instalment 2 and so on.
    FQD_->SetSQL(QStringLiteral(
        "SELECT TPED_CONDICAO_VENDA_FK_PK, TPED_NUMERO_PARCELA_PK, TPED_PRAZO_PARCELA, "
        "TPED_VENCIMENTO_FIXO_PARCELA, TPED_PERCENT_PARCELA, TPED_DESC_FINANC_PARCELA, "
        "TPED_ANTEC_DESC_PARCELA FROM TPED_CONDICAO_VENDA_PRAZO WHERE "
        "TPED_CONDICAO_VENDA_FK_PK = :TPED_CONDICAO_VENDA_FK_PK ORDER BY TPED_NUMERO_PARCELA_PK"));
    // Derives the origin from the field name, so the name must be a column of
    // TPED_CONDICAO_VENDA_PRAZO. An empty format leaves the display format unset.
    auto add = [this](const char *name, TNFieldType type, const QString &label,
                      const QString &format) {
        TNField *f = FQD_->AddField(QLatin1String(name), type);
        f->SetOrigin(QStringLiteral("TPED_CONDICAO_VENDA_PRAZO.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        if (!format.isEmpty())
            f->SetDisplayFormat(format);
        return f;
    };
    add("TPED_CONDICAO_VENDA_FK_PK", TNFieldType::Integer, QStringLiteral("Condição"), {})
        ->SetVisible(false);
    add("TPED_NUMERO_PARCELA_PK", TNFieldType::Integer, QStringLiteral("No. Parcela"), {});
    add("TPED_PRAZO_PARCELA", TNFieldType::Integer, QStringLiteral("Prazo"), {});
    add("TPED_VENCIMENTO_FIXO_PARCELA", TNFieldType::Date, QStringLiteral("Vencimento Parcela"),
        QStringLiteral("dd/mm/yyyy"));
    add("TPED_PERCENT_PARCELA", TNFieldType::Float, QStringLiteral("% Sobre Total"),
        QStringLiteral("0.00"));
    add("TPED_DESC_FINANC_PARCELA", TNFieldType::Float, QStringLiteral("Desc. Financ."),
        QStringLiteral("0.00"));
    add("TPED_ANTEC_DESC_PARCELA", TNFieldType::Integer, QStringLiteral("Dias Antecipação"),
        QStringLiteral("0"));
    const QString columns = QStringLiteral(
        "TPED_CONDICAO_VENDA_FK_PK, TPED_NUMERO_PARCELA_PK, TPED_PRAZO_PARCELA, "
        "TPED_PERCENT_PARCELA, TPED_DESC_FINANC_PARCELA, TPED_VENCIMENTO_FIXO_PARCELA, "
        "TPED_ANTEC_DESC_PARCELA");
    FUpdateQD.InsertSQL =
        QStringLiteral("INSERT INTO TPED_CONDICAO_VENDA_PRAZO (") + columns +
        QStringLiteral(") VALUES (:TPED_CONDICAO_VENDA_FK_PK, :TPED_NUMERO_PARCELA_PK, "
                       ":TPED_PRAZO_PARCELA, :TPED_PERCENT_PARCELA, :TPED_DESC_FINANC_PARCELA, "
                       ":TPED_VENCIMENTO_FIXO_PARCELA, :TPED_ANTEC_DESC_PARCELA)");
    // The OLD_ parameters stand for the key before the edit. The UPDATE also writes the key
    // columns, so searching by the new values could miss the row.
    const QString byOld =
        QStringLiteral(" WHERE TPED_CONDICAO_VENDA_FK_PK = :OLD_TPED_CONDICAO_VENDA_FK_PK AND "
                       "TPED_NUMERO_PARCELA_PK = :OLD_TPED_NUMERO_PARCELA_PK");
    FUpdateQD.ModifySQL =
        QStringLiteral("UPDATE TPED_CONDICAO_VENDA_PRAZO SET TPED_CONDICAO_VENDA_FK_PK = "
                       ":TPED_CONDICAO_VENDA_FK_PK, TPED_NUMERO_PARCELA_PK = "
                       ":TPED_NUMERO_PARCELA_PK, TPED_PRAZO_PARCELA = :TPED_PRAZO_PARCELA, "
                       "TPED_PERCENT_PARCELA = :TPED_PERCENT_PARCELA, TPED_DESC_FINANC_PARCELA "
                       "= :TPED_DESC_FINANC_PARCELA, TPED_VENCIMENTO_FIXO_PARCELA = "
                       ":TPED_VENCIMENTO_FIXO_PARCELA, TPED_ANTEC_DESC_PARCELA = "
                       ":TPED_ANTEC_DESC_PARCELA") +
        byOld;
    FUpdateQD.DeleteSQL = QStringLiteral("DELETE FROM TPED_CONDICAO_VENDA_PRAZO") + byOld;
    FKD->KeyList().Strings() = {
        QStringLiteral("0=TPED_CONDICAO_VENDA_PRAZO.TPED_CONDICAO_VENDA_FK_PK")};

    // Header.
    auto header = [this](const QString &caption, const char *name) {
        return ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, caption, name);
    };
    LBL_CONDICAO = header(QStringLiteral("Condição de Venda"), "LBL_CONDICAO");
    LBL_NOME = header(QStringLiteral("Nome"), "LBL_NOME");
    LBL_TIPO_PRAZO = header(QStringLiteral("Tipo de Prazo"), "LBL_TIPO_PRAZO");
    LBL_QTDE_PARCELAS = header(QStringLiteral("No. de Parcelas"), "LBL_QTDE_PARCELAS");

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    // Takes the edit as auto so that the plain, float and date edits share one path. The edits are
    // created without a parent, and setParent makes the panel their owner.
    auto panel = [this, record](const char *name, const QString &caption, auto *edit,
                                const char *editName, const char *field) {
        TNPanel *p = ManPanel(record, name);
        auto *layout = new QVBoxLayout(p);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(caption, p));
        edit->setParent(p);
        edit->setObjectName(QLatin1String(editName));
        edit->SetDataSet(FQD_);
        edit->SetDataField(QLatin1String(field));
        edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        layout->addWidget(edit);
        record->layout()->addWidget(p);
        return p;
    };
    DBT_TPED_NUMERO_PARCELA_PK = new TNDBEdit;
    panel("PNL_TPED_NUMERO_PARCELA_PK", QStringLiteral("Número da Parcela"),
          DBT_TPED_NUMERO_PARCELA_PK, "DBT_TPED_NUMERO_PARCELA_PK", "TPED_NUMERO_PARCELA_PK");
    // ShowDetail numbers the rows and the number selects the entry in FEntries, so the user can
    // neither change it nor put the focus there.
    DBT_TPED_NUMERO_PARCELA_PK->setReadOnly(true);
    DBT_TPED_NUMERO_PARCELA_PK->setFocusPolicy(Qt::NoFocus);
    EDT_TPED_PRAZO_PARCELA = new TNDBEdit;
    PNL_TPED_PRAZO_PARCELA =
        panel("PNL_TPED_PRAZO_PARCELA", QStringLiteral("Dias de Prazo da Parcela"),
              EDT_TPED_PRAZO_PARCELA, "EDT_TPED_PRAZO_PARCELA", "TPED_PRAZO_PARCELA");
    EDT_TPED_PRAZO_PARCELA->SetMaxLength(3);
    EDT_TPED_PRAZO_PARCELA->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_TPED_PRAZO_PARCELA->OnValidate = [this](QWidget *s) { ValidatePrazo(s); };
    EDT_TPED_PERCENT_PARCELA = new TNFloatDBEdit;
    PNL_TPED_PERCENT_PARCELA =
        panel("PNL_TPED_PERCENT_PARCELA", QStringLiteral("Percentual Sobre o Valor Total"),
              EDT_TPED_PERCENT_PARCELA, "EDT_TPED_PERCENT_PARCELA", "TPED_PERCENT_PARCELA");
    // The share to 0.0001 %, as far as its column keeps decimals.
    EDT_TPED_PERCENT_PARCELA->SetDecimalSize(4);
    EDT_TPED_PERCENT_PARCELA->OnValidate = [this](QWidget *s) { ValidateShare(s); };
    // textEdited fires for typing but not for text set by the program, so a move to another row
    // does not write into FEntries. Copying at each keystroke lets ShareSum count a share that is
    // not posted yet.
    connect(EDT_TPED_PERCENT_PARCELA, &QLineEdit::textEdited, this, [this] {
        if (FQD_->IsEditing())
            copyRow();
    });
    EDT_TPED_DESC_FINANC_PARCELA = new TNFloatDBEdit;
    PNL_TPED_DESC_FINANC_PARCELA = panel(
        "PNL_TPED_DESC_FINANC_PARCELA", QStringLiteral("Percentual de Desconto Financeiro"),
        EDT_TPED_DESC_FINANC_PARCELA, "EDT_TPED_DESC_FINANC_PARCELA", "TPED_DESC_FINANC_PARCELA");
    EDT_TPED_DESC_FINANC_PARCELA->OnValidate = [this](QWidget *s) { ValidateDescFinanc(s); };
    // Days of anticipation belong to a discount. When the discount drops to 0 the days edit is
    // disabled and, during an edit, its field set to 0, so no leftover number is stored with the
    // row.
    connect(EDT_TPED_DESC_FINANC_PARCELA, &QLineEdit::textEdited, this, [this] {
        const bool discount = EDT_TPED_DESC_FINANC_PARCELA->GetValue() > 0;
        EDT_TPED_ANTEC_DESC_PARCELA->setEnabled(discount);
        if (!discount && FQD_->IsEditing())
            FQD_->FieldByName(QStringLiteral("TPED_ANTEC_DESC_PARCELA"))->SetValue(0);
    });
    EDT_TPED_ANTEC_DESC_PARCELA = new TNDBEdit;
    PNL_TPED_ANTEC_DESC_PARCELA = panel(
        "PNL_TPED_ANTEC_DESC_PARCELA", QStringLiteral("Dias de Antecipação Para Desconto"),
        EDT_TPED_ANTEC_DESC_PARCELA, "EDT_TPED_ANTEC_DESC_PARCELA", "TPED_ANTEC_DESC_PARCELA");
    EDT_TPED_ANTEC_DESC_PARCELA->SetMaxLength(2);
    EDT_TPED_ANTEC_DESC_PARCELA->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_TPED_ANTEC_DESC_PARCELA->OnValidate = [this](QWidget *s) { ValidateAntecipacao(s); };
    EDT_TPED_VENCIMENTO_FIXO_PARCELA = new TNDateDBEdit;
    PNL_TPED_VENCIMENTO_FIXO_PARCELA =
        panel("PNL_TPED_VENCIMENTO_FIXO_PARCELA", QStringLiteral("Vencimento "),
              EDT_TPED_VENCIMENTO_FIXO_PARCELA, "EDT_TPED_VENCIMENTO_FIXO_PARCELA",
              "TPED_VENCIMENTO_FIXO_PARCELA");
    EDT_TPED_VENCIMENTO_FIXO_PARCELA->OnValidate = [this](QWidget *s) { ValidateVencimento(s); };

    FCloseButton = ManButton(FButtonsPanel, "FCloseButton",
                             QStringLiteral("Concluir &Manutenção das Parcelas"),
                             [this] { FCloseButtonClick(); });
}

void TManCondicaoVendaPrazo::NFormCreate()
{
    TTPLDetailGridForm::NFormCreate();
    FManUnitPanel->hide();
    Settings.ConfirmApply = false;
    // Starts as true and turns false in showEvent, so a form that was never shown does not report
    // an unfinished plan.
    FPlanValid = true;
    // Gives a new row zeros in place of nulls. Kind PF leaves the term unset because it works with
    // fixed due dates. The handler also runs for the rows appended by ShowDetail, which writes
    // number and share afterwards.
    FFormHandlers.Chain(FQD_->AfterInsert, TTPLHandlerScope::TRun::After, [this](TNQuery &q) {
        if (FKind != QLatin1String("PF"))
            q.FieldByName(QStringLiteral("TPED_PRAZO_PARCELA"))->SetValue(0);
        for (const char *name :
             {"TPED_PERCENT_PARCELA", "TPED_DESC_FINANC_PARCELA", "TPED_ANTEC_DESC_PARCELA"})
            q.FieldByName(QLatin1String(name))->SetValue(0);
    });
    UpdateButtons();
}

void TManCondicaoVendaPrazo::showEvent(QShowEvent *event)
{
    TTPLDetailGridForm::showEvent(event);
    // The number of rows is fixed by the master form, so rows are neither added nor removed by
    // hand here.
    FNewButton->hide();
    FDeleteButton->hide();
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Only a show requested by the program marks the plan as not yet confirmed.
    if (!event->spontaneous())
        FPlanValid = false;
}

// Decides whether ShowDetail may create the rows and whether FCloseButtonClick reports success.
// Without a master form the answer is false.
bool TManCondicaoVendaPrazo::masterInserting() const
{
    TTPLManPageForm *master = GetMaster();
    return master && master->GetState() == 3;
}

// Numbers count from 1, and 0 means the dataset is closed. Instalment k has its entry at
// FEntries[k - 1] and its predecessor at FEntries[k - 2], so callers test k before they use it as
// an index.
int TManCondicaoVendaPrazo::currentNumber() const
{
    return FQD_->Active() ? FQD_->FieldByName(QStringLiteral("TPED_NUMERO_PARCELA_PK"))->AsInteger()
                          : 0;
}

// Expects code, name, kind and number of instalments in this order. A missing position yields an
// empty string and a count that is not a number yields 0. ShowDetail sizes FEntries from FCount,
// so the keys have to be set before it runs.
void TManCondicaoVendaPrazo::SetMasterKeys(const QStringList &values)
{
    LBL_CONDICAO->setText(values.value(0));
    LBL_NOME->setText(values.value(1));
    LBL_TIPO_PRAZO->setText(values.value(2));
    LBL_QTDE_PARCELAS->setText(values.value(3));
    FKind = values.value(2).trimmed();
    FCount = values.value(3).trimmed().toInt();
    const bool fixed = FKind == QLatin1String("PF");
    const bool dayOfMonth = FKind == QLatin1String("PD");
    // The kind decides how a term is entered: PF takes a due date, PD neither days nor date, and
    // the others a number of days. The visible grid columns follow the same rule.
    ExpandPanels({PNL_TPED_PRAZO_PARCELA}, !fixed && !dayOfMonth, false);
    ExpandPanels({PNL_TPED_VENCIMENTO_FIXO_PARCELA}, fixed, false);
    if (dayOfMonth)
        for (TNPanel *p : {PNL_TPED_PERCENT_PARCELA, PNL_TPED_DESC_FINANC_PARCELA,
                           PNL_TPED_ANTEC_DESC_PARCELA}) {
            p->setVisible(true);
            ExpandPanels({p}, true, false);
        }
    FQD_->FieldByName(QStringLiteral("TPED_PRAZO_PARCELA"))->SetVisible(!fixed && !dayOfMonth);
    FQD_->FieldByName(QStringLiteral("TPED_VENCIMENTO_FIXO_PARCELA"))->SetVisible(fixed);
}

// Rebuilds FEntries, either by creating the rows of a new plan or by reading the stored ones.
// Controls are disabled while the cursor walks the rows and are enabled again on the error path
// too, or the form would stay detached from the dataset.
void TManCondicaoVendaPrazo::ShowDetail()
{
    const int n = qMax(FCount, 0);
    FEntries = QVector<TEntry>(n);
    // A due date 30 days ahead is the starting value. It stays in the entries of a newly created
    // plan, and in those without a stored row, until copyRow replaces it.
    const QDate due = Clock::today().addDays(30);
    for (TEntry &e : FEntries)
        e.Due = due;
    FQD_->DisableControls();
    try {
        if (masterInserting() && FQD_->State() == TNDataSetState::Insert) {
            // 100 / n to the decimals the column keeps: the plan checked is the one stored.
            TNField *percent = FQD_->FieldByName(QStringLiteral("TPED_PERCENT_PARCELA"));
            // Follows the scale of the column but no further than TCurrency can hold, and uses 4
            // decimals when the column reports none.
            const int decimals =
                percent->Scale() > 0 ? std::min(percent->Scale(), TCurrency::Decimals) : 4;
            // No count typed yet: no plan to share out.
            const TCurrency share =
                n > 0 ? TCurrency::FromDouble(100.0 / n).Round(decimals) : TCurrency();
            // The first row is the insert already pending, so a new one is appended only between
            // rows: 3 instalments take three posts and two appends. With 4 decimals each gets
            // 33.3333, together 99.9999, so one share has to be raised before the plan can be
            // concluded.
            for (int i = 1; i <= n; ++i) {
                FQD_->FieldByName(QStringLiteral("TPED_NUMERO_PARCELA_PK"))->SetValue(i);
                percent->SetAsCurrency(share);
                FEntries[i - 1].Share = share.Scaled();
                FQD_->Post();
                if (i < n)
                    FQD_->Append();
            }
            FQD_->First();
        } else if (FQD_->Active()) {
            // The loop moves the cursor, so the current row is noted first and restored
            // afterwards.
            const int row = FQD_->RecNo();
            FQD_->First();
            // Stops at the smaller of the instalment count and the stored rows. Further rows are
            // not mirrored, and entries without a row keep their starting values.
            for (int i = 0; i < n && !FQD_->Eof(); ++i) {
                TEntry &e = FEntries[i];
                e.Share = shareUnits(
                    FQD_->FieldByName(QStringLiteral("TPED_PERCENT_PARCELA"))->AsFloat());
                e.Days = FQD_->FieldByName(QStringLiteral("TPED_PRAZO_PARCELA"))->AsInteger();
                e.Due = FQD_->FieldByName(QStringLiteral("TPED_VENCIMENTO_FIXO_PARCELA"))->AsDate();
                FQD_->Next();
            }
            if (row > 0) // none while a row is inserted or none is there
                FQD_->SetRecNo(row);
        }
    } catch (...) {
        FQD_->EnableControls();
        throw;
    }
    FQD_->EnableControls();
    TTPLDetailGridForm::ShowDetail();
}

// Copies from the edits and not from the dataset fields, so values that are not posted yet count
// too. It does nothing when the current number has no entry. Days that cannot be read become 0 and
// such a date becomes an invalid QDate.
void TManCondicaoVendaPrazo::copyRow()
{
    const int k = currentNumber();
    if (k < 1 || k > FEntries.size())
        return;
    TEntry &e = FEntries[k - 1];
    e.Share = shareUnits(EDT_TPED_PERCENT_PARCELA->GetValue());
    e.Days = EDT_TPED_PRAZO_PARCELA->Text().trimmed().toInt();
    e.Due = typedDate(EDT_TPED_VENCIMENTO_FIXO_PARCELA->Text());
}

// Adds whole units, so callers can compare with FullShare without a tolerance: two shares of 50 %
// give 500000 + 500000 = 1000000.
qint64 TManCondicaoVendaPrazo::ShareSum() const
{
    qint64 total = 0;
    for (const TEntry &e : FEntries)
        total += e.Share;
    return total;
}

// Demands strictly rising terms. The start at -1 lets the first instalment have 0 days: 0-30-60
// passes, while 30-30-60 fails at the second entry because 30 <= 30. An empty plan passes.
bool TManCondicaoVendaPrazo::DaysAscending() const
{
    int previous = -1;
    for (const TEntry &e : FEntries) {
        if (e.Days <= previous)
            return false;
        previous = e.Days;
    }
    return true;
}

// Equal dates fail as well as falling ones. With fewer than two entries there is nothing to
// compare and the result is true.
bool TManCondicaoVendaPrazo::DatesAscending() const
{
    for (int i = 1; i < FEntries.size(); ++i)
        if (!(FEntries[i].Due > FEntries[i - 1].Due))
            return false;
    return true;
}

// Holds the typed term against the preceding entry: for instalment 2 with FEntries[0] at 30 days,
// 30 is refused and 31 passes. The first instalment has no predecessor, and k > 1 also keeps the
// index from going negative. Later instalments are not compared here; DaysAscending covers the
// whole plan.
void TManCondicaoVendaPrazo::ValidatePrazo(QWidget *edit)
{
    ValidateEmpty(edit);
    ValidateNegative(edit);
    const int k = currentNumber();
    RaiseValidationIf(SPrazoAnterior,
                      k > 1 && k - 1 <= FEntries.size() &&
                          EDT_TPED_PRAZO_PARCELA->Text().trimmed().toInt() <= FEntries[k - 2].Days,
                      edit);
}

// Checks this one value only. The sum over the instalments is tested on closing, since it need not
// be right while shares are still being changed.
void TManCondicaoVendaPrazo::ValidateShare(QWidget *edit)
{
    TPLForceValidatePercentZero(edit);
}

void TManCondicaoVendaPrazo::ValidateDescFinanc(QWidget *edit)
{
    TPLForceValidatePercentZero(edit);
}

// Does nothing without a discount. With one, the days must be filled in, not zero and no greater
// than the term: for a term of 30 days, 30 passes and 31 is refused. Kind PF has a due date and no
// term in days, so the upper limit is dropped there.
void TManCondicaoVendaPrazo::ValidateAntecipacao(QWidget *edit)
{
    if (EDT_TPED_DESC_FINANC_PARCELA->GetValue() <= 0)
        return;
    ValidateEmpty(edit);
    ValidateZero(edit);
    RaiseValidationIf(SAntecipacao,
                      FKind != QLatin1String("PF") &&
                          EDT_TPED_ANTEC_DESC_PARCELA->Text().trimmed().toInt() >
                              EDT_TPED_PRAZO_PARCELA->Text().trimmed().toInt(),
                      edit);
}

// The date is checked on its own first and then has to fall after that of the preceding
// instalment; the same date is refused.
void TManCondicaoVendaPrazo::ValidateVencimento(QWidget *edit)
{
    TPLForceValidateDate(edit);
    const int k = currentNumber();
    RaiseValidationIf(
        SVencimentoAnterior,
        k > 1 && k - 1 <= FEntries.size() &&
            !(typedDate(EDT_TPED_VENCIMENTO_FIXO_PARCELA->Text()) > FEntries[k - 2].Due),
        edit);
}

// Repeats the checks for the row as a whole, so a value whose edit was never left is tested too.
// The term comes before the anticipation because the latter is measured against it. PF skips the
// term, which its panel does not offer.
void TManCondicaoVendaPrazo::BeforeApply(TNQuery *dataSet)
{
    TTPLDetailGridForm::BeforeApply(dataSet);
    const bool fixed = FKind == QLatin1String("PF");
    if (!fixed)
        ValidatePrazo(EDT_TPED_PRAZO_PARCELA);
    ValidateDescFinanc(EDT_TPED_DESC_FINANC_PARCELA);
    if (!fixed && EDT_TPED_DESC_FINANC_PARCELA->GetValue() > 0)
        ValidateAntecipacao(EDT_TPED_ANTEC_DESC_PARCELA);
}

void TManCondicaoVendaPrazo::ExecuteAction(quint8 action)
{
    if (action != 5) {
        TTPLDetailGridForm::ExecuteAction(action);
        return;
    }
    // Copies the row before the base class acts, while the edits still hold its values. If the
    // dataset has not returned to browse afterwards, the row is still open and the cursor must
    // stay on it.
    copyRow();
    TTPLDetailGridForm::ExecuteAction(action);
    if (FQD_->State() != TNDataSetState::Browse)
        return;
    // Leads through the plan row by row: after instalment 1 of 3 the cursor moves to 2 and action
    // 2 runs there, and after 3 it returns to the first row. The nested call goes straight to the
    // base class, so it does not advance again.
    if (currentNumber() < FCount && !FQD_->Eof()) {
        FQD_->Next();
        ExecuteAction(2);
    } else {
        FQD_->First();
    }
}

// Runs after the base class so that its settings for New and Delete do not stand. The plan can be
// concluded only in browse state, which means an open row has to be applied or cancelled first.
void TManCondicaoVendaPrazo::UpdateButtons()
{
    TTPLDetailGridForm::UpdateButtons();
    FNewButton->setEnabled(false);
    FDeleteButton->setEnabled(false);
    FCloseButton->setEnabled(FQD_->State() == TNDataSetState::Browse);
}

void TManCondicaoVendaPrazo::SetMode(quint8 mode)
{
    QPalette palette = DBT_TPED_NUMERO_PARCELA_PK->palette();
    // The colour of the instalment number shows the mode: one for mode 1 and another for the rest.
    palette.setColor(QPalette::Text, TColorToQColor(mode == 1 ? 12615808 : 255));
    DBT_TPED_NUMERO_PARCELA_PK->setPalette(palette);
    TTPLDetailGridForm::SetMode(mode);
}

// Concludes the plan only if the shares make exactly 100 % and the terms are in order. Three
// shares of 33.3333 give 999999 and are refused; with one of them at 33.3334 the sum is 1000000.
void TManCondicaoVendaPrazo::FCloseButtonClick()
{
    RaiseValidationIf(SSomaDiferente, ShareSum() != FullShare, FGrid);
    // These kinds are not held to rising days here. For PD and PF the days edit is not even
    // offered, as SetMasterKeys collapses its panel.
    const bool noOrder = FKind == QLatin1String("FC") || FKind == QLatin1String("PD") ||
                         FKind == QLatin1String("PF");
    RaiseValidationIf(SOrdemPrazos, !noOrder && !DaysAscending(), FGrid);
    FPlanValid = true;
    if (masterInserting())
        ShowDialog(SSucesso, SInformacao, doOk, diInformation, dbOk);
    close();
}

void TManCondicaoVendaPrazo::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDetailGridForm::QueryClose(sender, canClose);
    // A refused close shows its message here: an exception would not stop the close.
    const bool checked = Zemora::guarded([this] {
        // Leaves out the stored share of the current instalment and adds the typed one, so it is
        // not counted twice. With 500000 in the other entries and 60 typed, the sum is 1100000,
        // above FullShare, and the close is refused.
        qint64 others = 0;
        const int k = currentNumber();
        for (int i = 0; i < FEntries.size(); ++i)
            if (i != k - 1)
                others += FEntries[i].Share;
        const qint64 typed = shareUnits(EDT_TPED_PERCENT_PARCELA->GetValue());
        RaiseValidationIf(SExcede, others + typed > FullShare, nullptr);
        return true;
    });
    if (!checked) {
        canClose = false;
        return;
    }
    // PD is accepted without a check. PF needs rising due dates and the other kinds rising days,
    // both with shares of exactly 100 %.
    if (FKind == QLatin1String("PD"))
        FPlanValid = true;
    else if (FKind == QLatin1String("PF"))
        FPlanValid = DatesAscending() && ShareSum() == FullShare;
    else
        FPlanValid = ShareSum() == FullShare && DaysAscending();
    // If the base class has already refused the close, no question is asked, so an answer cannot
    // turn that refusal around.
    if (!FPlanValid && canClose)
        canClose = ShowDialog(SSair, SAtencao, doYesNo, diQuestion, dbNo) == drYes;
}
