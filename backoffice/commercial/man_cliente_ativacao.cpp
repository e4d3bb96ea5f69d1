/*
 * Lets the user switch a customer's link rows, one per unit, between "S" and "N" and writes the
 * changes together. ExecuteClienteAtivacao loads the rows and shows the dialog only when there are
 * some. Toggle and SetAll change the cached rows through setRow, whose Post marks the form dirty.
 * BtnGravarClick compares the present value of each row with the one first read and updates the
 * rows that differ. QueryClose asks before unsaved changes are dropped.
 */
#include "commercial/man_cliente_ativacao.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/forms/ndialog.h"
#include "ui/grids/ndbgrids.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// TLNK_ATIVO is read twice: the first column is the one the user toggles, and TLNK_ATIVO_OLD keeps
// the value as read, so that saving can tell which rows changed.
const QString SQL_ATIVO = QStringLiteral(
    "SELECT TLNK_CLIENTE_UNIDADE.TLNK_ATIVO, TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK, "
    "TUND_UNIDADE.TUND_FANTASIA, TCLI_CLIENTE.TCLI_NOME_RAZAO, TCLI_CLIENTE.TCLI_FANTASIA, "
    "TLNK_CLIENTE_UNIDADE.TLNK_ATIVO AS TLNK_ATIVO_OLD FROM TLNK_CLIENTE_UNIDADE "
    "LEFT JOIN TUND_UNIDADE ON TUND_UNIDADE.TUND_UNIDADE_PK = "
    "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK LEFT JOIN TCLI_CLIENTE ON "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK = TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK "
    "WHERE TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = :CLIENTE ORDER BY "
    "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK");
// PostgreSQL takes no qualified SET target.
const QString SQL_UPDATE = QStringLiteral(
    "UPDATE TLNK_CLIENTE_UNIDADE U SET TLNK_ATIVO = :ATIVO WHERE U.TLNK_UNIDADE_FK_PK = :UNIDADE "
    "  AND U.TLNK_CLIENTE_FK_PK = :CLIENTE");

const QString SSemUnidade = QStringLiteral("Cliente não relacionado a nenhuma unidade !");
const QString SNaoSalvos = QStringLiteral("Os dados não foram salvos ainda. Deseja prosseguir ");

} // namespace

TManClienteAtivacao::TManClienteAtivacao(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManClienteAtivacao"));
    setWindowTitle(QStringLiteral("Ativação do Cliente"));

    CDS_ATIVO_ = new TNQuery(nullptr, SQL_ATIVO, this);
    CDS_ATIVO_->setObjectName(QStringLiteral("CDS_ATIVO_"));
    CDS_ATIVO_->SetCachedUpdates(true); // a copy: the rows are written by "Gr&avar"
    // A size of 0 makes an integer field, another size a string of that length:
    // add("TUND_FANTASIA", 25, ...) gives a string of 25 characters.
    auto add = [this](const char *name, int size, const QString &caption) {
        TNField *f = CDS_ATIVO_->AddField(QLatin1String(name),
                                          size ? TNFieldType::String : TNFieldType::Integer, size);
        f->SetDisplayLabel(caption);
        return f;
    };
    add("TLNK_ATIVO", 1, QStringLiteral("Ativo"))->SetAlignment(TNAlignment::Center);
    add("TLNK_UNIDADE_FK_PK", 0, QStringLiteral("Unidade"));
    add("TUND_FANTASIA", 25, QStringLiteral("Fantasia"));
    // Not shown in the grid, but Load takes the header's customer name from this field.
    add("TCLI_NOME_RAZAO", 50, QString())->SetVisible(false);
    add("TCLI_FANTASIA", 30, QString())->SetVisible(false);
    add("TLNK_ATIVO_OLD", 1, QString())->SetVisible(false);
    // Set by each posted row, even one toggled back to its old value; saving then finds no
    // difference, sends no update and still closes the dialog.
    CDS_ATIVO_->AfterPost = [this](TNQuery &) { FDirty = true; };

    auto *root = new QVBoxLayout(this);
    auto *header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("Código  :"), this), 0, 0);
    LBL_CLIENTE_CODIGO_B = new QLabel(this);
    LBL_CLIENTE_CODIGO_B->setObjectName(QStringLiteral("LBL_CLIENTE_CODIGO_B"));
    header->addWidget(LBL_CLIENTE_CODIGO_B, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Razão Social :"), this), 1, 0);
    LBL_CLIENTE_RAZAO_B = new QLabel(this);
    LBL_CLIENTE_RAZAO_B->setObjectName(QStringLiteral("LBL_CLIENTE_RAZAO_B"));
    header->addWidget(LBL_CLIENTE_RAZAO_B, 1, 1);
    root->addLayout(header);
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pages->addTab(page, QStringLiteral("&Unidade"));
    root->addWidget(pages);
    GRID_ATIVACAO_ = new TNDBGrid(page);
    GRID_ATIVACAO_->setObjectName(QStringLiteral("GRID_ATIVACAO_"));
    GRID_ATIVACAO_->SetDataSet(CDS_ATIVO_);
    GRID_ATIVACAO_->installEventFilter(this);
    // Only the TLNK_ATIVO cell is coloured: "S" is green, another value, blank included, is red.
    // The colours must be in the cell before DefaultDrawColumnCell paints it.
    GRID_ATIVACAO_->OnDrawColumnCell = [](TNCustomDBGrid &, TNGridDrawCell &cell) {
        if (!cell.Field || cell.Field->FieldName() != QLatin1String("TLNK_ATIVO"))
            return;
        cell.BrushColor =
            cell.Value.toString() == QLatin1String("S") ? QColor(Qt::green) : QColor(Qt::red);
        cell.FontColor = Qt::white;
        TNCustomDBGrid::DefaultDrawColumnCell(cell);
    };
    connect(GRID_ATIVACAO_, &QAbstractItemView::doubleClicked, this, [this] { Toggle(); });
    pageLayout->addWidget(GRID_ATIVACAO_);
    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    BtnGravar = button("BtnGravar", QStringLiteral("Gr&avar"));
    BtnAtivarTodos = button("BtnAtivarTodos", QStringLiteral("Ativar &Todos"));
    BtnDesativarTodos = button("BtnDesativarTodos", QStringLiteral("&Destivar Todos"));
    pageLayout->addLayout(buttons);
    connect(BtnGravar, &QPushButton::clicked, this, [this] { BtnGravarClick(); });
    connect(BtnAtivarTodos, &QPushButton::clicked, this, [this] { SetAll(QStringLiteral("S")); });
    connect(BtnDesativarTodos, &QPushButton::clicked, this,
            [this] { SetAll(QStringLiteral("N")); });
}

// Starts afresh: the flag is cleared and the query reopened with the new code. A text that is no
// number becomes 0 in toLongLong. When the result is false, the header labels have not been set.
bool TManClienteAtivacao::Load(const QString &code)
{
    FCodigo = code.trimmed();
    FDirty = false;
    CDS_ATIVO_->Close();
    CDS_ATIVO_->SetParam(QStringLiteral("CLIENTE"), FCodigo.toLongLong());
    CDS_ATIVO_->Open();
    if (CDS_ATIVO_->IsEmpty())
        return false;
    LBL_CLIENTE_CODIGO_B->setText(FCodigo);
    LBL_CLIENTE_RAZAO_B->setText(
        CDS_ATIVO_->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString());
    return true;
}

// Changes the current row alone, so the caller places the cursor and makes sure there is a row.
// Post fires AfterPost, which sets FDirty.
void TManClienteAtivacao::setRow(const QString &value)
{
    CDS_ATIVO_->Edit();
    CDS_ATIVO_->FieldByName(QStringLiteral("TLNK_ATIVO"))->SetValue(value);
    CDS_ATIVO_->Post();
}

void TManClienteAtivacao::Toggle()
{
    if (!CDS_ATIVO_->Active() || CDS_ATIVO_->IsEmpty())
        return;
    // A value other than "S" counts as inactive, so toggling it gives "S".
    const bool active =
        CDS_ATIVO_->FieldByName(QStringLiteral("TLNK_ATIVO"))->AsString() == QLatin1String("S");
    setRow(active ? QStringLiteral("N") : QStringLiteral("S"));
}

void TManClienteAtivacao::SetAll(const QString &value)
{
    if (!CDS_ATIVO_->Active() || CDS_ATIVO_->IsEmpty())
        return;
    // The loop leaves the cursor at the end; the row number brings the user back to the row he was
    // on.
    const int current = CDS_ATIVO_->RecNo();
    for (CDS_ATIVO_->First(); !CDS_ATIVO_->Eof(); CDS_ATIVO_->Next())
        setRow(value);
    CDS_ATIVO_->SetRecNo(current);
}

void TManClienteAtivacao::BtnGravarClick()
{
    // Without a posted change nothing is written and the dialog stays open.
    if (!FDirty)
        return;
    // All rows or none: a failing update rolls back, and the toggles stay for another try.
    TNSession &session = *GetDatabase();
    const int current = CDS_ATIVO_->RecNo();
    try {
        TNTransaction transaction(session);
        TNQuery update(&session, SQL_UPDATE);
        for (CDS_ATIVO_->First(); !CDS_ATIVO_->Eof(); CDS_ATIVO_->Next()) {
            const QString value = CDS_ATIVO_->FieldByName(QStringLiteral("TLNK_ATIVO"))->AsString();
            // With present/old values S/S, N/S and S/N, the first row is skipped and the other two
            // are updated.
            if (value == CDS_ATIVO_->FieldByName(QStringLiteral("TLNK_ATIVO_OLD"))->AsString())
                continue;
            update.SetParam(QStringLiteral("ATIVO"), value);
            update.SetParam(
                QStringLiteral("UNIDADE"),
                CDS_ATIVO_->FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"))->AsInteger());
            update.SetParam(QStringLiteral("CLIENTE"), FCodigo.toLongLong());
            update.ExecSQL();
        }
        transaction.commit();
    } catch (const std::exception &e) {
        // The loop stopped on the failing row. FDirty is still set here, so the user can save
        // again and is still asked on closing.
        CDS_ATIVO_->SetRecNo(current);
        ShowDialog(QString::fromUtf8(e.what()), SAlertHeader, doOk, diStop, dbOk);
        return;
    }
    // Cleared before the dialog is told to close, so that QueryClose does not ask about data
    // already saved.
    FDirty = false;
    SetModalResult(1);
}

void TManClienteAtivacao::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    // A refusal by the template stands without a question. Only drYes closes the form and drops
    // the changes.
    if (canClose && FDirty)
        canClose =
            ShowDialog(SNaoSalvos, QStringLiteral("Confirma"), doYesNo, diQuestion, dbNo) == drYes;
}

// Returning true ends the handling of the space bar here, so the grid does not also act on it;
// other events go on to the template.
bool TManClienteAtivacao::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GRID_ATIVACAO_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        Toggle();
        return true;
    }
    return TTPLDataForm::eventFilter(watched, event);
}

void ExecuteClienteAtivacao(const QString &code, TTPLCustomForm *owner)
{
    const TModalFormHolder<TManClienteAtivacao> dialog(owner);
    if (!dialog.get())
        return;
    if (!dialog->Load(code))
        ShowDialog(SSemUnidade, QString(), doOk, diInformation, dbOk);
    else
        dialog->ShowModal();
}
