// The day-close's partial totalizers: the in-memory table, its panel and its maintenance keys.
#include "fiscal_reports/man_registro60m.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/ntagprovider.h"
#include "ui/browse/ntagselect.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/grids/ndbgrids.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// The serial is trimmed on both sides of the comparison, so padding blanks in the table or in the
// record do not hide the rows.
const QString SQL_TOTALIZADORES = QStringLiteral(
    "SELECT TFIS_SITUACAO_TRIBUTARIA_PK, TFIS_TOTALIZADOR_PARCIAL, TFIS_TIPO_TOTALIZADOR "
    "FROM TFIS_REGISTRO60A WHERE TFIS_UNIDADE_FK_PK = :TFIS_UNIDADE_FK_PK "
    "AND TFIS_DATA_EMISSAO_PK = :TFIS_DATA_EMISSAO_PK "
    "AND TRIM(TFIS_REGISTRO60A.TFIS_NUMERO_SERIE_PK) = TRIM(:TFIS_NUMERO_SERIE_PK) "
    "AND TFIS_CONTADOR_REDUCAO_Z_PK = :TFIS_CONTADOR_REDUCAO_Z");
// ICMS rates of the unit's own state, then its service rate.
const QString SQL_ALIQUOTAS = QStringLiteral(
    "SELECT TIPO, ALIQUOTA FROM ("
    "SELECT DISTINCT 'T' AS TIPO, A.TBAS_ALIQUOTA_ICMS_NORMAL AS ALIQUOTA "
    "FROM TBAS_ALIQUOTA_ICMS A JOIN TUND_UNIDADE U ON U.TUND_UNIDADE_PK = A.TBAS_UNIDADE_FK_PK "
    "JOIN TLOC_CIDADE_CEP C ON C.TLOC_CIDADE_CEP_PK = U.TUND_CIDADE_CEP_FK "
    "WHERE A.TBAS_UNIDADE_FK_PK = :UNIDADE AND A.TBAS_UF_ORIGEM_FK_PK = C.TLOC_UF_FK "
    "AND A.TBAS_UF_DESTINO_FK_PK = C.TLOC_UF_FK AND A.TBAS_TIPO_MOVIMENTACAO_PK = 'VM' "
    "AND A.TBAS_CLASSIFICACAO_FISCAL_PK = 'EC' AND A.TBAS_SITUACAO_TRIBUTARIA = 'T' "
    "AND A.TBAS_ALIQUOTA_ICMS_NORMAL <> 0 "
    "UNION SELECT 'S', P.TPAR_ALIQUOTA_IMPOSTO_SERV FROM TPAR_FATURAMENTO_ATACADO P "
    "WHERE P.TPAR_UNIDADE_FK_PK = :UNIDADE AND P.TPAR_ALIQUOTA_IMPOSTO_SERV <> 0) R "
    "ORDER BY CASE TIPO WHEN 'T' THEN 0 ELSE 1 END, ALIQUOTA");
// Used when the unit's rates cannot be had from QRY_ALIQUOTAS_. The rates here have no type
// letter, unlike those built from the query, so AddTotalizerCodes files them as T.
const QString SDefaultCodes = QStringLiteral("CANC/DESC/0700/1200/1700/2500/F/I/N");
const QString SNaoAlterou =
    QStringLiteral("Não foi possível alterar o Registro, houve algum problema no processo.");
const QString STotalizadorCadastrado = QStringLiteral("Totalizador já cadastrado.");
const QString SConfirmaExclusao = QStringLiteral("Confirma a Exclusão desse Totalizador?");
const QString SAtencao = QStringLiteral("Atenção");
const QLatin1Char CR('\r');

} // namespace

// Sets up the two queries that are read and the in-memory table that is edited.
// CreateTotalizerPanel binds its grid and edits to this table and to the tag providers, so it has
// to come later.
void TManRegistro60M::CreateTotalizerTable()
{
    QRY_TOTALIZADORES_ =
        ManNamed(new TNQuery(nullptr, SQL_TOTALIZADORES, this), "QRY_TOTALIZADORES_");
    QRY_ALIQUOTAS_ = ManNamed(new TNQuery(nullptr, SQL_ALIQUOTAS, this), "QRY_ALIQUOTAS_");
    // The totalizers while the form is open.
    CDS_TOTALIZADORES_ = ManNamed(new TNQuery(this), "CDS_TOTALIZADORES_");
    CDS_TOTALIZADORES_->AddField(QStringLiteral("TOT_DESCRICAO"), TNFieldType::String, 20)
        ->SetDisplayLabel(QStringLiteral("Totalizador"));
    TNField *valor =
        CDS_TOTALIZADORES_->AddField(QStringLiteral("TOT_VALOR"), TNFieldType::Currency);
    valor->SetDisplayLabel(QStringLiteral("Valor"));
    valor->SetDisplayFormat(QStringLiteral(",0.00"));
    // Holds the bare code, such as 1200 or CANC; the type letter is kept in its own column. Both
    // are hidden, and the grid shows the description and the calculated type in their place.
    CDS_TOTALIZADORES_->AddField(QStringLiteral("TOT_DESC_PK"), TNFieldType::String, 4)
        ->SetVisible(false);
    CDS_TOTALIZADORES_->AddField(QStringLiteral("TOT_TIPO_TOTALIZADOR"), TNFieldType::String, 1)
        ->SetVisible(false);
    CDS_TOTALIZADORES_
        ->AddField(QStringLiteral("DESC_TIPO"), TNFieldType::String, 7, TNFieldKind::Calculated)
        ->SetDisplayLabel(QStringLiteral("Tipo"));
    // Turns the stored letter into the text of the grid; a row whose type is not filled in yet
    // shows a blank.
    CDS_TOTALIZADORES_->OnCalcFields = [](TNQuery &q) {
        const QString type = q.FieldByName(QStringLiteral("TOT_TIPO_TOTALIZADOR"))->AsString();
        q.FieldByName(QStringLiteral("DESC_TIPO"))
            ->SetValue(type == QLatin1String("S")   ? QStringLiteral("S-ISSQN")
                       : type == QLatin1String("T") ? QStringLiteral("T-ICMS")
                                                    : QString());
    };
    // The table has no SQL to take its structure from, so it is created only after all its fields
    // have been added.
    CDS_TOTALIZADORES_->CreateDataSet();
    TAG_TOTALIZADORES = ManNamed(new TNTagProvider(this), "TAG_TOTALIZADORES");
    TAG_TOTALIZADORES->SetCaption(QStringLiteral("Totalizador"));
    TAG_TIPO_TOTALIZADOR = ManNamed(new TNTagProvider(this), "TAG_TIPO_TOTALIZADOR");
    // The letter before the dash is what the type column stores, which is why the type edit
    // accepts a single character. The list of totalizers, by contrast, stays empty until
    // InsertTotalizer fills it.
    TAG_TIPO_TOTALIZADOR->TagList().Strings() = {QStringLiteral("T - ICMS"),
                                                 QStringLiteral("S - ISSQN")};
    TAG_TIPO_TOTALIZADOR->SetCaption(QStringLiteral("Tipo de Totalizador"));
}

void TManRegistro60M::CreateTotalizerPanel(QWidget *record)
{
    auto searchRow = [](QWidget *parent, const char *label, const QString &caption, QWidget *edit) {
        parent->layout()->addWidget(ManLabel(parent, label, caption));
        parent->layout()->addWidget(edit);
    };
    // Totalizers: grid, maintenance panel, totals.
    PNL_TOTALIZADORES = ManPanel(record, "PNL_TOTALIZADORES");
    auto *tot = new QVBoxLayout(PNL_TOTALIZADORES);
    auto *hint = ManLabel(PNL_TOTALIZADORES, "LBL_TOTALIZADORES_AJUDA",
                          QStringLiteral("Para a manutenção dos registros deve-se utilizar as "
                                         "teclas: INS para adicionar, ENTER para alterar e DEL "
                                         "para excluir registros."));
    hint->setWordWrap(true);
    tot->addWidget(hint);
    // A row typed in the grid is checked whenever it is posted: leaving it, the next Insert, a
    // move of the grid's cursor or the save.
    CDS_TOTALIZADORES_->BeforePost = [this](TNQuery &) {
        // Only rows opened through the maintenance panel are checked. AddTotalizerCodes and
        // LoadTotalizers post to the same table, many rows with a zero amount, and must not go
        // through the check of a typed row.
        if (FRowOpen)
            checkTotalizer();
    };
    CDS_TOTALIZADORES_->AfterPost = [this](TNQuery &) { FRowOpen = false; };
    CDS_TOTALIZADORES_->AfterCancel = [this](TNQuery &) { FRowOpen = false; };
    FGrid = ManNamed(new TNDBGrid(PNL_TOTALIZADORES), "FGrid");
    FGrid->SetDataSet(CDS_TOTALIZADORES_);
    FGrid->setMinimumHeight(160);
    FGrid->OnEnter = [this](QWidget *) { UpdateTotals(); };
    tot->addWidget(FGrid);
    PNL_MANUT_TOTALIZADOR = ManPanel(PNL_TOTALIZADORES, "PNL_MANUT_TOTALIZADOR");
    PNL_MANUT_TOTALIZADOR->setLayout(new QVBoxLayout);
    EDT_TOT_VALOR = ManNamed(new TNFloatDBEdit(PNL_MANUT_TOTALIZADOR), "EDT_TOT_VALOR");
    EDT_TOT_VALOR->SetDataSet(CDS_TOTALIZADORES_);
    EDT_TOT_VALOR->SetDataField(QStringLiteral("TOT_VALOR"));
    searchRow(PNL_MANUT_TOTALIZADOR, "LBL_TOT_VALOR", QStringLiteral("Valor"), EDT_TOT_VALOR);
    EDT_TOT_TIPO = ManNamed(new TNTagDBEdit(PNL_MANUT_TOTALIZADOR), "EDT_TOT_TIPO");
    EDT_TOT_TIPO->SetDataSet(CDS_TOTALIZADORES_);
    EDT_TOT_TIPO->SetDataField(QStringLiteral("TOT_TIPO_TOTALIZADOR"));
    EDT_TOT_TIPO->SetTagProvider(TAG_TIPO_TOTALIZADOR);
    EDT_TOT_TIPO->SetMaxLength(1);
    // The type is compared as a capital letter when rows are located, described and checked for
    // duplicates, so a typed t is stored as T.
    EDT_TOT_TIPO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TOT_TIPO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TOT_TIPO->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    searchRow(PNL_MANUT_TOTALIZADOR, "LBL_TOT_TIPO", QStringLiteral("Tipo de Totalizador"),
              EDT_TOT_TIPO);
    EDT_TOT_VALOR->OnValidate = [this](QWidget *s) { TPLForceValidateZero(s); };
    EDT_TOT_TIPO->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    for (TNLineEdit *e :
         {static_cast<TNLineEdit *>(EDT_TOT_VALOR), static_cast<TNLineEdit *>(EDT_TOT_TIPO)}) {
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        // Both edits report to the same method, which works out whether the one being left is the
        // last of the row.
        e->OnExit = [this](QWidget *s) { FinishTotalizer(s); };
    }
    tot->addWidget(PNL_MANUT_TOTALIZADOR);
    PNL_TOTAIS = ManPanel(PNL_TOTALIZADORES, "PNL_TOTAIS");
    auto *totals = new QHBoxLayout(PNL_TOTAIS);
    auto totalPair = [this, totals](const QString &caption, const char *name) {
        totals->addWidget(ManLabel(PNL_TOTAIS, "", caption));
        QLabel *value = ManLabel(PNL_TOTAIS, name, QString());
        totals->addWidget(value);
        return value;
    };
    LBL_VENDA_BRUTA = totalPair(QStringLiteral("Venda Bruta"), "LBL_VENDA_BRUTA");
    LBL_TOTALIZADORES = totalPair(QStringLiteral("Totalizadores"), "LBL_TOTALIZADORES");
    LBL_DIFERENCA = totalPair(QStringLiteral("Diferença"), "LBL_DIFERENCA");
    totals->addStretch();
    tot->addWidget(PNL_TOTAIS);
    record->layout()->addWidget(PNL_TOTALIZADORES);
}

// --- totalizers -------------------------------------------------------------------------------

QString TManRegistro60M::BuildTotalizerCodes()
{
    // The unit of the record decides the rates; while its edit is still blank, the unit of the
    // logged-in user stands in. The result is one text of codes separated by slashes, for example
    // CANC/DESC/T0700/T1200/S0500/F/I/N.
    int unit = recordUnit();
    if (EDT_TFIS_UNIDADE_FK_PK->Text().trimmed().isEmpty()) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        unit = info.UnitID;
    }
    QString codes = QStringLiteral("CANC/DESC/");
    if (!OpenQuery(*QRY_ALIQUOTAS_, unit, RaiseOpenError))
        return SDefaultCodes;
    for (QRY_ALIQUOTAS_->First(); !QRY_ALIQUOTAS_->Eof(); QRY_ALIQUOTAS_->Next()) {
        // Writes the rate with two decimals and takes the comma out: 12 becomes 12,00 and then
        // 1200, while 7 becomes 700 and is padded to 0700 below. The padding keeps codes at the
        // four digits used in the table.
        const QString rate = QRY_ALIQUOTAS_->FieldByName(QStringLiteral("ALIQUOTA"))
                                 ->AsCurrency()
                                 .ToText(2, false)
                                 .remove(QLatin1Char(','));
        // The type letter in front makes the item five characters long, and AddTotalizerCodes
        // recognizes a typed item by that length.
        codes += QRY_ALIQUOTAS_->FieldByName(QStringLiteral("TIPO"))->AsString() +
                 rate.rightJustified(4, QLatin1Char('0')) + QLatin1Char('/');
    }
    QRY_ALIQUOTAS_->Close();
    return codes + QStringLiteral("F/I/N");
}

// Adds a zero row for each code in the list that the table does not have yet. A code already
// present is left alone, with its amount.
void TManRegistro60M::AddTotalizerCodes(const QString &codes)
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    for (const QString &item : codes.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Items longer than four characters carry their type in the first: T1200 is split into
        // code 1200 and type T. CANC, F or an untyped 1200 are taken whole and get type T.
        const bool typed = item.size() > 4;
        const QString code = typed ? item.mid(1) : item;
        if (t.Locate(QStringLiteral("TOT_DESC_PK"), code))
            continue;
        t.Append();
        t.FieldByName(QStringLiteral("TOT_DESC_PK"))->SetValue(code);
        t.FieldByName(QStringLiteral("TOT_DESCRICAO"))->SetValue(TotalizerDescription(code));
        t.FieldByName(QStringLiteral("TOT_TIPO_TOTALIZADOR"))
            ->SetValue(typed ? item.left(1) : QStringLiteral("T"));
        t.FieldByName(QStringLiteral("TOT_VALOR"))->SetAsCurrency(TCurrency());
        t.Post();
    }
}

// Known codes have a fixed name; anything else is read as a rate with two implied decimals. 1200
// becomes TOTALIZADOR 12,00%, which at 18 characters fits the 20 of the description column.
QString TManRegistro60M::TotalizerDescription(const QString &code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("CANC"), QStringLiteral("CANCELAMENTOS")},
        {QStringLiteral("I"), QStringLiteral("ISENTOS")},
        {QStringLiteral("DESC"), QStringLiteral("DESCONTOS")},
        {QStringLiteral("F"), QStringLiteral("SUBST. TRIBUTÁRIA")},
        {QStringLiteral("N"), QStringLiteral("NÃO INCIDÊNCIA")},
        {QStringLiteral("ISS"), QStringLiteral("ISS")}};
    if (names.contains(code))
        return names.value(code);
    QString rate = code;
    // A code of one character has no room for two decimals and is shown as it is.
    if (rate.size() >= 2)
        rate.insert(rate.size() - 2, QLatin1Char(','));
    return QStringLiteral("TOTALIZADOR ") + rate + QLatin1Char('%');
}

// Rebuilds the table for the current day-close: first a zero row for each standard code, then the
// stored amounts laid over them. A day-close without stored rows therefore still shows the
// standard codes, ready to be filled in.
void TManRegistro60M::LoadTotalizers()
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    // Dropping a half-typed row also clears FRowOpen through AfterCancel. Otherwise the first row
    // posted below would be checked as if the user had typed it.
    if (t.IsEditing())
        t.Cancel();
    const TIdentity id = recordIdentity();
    QRY_TOTALIZADORES_->Close();
    QRY_TOTALIZADORES_->SetParam(QStringLiteral("TFIS_UNIDADE_FK_PK"), recordUnit());
    QRY_TOTALIZADORES_->SetParam(QStringLiteral("TFIS_DATA_EMISSAO_PK"), nullIfInvalid(id.Date));
    QRY_TOTALIZADORES_->SetParam(QStringLiteral("TFIS_NUMERO_SERIE_PK"), id.Serial);
    QRY_TOTALIZADORES_->SetParam(QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"), id.Counter);
    OpenQuery(*QRY_TOTALIZADORES_, {}, RaiseOpenError);
    // The codes are fetched before the controls are disabled and the table emptied. If a query
    // fails to open and raises, the old rows are still there and the grid is still live.
    const QString codes = BuildTotalizerCodes();
    t.DisableControls();
    t.EmptyDataSet();
    AddTotalizerCodes(codes);
    for (QRY_TOTALIZADORES_->First(); !QRY_TOTALIZADORES_->Eof(); QRY_TOTALIZADORES_->Next()) {
        const QString code =
            QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_SITUACAO_TRIBUTARIA_PK"))
                ->AsString()
                .trimmed();
        QString type =
            QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_TIPO_TOTALIZADOR"))->AsString();
        // A stored row without a type counts as T, as the untyped codes do, so that it finds its
        // standard row and does not become a second one.
        if (type.isEmpty())
            type = QStringLiteral("T");
        // Code and type are matched together, since the same digits can stand for an ICMS rate and
        // a service rate. A stored pair that is not among the standard codes, such as a rate no
        // longer in use, gets a row of its own.
        if (t.Locate(QStringLiteral("TOT_DESC_PK;TOT_TIPO_TOTALIZADOR"),
                     QVariantList{code, type})) {
            t.Edit();
        } else {
            t.Append();
            t.FieldByName(QStringLiteral("TOT_DESC_PK"))->SetValue(code);
            t.FieldByName(QStringLiteral("TOT_DESCRICAO"))->SetValue(TotalizerDescription(code));
            t.FieldByName(QStringLiteral("TOT_TIPO_TOTALIZADOR"))->SetValue(type);
        }
        t.FieldByName(QStringLiteral("TOT_VALOR"))
            ->SetAsCurrency(
                QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_TOTALIZADOR_PARCIAL"))
                    ->AsCurrency());
        t.Post();
    }
    QRY_TOTALIZADORES_->Close();
    // Returns to the top before the controls are enabled again, so the grid shows the finished
    // table from its first row.
    t.First();
    t.EnableControls();
    UpdateTotals();
}

// Adds every row, cancellations and discounts included, without moving the current row. An empty
// table gives zero.
TCurrency TManRegistro60M::TotalizerSum() const
{
    const TNQuery &t = *CDS_TOTALIZADORES_;
    const int value = t.FieldByName(QStringLiteral("TOT_VALOR"))->Index();
    TCurrency sum;
    for (int row = 0; row < t.RecordCount(); ++row)
        sum += t.RowValue(row, value).value<TCurrency>();
    return sum;
}

// Refreshes the three amounts under the grid: gross sales of 1500 against totalizers of 1400 leave
// a difference of 100. With no record open the gross counts as zero.
void TManRegistro60M::UpdateTotals()
{
    const TCurrency gross =
        FQM_->Active() ? FQM_->FieldByName(QStringLiteral("TFIS_VENDA_BRUTA"))->AsCurrency()
                       : TCurrency();
    const TCurrency sum = TotalizerSum();
    LBL_VENDA_BRUTA->setText(gross.ToText(2, true));
    LBL_TOTALIZADORES->setText(sum.ToText(2, true));
    LBL_DIFERENCA->setText((gross - sum).ToText(2, true));
    // The totalizers can be worked on only once the day-close has gross sales above zero; until
    // then the whole panel, grid included, is disabled.
    PNL_TOTALIZADORES->setEnabled(gross > TCurrency());
}

// A change in the record may alter the gross sales, which affect both the difference and whether
// the totalizer panel is enabled.
void TManRegistro60M::DataChanged()
{
    TTPLManSingleForm::DataChanged();
    UpdateTotals();
}

// --- totalizer maintenance --------------------------------------------------------------------

void TManRegistro60M::ensureEditing()
{
    // The totalizers reach the database only when the day-close itself is saved, so it has to be
    // in edit before a row is touched. The state is tested again after the action, because the
    // action may not have led to an edit.
    if (!FQM_->IsEditing())
        ExecuteAction(3);
    RaiseValidationIf(SNaoAlterou, !FQM_->IsEditing(), FGrid);
}

// Expects the row to be in insert or edit already. The type can be chosen only for a new row, as
// code and type together identify it; for an existing one just the amount is open.
void TManRegistro60M::showTotalizerPanel(bool newRow)
{
    FNewTotalizer = newRow;
    FRowOpen = true;
    EDT_TOT_TIPO->setEnabled(newRow);
    PNL_MANUT_TOTALIZADOR->setVisible(true);
    EDT_TOT_VALOR->setFocus();
}

// Lets the user pick a code and opens a new row for it in the maintenance panel. The row is posted
// later, by FinishTotalizer or by whatever else posts the table.
void TManRegistro60M::InsertTotalizer()
{
    ensureEditing();
    TNTag &tags = TAG_TOTALIZADORES->TagList();
    if (tags.Count() == 0) {
        int letter = 0;
        for (const QString &code :
             BuildTotalizerCodes().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (code.size() >= 5 || code == QLatin1String("F") || code == QLatin1String("N") ||
                code == QLatin1String("I"))
                continue;
            tags.AddTag(QString(QChar(u'A' + letter++)),
                        code + QLatin1Char('-') + TotalizerDescription(code));
        }
    }
    QString line;
    // A negative result means nothing was chosen; no row has been added yet, so there is nothing
    // to undo.
    if (SelectTag(TAG_TOTALIZADORES, line) < 0)
        return;
    // The entry reads CANC-CANCELAMENTOS, and the part before the first dash is the code.
    const QString code = TNTag::ExtractName(line).section(QLatin1Char('-'), 0, 0);
    TNQuery &t = *CDS_TOTALIZADORES_;
    t.Append();
    t.FieldByName(QStringLiteral("TOT_DESC_PK"))->SetValue(code);
    t.FieldByName(QStringLiteral("TOT_DESCRICAO"))->SetValue(TotalizerDescription(code));
    // Comes after Append, which first posts a row still open. That row must be checked with its
    // own FNewTotalizer, before the flags change to those of the new one.
    showTotalizerPanel(true);
}

void TManRegistro60M::EditTotalizer()
{
    ensureEditing();
    if (CDS_TOTALIZADORES_->IsEmpty())
        return;
    CDS_TOTALIZADORES_->Edit();
    showTotalizerPanel(false);
}

void TManRegistro60M::DeleteTotalizer()
{
    ensureEditing();
    TNQuery &t = *CDS_TOTALIZADORES_;
    // An empty table has no current row whose description could be asked about or which could be
    // deleted.
    if (t.IsEmpty())
        return;
    const QString text = SConfirmaExclusao + CR + QStringLiteral("Totalizador: ") +
                         t.FieldByName(QStringLiteral("TOT_DESCRICAO"))->AsString();
    // No is the preselected button, and any answer other than yes keeps the row.
    if (ShowDialog(text, SAtencao, doYesNo, diDefault, dbNo) != drYes)
        return;
    t.Delete();
    UpdateTotals();
}

// Posts the row when the user moves on from its last edit: the type for a new row, the amount for
// an existing one, where the type is disabled. Leaving by other means does not post here.
void TManRegistro60M::FinishTotalizer(QWidget *edit)
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    const QWidget *last = FNewTotalizer ? static_cast<QWidget *>(EDT_TOT_TIPO) : EDT_TOT_VALOR;
    if (edit != last || !t.IsEditing() || !LastKeyAdvances())
        return;
    PostTotalizer();
    FGrid->setFocus();
    if (auto *control = FieldControlOf(edit))
        control->KeepFocus();
}

void TManRegistro60M::PostTotalizer()
{
    // The amount edit writes its field only after its exit handlers.
    EDT_TOT_VALOR->UpdateRecord();
    // The check in BeforePost may raise. The lines below are then skipped, and the panel stays
    // visible with the row still open for correction.
    CDS_TOTALIZADORES_->Post();
    PNL_MANUT_TOTALIZADOR->setVisible(false);
    UpdateTotals();
}

// Called from BeforePost for a row opened in the panel. The amount is checked for new and existing
// rows alike; type and duplicates only for new ones, because an existing row cannot change its
// code or type here.
void TManRegistro60M::checkTotalizer()
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    TPLForceValidateZero(EDT_TOT_VALOR);
    if (FNewTotalizer) {
        TPLForceValidateTag(EDT_TOT_TIPO);
        const QString code = t.FieldByName(QStringLiteral("TOT_DESC_PK"))->AsString();
        const QString type = t.FieldByName(QStringLiteral("TOT_TIPO_TOTALIZADOR"))->AsString();
        const int codeAt = t.FieldByName(QStringLiteral("TOT_DESC_PK"))->Index();
        const int typeAt = t.FieldByName(QStringLiteral("TOT_TIPO_TOTALIZADOR"))->Index();
        bool duplicate = false;
        // A duplicate needs both the code and the type to agree: 0500 as T and 0500 as S may stand
        // side by side. Rows are read by number, so the row being typed stays the current one.
        for (int row = 0; row < t.RecordCount(); ++row)
            duplicate = duplicate || (t.RowValue(row, codeAt).toString() == code &&
                                      t.RowValue(row, typeAt).toString() == type);
        RaiseValidationIf(STotalizadorCadastrado, duplicate, EDT_TOT_TIPO);
    }
}

void TManRegistro60M::CancelTotalizer()
{
    // Cancelled before the focus moves, so that the exit handler of the edit being left finds no
    // row in edit and FinishTotalizer posts nothing.
    if (CDS_TOTALIZADORES_->IsEditing())
        CDS_TOTALIZADORES_->Cancel();
    FGrid->setFocus();
    PNL_MANUT_TOTALIZADOR->setVisible(false);
    UpdateTotals();
}
