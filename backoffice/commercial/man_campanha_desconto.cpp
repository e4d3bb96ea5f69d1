/*
 * Shows an open discount campaign and lets the user change its coupon image, the business units
 * linked to it and its rules. FQM_ holds the campaign, and CampaignCode, which reads its key from
 * there, is what the coupon counts, the unit list and the rules form depend on. The image is saved
 * as part of the record, while a unit is linked or unlinked at once by a stored procedure in its
 * own transaction. Opening FQM_ refreshes the counts, and UpdateButtons reads the units again. The
 * queries are created without a session, so NFormCreate has to bind them before they are opened.
 */
#include "commercial/man_campanha_desconto.h"

#include "commercial/man_campanha_regra.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The status is part of the condition, so a campaign that is not OPENED is not found even when its
// exact code is typed.
const QString SQL_FQM = QStringLiteral(
    "SELECT TCAM_CAMPANHA_PK, TCAM_TITULO, TCAM_IMAGEM_FK, TCAM_DATA_INICIO, TCAM_DATA_FIM, "
    "TCAM_STATUS, TCAM_CUPOM_MULTIPLE, TCAM_CUPOM_MAX, TCAM_NUBELO FROM TCAM_CAMPANHA "
    "WHERE TCAM_CAMPANHA_PK = :TCAM_CAMPANHA_PK AND TCAM_STATUS = 'OPENED'");
// Writes the image and nothing else, which matches the edits: the other fields are disabled on the
// page.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TCAM_CAMPANHA SET TCAM_IMAGEM_FK = :TCAM_IMAGEM_FK WHERE TCAM_CAMPANHA_PK = "
    ":OLD_TCAM_CAMPANHA_PK");
// Keeps the same status condition as SQL_FQM, so the lookup does not offer a campaign that the
// search would then fail to open.
const QString SQL_CAMPANHA = QStringLiteral(
    "SELECT TCAM_CAMPANHA.TCAM_CAMPANHA_PK, TCAM_CAMPANHA.TCAM_TITULO FROM TCAM_CAMPANHA "
    "WHERE TCAM_CAMPANHA.TCAM_STATUS = 'OPENED'");
// Limits the images to active .bmp files, and to the row with sequence 1.
const QString SQL_CUPOM_DESC = QStringLiteral(
    "SELECT DISTINCT TPDV_UTILITS_FILES.TPDV_CODIGO, TPDV_UTILITS_FILES.TPDV_DESCRICAO, "
    "TPDV_UTILITS_FILES.TPDV_EXTENSAO FROM TPDV_UTILITS_FILES WHERE "
    "TPDV_UTILITS_FILES.TPDV_SEQUENCIA = 1 AND TPDV_UTILITS_FILES.TPDV_ATIVO = 'S' AND "
    "TPDV_UTILITS_FILES.TPDV_EXTENSAO = '.bmp'");
// COUNT skips nulls, and a CASE without ELSE gives null, so the last two columns count just the
// rows of their status. With 10 coupons, 4 of status 1 and 6 of status 0, the row reads 10, 4, 6.
// A campaign without coupons still returns one row, with three zeros.
const QString SQL_COUNT_CUPONS = QStringLiteral(
    "SELECT COUNT(*) AS INSERIDOS, COUNT(CASE WHEN TCAM_STATUS = 1 THEN 1 END) AS GERADOS, "
    "COUNT(CASE WHEN TCAM_STATUS = 0 THEN 1 END) AS RESTANTES FROM TCAM_CUPOM "
    "WHERE TCAM_CAMPANHA_FK_PK = :CAMPANHA");
// The campaign is compared in the ON clause, not in a WHERE: there it would drop the units that
// have no link, which must appear as "[ ]". Linked units sort first, then by code: of units 1, 2
// and 3 with only 3 linked, the order is 3, 1, 2.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN C.TCAM_UNIDADE_FK_PK IS NULL THEN '[ ]' ELSE '[X]' END AS SEL, "
    "U.TUND_UNIDADE_PK, U.TUND_FANTASIA FROM TUND_UNIDADE U LEFT JOIN TCAM_UNIDADE C "
    "ON C.TCAM_UNIDADE_FK_PK = U.TUND_UNIDADE_PK AND C.TCAM_CAMPANHA_FK_PK = :CAMPANHA "
    "ORDER BY CASE WHEN C.TCAM_UNIDADE_FK_PK IS NULL THEN 1 ELSE 0 END, U.TUND_UNIDADE_PK");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");

} // namespace

// Builds the datasets and lookups before the edits, because the edits are bound to fields of FQM_
// and take their providers as they are made.
TManCampanhaDesconto::TManCampanhaDesconto(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManCampanhaDesconto"));
    setWindowTitle(QStringLiteral("Manutenção de Campanhas de Desconto"));

    FQM_->SetSQL(SQL_FQM);
    // Serves the two queries on TCAM_CAMPANHA; the origin is fixed to that table, so the queries
    // on other tables add their fields separately.
    auto add = [](TNQuery &q, const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TCAM_CAMPANHA.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        if (type == TNFieldType::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        return f;
    };
    add(*FQM_, "TCAM_CAMPANHA_PK", TNFieldType::LargeInt, 0, QStringLiteral("Código"));
    add(*FQM_, "TCAM_TITULO", TNFieldType::String, 255, QStringLiteral("Título"));
    add(*FQM_, "TCAM_IMAGEM_FK", TNFieldType::LargeInt, 0, QStringLiteral("Imagem Cupom"));
    add(*FQM_, "TCAM_DATA_INICIO", TNFieldType::Date, 0, QStringLiteral("Data Início"));
    add(*FQM_, "TCAM_DATA_FIM", TNFieldType::Date, 0, QStringLiteral("Data Fim"));
    add(*FQM_, "TCAM_STATUS", TNFieldType::String, 255, QStringLiteral("Status"));
    add(*FQM_, "TCAM_CUPOM_MULTIPLE", TNFieldType::String, 1, QStringLiteral("Multiplos Cupons"));
    add(*FQM_, "TCAM_CUPOM_MAX", TNFieldType::Integer, 0,
        QStringLiteral("Limite Máximo de Cupons"));
    add(*FQM_, "TCAM_NUBELO", TNFieldType::String, 1, QStringLiteral("Nubelo"));
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FKM->KeyList().Strings() = {QStringLiteral("0=TCAM_CAMPANHA.TCAM_CAMPANHA_PK")};
    // Tied to the opening of the dataset, so the coupon label follows the campaign whichever way
    // FQM_ was opened.
    FMan.After(&TNQuery::AfterOpen, FHandlers.Guard([this](TNQuery &) { readCoupons(); }));

    TAG_YES_NO = ManNamed(new TNTagProvider(this), "TAG_YES_NO");
    // Shared by the two yes/no fields of the record, TCAM_CUPOM_MULTIPLE and TCAM_NUBELO.
    TAG_YES_NO->TagList().Strings() = {QStringLiteral("0 - NÃO"), QStringLiteral("1 - SIM")};

    QRY_CAMPANHA = ManNamed(new TNQuery(nullptr, SQL_CAMPANHA, this), "QRY_CAMPANHA");
    add(*QRY_CAMPANHA, "TCAM_CAMPANHA_PK", TNFieldType::LargeInt, 0, QStringLiteral("Código"));
    add(*QRY_CAMPANHA, "TCAM_TITULO", TNFieldType::String, 255, QStringLiteral("Título"));
    KP_CAMPANHA =
        ManLookup(this, "KP_CAMPANHA", QRY_CAMPANHA,
                  {QStringLiteral("0=TCAM_CAMPANHA.TCAM_CAMPANHA_PK"),
                   QStringLiteral("1=TCAM_CAMPANHA.TCAM_TITULO")},
                  "TCAM_CAMPANHA_PK", "TCAM_TITULO", QStringLiteral("Campanhas Disponíveis"));
    QRY_CUPOM_DESC = ManNamed(new TNQuery(nullptr, SQL_CUPOM_DESC, this), "QRY_CUPOM_DESC");
    for (const auto &[name, type, label] :
         {std::tuple{"TPDV_CODIGO", TNFieldType::LargeInt, "Código"},
          std::tuple{"TPDV_DESCRICAO", TNFieldType::String, "Descrição"},
          std::tuple{"TPDV_EXTENSAO", TNFieldType::String, "Extensão"}}) {
        // Text columns get size 100, the numeric code gets 0.
        TNField *f = QRY_CUPOM_DESC->AddField(QLatin1String(name), type,
                                              type == TNFieldType::String ? 100 : 0);
        f->SetOrigin(QStringLiteral("TPDV_UTILITS_FILES.") + QLatin1String(name));
        // The labels are plain char literals with accents, so they are decoded as UTF-8;
        // QLatin1String would garble "Código".
        f->SetDisplayLabel(QString::fromUtf8(label));
    }
    KP_CUPOM_DESC = ManLookup(this, "KP_CUPOM_DESC", QRY_CUPOM_DESC,
                              {QStringLiteral("0=TPDV_UTILITS_FILES.TPDV_CODIGO"),
                               QStringLiteral("1=TPDV_UTILITS_FILES.TPDV_DESCRICAO")},
                              "TPDV_CODIGO", "TPDV_DESCRICAO",
                              QStringLiteral("Consulta de Imagens para Cupom Desconto"));
    QRY_COUNT_CUPONS = ManNamed(new TNQuery(nullptr, SQL_COUNT_CUPONS, this), "QRY_COUNT_CUPONS");
    CDS_UNIDADES = ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "CDS_UNIDADES");
    // Three characters hold the mark, "[X]" or "[ ]", which the query computes and ToggleUnit
    // reads back.
    CDS_UNIDADES->AddField(QStringLiteral("SEL"), TNFieldType::String, 3)
        ->SetDisplayLabel(QStringLiteral("Sel."));
    CDS_UNIDADES->AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Unid."));
    CDS_UNIDADES->AddField(QStringLiteral("TUND_FANTASIA"), TNFieldType::String, 30)
        ->SetDisplayLabel(QStringLiteral("Fantasia"));

    EDT_CODIGO_CAMPANHA =
        ManSearchKeyEdit(*this, FSearchPanel, "LBL_CODIGO_CAMPANHA",
                         QStringLiteral("Pesquisar Campanha"), "EDT_CODIGO_CAMPANHA", KP_CAMPANHA);
    EDT_CODIGO_CAMPANHA->SetMaxLength(10);
    // Filters typed keys only; SearchRecord still has to convert the text and handle a failure.
    EDT_CODIGO_CAMPANHA->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    FPageControl->setTabText(0, QStringLiteral("Dados da Campanha"));
    QWidget *page = FScrollBox0->widget();
    TTPLEditBuilder edits(*this, FQM_, page);
    EDT_TCAM_CAMPANHA_PK = edits.Bind(new TNDBEdit(page), "EDT_TCAM_CAMPANHA_PK",
                                      "TCAM_CAMPANHA_PK", QStringLiteral("Código"));
    EDT_TCAM_TITULO =
        edits.Bind(new TNDBEdit(page), "EDT_TCAM_TITULO", "TCAM_TITULO", QStringLiteral("Título"));
    EDT_TCAM_DATA_INICIO = edits.Bind(new TNDBEdit(page), "EDT_TCAM_DATA_INICIO",
                                      "TCAM_DATA_INICIO", QStringLiteral("Data Início"));
    EDT_TCAM_DATA_FIM = edits.Bind(new TNDBEdit(page), "EDT_TCAM_DATA_FIM", "TCAM_DATA_FIM",
                                   QStringLiteral("Data Fim"));
    EDT_TCAM_STATUS =
        edits.Bind(new TNDBEdit(page), "EDT_TCAM_STATUS", "TCAM_STATUS", QStringLiteral("Status"));
    EDT_TCAM_CUPOM_MULTIPLE = edits.Bind(new TNTagDBEdit(page), "EDT_TCAM_CUPOM_MULTIPLE",
                                         "TCAM_CUPOM_MULTIPLE", QStringLiteral("Multiplos Cupons"));
    EDT_TCAM_CUPOM_MAX = edits.Bind(new TNDBEdit(page), "EDT_TCAM_CUPOM_MAX", "TCAM_CUPOM_MAX",
                                    QStringLiteral("Limite Máximo de Cupons"));
    EDT_TCAM_NUBELO = edits.Bind(new TNTagDBEdit(page), "EDT_TCAM_NUBELO", "TCAM_NUBELO",
                                 QStringLiteral("Nubelo"));
    EDT_TCAM_NUBELO->setToolTip(QStringLiteral("Campanha vinculada ao Nubelo?"));
    for (TNTagDBEdit *e : {EDT_TCAM_CUPOM_MULTIPLE, EDT_TCAM_NUBELO})
        e->SetTagProvider(TAG_YES_NO);
    // These fields are for display. Enabling one would not be enough to make it editable, since
    // SQL_MODIFY does not write it.
    for (QWidget *e : std::initializer_list<QWidget *>{
             EDT_TCAM_CAMPANHA_PK, EDT_TCAM_TITULO, EDT_TCAM_DATA_INICIO, EDT_TCAM_DATA_FIM,
             EDT_TCAM_STATUS, EDT_TCAM_CUPOM_MULTIPLE, EDT_TCAM_CUPOM_MAX, EDT_TCAM_NUBELO})
        e->setEnabled(false);
    // The one edit of the record left enabled. Its provider supplies the image list and the
    // description of the chosen code.
    EDT_TCAM_IMAGEM = edits.Bind(new TNKeyDBEdit(page), "EDT_TCAM_IMAGEM", "TCAM_IMAGEM_FK",
                                 QStringLiteral("Imagem Cupom"));
    EDT_TCAM_IMAGEM->SetMaxLength(2);
    EDT_TCAM_IMAGEM->SetKeyProvider(KP_CUPOM_DESC);
    EDT_TCAM_IMAGEM->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_TCAM_IMAGEM->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TCAM_IMAGEM->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    // The image must be filled in and exist in the lookup; ValidatePage makes the same two checks
    // for the page.
    EDT_TCAM_IMAGEM->OnValidate = [this](QWidget *s) {
        TPLForceValidateEmpty(s);
        TPLForceValidateKeyExist(s);
    };
    page->layout()->addWidget(ManLabel(page, "LBL_CUPONS_TITULO", QStringLiteral("Cupons")));
    // Starts empty; readCoupons fills it once a campaign is open.
    LBL_CUPONS = ManLabel(page, "LBL_CUPONS", QString());
    page->layout()->addWidget(LBL_CUPONS);

    PNL_UNIDADES = ManPanel(page, "PNL_UNIDADES");
    auto *units = new QVBoxLayout(PNL_UNIDADES);
    units->setContentsMargins(0, 0, 0, 0);
    units->addWidget(
        ManLabel(PNL_UNIDADES, "LBL_UNIDADES", QStringLiteral("&Unidades de Negócios")));
    GRID_SELECAO_UNIDADES = ManNamed(new TNDBGrid(PNL_UNIDADES), "GRID_SELECAO_UNIDADES");
    GRID_SELECAO_UNIDADES->SetDataSet(CDS_UNIDADES);
    GRID_SELECAO_UNIDADES->SetSortByTitle(true);
    GRID_SELECAO_UNIDADES->setMinimumHeight(100);
    // Qt delivers key presses to the grid itself but mouse events to its viewport, so both need
    // the filter: without the second, a double click would not toggle a unit.
    GRID_SELECAO_UNIDADES->installEventFilter(this);
    GRID_SELECAO_UNIDADES->viewport()->installEventFilter(this);
    units->addWidget(GRID_SELECAO_UNIDADES);
    page->layout()->addWidget(PNL_UNIDADES);

    BtnRegras = ManButton(FButtonsPanel, "BtnRegras", QStringLiteral("Re&gras para Campanha"),
                          [this] { BtnRegrasClick(); });
}

// The inherited call stands between the settings: UnitScoped is ready for it, and the two set
// afterwards keep these values on return.
void TManCampanhaDesconto::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManPageForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    Settings().PermissionMask = 2; // campaigns are searched and edited, never created or deleted
    // Gives the queries made with a null session the form's database, which readCoupons and
    // ReadUnits need before they can open theirs.
    BindSessionQueries(this, *GetDatabase());
}

// An empty string means that no campaign is open. Callers test for that before converting the code
// to a number, since an empty text would convert to 0.
QString TManCampanhaDesconto::CampaignCode() const
{
    return FQM_->Active() && !FQM_->IsEmpty()
               ? FQM_->FieldByName(QStringLiteral("TCAM_CAMPANHA_PK"))->AsString()
               : QString();
}

// Empty or non-numeric text leaves ok false, and the || then skips the query altogether.
void TManCampanhaDesconto::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    bool ok = false;
    const qlonglong code = EDT_CODIGO_CAMPANHA->Text().trimmed().toLongLong(&ok);
    if (!ok || !OpenQuery(*FQM_, code)) {
        // Closed before the message is raised, because nothing after the raise runs. CampaignCode
        // then returns an empty string, as no record is loaded.
        FQM_->Close();
        RaiseValidationIf(SNaoAbriu, true, EDT_CODIGO_CAMPANHA);
    }
}

// Runs after FQM_ opens, including when it opens without a row; the label is then cleared so that
// the previous campaign's counts do not remain.
void TManCampanhaDesconto::readCoupons()
{
    const QString code = CampaignCode();
    if (code.isEmpty()) {
        LBL_CUPONS->clear();
        return;
    }
    OpenQuery(*QRY_COUNT_CUPONS, code.toLongLong());
    // The fields are taken by position, so the order of the columns in SQL_COUNT_CUPONS must stay
    // total, generated, remaining.
    LBL_CUPONS->setText(QStringLiteral("INSERIDOS: ") + QRY_COUNT_CUPONS->Fields(0)->AsString() +
                        QStringLiteral(" | GERADOS: ") + QRY_COUNT_CUPONS->Fields(1)->AsString() +
                        QStringLiteral(" | RESTANTES: ") + QRY_COUNT_CUPONS->Fields(2)->AsString());
    QRY_COUNT_CUPONS->Close();
}

// Reloads the unit list for the open campaign and keeps the cursor on the same unit. Without a
// campaign the dataset stays closed and the panel is hidden.
void TManCampanhaDesconto::ReadUnits()
{
    // Remembered by code, not by row number, and before Close, which loses the position. A unit
    // just linked moves up among the linked ones, so its old row would show another unit.
    const QVariant current = CDS_UNIDADES->Active() && !CDS_UNIDADES->IsEmpty()
                                 ? CDS_UNIDADES->FieldValue(QStringLiteral("TUND_UNIDADE_PK"))
                                 : QVariant();
    const QString code = CampaignCode();
    CDS_UNIDADES->Close();
    if (!code.isEmpty())
        OpenQuery(*CDS_UNIDADES, code.toLongLong());
    // An invalid QVariant marks that there was no current unit, as on the first load; the cursor
    // then stays where the opening put it.
    if (current.isValid() && CDS_UNIDADES->Active())
        CDS_UNIDADES->Locate(QStringLiteral("TUND_UNIDADE_PK"), current);
    PNL_UNIDADES->setVisible(CDS_UNIDADES->Active() && !CDS_UNIDADES->IsEmpty());
}

void TManCampanhaDesconto::UpdateButtons()
{
    TTPLManPageForm::UpdateButtons();
    // Hidden after the inherited call, so that whatever it does with these buttons does not bring
    // them back.
    for (TNSpeedButton *b : {FNewButton, FDeleteButton, FPrintButton, FPrevButton, FNextButton})
        b->setVisible(false);
    // BtnRegrasClick tests the same state, so the two conditions have to change together.
    BtnRegras->setEnabled(GetState() == 1);
    ReadUnits();
}

// Links or unlinks the current unit through the stored procedure, then reloads the list. Does
// nothing without a campaign, without a unit row or when the record may not be changed.
void TManCampanhaDesconto::ToggleUnit()
{
    if (CampaignCode().isEmpty() || !CDS_UNIDADES->Active() || CDS_UNIDADES->IsEmpty() ||
        !MayChangeRecord())
        return;
    // Compares with the exact text that SQL_UNIDADES produces; a change to the mark there must be
    // made here too, or linked units would count as unlinked.
    const bool linked =
        CDS_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString() == QLatin1String("[X]");
    TNSession &session = *GetDatabase();
    // Declared outside the try block because it is examined after the wait dialog has closed.
    QString message;
    Wait.Show(QStringLiteral("Processando..."), false);
    try {
        TNStoredProc proc(session, QStringLiteral("PFAT_CAMPANHA_DESCONTO"));
        proc.SetParam(QStringLiteral("PI_UNIDADE"),
                      CDS_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger());
        proc.SetParam(QStringLiteral("PI_CODIGO"), CampaignCode().toLongLong());
        // The mark shown decides the operation: a unit at "[X]" sends "B", one at "[ ]" sends "A".
        proc.SetParam(QStringLiteral("PI_TIPO"),
                      linked ? QStringLiteral("B") : QStringLiteral("A"));
        TNTransaction transaction(session);
        proc.ExecProc();
        // The procedure reports its outcome in this output parameter, so it is available only
        // after ExecProc.
        message = proc.ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
        transaction.commit();
    } catch (...) {
        // The dialog is hidden on this path as well, or it would stay on the screen while the
        // error travels up to the caller.
        Wait.Hide();
        throw;
    }
    Wait.Hide();
    // Raised after the dialog is gone. Whatever the procedure answers other than "OK" is shown to
    // the user as it stands, and the reload below is then skipped.
    RaiseValidationIf(message, message != QLatin1String("OK"), nullptr);
    // Reads the marks from the database instead of flipping the one on screen, so the grid shows
    // what was stored.
    ReadUnits();
}

// Turns the space bar or a double click on the unit grid into a toggle. The pointer is tested
// first, since events can be filtered before the grid has been created.
bool TManCampanhaDesconto::eventFilter(QObject *watched, QEvent *event)
{
    const bool grid = GRID_SELECAO_UNIDADES && (watched == GRID_SELECAO_UNIDADES ||
                                                watched == GRID_SELECAO_UNIDADES->viewport());
    if (grid && ((event->type() == QEvent::KeyPress &&
                  static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) ||
                 event->type() == QEvent::MouseButtonDblClick)) {
        ToggleUnit();
        // Consumes the event even when ToggleUnit had nothing to do, so the grid does not handle
        // the space or double click itself.
        return true;
    }
    return TTPLManPageForm::eventFilter(watched, event);
}

// Only page 0 holds an edit that the user can change, so the image is checked there and other
// pages get just the inherited validation.
void TManCampanhaDesconto::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex == 0) {
        TPLForceValidateEmpty(EDT_TCAM_IMAGEM);
        TPLForceValidateKeyExist(EDT_TCAM_IMAGEM);
    }
}

// Adds the campaign's code and title to the entry. With code 12 and title PROMO the text reads "
// Código: 12, Título: PROMO", with its leading space.
bool TManCampanhaDesconto::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("CAMPANHA DESCONTO");
    info.Module = QStringLiteral("Cadastro");
    info.Instance = windowTitle();
    info.Code = QStringLiteral(" Código: ") + CampaignCode() + QStringLiteral(", Título: ") +
                FQM_->FieldByName(QStringLiteral("TCAM_TITULO"))->AsString();
    return true;
}

// Opens the rules form on the current campaign, passing the code as a number for the detail and
// the code and title as texts. The state is tested here too, so the method does not depend on the
// button being disabled.
void TManCampanhaDesconto::BtnRegrasClick()
{
    if (GetState() != 1)
        return;
    const TModalFormHolder<TManCampanhaRegra> regras(this, FRegras);
    // The holder may have no form to give; the call then ends without opening anything.
    if (!regras.get())
        return;
    const QString code = CampaignCode();
    regras->OpenDetail(code.toLongLong(),
                       {code, FQM_->FieldByName(QStringLiteral("TCAM_TITULO"))->AsString()});
}
