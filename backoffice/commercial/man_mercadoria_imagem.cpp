/*
 * Keeps the pictures of a piece of merchandise as numbered rows, edited in a grid beside a
 * preview. SetMode drives the form: it decides which controls work and, outside edit mode, drops
 * unsaved changes and closes the grid. Validating the merchandise opens its rows through reopen.
 * Entering the strip below the quantity writes empty rows at once, while pictures, descriptions
 * and removals stay in cached updates until BtnGravarClick applies them. The handlers share
 * QRY_MERCADORIA_GRID, and a reopen throws its pending changes away.
 */
#include "commercial/man_mercadoria_imagem.h"

#include "core/common/nfiles.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_save_refusal.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nmercedit.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <atomic>
#include <stdexcept>

namespace {

const QString SQL_QS_MERCADORIA =
    QStringLiteral("SELECT TMER_CODIGO_CALC, TMER_NOME, TMER_REFERENCIA FROM TMER_MERCADORIA");
// Both halves of the merchandise code are needed to pick the rows. The order by sequence is the
// order the user sees in the grid.
const QString SQL_GRID = QStringLiteral(
    "SELECT TMER_CODIGO_PRI_FK_UK, TMER_CODIGO_SEC_FK_UKN, TMER_SEQUENCIA_UK, "
    "TMER_DESCRICAO_IMAGEM, TMER_IMAGEM, TMER_FORMATO_IMAGEM FROM TMER_MERCADORIA_IMAGEM "
    "WHERE TMER_CODIGO_PRI_FK_UK = :TMER_CODIGO_PRI_FK_UK AND TMER_CODIGO_SEC_FK_UKN = "
    ":TMER_CODIGO_SEC_FK_UKN ORDER BY TMER_SEQUENCIA_UK");
// A picture not chosen yet is stored empty.
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TMER_MERCADORIA_IMAGEM (TMER_CODIGO_PRI_FK_UK, TMER_CODIGO_SEC_FK_UKN, "
    "TMER_SEQUENCIA_UK, TMER_DESCRICAO_IMAGEM, TMER_IMAGEM, TMER_FORMATO_IMAGEM) VALUES "
    "(:TMER_CODIGO_PRI_FK_UK, :TMER_CODIGO_SEC_FK_UKN, :TMER_SEQUENCIA_UK, "
    ":TMER_DESCRICAO_IMAGEM, COALESCE(:TMER_IMAGEM, ''::bytea), :TMER_FORMATO_IMAGEM)");
// The three key columns are missing from SET, so an update can change the description, picture and
// format but never renumber a row or move it to other merchandise. The row is found through the
// OLD_ parameters.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TMER_MERCADORIA_IMAGEM SET TMER_DESCRICAO_IMAGEM = :TMER_DESCRICAO_IMAGEM, "
    "TMER_IMAGEM = COALESCE(:TMER_IMAGEM, ''::bytea), TMER_FORMATO_IMAGEM = :TMER_FORMATO_IMAGEM "
    "WHERE TMER_CODIGO_PRI_FK_UK = :OLD_TMER_CODIGO_PRI_FK_UK AND TMER_CODIGO_SEC_FK_UKN = "
    ":OLD_TMER_CODIGO_SEC_FK_UKN AND TMER_SEQUENCIA_UK = :OLD_TMER_SEQUENCIA_UK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TMER_MERCADORIA_IMAGEM WHERE TMER_CODIGO_PRI_FK_UK = :OLD_TMER_CODIGO_PRI_FK_UK "
    "AND TMER_CODIGO_SEC_FK_UKN = :OLD_TMER_CODIGO_SEC_FK_UKN AND TMER_SEQUENCIA_UK = "
    ":OLD_TMER_SEQUENCIA_UK");

const QString SSemImagens = QStringLiteral(
    "Não existe imagens para mercadoria informada, clique em novo informando a mercadoria e a "
    "quantidade.");
const QString SInformeMercadoria = QStringLiteral("Informe a mercadoria para poder editar");
const QString SSemLinhas = QStringLiteral("Não existem imagens para serem alteradas/removidas.");
const QString SArquivoNaoExiste = QStringLiteral("Arquivo não existe.");
const QString SFormatoIncorreto = QStringLiteral("Formato de imagem incorreto. ");
const QString SGravados = QStringLiteral("Os dados foram gravados com sucesso!");
const QString SFilters = QStringLiteral(
    "All (*.png;*.png;*.jpg;*.jpeg;*.bmp;);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
    "Bitmaps (*.bmp);;Portable Network Graphics (*.png)");

const char *const FSeq = "TMER_SEQUENCIA_UK";
const char *const FImagem = "TMER_IMAGEM";
const char *const FFormato = "TMER_FORMATO_IMAGEM";

// Numbers the forms made in this process. It is atomic, so each constructor call gets its own
// value for the preview name.
std::atomic<int> formCount{0};

} // namespace

// The comparison is case sensitive and includes the dot: ".png" passes, while ".PNG", "png" and an
// empty string do not.
bool TManMercadoriaImagem::IsPictureExtension(const QString &extension)
{
    // Exactly one of the four (a part of ".png.jpg.jpeg.bmp" such as ".jp" was taken before).
    static const QStringList allowed{QStringLiteral(".png"), QStringLiteral(".jpg"),
                                     QStringLiteral(".jpeg"), QStringLiteral(".bmp")};
    return allowed.contains(extension);
}

TManMercadoriaImagem::TManMercadoriaImagem(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManMercadoriaImagem"));
    setWindowTitle(QStringLiteral("Cadastro de Imagens da Mercadoria"));
    // Process id plus form number keeps preview names apart: the second form of process 4120 gets
    // "4120_2".
    m_previewSuffix = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') +
                      QString::number(++formCount);

    QS_MERCADORIA_1 = ManNamed(new TNQuery(nullptr, SQL_QS_MERCADORIA, this), "QS_MERCADORIA_1");
    // Creates a field with its origin as table.column. The key lists below name columns in the
    // same form, such as TMER_MERCADORIA.TMER_NOME, so a renamed column must be changed in both
    // places.
    auto add = [](TNQuery &q, const char *table, const char *name, TNFieldType type, int size,
                  const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        f->SetOrigin(QLatin1String(table) + QLatin1Char('.') + QLatin1String(name));
        f->SetDisplayLabel(label);
        return f;
    };
    add(*QS_MERCADORIA_1, "TMER_MERCADORIA", "TMER_CODIGO_CALC", TNFieldType::String, 13,
        QStringLiteral("Código"));
    add(*QS_MERCADORIA_1, "TMER_MERCADORIA", "TMER_NOME", TNFieldType::String, 45,
        QStringLiteral("Nome"));
    add(*QS_MERCADORIA_1, "TMER_MERCADORIA", "TMER_REFERENCIA", TNFieldType::String, 20,
        QStringLiteral("Referência"));
    KP_MERCADORIA_1 = ManNamed(new TNKeyProvider(this), "KP_MERCADORIA_1");
    KP_MERCADORIA_1->SetQuery(QS_MERCADORIA_1);
    KP_MERCADORIA_1->KeyList().Strings() = {QStringLiteral("0=TMER_MERCADORIA.TMER_NOME"),
                                            QStringLiteral("1=TMER_MERCADORIA.TMER_REFERENCIA"),
                                            QStringLiteral("2=TMER_MERCADORIA.TMER_CODIGO_CALC")};
    KP_MERCADORIA_1->SearchField = QStringLiteral("TMER_CODIGO_CALC");
    KP_MERCADORIA_1->InfoField = QStringLiteral("TMER_NOME");
    KP_MERCADORIA_1->Caption = QStringLiteral("Consulta de Mercadorias");

    QRY_MERCADORIA_GRID = ManNamed(new TNQuery(nullptr, SQL_GRID, this), "QRY_MERCADORIA_GRID");
    const char *table = "TMER_MERCADORIA_IMAGEM";
    // The code halves, the picture and its format are hidden from the grid but must stay in the
    // query: the update statements and the preview read them.
    add(*QRY_MERCADORIA_GRID, table, "TMER_CODIGO_PRI_FK_UK", TNFieldType::Integer, 0, {})
        ->SetVisible(false);
    add(*QRY_MERCADORIA_GRID, table, "TMER_CODIGO_SEC_FK_UKN", TNFieldType::Integer, 0, {})
        ->SetVisible(false);
    add(*QRY_MERCADORIA_GRID, table, FSeq, TNFieldType::Integer, 0, QStringLiteral("Sequência"));
    add(*QRY_MERCADORIA_GRID, table, "TMER_DESCRICAO_IMAGEM", TNFieldType::String, 60,
        QStringLiteral("Descrição"));
    add(*QRY_MERCADORIA_GRID, table, FImagem, TNFieldType::Blob, 0, {})->SetVisible(false);
    add(*QRY_MERCADORIA_GRID, table, FFormato, TNFieldType::String, 5, {})->SetVisible(false);
    // IMAGEM and EXCLUIR have no column behind them. They exist to give the grid two clickable
    // cells, and GRD_IMAGENSCellClick tells them apart by these field names.
    QRY_MERCADORIA_GRID
        ->AddField(QStringLiteral("IMAGEM"), TNFieldType::String, 10, TNFieldKind::Calculated)
        ->SetDisplayLabel(QStringLiteral("Alterar"));
    QRY_MERCADORIA_GRID
        ->AddField(QStringLiteral("EXCLUIR"), TNFieldType::String, 10, TNFieldKind::Calculated)
        ->SetDisplayLabel(QStringLiteral("Remover"));
    // The calculated text becomes the caption of the button drawn in the cell.
    QRY_MERCADORIA_GRID->OnCalcFields = [](TNQuery &q) {
        q.FieldByName(QStringLiteral("IMAGEM"))->SetValue(QStringLiteral("Alterar"));
        q.FieldByName(QStringLiteral("EXCLUIR"))->SetValue(QStringLiteral("Remover"));
    };
    // Posting a row changes just the local copy from here on. The database sees nothing until
    // ApplyUpdatesInTransaction runs, which is what lets Cancelar drop a whole series of changes.
    QRY_MERCADORIA_GRID->SetCachedUpdates(true);
    m_update.InsertSQL = SQL_INSERT;
    m_update.ModifySQL = SQL_MODIFY;
    m_update.DeleteSQL = SQL_DELETE;
    QRY_MERCADORIA_GRID->SetUpdateObject(&m_update);

    // Layout: the goods and the number of pictures, the insert strip, the grid beside the
    // preview, the buttons.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    auto *body = ManNamed(new TNPanel(FClientConteinerPanel), "PNL_CORPO");
    auto *form = new QVBoxLayout(body);
    form->addWidget(ManLabel(body, "LBL_MERCADORIA", QStringLiteral("Mercadoria")));
    EDT_MERCADORIA = ManNamed(new TNMercEdit(body), "EDT_MERCADORIA");
    EDT_MERCADORIA->SetKeyProvider(KP_MERCADORIA_1);
    EDT_MERCADORIA->SetAutoFormat(true);
    EDT_MERCADORIA->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_MERCADORIA->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_MERCADORIA->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_MERCADORIA->OnValidate = [this](QWidget *s) { EDT_MERCADORIAValidate(s); };
    form->addWidget(EDT_MERCADORIA);
    QLabel *count = ManLabel(body, "LBL_QTDE_IMAGENS", QStringLiteral("Quantidade de Imagens"));
    form->addWidget(count);
    EDT_QTDE_IMAGENS = ManNamed(new TNEdit(body), "EDT_QTDE_IMAGENS");
    count->setBuddy(EDT_QTDE_IMAGENS);
    EDT_QTDE_IMAGENS->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_QTDE_IMAGENS->SetMaxLength(10); // the digits of the largest sequence
    form->addWidget(EDT_QTDE_IMAGENS);
    PNL_INSERIR = ManNamed(new TTPLFocusStrip(body), "PNL_INSERIR");
    PNL_INSERIR->setFixedHeight(4);
    // The strip is a 4 pixel high focus stop rather than a button. Typing a quantity and tabbing
    // on lands here and creates the rows, so its place right after EDT_QTDE_IMAGENS in the layout
    // matters.
    PNL_INSERIR->OnEnter = [this] { PNL_INSERIREnter(); };
    form->addWidget(PNL_INSERIR);
    auto *row = new QHBoxLayout;
    GRD_IMAGENS = ManNamed(new TNDBGrid(body), "GRD_IMAGENS");
    GRD_IMAGENS->SetDataSet(QRY_MERCADORIA_GRID);
    // The sequence is part of the key and is handed out by PNL_INSERIREnter, so the user may not
    // type over it.
    GRD_IMAGENS->SetFieldEditable(QLatin1String(FSeq), false);
    GRD_IMAGENS->OnDrawColumnCell = [](TNCustomDBGrid &grid, TNGridDrawCell &cell) {
        if (!cell.Field || !cell.Field->Calculated())
            return;
        // The two action columns are drawn as buttons inset by 2 pixels.
        QStyleOptionButton button;
        // An 80 by 20 cell gives a 76 by 16 button.
        button.rect = cell.Rect.adjusted(2, 2, -2, -2);
        button.text = cell.Text;
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.palette = grid.palette();
        // The whole cell is filled first, so the margin left around the button shows the grid's
        // own colour.
        cell.Canvas->fillRect(cell.Rect, cell.BrushColor);
        grid.style()->drawControl(QStyle::CE_PushButton, &button, cell.Canvas, &grid);
    };
    QObject::connect(GRD_IMAGENS, &QAbstractItemView::clicked, this,
                     [this](const QModelIndex &index) { GRD_IMAGENSCellClick(index); });
    row->addWidget(GRD_IMAGENS, 2);
    IMG_NAVEGACAO = ManNamed(new QLabel(body), "IMG_NAVEGACAO");
    IMG_NAVEGACAO->setScaledContents(true);
    IMG_NAVEGACAO->setMinimumSize(160, 120);
    row->addWidget(IMG_NAVEGACAO, 1);
    form->addLayout(row, 1);
    client->addWidget(body, 1);

    TNPanel *buttons = ManButtonsPanel(FClientConteinerPanel);
    BtnEditar =
        ManButton(buttons, "BtnEditar", QStringLiteral("&Editar"), [this] { BtnEditarClick(); });
    BtnNovo = ManButton(buttons, "BtnNovo", QStringLiteral("&Novo"), [this] { BtnNovoClick(); });
    BtnGravar =
        ManButton(buttons, "BtnGravar", QStringLiteral("Gr&avar"), [this] { BtnGravarClick(); });
    BtnConsultar = ManButton(buttons, "BtnConsultar", QStringLiteral("Cons&ultar"),
                             [this] { BtnConsultarClick(); });
    BtnCancelar = ManButton(buttons, "BtnCancelar", QStringLiteral("&Cancelar"),
                            [this] { BtnCancelarClick(); });
    client->addWidget(buttons);

    // Down or Tab on the last row is swallowed: the grid never appends by itself.
    TakeKeys([this](int key, Qt::KeyboardModifiers) {
        return (key == Qt::Key_Down || key == Qt::Key_Tab) && GRD_IMAGENS->hasFocus() &&
               QRY_MERCADORIA_GRID->Active() &&
               GRD_IMAGENS->currentIndex().row() == GRD_IMAGENS->model()->rowCount() - 1;
    });
    resize(640, 480);
    // Must come after every control and query has been created, because SetMode touches nearly all
    // of them.
    SetMode(QLatin1Char('C'));
}

// Each showing starts again in consult mode, with no merchandise and a closed grid, whatever state
// the form was left in.
void TManMercadoriaImagem::NFormShow()
{
    TTPLDataForm::NFormShow();
    SetMode(QLatin1Char('C'));
}

// Builds the name from the current row's stored format, for example "cadImg4120_2.jpg". With a
// closed or empty grid, or a row without a format, the name simply has no extension. The name
// changes with the row's format, so it has to be asked for again after moving to another row.
QString TManMercadoriaImagem::PreviewFileName() const
{
    const QString extension =
        QRY_MERCADORIA_GRID->Active() && !QRY_MERCADORIA_GRID->IsEmpty()
            ? QRY_MERCADORIA_GRID->FieldValue(QLatin1String(FFormato)).toString()
            : QString();
    return m_previewDir.filePath(QStringLiteral("cadImg") + m_previewSuffix + extension);
}

// The single place where the mode changes. "C" locks editing, "N" asks for merchandise and
// quantity, and "E" keeps the merchandise and rows already on screen. Both "N" and "E" count as
// editing, so m_editing is false in "C" alone.
void TManMercadoriaImagem::SetMode(QChar mode)
{
    m_mode = mode;
    const bool consult = mode == QLatin1Char('C');
    const bool edit = mode == QLatin1Char('E');
    m_editing = !consult;
    // In edit mode the merchandise is frozen, since the open rows and their pending changes belong
    // to it.
    EDT_MERCADORIA->setEnabled(!edit);
    if (!edit) {
        EDT_MERCADORIA->SetText(QString());
        EDT_MERCADORIA->SetInfoText(QString());
    }
    EDT_QTDE_IMAGENS->setEnabled(!consult);
    if (consult)
        EDT_QTDE_IMAGENS->SetText(QString());
    BtnConsultar->setEnabled(consult);
    BtnNovo->setEnabled(consult);
    BtnEditar->setEnabled(consult);
    BtnCancelar->setEnabled(!consult);
    BtnGravar->setEnabled(!consult);
    // Cell typing stays off after every mode change until a description cell is clicked.
    GRD_IMAGENS->SetCellEditing(false);
    // Consult and new start without rows, so pending changes are discarded before the grid closes.
    // Edit skips this block, because it works on the rows consult has just loaded.
    if (!edit) {
        CancelCachedUpdates({QRY_MERCADORIA_GRID});
        QRY_MERCADORIA_GRID->Close();
        IMG_NAVEGACAO->clear();
    }
    // The constructor and NFormShow also pass through here, so focus is moved just for a new entry
    // on a form that is already visible.
    if (mode == QLatin1Char('N') && isVisible())
        EDT_MERCADORIA->setFocus();
}

// Reads the rows of the merchandise now in the edit. Pending changes are cancelled first, so
// anything worth keeping must have been applied before this call.
void TManMercadoriaImagem::reopen()
{
    CancelCachedUpdates({QRY_MERCADORIA_GRID});
    // The values are matched by position: the primary half of the code first, then the secondary
    // half, in the order SQL_GRID names them.
    const QVariantList params{EDT_MERCADORIA->GetCodeValue(), EDT_MERCADORIA->GetCodeValue(true)};
    OpenQuery(*QRY_MERCADORIA_GRID, params, RaiseOpenError);
}

// Checks run from cheap to costly: the edit must be filled, the code must exist, and then its rows
// are loaded.
void TManMercadoriaImagem::EDT_MERCADORIAValidate(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    TPLForceValidateKeyExist(edit);
    reopen();
    // Finding no pictures is an error while consulting. In new mode it is the normal start,
    // because the quantity has yet to be given.
    RaiseValidationIf(SSemImagens, QRY_MERCADORIA_GRID->IsEmpty() && !m_editing, edit);
    showPicture();
}

void TManMercadoriaImagem::BtnEditarClick()
{
    // Checked before the mode changes, so a refused click leaves the form in consult mode.
    RaiseValidationIf(SInformeMercadoria, EDT_MERCADORIA->IsEmpty(), EDT_MERCADORIA);
    SetMode(QLatin1Char('E'));
    // Merchandise may be filled in while the grid is closed or has no rows. There is no row to put
    // into edit state then.
    if (QRY_MERCADORIA_GRID->Active() && !QRY_MERCADORIA_GRID->IsEmpty())
        QRY_MERCADORIA_GRID->Edit();
}

void TManMercadoriaImagem::BtnNovoClick()
{
    SetMode(QLatin1Char('N'));
}

void TManMercadoriaImagem::BtnConsultarClick()
{
    SetMode(QLatin1Char('C'));
}

void TManMercadoriaImagem::BtnCancelarClick()
{
    SetMode(QLatin1Char('C'));
    QRY_MERCADORIA_GRID->Cancel();
}

// Creates the requested number of empty rows and writes them at once, so that each one exists in
// the table before a picture is chosen for it.
void TManMercadoriaImagem::PNL_INSERIREnter()
{
    const QString typed = EDT_QTDE_IMAGENS->Text().trimmed();
    // Focus also passes over the strip in consult mode or with no quantity typed. Neither case may
    // create rows.
    if (!m_editing || typed.isEmpty())
        return;
    bool ok = false;
    // Text such as "12a" fails the conversion and ends in the error below. A quantity of 0
    // converts, but the loop then has nothing to append.
    const qint64 count = typed.toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("'%1' não é um valor inteiro válido.").arg(typed).toStdString());
    // The highest sequence must come from the stored rows of the current merchandise, so they are
    // read again before it is worked out.
    reopen();
    // New rows continue after the highest sequence (the row count collided with a sequence
    // left after a removal).
    qint64 last = 0;
    const TNField *sequenceField = QRY_MERCADORIA_GRID->FieldByName(QLatin1String(FSeq));
    const int sequence = sequenceField->Index();
    // With stored sequences 1 and 3 and a quantity of 2, last becomes 3 and the new rows get 4 and
    // 5. Without any rows last stays 0 and numbering starts at 1.
    for (int r = 0; r < QRY_MERCADORIA_GRID->RecordCount(); ++r)
        last = std::max(last, QRY_MERCADORIA_GRID->RowValue(r, sequence).toLongLong());
    // The sequences must fit their column: a larger number is refused in its edit.
    if (!sequenceField->Holds(last + count))
        FailValidation(EDT_QTDE_IMAGENS, FieldOverflowMessage(*sequenceField, EDT_QTDE_IMAGENS));
    TNQuery &grid = *QRY_MERCADORIA_GRID;
    for (qint64 k = last + 1; k <= last + count; ++k) {
        grid.Append();
        grid.FieldByName(QStringLiteral("TMER_CODIGO_PRI_FK_UK"))
            ->SetValue(EDT_MERCADORIA->GetCodeValue());
        grid.FieldByName(QStringLiteral("TMER_CODIGO_SEC_FK_UKN"))
            ->SetValue(EDT_MERCADORIA->GetCodeValue(true));
        // Sequence and both code halves form the key later used to update or delete the row, so
        // they are set before Post.
        grid.FieldByName(QLatin1String(FSeq))->SetValue(k);
        grid.FieldByName(QStringLiteral("TMER_DESCRICAO_IMAGEM"))->SetValue(QStringLiteral(" "));
        grid.Post();
    }
    // The new rows go to the database together, in one transaction. The picture parameter was
    // never set, so the insert stores an empty value for it.
    ApplyUpdatesInTransaction(*GetDatabase(), {&grid});
    grid.Close();
    // Shows the rows as the database now holds them, including those that were there before.
    reopen();
    GRD_IMAGENS->setFocus();
}

// Turns a click into an action through the field name of the column, not its position, so the
// columns may be moved. In consult mode a click does no more than refresh the preview.
void TManMercadoriaImagem::GRD_IMAGENSCellClick(const QModelIndex &index)
{
    TNQuery &grid = *QRY_MERCADORIA_GRID;
    if (m_editing) {
        RaiseValidationIf(SSemLinhas, !grid.Active() || grid.IsEmpty(), GRD_IMAGENS);
        const TNField *field = GRD_IMAGENS->ColumnField(index.column());
        const QString name = field ? field->FieldName() : QString();
        if (name == QLatin1String("IMAGEM")) {
            GRD_IMAGENS->SetCellEditing(false);
            changePicture();
        } else if (name == QLatin1String("EXCLUIR")) {
            GRD_IMAGENS->SetCellEditing(false);
            // The row leaves the local copy now and the table when Gravar is pressed. Cancelar
            // before that brings it back.
            grid.Delete();
        } else if (name == QLatin1String("TMER_DESCRICAO_IMAGEM")) {
            GRD_IMAGENS->SetCellEditing(true);
        }
    }
    // Runs after each branch, since a new picture or a removal changes what the current row has to
    // show.
    showPicture();
}

// Loads a file chosen by the user into the current row. Closing the dialog without a choice leaves
// the row as it was.
void TManMercadoriaImagem::changePicture()
{
    const QString fileName = Zemora::getOpenFileName(this, QString(), {}, SFilters);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // A folder, or a file that cannot be read, is no picture to load either.
    RaiseValidationIf(SArquivoNaoExiste,
                      !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly),
                      GRD_IMAGENS);
    // The file is read in full before the row enters edit state, so a missing or unreadable file
    // cannot leave the row half changed.
    const QByteArray bytes = file.readAll();
    TNQuery &grid = *QRY_MERCADORIA_GRID;
    grid.Edit();
    // The suffix is the part after the last dot: "foto.v2.png" gives ".png". A name without a dot
    // gives an empty extension, which is refused below.
    const QString suffix = QFileInfo(fileName).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    grid.FieldByName(QLatin1String(FFormato))->SetValue(extension);
    if (!IsPictureExtension(extension)) {
        IMG_NAVEGACAO->clear();
        // The format was already set for this check, so it is taken back before the refusal is
        // raised.
        grid.FieldByName(QLatin1String(FFormato))->Clear();
        RaiseValidationIf(SFormatoIncorreto, true, GRD_IMAGENS);
    }
    grid.FieldByName(QLatin1String(FImagem))->SetValue(bytes);
    grid.Post();
}

// Shows the current row's picture and writes the same bytes to the preview file. A closed or empty
// grid clears the image and writes no file.
void TManMercadoriaImagem::showPicture()
{
    TNQuery &grid = *QRY_MERCADORIA_GRID;
    if (!grid.Active() || grid.IsEmpty()) {
        IMG_NAVEGACAO->clear();
        return;
    }
    const QByteArray bytes = grid.FieldValue(QLatin1String(FImagem)).toByteArray();
    // The preview file is written whole or not at all; the picture shown is the row's own.
    WriteWholeFile(PreviewFileName(), bytes);
    QPixmap picture;
    // Empty bytes, as in a row whose picture is still to be chosen, do not load as a pixmap, so
    // the previous row's image is cleared instead of staying on screen.
    if (!picture.loadFromData(bytes))
        IMG_NAVEGACAO->clear();
    else
        IMG_NAVEGACAO->setPixmap(picture);
}

// Saves the pending changes, reads the rows back and then insists that each one has a picture. The
// form returns to consult mode only once that holds.
void TManMercadoriaImagem::BtnGravarClick()
{
    TNQuery &grid = *QRY_MERCADORIA_GRID;
    bool written = false;
    if (grid.Active()) {
        grid.CheckBrowseMode();
        // Has to be read before the write and the reopen, because both leave nothing pending.
        written = grid.UpdatesPending();
        // Refused for a row's values, the rows stay as typed, still to be saved.
        WriteOrRefuse(
            this, &grid, *GetDatabase(),
            [this, &grid] { ApplyUpdatesInTransaction(*GetDatabase(), {&grid}); }, SAlertHeader);
    }
    // The checks below look at what the table now holds, not at what was typed.
    reopen();
    // Nothing written and no picture of the merchandise: nothing to say was saved.
    RaiseValidationIf(SSemImagens, !written && grid.IsEmpty(),
                      EDT_QTDE_IMAGENS->isEnabled() ? static_cast<QWidget *>(EDT_QTDE_IMAGENS)
                                                    : GRD_IMAGENS);
    const int sequence = grid.FieldByName(QLatin1String(FSeq))->Index();
    const int picture = grid.FieldByName(QLatin1String(FImagem))->Index();
    // This check comes after the write, so the other changes are already stored when it stops at a
    // row without a picture. Sequences 1 and 2 with 2 still empty report 2 and keep the form in
    // editing. If every row was removed the loop does not run, and the save counts as a success.
    for (int r = 0; r < grid.RecordCount(); ++r)
        RaiseValidationIf(QStringLiteral("A imagem da mercadoria sequencia: ") +
                              grid.RowValue(r, sequence).toString() +
                              QStringLiteral(" não foi informada."),
                          grid.RowValue(r, picture).toByteArray().isEmpty(), GRD_IMAGENS);
    ShowDialog(SGravados, QStringLiteral("Atenção"), doOk, diInformation, dbOk);
    SetMode(QLatin1Char('C'));
}
