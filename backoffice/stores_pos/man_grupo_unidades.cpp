/*
 * Maintains groups of stores, each with a kind and a colour, and the links between stores and
 * groups. The group record is saved by the template with the statements below, whereas
 * ToggleUnidade writes a link at once in its own transaction and reloads the list. SetMode ties
 * the display to the form's state: the store list is open in state 1 only, and the colour panel
 * follows the kind. The colour is kept as a number in the record, picked in a dialog and shown by
 * painting the edit itself. The audit text of a deletion is gathered before the record goes and
 * handed out later by FillAuditInfo.
 */
#include "stores_pos/man_grupo_unidades.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "stores_pos/rel_cnf_grupo_unidade.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString SQL_FQM = QStringLiteral(
    "SELECT TUND_GRUPO_UNIDADE_PK, TUND_DESCRICAO, TUND_TIPO_GRUPO, TUND_COR_GRUPO FROM "
    "TUND_GRUPOS_UNIDADE WHERE TUND_GRUPO_UNIDADE_PK = :TUND_GRUPO_UNIDADE_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TUND_GRUPOS_UNIDADE (TUND_GRUPO_UNIDADE_PK, TUND_DESCRICAO, TUND_TIPO_GRUPO, "
    "TUND_COR_GRUPO) VALUES (:TUND_GRUPO_UNIDADE_PK, :TUND_DESCRICAO, :TUND_TIPO_GRUPO, "
    ":TUND_COR_GRUPO)");
// The key is not in the SET list, so an edit keeps the group's code, and the links that refer to
// it stay valid.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TUND_GRUPOS_UNIDADE SET TUND_DESCRICAO = :TUND_DESCRICAO, TUND_TIPO_GRUPO = "
    ":TUND_TIPO_GRUPO, TUND_COR_GRUPO = :TUND_COR_GRUPO WHERE TUND_GRUPO_UNIDADE_PK = "
    ":OLD_TUND_GRUPO_UNIDADE_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TUND_GRUPOS_UNIDADE WHERE TUND_GRUPO_UNIDADE_PK = :OLD_TUND_GRUPO_UNIDADE_PK");
// A kind outside the four known letters is still listed with its letter, for example 'Não
// identificado - X'. A new kind needs a branch here and an entry in TAG_TIPO_GRUPO.
const QString SQL_QS_GRUPO_UNIDADES = QStringLiteral(
    "SELECT TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK, TUND_GRUPOS_UNIDADE.TUND_DESCRICAO, CASE "
    "TUND_GRUPOS_UNIDADE.TUND_TIPO_GRUPO WHEN 'A' THEN 'Cadastro de Clientes' WHEN 'B' THEN "
    "'Cadastro de Mercadorias' WHEN 'C' THEN 'Manutenção de Preços' WHEN 'D' THEN 'Rede de "
    "Lojas' ELSE 'Não identificado - ' || TUND_GRUPOS_UNIDADE.TUND_TIPO_GRUPO END AS "
    "TIPO_AGRUPAMENTO FROM TUND_GRUPOS_UNIDADE");
// Every store, marked "S" when linked to the group, with its group of the same kind.
const QString SQL_SELECAO = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TLNK_UNIDADE_GRUPO L WHERE L.TLNK_UNIDADE_FK_PK = "
    "U.TUND_UNIDADE_PK AND L.TLNK_GRUPO_UNIDADE_FK_PK = :GRUPO) THEN 'S' ELSE 'N' END AS "
    "SELECIONADO, U.TUND_UNIDADE_PK AS COD, U.TUND_FANTASIA AS UNIDADE, (SELECT "
    "G.TUND_GRUPO_UNIDADE_PK || ' - ' || G.TUND_DESCRICAO FROM TLNK_UNIDADE_GRUPO L JOIN "
    "TUND_GRUPOS_UNIDADE G ON G.TUND_GRUPO_UNIDADE_PK = L.TLNK_GRUPO_UNIDADE_FK_PK WHERE "
    "L.TLNK_UNIDADE_FK_PK = U.TUND_UNIDADE_PK AND G.TUND_TIPO_GRUPO = :TIPO ORDER BY "
    "G.TUND_GRUPO_UNIDADE_PK LIMIT 1) AS GRUPO_ATUAL FROM TUND_UNIDADE U ORDER BY "
    "U.TUND_UNIDADE_PK");
// Both keys are needed: a store may be linked to groups of different kinds, and deleting by store
// alone would drop those links too.
const QString SQL_LINK_DELETE =
    QStringLiteral("DELETE FROM TLNK_UNIDADE_GRUPO WHERE TLNK_UNIDADE_FK_PK = :UNIDADE AND "
                   "TLNK_GRUPO_UNIDADE_FK_PK = :GRUPO");
const QString SQL_LINK_INSERT = QStringLiteral(
    "INSERT INTO TLNK_UNIDADE_GRUPO (TLNK_GRUPO_UNIDADE_FK_PK, TLNK_UNIDADE_FK_PK) VALUES "
    "(:GRUPO, :UNIDADE)");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SLinks = QStringLiteral("Não foi possível atualizar links! Verifique.");

// Keys whose virtual-key code is below 40 (editing and moving keys without a character but
// Space); every other key is discarded in the colour input.
bool belowVirtualKey40(int key)
{
    // Key_Down is absent because its virtual-key code is exactly 40, and Delete is absent because
    // its code is 46. Digits and letters start at 48, so they reach the default branch.
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

} // namespace

// Fields come before the edits bound to them, and each provider before the edit that uses it. The
// handlers connected along the way use panels created further down, as noted at the kind edit.
TManGrupoUnidades::TManGrupoUnidades(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManGrupoUnidades"));
    setWindowTitle(QStringLiteral("Cadastro de Grupo de Unidades de Negócios"));

    FQM_->SetSQL(SQL_FQM);
    // Adds a field and sets its origin from the same name, so that column and origin cannot drift
    // apart.
    auto field = [this](const char *name, TNFieldType type, int size) {
        FQM_->AddField(QLatin1String(name), type, size)
            ->SetOrigin(QStringLiteral("TUND_GRUPOS_UNIDADE.") + QLatin1String(name));
    };
    field("TUND_GRUPO_UNIDADE_PK", TNFieldType::Integer, 0);
    field("TUND_DESCRICAO", TNFieldType::String, 30);
    field("TUND_TIPO_GRUPO", TNFieldType::String, 1);
    // The colour is handled as a 64-bit number throughout: the dialog's result is stored as
    // qlonglong and PaintCor parses the text with toLongLong.
    field("TUND_COR_GRUPO", TNFieldType::LargeInt, 0);
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK")};

    TAG_TIPO_GRUPO = ManNamed(new TNTagProvider(this), "TAG_TIPO_GRUPO");
    TAG_TIPO_GRUPO->SetCaption(QStringLiteral("Tipos de Grupo de Unidades"));
    // The letter before the dash is the value stored in TUND_TIPO_GRUPO, which holds one
    // character. The same letters appear in the CASE of SQL_QS_GRUPO_UNIDADES, and ShowCor depends
    // on 'C'.
    TAG_TIPO_GRUPO->TagList().Strings() = {
        QStringLiteral("A - Cadastro de Clientes Corporativos"),
        QStringLiteral("B - Cadastro de Mercadorias Corporativo"),
        QStringLiteral("C - Preços de venda Corporativos"), QStringLiteral("D - Rede de Lojas")};

    QS_GRUPO_UNIDADES =
        ManNamed(new TNQuery(nullptr, SQL_QS_GRUPO_UNIDADES, this), "QS_GRUPO_UNIDADES");
    const struct
    {
        const char *name, *label, *origin;
        TNFieldType type;
    } lookup[] = {
        {"TUND_GRUPO_UNIDADE_PK", "Código", "TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK",
         TNFieldType::Integer},
        {"TUND_DESCRICAO", "Descrição", "TUND_GRUPOS_UNIDADE.TUND_DESCRICAO", TNFieldType::String},
        {"TIPO_AGRUPAMENTO", "Tipo de Agrupamento", "", TNFieldType::String},
    };
    for (const auto &l : lookup) {
        // Text columns get the size 40 and the integer key gets 0; the type in the table decides,
        // so no size is listed there.
        TNField *f = QS_GRUPO_UNIDADES->AddField(QLatin1String(l.name), l.type,
                                                 l.type == TNFieldType::String ? 40 : 0);
        f->SetDisplayLabel(QString::fromUtf8(l.label));
        f->SetOrigin(QLatin1String(l.origin));
    }
    KP_GRUPO_UNIDADES = ManNamed(new TNKeyProvider(this), "KP_GRUPO_UNIDADES");
    KP_GRUPO_UNIDADES->SetQuery(QS_GRUPO_UNIDADES);
    KP_GRUPO_UNIDADES->KeyList().Strings() = {
        QStringLiteral("0=TUND_GRUPOS_UNIDADE.TUND_GRUPO_UNIDADE_PK"),
        QStringLiteral("1=TUND_GRUPOS_UNIDADE.TUND_DESCRICAO")};
    KP_GRUPO_UNIDADES->SearchField = QStringLiteral("TUND_GRUPO_UNIDADE_PK");
    KP_GRUPO_UNIDADES->InfoField = QStringLiteral("TUND_DESCRICAO");
    KP_GRUPO_UNIDADES->Caption = QStringLiteral("Grupos de Unidades de Negócios");

    // Search panel.
    EDT_CONSULTA_GRUPO = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_GRUPO",
                                          QStringLiteral("Informar Grupo de Unidade"),
                                          "EDT_CONSULTA_GRUPO", KP_GRUPO_UNIDADES);
    // Limits the search to three digits, so codes up to 999 can be typed.
    EDT_CONSULTA_GRUPO->SetMaxLength(3);
    EDT_CONSULTA_GRUPO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_);
    EDT_TUND_GRUPO_UNIDADE_PK = edits.Bind(record, new TNDBEdit, "EDT_TUND_GRUPO_UNIDADE_PK",
                                           "TUND_GRUPO_UNIDADE_PK", QStringLiteral("Código"));
    EDT_TUND_TIPO_GRUPO = edits.Bind(record, new TNTagDBEdit, "EDT_TUND_TIPO_GRUPO",
                                     "TUND_TIPO_GRUPO", QStringLiteral("Tipo"));
    EDT_TUND_TIPO_GRUPO->SetTagProvider(TAG_TIPO_GRUPO);
    EDT_TUND_TIPO_GRUPO->SetMaxLength(1);
    // Keeps the kind in upper case, since the SQL texts and ShowCor compare with capital letters.
    EDT_TUND_TIPO_GRUPO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TUND_TIPO_GRUPO->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_TUND_TIPO_GRUPO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TUND_TIPO_GRUPO->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    // The colour panel reacts while the kind is being typed, before the record is posted. ShowCor
    // uses PNL_COR and the colour edit, both created further down, so the text of this edit must
    // not change until the constructor has created them.
    connect(EDT_TUND_TIPO_GRUPO, &QLineEdit::textChanged, this, [this] { ShowCor(); });
    EDT_TUND_DESCRICAO = edits.Bind(record, new TNDBEdit, "EDT_TUND_DESCRICAO", "TUND_DESCRICAO",
                                    QStringLiteral("Descrição"));
    EDT_TUND_DESCRICAO->SetMaxLength(30);
    EDT_TUND_DESCRICAO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TUND_DESCRICAO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };

    PNL_SELECAO = ManPanel(record, "PNL_SELECAO");
    auto *selection = new QVBoxLayout(PNL_SELECAO);
    selection->setContentsMargins(0, 0, 0, 0);
    selection->addWidget(
        ManLabel(PNL_SELECAO, "", QStringLiteral("Seleção de Unidades de Negócio")));
    CDS_SELECAO_UNIDADES =
        ManNamed(new TNQuery(nullptr, SQL_SELECAO, this), "CDS_SELECAO_UNIDADES");
    const struct
    {
        const char *name, *title;
        TNFieldType type;
    } columns[] = {{"SELECIONADO", "Sel.", TNFieldType::String},
                   {"COD", "Unid.", TNFieldType::Integer},
                   {"UNIDADE", "Fantasia", TNFieldType::String},
                   {"GRUPO_ATUAL", "Grupo Atual", TNFieldType::String}};
    // These titles are plain ASCII, so Latin-1 is enough here, unlike the accented labels of the
    // lookup above. Text columns get 60 and COD gets 0.
    for (const auto &c : columns)
        CDS_SELECAO_UNIDADES
            ->AddField(QLatin1String(c.name), c.type, c.type == TNFieldType::String ? 60 : 0)
            ->SetDisplayLabel(QLatin1String(c.title));
    GRD_SELECAO_UNIDADES = ManNamed(new TNDBGrid(PNL_SELECAO), "GRD_SELECAO_UNIDADES");
    GRD_SELECAO_UNIDADES->SetDataSet(CDS_SELECAO_UNIDADES);
    GRD_SELECAO_UNIDADES->SetSortByTitle(true);
    GRD_SELECAO_UNIDADES->setMinimumHeight(160);
    GRD_SELECAO_UNIDADES->OnDrawColumnCell = [](TNCustomDBGrid &, TNGridDrawCell &cell) {
        // "Sel." is a filled cell without text: green when linked, red otherwise.
        if (!cell.Field || cell.Field->FieldName() != QLatin1String("SELECIONADO"))
            return;
        // The colour is taken from the cell's value and not from its text, so clearing the text
        // afterwards does not affect it. The text must be cleared before the default drawing, or
        // the letter would appear on the fill.
        cell.BrushColor =
            cell.Value.toString() == QLatin1String("S") ? QColor(Qt::green) : QColor(Qt::red);
        cell.Text.clear();
        TNCustomDBGrid::DefaultDrawColumnCell(cell);
    };
    // Column 0 is SELECIONADO because it is the first field added above; a field placed before it
    // would move the click target. A click on another column does not change a link.
    connect(GRD_SELECAO_UNIDADES, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) {
                if (index.column() == 0)
                    ToggleUnidade();
            });
    selection->addWidget(GRD_SELECAO_UNIDADES);
    record->layout()->addWidget(PNL_SELECAO);

    PNL_COR = ManPanel(record, "PNL_COR");
    PNL_COR->setLayout(new QVBoxLayout);
    PNL_COR->layout()->setContentsMargins(0, 0, 0, 0);
    record->layout()->addWidget(PNL_COR);
    EDT_TUND_COR_PADRAO = edits.Bind(PNL_COR, new TNCustomDBEditBtn, "EDT_TUND_COR_PADRAO",
                                     "TUND_COR_GRUPO", QStringLiteral("Cor padrão"));
    EDT_TUND_COR_PADRAO->OnButtonClick = [this](QWidget *) { EDT_TUND_COR_PADRAOButtonClick(); };
    // Lets eventFilter of this form see the keys before the edit handles them.
    EDT_TUND_COR_PADRAO->installEventFilter(this);
    // Repaints when the text changes, which also covers a move to another group and not just a
    // choice in the dialog.
    connect(EDT_TUND_COR_PADRAO, &QLineEdit::textChanged, this, [this] { PaintCor(); });

    connect(FPrintButton, &QAbstractButton::clicked, this, [this] { PrintButtonClick(); });
}

// Adds the deletion handler to those of the template. It has to run before the delete, while code,
// description and kind can still be read from FQM_.
void TManGrupoUnidades::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    FMan.Before(&TNQuery::BeforeDelete, FHandlers.Guard([this](TNQuery &) {
        // The audit of a deletion describes the group as it was.
        TArchLogInfo info;
        // Emptied first, because FillAuditInfo hands back a stored text for Kind 2; a text left
        // from an earlier deletion must not be taken for the present group.
        FDeletedAudit.clear();
        FillAuditInfo(info);
        FDeletedAudit = info.Code;
    }));
}

// Gives 0 when no group is open, so callers need not test the query themselves.
int TManGrupoUnidades::groupCode() const
{
    return FQM_->Active() && !FQM_->IsEmpty()
               ? FQM_->FieldByName(QStringLiteral("TUND_GRUPO_UNIDADE_PK"))->AsInteger()
               : 0;
}

// Gives an empty string when no group is open, under the same test as groupCode.
QString TManGrupoUnidades::groupKind() const
{
    return FQM_->Active() && !FQM_->IsEmpty()
               ? FQM_->FieldByName(QStringLiteral("TUND_TIPO_GRUPO"))->AsString()
               : QString();
}

// Opens the group for the typed code and leaves at once on success. Text that is not a number
// fails in toInt, and the && then skips OpenQuery.
void TManGrupoUnidades::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    const int code = EDT_CONSULTA_GRUPO->Text().trimmed().toInt(&ok);
    if (ok && OpenQuery(*FQM_, code))
        return;
    // The query is closed before the error is raised, so that a group found earlier does not stay
    // open behind the message.
    FQM_->Close();
    RaiseValidationIf(SNaoAbriu, true, EDT_CONSULTA_GRUPO);
}

// The template changes the mode first; the steps after it depend on GetState(). Reloading the list
// here also closes it when the form leaves browse.
void TManGrupoUnidades::SetMode(quint8 mode)
{
    TTPLManSingleForm::SetMode(mode);
    // The store list only while the group is shown in browse.
    ExpandPanels({PNL_SELECAO}, GetState() == 1, false);
    LoadSelecao();
    ShowCor();
}

// Expands the colour panel for kind C and collapses it for the others. The kind is read from the
// edit and not from the field, since the field may not yet hold what is being typed.
void TManGrupoUnidades::ShowCor()
{
    ExpandPanels({PNL_COR}, EDT_TUND_TIPO_GRUPO->Text().trimmed() == QLatin1String("C"), false);
    PaintCor();
}

void TManGrupoUnidades::LoadSelecao()
{
    // Closed before the state test, so outside state 1 the list stays closed. In state 1 it is
    // opened again with the code and kind of the present group.
    CDS_SELECAO_UNIDADES->Close();
    if (GetState() != 1)
        return;
    CDS_SELECAO_UNIDADES->SetParam(QStringLiteral("GRUPO"), groupCode());
    CDS_SELECAO_UNIDADES->SetParam(QStringLiteral("TIPO"), groupKind());
    CDS_SELECAO_UNIDADES->Open();
}

// Links the current store to the group or removes the link. Nothing happens outside state 1,
// without a current store row, or when MayChangeRecord refuses. For a group 7 of kind C and a
// store 12 shown with "3 - SUL", the link to group 3 is deleted and one to group 7 inserted; a
// second click deletes the link to 7 and puts nothing in its place.
void TManGrupoUnidades::ToggleUnidade()
{
    if (GetState() != 1 || !CDS_SELECAO_UNIDADES->Active() || CDS_SELECAO_UNIDADES->IsEmpty() ||
        !MayChangeRecord())
        return;
    // Store, mark and current group are read before anything is written, because LoadSelecao
    // closes this query; the store code is needed again afterwards to find the row.
    const int store = CDS_SELECAO_UNIDADES->FieldByName(QStringLiteral("COD"))->AsInteger();
    const bool linked =
        CDS_SELECAO_UNIDADES->FieldByName(QStringLiteral("SELECIONADO"))->AsString() ==
        QLatin1String("S");
    const QString current =
        CDS_SELECAO_UNIDADES->FieldByName(QStringLiteral("GRUPO_ATUAL"))->AsString();
    const int group = groupCode();
    TNSession &session = *GetDatabase();
    bool failed = false;
    try {
        // The old link of the kind and the new one change together or not at all.
        TNTransaction transaction(session);
        if (linked) {
            session.ExecSQL(SQL_LINK_DELETE,
                            {{QStringLiteral("UNIDADE"), store}, {QStringLiteral("GRUPO"), group}});
        } else {
            // An empty text means that the store has no group of this kind, so there is nothing to
            // remove. Otherwise the code is the part before the first dash: "3 - SUL - LESTE"
            // gives "3 ", trimmed to 3, so dashes in the description do no harm.
            if (!current.trimmed().isEmpty())
                session.ExecSQL(SQL_LINK_DELETE,
                                {{QStringLiteral("UNIDADE"), store},
                                 {QStringLiteral("GRUPO"),
                                  current.section(QLatin1Char('-'), 0, 0).trimmed().toInt()}});
            session.ExecSQL(SQL_LINK_INSERT,
                            {{QStringLiteral("GRUPO"), group}, {QStringLiteral("UNIDADE"), store}});
        }
        transaction.commit();
    } catch (const std::exception &) {
        // The failure is only noted here, so that the list is still reloaded from the database and
        // shows the links as they really are.
        failed = true;
    }
    LoadSelecao();
    // Returns to the store that was clicked, since the reopened query does not keep the former
    // row.
    CDS_SELECAO_UNIDADES->Locate(QStringLiteral("COD"), store);
    // Stands last because raising the error leaves the method; the list and its current row are
    // already restored by then.
    RaiseValidationIf(SLinks, failed, GRD_SELECAO_UNIDADES);
}

// Changes the colour field through the dialog, and only while the record is being edited. The
// value goes into the field and reaches the table when the record is saved.
void TManGrupoUnidades::EDT_TUND_COR_PADRAOButtonClick()
{
    if (GetState() == 1 || !FQM_->IsEditing())
        return;
    QColorDialog dialog(this);
    TNField *color = FQM_->FieldByName(QStringLiteral("TUND_COR_GRUPO"));
    // The dialog starts on the stored colour; with a NULL field it keeps its own starting colour.
    if (!color->IsNull())
        dialog.setCurrentColor(TColorToQColor(TColor(color->AsLargeInt())));
    // Cancelling leaves the field untouched, NULL included.
    if (Zemora::execModal(dialog) != QDialog::Accepted)
        return;
    // selectedColor() is preferred as the final choice; when it is not valid, the colour currently
    // shown in the dialog is used.
    const QColor chosen =
        dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    color->SetValue(qlonglong(QColorToTColor(chosen)));
    PaintCor();
}

// Shows the number in the edit as a colour. Text that does not parse as a number, such as an empty
// one, leaves the present painting as it is.
void TManGrupoUnidades::PaintCor()
{
    bool ok = false;
    const qlonglong value = EDT_TUND_COR_PADRAO->Text().trimmed().toLongLong(&ok);
    if (!ok)
        return;
    const TColor color = TColor(value);
    // The same colour is set for the normal, focused and disabled looks, so the sample does not
    // change with the state of the edit.
    EDT_TUND_COR_PADRAO->SetColor(color);
    EDT_TUND_COR_PADRAO->SetFocusColor(color);
    EDT_TUND_COR_PADRAO->SetDisabledColor(color);
    QPalette palette = EDT_TUND_COR_PADRAO->palette();
    // The text takes the colour of the background, which hides the digits and leaves a plain
    // colour sample.
    palette.setColor(QPalette::Text, TColorToQColor(color));
    EDT_TUND_COR_PADRAO->setPalette(palette);
}

// Returning true swallows the key, so a typed 5 does not reach the edit. In Ctrl+V the Control key
// passes but V is dropped. Other objects and events go on to the template.
bool TManGrupoUnidades::eventFilter(QObject *watched, QEvent *event)
{
    // The colour is chosen, not typed.
    if (watched == EDT_TUND_COR_PADRAO && event->type() == QEvent::KeyPress &&
        !belowVirtualKey40(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return TTPLManSingleForm::eventFilter(watched, event);
}

// Checks description and kind again at saving time, after the template's own checks. The colour is
// not checked, so a group can be saved without one.
void TManGrupoUnidades::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    TPLForceValidateEmpty(EDT_TUND_DESCRICAO);
    TPLForceValidateTag(EDT_TUND_TIPO_GRUPO);
}

bool TManGrupoUnidades::FillAuditInfo(TArchLogInfo &info)
{
    info.Module = QStringLiteral("Controle");
    info.ObjectText = QStringLiteral("GRUPO DE UNIDADES");
    info.Instance = windowTitle();
    // For Kind 2 the text stored by the BeforeDelete handler is used, as the record may already be
    // gone. When none is stored, the text is built from the open record as for the other kinds.
    if (info.Kind == 2 && !FDeletedAudit.isEmpty()) {
        info.Code = FDeletedAudit;
        return true;
    }
    // Group 7 named SUL of kind C gives " Código: 7, Descriçao: SUL, Tipo: C".
    info.Code = QStringLiteral(" Código: ") + QString::number(groupCode()) +
                QStringLiteral(", Descriçao: ") +
                FQM_->FieldByName(QStringLiteral("TUND_DESCRICAO"))->AsString() +
                QStringLiteral(", Tipo: ") + groupKind();
    return true;
}

void TManGrupoUnidades::PrintButtonClick()
{
    // The pointer is set by CreateModalForm. The report is freed after ShowModal returns, so each
    // click works with a new form.
    TRelCnfGrupoUnidades *report = nullptr;
    CreateModalForm(report);
    report->ShowModal();
    FreeModalForm(report);
}
