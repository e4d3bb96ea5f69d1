/*
 * Lets an operator view and change one user's menu rights and special accesses, unit by unit.
 * SearchRecord sets FUser and rebuilds the SQL of both pages with one column per unit, named by
 * the unit's code, so unitOfColumn can turn a column back into a unit. The two grids of each page
 * share one dataset and hide different columns of it. FExpanded holds the open branches of the
 * option tree and becomes the dataset's filter. A change goes to the database first, and the query
 * is then reopened to show what is stored. FUnits must be loaded before either SQL text is built,
 * which ReopenGrid does.
 */
#include "shell/users/man_acesso_usuario_light.h"

#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "core/db/ndatasetmodel.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/session/nsysconnection.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/main/menutable.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Stored in tsys_update_fk_pk of the rows that BulkRight inserts.
const QString Program = QStringLiteral("ZEMORARETAIL");
// Height in pixels that SetMode gives the search panel when the mode is 0.
constexpr int kSearchPanelHeight = 59;

} // namespace

// Builds a user query and the key provider that searches it, both created on the given owner. The
// provider is the return value and the query comes back through the reference, so the caller can
// keep both pointers.
TNKeyProvider *TManAcessoUsuarioLight::UserLookup(QObject *owner, const char *name, TNQuery *&query,
                                                  const char *queryName)
{
    query = ManQuery(owner, queryName,
                     QStringLiteral("SELECT TSYS_USUARIO.TSYS_USUARIO_PK, TSYS_USUARIO.TSYS_NOME "
                                    "FROM TSYS_USUARIO"));
    query->AddField(QStringLiteral("TSYS_USUARIO_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TSYS_USUARIO.TSYS_USUARIO_PK"));
    query->AddField(QStringLiteral("TSYS_NOME"), TNFieldType::String, 30)
        ->SetOrigin(QStringLiteral("TSYS_USUARIO.TSYS_NOME"));
    auto *keys = ManNamed(new TNKeyProvider(owner), name);
    keys->SetQuery(query);
    keys->KeyList().Strings() = {QStringLiteral("1=TSYS_USUARIO.TSYS_NOME"),
                                 QStringLiteral("0=TSYS_USUARIO.TSYS_USUARIO_PK")};
    keys->SearchField = QStringLiteral("TSYS_USUARIO_PK");
    keys->InfoField = QStringLiteral("TSYS_NOME");
    keys->Caption = QStringLiteral("Consulta de Usuários");
    return keys;
}

namespace {

// Table and column names cannot be bound as SQL parameters, so WriteSpecial puts them into the
// statement text and tests them here first. TAB_1 passes; an empty name, 1TAB and S.TAB do not.
bool plainIdentifier(const QString &name)
{
    // Static, so the pattern is built on the first call and reused afterwards.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

// Creates the widgets, the queries and the handlers that tie them together. The user's rights are
// read later, by SearchRecord, because their SQL depends on the user and on the list of units.
TManAcessoUsuarioLight::TManAcessoUsuarioLight(QWidget *owner) : TTPLViewForm(owner)
{
    setObjectName(QStringLiteral("ManAcessoUsuarioLight"));
    const Ti18n texts(QStringLiteral("MAN_ACESSO_USUARIO_LIGHT"));
    setWindowTitle(texts.Get(QStringLiteral("SCaption")));
    SAllUnitsCell = texts.Get(QStringLiteral("SAllUnitsCell"));
    SUnitCell = texts.Get(QStringLiteral("SUnitCell"));
    SAllUnitsHover = texts.Get(QStringLiteral("SAllUnitsHover"));
    SUnitHover = texts.Get(QStringLiteral("SUnitHover"));
    SAllUnitsTitle = texts.Get(QStringLiteral("SAllUnitsTitle"));
    SUnitTitle = texts.Get(QStringLiteral("SUnitTitle"));
    SSpecialAll = texts.Get(QStringLiteral("SSpecialAll"));
    SSpecialUnit = texts.Get(QStringLiteral("SSpecialUnit"));
    SLinkFailed = texts.Get(QStringLiteral("SLinkFailed"));
    SNoDestination = texts.Get(QStringLiteral("SNoDestination"));
    SConfirm = texts.Get(QStringLiteral("SConfirm"));
    SAttention = texts.Get(QStringLiteral("SAttention"));
    FUseSearchPanel = true;
    FUseUnit = false;

    // Search: the user.
    KP_USUARIO = UserLookup(this, "KP_USUARIO", QRY_USUARIO, "QRY_USUARIO");
    EDT_USUARIO = ManNamed(new TNKeyEdit, "EDT_USUARIO");
    EDT_USUARIO->SetMaxLength(UserCodeDigits);
    EDT_USUARIO->SetKeyProvider(KP_USUARIO);
    // FUser is assigned after the key check, so a check that throws leaves the earlier user in
    // place. Text that is not a number gives 0, which BulkRight and refuseOwnRights take as no
    // user.
    EDT_USUARIO->OnValidate = [this](QWidget *s) {
        TPLForceValidateKeyExist(s);
        FUser = EDT_USUARIO->Text().toInt();
    };
    TTPLEditBuilder rows(*this, nullptr);
    rows.Row(ManNamed(new TNPanel(FSearchPanel), "PNL_USUARIO"),
             QStringLiteral("Código do Usuário"), EDT_USUARIO, 160, 1);
    QWidget::setTabOrder(EDT_USUARIO, FSearchSubPanel);

    LBL_DESC_USUARIO = ManNamed(new QLabel(FViewContent), "LBL_DESC_USUARIO");
    FViewContent->layout()->addWidget(LBL_DESC_USUARIO);
    Panel4 = ManNamed(new QTabWidget(FViewContent), "Panel4");
    FViewContent->layout()->addWidget(Panel4);
    BtnFechar = ManNamed(new QPushButton(QStringLiteral("&Fechar"), FButtonsPanel), "BtnFechar");
    // It takes no focus: the field the user is in is not left (nor checked) by the click.
    BtnFechar->setFocusPolicy(Qt::NoFocus);
    FButtonsPanel->layout()->addWidget(BtnFechar);
    // Closing is passed on as an Escape key press to the focused widget, so the button and the key
    // share one path. sendEvent delivers at once and takes no ownership, so the event can live on
    // the stack. With no focused widget the click does nothing.
    connect(BtnFechar, &QPushButton::clicked, this, [] {
        if (QWidget *focus = QApplication::focusWidget()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(focus, &press);
        }
    });

    // Page 1: the rights.
    auto *rights = new QWidget;
    auto *rightsLayout = new QVBoxLayout(rights);
    auto *grids = new QHBoxLayout;
    GridUnidades = ManNamed(new TNDBGrid(rights), "GridUnidades");
    GridAcessos = ManNamed(new TNDBGrid(rights), "GridAcessos");
    grids->addWidget(GridUnidades, 2);
    grids->addWidget(GridAcessos, 3);
    rightsLayout->addLayout(grids, 1);
    PnlBottomGrid = ManNamed(new QLabel(rights), "PnlBottomGrid");
    rightsLayout->addWidget(PnlBottomGrid);
    Panel4->addTab(rights, QStringLiteral("Acessos RETAIL"));
    for (TNDBGrid *grid : {GridUnidades, GridAcessos}) {
        // Both grids stand on the same dataset, so they show the same rows side by side and follow
        // the same current record.
        grid->SetDataSet(FQV_);
        // Without mouse tracking Qt sends move events only while a button is held, and the hover
        // texts set in eventFilter would not appear.
        grid->viewport()->setMouseTracking(true);
        grid->horizontalHeader()->viewport()->setMouseTracking(true);
        // The columns change with the list of units, so the hiding is done again after each model
        // reset. The left grid keeps just the sign and the name; the right one drops those and the
        // two key columns, which leaves TODAS and the units.
        connect(grid->DataModel(), &QAbstractItemModel::modelReset, this, [this, grid] {
            if (grid == GridUnidades)
                hideColumns(*grid, {QStringLiteral("SINAL"), QStringLiteral("TSYS_DESCRICAO")},
                            true);
            else
                hideColumns(*grid,
                            {QStringLiteral("SINAL"), QStringLiteral("TSYS_DESCRICAO"),
                             QStringLiteral("TSYS_OPCAO_PK"), QStringLiteral("TSYS_RAIZ")},
                            false);
        });
    }
    // The option names take the room the side grid leaves.
    GridUnidades->horizontalHeader()->setStretchLastSection(true);
    QFont courier(QStringLiteral("Courier New"));
    GridAcessos->setFont(courier);
    GridAcessos->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The query gives "+" to an option that has children and a blank to the others, so blank cells
    // return early and keep their normal drawing.
    GridUnidades->OnDrawColumnCell = [this](TNCustomDBGrid &grid, TNGridDrawCell &cell) {
        if (!cell.Field || cell.Field->FieldName() != QLatin1String("SINAL") ||
            cell.Text.trimmed().isEmpty())
            return;
        // The sign of an option with children: "-" while it is expanded.
        for (int c = 0; c < grid.model()->columnCount(); ++c) {
            // The option code is read from the row being painted, through its hidden column.
            // currentOption would not do here, since it answers for the dataset's current record,
            // whichever row is being drawn.
            TNField *field = grid.ColumnField(c);
            if (!field || field->FieldName() != QLatin1String("TSYS_OPCAO_PK"))
                continue;
            const int option = grid.model()->index(cell.Row, c).data(Qt::EditRole).toInt();
            cell.Text = IsExpanded(option) ? QStringLiteral("-") : QStringLiteral("+");
            TNCustomDBGrid::DefaultDrawColumnCell(cell);
        }
    };
    connect(GridUnidades, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        TNField *field = GridUnidades->ColumnField(index.column());
        if (!field || field->FieldName() != QLatin1String("SINAL"))
            return;
        // Qt does not support exceptions leaving a slot, so the work runs inside the guarded
        // wrapper. The press has already made the clicked row current, which is what currentOption
        // relies on. For an option without children the click only adds its code to FExpanded, and
        // the same rows stay visible.
        Zemora::guarded([this] {
            const int option = currentOption();
            if (IsExpanded(option))
                Collapse(option);
            else
                Expand(option);
            return true;
        });
    });
    connect(GridAcessos, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        Zemora::guarded([this, index] {
            ToggleRight(index.column());
            return true;
        });
    });
    GridAcessos->OnTitleClick = [this](TNCustomDBGrid &, int column) { BulkRight(column); };
    connect(GridAcessos->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showCellStatus(); });

    // Page 2: the special accesses.
    auto *special = new QWidget;
    auto *specialLayout = new QVBoxLayout(special);
    auto *specialGrids = new QHBoxLayout;
    // Starts with no SQL: the text needs the units and the user, and ReopenSpecial sets it.
    QRY_ESPECIAIS = ManQuery(this, "QRY_ESPECIAIS", QString());
    GRID_ACESSOS_ESP_OPCAO = ManNamed(new TNDBGrid(special), "GRID_ACESSOS_ESP_OPCAO");
    GRID_ACESSOS_ESP = ManNamed(new TNDBGrid(special), "GRID_ACESSOS_ESP");
    specialGrids->addWidget(GRID_ACESSOS_ESP_OPCAO, 2);
    specialGrids->addWidget(GRID_ACESSOS_ESP, 3);
    specialLayout->addLayout(specialGrids, 1);
    PnlBottomEsp = ManNamed(new QLabel(special), "PnlBottomEsp");
    specialLayout->addWidget(PnlBottomEsp);
    Panel4->addTab(special, QStringLiteral("Acessos Especiais"));
    for (TNDBGrid *grid : {GRID_ACESSOS_ESP_OPCAO, GRID_ACESSOS_ESP}) {
        grid->SetDataSet(QRY_ESPECIAIS);
        // Same split as on the first page: the left grid keeps only the description, the right one
        // hides it together with the code, leaving T and the units.
        connect(grid->DataModel(), &QAbstractItemModel::modelReset, this, [this, grid] {
            hideColumns(*grid, {QStringLiteral("TSYS_DESCRICAO")}, grid == GRID_ACESSOS_ESP_OPCAO);
            if (grid == GRID_ACESSOS_ESP)
                hideColumns(*grid, {QStringLiteral("TSYS_CODIGO_PK")}, false);
        });
    }
    QRY_DADOS_OPCAO_ESPECIAL =
        ManQuery(this, "QRY_DADOS_OPCAO_ESPECIAL",
                 QStringLiteral("SELECT TSYS_CODIGO_PK, TSYS_DESCRICAO, TSYS_TABELA_CHAVE, "
                                "TSYS_CAMPO_CHAVE, TSYS_NUMERICO, TSYS_VALORES_TAG FROM "
                                "TSYS_ACESSOS_ESPECIAIS WHERE TSYS_CODIGO_PK = :TSYS_CODIGO_PK"));
    TAG_OPCAO = ManNamed(new TNTagProvider(this), "TAG_OPCAO");
    // The editor is a child of the grid's viewport, so the cell rectangle that EditSpecial gets
    // from visualRect can be used as its geometry without conversion.
    EDT_TAG = ManNamed(new TNTagEdit(GRID_ACESSOS_ESP->viewport()), "EDT_TAG");
    EDT_TAG->SetTagProvider(TAG_OPCAO);
    EDT_TAG->hide();
    // Leaving the editor is what saves: the tag is checked first, and a check that throws keeps
    // WriteSpecial from running.
    EDT_TAG->OnValidate = [this](QWidget *s) {
        TPLForceValidateTag(s);
        WriteSpecial();
    };
    // Refills the choices of EDT_TAG for each new current row. The list is cleared first, so a row
    // without a valid code offers none. A value such as "S; N;;" becomes the two entries "S" and
    // "N". The details query opened here is also where WriteSpecial finds the table and column to
    // write to, so it has to follow the current row.
    QRY_ESPECIAIS->AfterScroll = [this](TNQuery &q) {
        TAG_OPCAO->TagList().Strings().clear();
        const int code = q.FieldByName(QStringLiteral("TSYS_CODIGO_PK"))->Value().toInt();
        if (code <= 0 || !OpenQuery(*QRY_DADOS_OPCAO_ESPECIAL, code))
            return;
        const QString tags =
            QRY_DADOS_OPCAO_ESPECIAL->FieldByName(QStringLiteral("TSYS_VALORES_TAG"))->AsString();
        for (const QString &item : tags.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!item.trimmed().isEmpty())
                TAG_OPCAO->TagList().Strings() << item.trimmed();
    };
    connect(GRID_ACESSOS_ESP->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showCellStatus(); });

    BuildReplicationPage(rows);
    resize(900, 600);
}

TManAcessoUsuarioLight::~TManAcessoUsuarioLight() = default;

void TManAcessoUsuarioLight::NFormCreate()
{
    // Only a super user or an internal user refreshes the option table from the program's menu;
    // for others the form works with the rows already stored. This comes before the base class's
    // own creation step.
    TNSysConnection *c = GetConnection();
    if (c && (c->IsSuperUser(c->UserID) || c->IsInternalUser(c->UserID)))
        RebuildOptionTree();
    TTPLViewForm::NFormCreate();
    if (TNSession *db = GetDatabase())
        BindSessionQueries(this, *db);
    ReopenDestinations();
    ReplicationOptionChanged();
    Panel4->setCurrentIndex(0);
}

// Replaces the whole content of tsys_acesso_light with the entries of the main menu. The delete
// and the inserts share one transaction, so other sessions do not see an empty tree in between.
void TManAcessoUsuarioLight::RebuildOptionTree()
{
    TNSession &db = *GetDatabase();
    const QString insert = QStringLiteral(
        "insert into tsys_acesso_light(tsys_descricao,tsys_opcao_pk, tsys_raiz, "
        "tsys_ordem_exib, tsys_menu_item) values (:DESCRICAO, :OPCAO, :RAIZ, :ORDEM, :ITEM)");
    TNTransaction transaction(db);
    // Two rebuilds at once wait for each other instead of doubling the tree.
    db.ExecSQL(QStringLiteral("LOCK TABLE tsys_acesso_light IN EXCLUSIVE MODE"));
    db.ExecSQL(QStringLiteral("delete from tsys_acesso_light"));
    for (const TMenuEntry &entry : MainMenuTable()) {
        const TMenuEntry *parent = entry.Parent.isEmpty() ? nullptr : FindMenuEntry(entry.Parent);
        // An entry without a parent, or whose parent is not found, gets root 0 and so shows at the
        // top level. A child of the entry with tag 100 gets root 100. Only top-level entries store
        // a display order, their own tag; the others bind a null that still carries the integer
        // type.
        const int root = parent ? parent->Tag : 0;
        db.ExecSQL(insert, {{QStringLiteral("DESCRICAO"), entry.Caption},
                            {QStringLiteral("OPCAO"), entry.Tag},
                            {QStringLiteral("RAIZ"), root},
                            {QStringLiteral("ORDEM"),
                             root == 0 ? QVariant(entry.Tag) : QVariant(QMetaType(QMetaType::Int))},
                            {QStringLiteral("ITEM"), entry.Key}});
    }
    transaction.commit();
}

// The order of FUnits is the order of the unit columns in both SQL texts, and FUnitNames supplies
// the names for the status lines. Both are emptied first, so a reload leaves no unit that has
// since been removed.
void TManAcessoUsuarioLight::loadUnits()
{
    FUnits.clear();
    FUnitNames.clear();
    TNQuery units(GetDatabase(), QStringLiteral("SELECT TUND_UNIDADE_PK, TUND_FANTASIA FROM "
                                                "TUND_UNIDADE ORDER BY TUND_UNIDADE_PK"));
    units.Open();
    for (units.First(); !units.Eof(); units.Next()) {
        const int code = units.Fields(0)->AsInteger();
        FUnits << code;
        FUnitNames.insert(code, units.Fields(1)->AsString());
    }
}

// Builds one row per menu option for the current user: sign, code, indented name, TODAS, one
// column per unit and the parent code. TSYS_RAIZ is not shown but has to be selected, because
// applyFilter filters on it. The numbers placed in the text are integers, not typed text.
QString TManAcessoUsuarioLight::gridSQL() const
{
    const QString user = QString::number(FUser);
    // The name is shifted by five blanks per level, so level 2 gets ten. TODAS compares the number
    // of rows the user has for the menu item with the number of units: with 3 units, 3 rows give
    // "[X]" and 2 rows give "[ ]".
    QString sql = QStringLiteral(
        "select decode((select count(*) from tsys_acesso_light l2 where l2.tsys_raiz = "
        "t.tsys_opcao_pk),0,' ','+') Sinal, T.TSYS_OPCAO_PK,  substr('               "
        "',1,fger_dev_nivel_menu(t.tsys_opcao_pk)*5)||t.tsys_descricao tsys_descricao, "
        "decode((select count(*) from tsys_usuario_acesso c  where c.tsys_usuario_fk_pk = "
        "tsys_usuario.tsys_usuario_pk and c.tsys_menu_item_pk = t.tsys_menu_item),(select "
        "count(*) from tund_unidade),'[X]','[ ]') Todas ");
    for (int code : FUnits) {
        const QString unit = QString::number(code);
        // The one argument replaces both marks, so unit 7 is both the condition and the column
        // name "7", the form unitOfColumn reads back. The alias is quoted because a bare name
        // cannot start with a digit.
        sql += QStringLiteral(", decode((SELECT COUNT(*) from tsys_usuario_acesso c  where "
                              "c.tsys_unidade_fk_pk = %1 and c.tsys_usuario_fk_pk = "
                              "TSYS_USUARIO.TSYS_USUARIO_PK  and c.tsys_menu_item_pk = "
                              "T.tsys_menu_item),0,'[ ]','[X]') as \"%1\" ")
                   .arg(unit);
    }
    sql += QStringLiteral(", T.tsys_raiz from TSYS_ACESSO_LIGHT T, TSYS_USUARIO WHERE "
                          "TSYS_USUARIO.TSYS_USUARIO_PK = %1 Order by  "
                          "fger_dev_ordem_menu(t.tsys_opcao_pk)")
               .arg(user);
    return sql;
}

// Selects one row per special access with one column per unit. Column T is a constant blank: it
// shows no value and exists as the cell through which WriteSpecial sets every unit at once. FUnits
// must already be loaded.
QString TManAcessoUsuarioLight::specialSQL() const
{
    QString sql = QStringLiteral(
        "SELECT  TSYS_ACESSOS_ESPECIAIS.TSYS_CODIGO_PK,  TSYS_ACESSOS_ESPECIAIS.TSYS_DESCRICAO, "
        "' ' as T ");
    for (int code : FUnits) {
        // The condition is text the function runs: its numbers go in through the quoting
        // helper.
        const QString condition =
            QStringLiteral(" tsys_unidade_fk_pk = %1 and tsys_usuario_fk_pk = %2")
                .arg(SQLNumber(QString::number(code)), SQLNumber(QString::number(FUser)));
        // Each special access names the table and column that hold its value, so the lookup goes
        // through a function that gets both names from the row. Giving arg both values in one call
        // fills the marks in a single pass, so a percent sign inside the condition would not be
        // taken for a mark.
        sql += QStringLiteral(", substr(fsys_getCampo(TSYS_ACESSOS_ESPECIAIS.TSYS_TABELA_CHAVE, "
                              "TSYS_ACESSOS_ESPECIAIS.TSYS_CAMPO_CHAVE, %1),1,10) as \"%2\" ")
                   .arg(QuoteSQL(condition), QString::number(code));
    }
    sql += QStringLiteral(" from TSYS_ACESSOS_ESPECIAIS Order by 1");
    return sql;
}

// With keep set, exactly the listed columns stay visible and the rest are hidden. Without it, the
// listed ones are hidden and the others are left as they were. The comparison is case-sensitive,
// so names are given in upper case, as the fields carry them.
void TManAcessoUsuarioLight::hideColumns(TNCustomDBGrid &grid, const QStringList &names, bool keep)
{
    TNDataSetModel *model = grid.DataModel();
    if (!model)
        return;
    for (int c = 0; c < grid.model()->columnCount(); ++c) {
        TNField *field = grid.ColumnField(c);
        const bool listed = field && names.contains(field->FieldName());
        if (keep)
            grid.setColumnHidden(c, !listed);
        else if (listed)
            grid.setColumnHidden(c, true);
    }
}

// Shows the top-level options plus the children of each expanded one. With 10 and 12 in FExpanded
// the filter reads "TSYS_RAIZ = 0 OR TSYS_RAIZ = (10) OR TSYS_RAIZ = (12)". Only the direct parent
// is tested, which is why Collapse must also remove the branches further down.
void TManAcessoUsuarioLight::applyFilter()
{
    QString filter = QStringLiteral("TSYS_RAIZ = 0");
    for (int option : std::as_const(FExpanded))
        filter += QStringLiteral(" OR TSYS_RAIZ = (%1)").arg(option);
    FQV_->SetFilter(filter);
    FQV_->SetFiltered(true);
}

// Reopens a query and goes back to the record with the same key and to the same column. The
// optional prepare step runs while the query is closed, which is where callers change the SQL or
// the filter.
void TManAcessoUsuarioLight::reopenKeeping(TNQuery &query, TNCustomDBGrid &grid,
                                           const QString &keyField,
                                           const std::function<void()> &prepare)
{
    // An inactive or empty query has no key to remember; the invalid value then skips the Locate
    // below.
    const QVariant key =
        query.Active() && !query.IsEmpty() ? query.FieldByName(keyField)->Value() : QVariant();
    const int column = grid.currentIndex().isValid() ? grid.currentIndex().column() : -1;
    query.Close();
    if (prepare)
        prepare();
    query.Open();
    if (key.isValid())
        query.Locate(keyField, key);
    restoreColumn(grid, column);
}

void TManAcessoUsuarioLight::restoreColumn(TNCustomDBGrid &grid, int column)
{
    // Needs the dataset to be on its final record already, as the row is taken from there. A
    // column of -1, a dataset without a current row, or a column beyond the present count leaves
    // the grid's cell unchanged.
    TNQuery *query = grid.DataSet();
    if (column >= 0 && query && query->CurrentRow() >= 0 && column < grid.model()->columnCount())
        grid.setCurrentIndex(grid.model()->index(query->CurrentRow(), column));
}

// Reads the units and the rights again after a search or a change. The units come first because
// gridSQL makes a column for each of them.
void TManAcessoUsuarioLight::ReopenGrid()
{
    loadUnits();
    // A reopen keeps the view: only the first open switches the mode.
    FReloading = FQV_->Active();
    try {
        reopenKeeping(*FQV_, *GridAcessos, QStringLiteral("TSYS_OPCAO_PK"), [this] {
            FQV_->SetSQL(gridSQL());
            applyFilter();
        });
        // Done after the reopening, because the set of fields follows the columns of the new SQL.
        for (TNField *f : FQV_->FieldList())
            if (f->FieldName() != QLatin1String("TSYS_DESCRICAO") &&
                f->FieldName() != QLatin1String("SINAL"))
                f->SetAlignment(TNAlignment::Center);
        // The unit columns are titled by their codes, the others in words.
        for (const auto &[name, title] :
             {std::pair{"SINAL", "+/-"}, {"TSYS_DESCRICAO", "Rotina"}, {"TODAS", "Todas"}})
            if (TNField *f = FQV_->FindField(QLatin1String(name)))
                f->SetDisplayLabel(QString::fromUtf8(title));
    } catch (...) {
        // The flag must also drop when the reopening fails; otherwise SetMode would go on ignoring
        // mode changes.
        FReloading = false;
        throw;
    }
    FReloading = false;
    showCellStatus();
}

// Loads everything for the user in the search field. The expanded branches are cleared, so each
// search starts with only the top-level options showing.
void TManAcessoUsuarioLight::SearchRecord()
{
    TTPLViewForm::SearchRecord();
    FUser = EDT_USUARIO->Text().toInt();
    FExpanded.clear();
    ReopenGrid();
    LBL_DESC_USUARIO->setText(SelectValue(*GetDatabase(), QStringLiteral("TSYS_USUARIO"),
                                          QStringLiteral("TSYS_NOME"),
                                          QStringLiteral("TSYS_USUARIO_PK = %1").arg(FUser)));
    // Must follow ReopenGrid, which has just loaded the FUnits that specialSQL loops over.
    ReopenSpecial();
    // The user just searched also becomes the source user on the replication page.
    EDT_USUARIO_ORIGEM->SetText(QString::number(FUser));
    ReplicationOptionChanged();
}

void TManAcessoUsuarioLight::NFormShow()
{
    TTPLViewForm::NFormShow();
    FocusActiveControl(this);
}

void TManAcessoUsuarioLight::NFormHide()
{
    // The focus is still on the control the user was on; a control remembered earlier (the
    // grid focused before the form was first shown) would otherwise win on the next show.
    if (QWidget *control = focusWidget(); control && isAncestorOf(control))
        SetFocusedControl(control);
    TTPLViewForm::NFormHide();
}

// Mode changes that arrive while ReopenGrid closes and opens the dataset are dropped, so the form
// does not leave its view after each toggled right.
void TManAcessoUsuarioLight::SetMode(int mode)
{
    if (FReloading)
        return;
    if (mode == 0)
        FSearchPanel->setFixedHeight(kSearchPanelHeight);
    TTPLViewForm::SetMode(mode);
}

// Changing the filter can move the current record and cell, so both columns are noted beforehand.
// The record is located before the columns are restored, since restoreColumn takes its row from
// the dataset.
void TManAcessoUsuarioLight::refilter(int option)
{
    const int units = GridUnidades->currentIndex().column();
    const int rights = GridAcessos->currentIndex().column();
    applyFilter();
    FQV_->Locate(QStringLiteral("TSYS_OPCAO_PK"), option);
    restoreColumn(*GridUnidades, units);
    restoreColumn(*GridAcessos, rights);
}

// Returns 0 when there is no current record, a value that Expand ignores.
int TManAcessoUsuarioLight::currentOption() const
{
    return FQV_->Active() && !FQV_->IsEmpty()
               ? FQV_->FieldByName(QStringLiteral("TSYS_OPCAO_PK"))->Value().toInt()
               : 0;
}

bool TManAcessoUsuarioLight::IsExpanded(int option) const
{
    return FExpanded.contains(option);
}

void TManAcessoUsuarioLight::Expand(int option)
{
    // Skipping a branch that is already open keeps its code from entering FExpanded twice.
    if (option <= 0 || IsExpanded(option))
        return;
    FExpanded << option;
    refilter(option);
}

// Closes an option and the open branches under it. The query gives the parents of the options the
// database function marks as its descendants. For a chain 10, 12, 15 with 10 and 12 open, it gives
// 10 and 12, and both are removed. If 12 stayed in the list, option 15 would still match the
// filter while its parent is hidden.
void TManAcessoUsuarioLight::Collapse(int option)
{
    TNQuery roots(GetDatabase(), QStringLiteral("select distinct l.tsys_raiz from "
                                                "tsys_acesso_light l where "
                                                "fger_menu_e_descendente(l.tsys_opcao_pk, "
                                                ":Opcao) = 1"));
    roots.SetParam(QStringLiteral("Opcao"), option);
    roots.Open();
    // FExpanded is changed only after the query has opened, so a failure to open leaves the tree
    // as it was.
    FExpanded.removeAll(option);
    for (roots.First(); !roots.Eof(); roots.Next())
        FExpanded.removeAll(roots.Fields(0)->AsInteger());
    refilter(option);
}

// Turns a grid column into a unit: 0 for the column that stands for all units, the code for a unit
// column, and -1 for anything else. Column "7" gives 7 and TSYS_RAIZ gives -1. Callers treat a
// negative result as a column that cannot be edited.
int TManAcessoUsuarioLight::unitOfColumn(TNCustomDBGrid &grid, int column) const
{
    TNField *field = grid.ColumnField(column);
    if (!field)
        return -1;
    if (field->FieldName() == QLatin1String("TODAS") || field->FieldName() == QLatin1String("T"))
        return 0;
    bool ok = false;
    const int unit = field->FieldName().toInt(&ok);
    return ok ? unit : -1;
}

// Stops users from changing their own rights. It is called before rights are toggled, singly or in
// bulk, and before a special access is edited or written. With no user loaded or no connection the
// condition is false and nothing is raised.
void TManAcessoUsuarioLight::refuseOwnRights() const
{
    RaiseValidationIf(
        Ti18n(QStringLiteral("MAN_USUARIOS_ACESSO")).Get(QStringLiteral("SSaveFailed")),
        FUser != 0 && GetConnection() && FUser == GetConnection()->UserID, nullptr);
}

// Flips the right in one cell of the current record through the replication procedure, which gets
// action 5 for a marked cell and 4 for an unmarked one. A click on TODAS passes unit 0. The cell
// itself is not edited.
void TManAcessoUsuarioLight::ToggleRight(int column)
{
    const int unit = unitOfColumn(*GridAcessos, column);
    if (unit < 0 || !FQV_->Active() || FQV_->IsEmpty())
        return;
    refuseOwnRights();
    TNField *field = GridAcessos->ColumnField(column);
    const bool marked = field->AsString() == Marked;
    const QString result = callReplication({{QStringLiteral("PI_ACAO"), marked ? 5 : 4},
                                            {QStringLiteral("PI_UNIDADE_ORI"), unit},
                                            {QStringLiteral("PI_USUARIO_ORI"), FUser},
                                            {QStringLiteral("PI_USUARIO_DEST"), 0},
                                            {QStringLiteral("PI_NOME_USU"), QString()},
                                            {QStringLiteral("PI_OPCAO"), currentOption()}});
    // A failure comes back as text containing "Erro:". The grid is reopened in either case, so the
    // cells show what the database holds.
    if (result.contains(QLatin1String("Erro:")))
        ShowDialog(result, QString(), doOk, diStop, dbOk);
    ReopenGrid();
}

// Grants or revokes a whole column when its title is clicked. The current row decides the
// direction: if its cell in that column is marked, the user's rights there are deleted, otherwise
// they are all granted.
void TManAcessoUsuarioLight::BulkRight(int column)
{
    const int unit = unitOfColumn(*GridAcessos, column);
    if (unit < 0 || FUser == 0 || !FQV_->Active() || FQV_->IsEmpty())
        return;
    refuseOwnRights();
    const bool revoke = GridAcessos->ColumnField(column)->AsString() == Marked;
    TNSession &db = *GetDatabase();
    QVariantMap params{{QStringLiteral("USUARIO"), FUser}, {QStringLiteral("UNIDADE"), unit}};
    // Unit 0 adds no condition, so the statement covers every unit; any other value limits it to
    // that one.
    const auto unitCondition = [unit](const QString &column) {
        return unit == 0 ? QString()
                         : QStringLiteral(" and %1 = cast(:UNIDADE as integer)").arg(column);
    };
    {
        TNTransaction transaction(db);
        if (revoke) {
            // Removes all of the user's rows for the chosen unit or units, whether or not their
            // menu item is in tsys_acesso_light.
            db.ExecSQL(QStringLiteral("delete from tsys_usuario_acesso where tsys_usuario_fk_pk "
                                      "= :USUARIO") +
                           unitCondition(QStringLiteral("tsys_unidade_fk_pk")),
                       params);
        } else {
            params.insert(QStringLiteral("PROGRAMA"), Program);
            // Pairs each unit with each option that has a menu item: 3 units and 40 distinct items
            // give up to 120 rows, or 40 for a single unit. The distinct folds items that appear
            // under several options, and rights the user already has are left as they are.
            db.ExecSQL(
                QStringLiteral("insert into tsys_usuario_acesso (tsys_usuario_fk_pk, "
                               "tsys_unidade_fk_pk, tsys_update_fk_pk, tsys_menu_item_pk) "
                               "select distinct cast(:USUARIO as integer), u.tund_unidade_pk, "
                               "cast(:PROGRAMA as varchar), "
                               "l.tsys_menu_item from tund_unidade u, tsys_acesso_light l "
                               "where l.tsys_menu_item is not null") +
                    unitCondition(QStringLiteral("u.tund_unidade_pk")) +
                    QStringLiteral(" on conflict do nothing"),
                params);
        }
        transaction.commit();
    }
    // The block above has ended by now, so the grid is read after the transaction is over.
    ReopenGrid();
}

void TManAcessoUsuarioLight::showCellStatus()
{
    // Tab 1 is the special accesses page, which has its own grid and status line. A cell that
    // belongs to no unit clears the text.
    if (Panel4->currentIndex() == 1) {
        const QModelIndex index = GRID_ACESSOS_ESP->currentIndex();
        const int unit = index.isValid() ? unitOfColumn(*GRID_ACESSOS_ESP, index.column()) : -1;
        PnlBottomEsp->setText(unit == 0  ? SSpecialAll
                              : unit > 0 ? SSpecialUnit + FUnitNames.value(unit)
                                         : QString());
        return;
    }
    const QModelIndex index = GridAcessos->currentIndex();
    const int unit = index.isValid() ? unitOfColumn(*GridAcessos, index.column()) : -1;
    if (unit < 0 || !FQV_->Active() || FQV_->IsEmpty()) {
        PnlBottomGrid->clear();
        return;
    }
    // Trimmed because the query pads the name with blanks to show its level. The name replaces
    // "%s" in the translated text, and for a single unit the unit's name is appended.
    const QString description =
        FQV_->FieldByName(QStringLiteral("TSYS_DESCRICAO"))->AsString().trimmed();
    PnlBottomGrid->setText(unit == 0
                               ? QString(SAllUnitsCell).replace(QStringLiteral("%s"), description)
                               : QString(SUnitCell).replace(QStringLiteral("%s"), description) +
                                     FUnitNames.value(unit));
}

void TManAcessoUsuarioLight::ReopenSpecial()
{
    // The editor lies over one cell of the old rows, so it is hidden before they are replaced.
    EDT_TAG->hide();
    reopenKeeping(*QRY_ESPECIAIS, *GRID_ACESSOS_ESP, QStringLiteral("TSYS_CODIGO_PK"),
                  [this] { QRY_ESPECIAIS->SetSQL(specialSQL()); });
    if (TNField *f = QRY_ESPECIAIS->FindField(QStringLiteral("TSYS_CODIGO_PK")))
        f->SetVisible(false);
    if (TNField *f = QRY_ESPECIAIS->FindField(QStringLiteral("TSYS_DESCRICAO")))
        f->SetDisplayLabel(QStringLiteral("Rotina"));
    if (TNField *f = QRY_ESPECIAIS->FindField(QStringLiteral("T")))
        f->SetDisplayLabel(QStringLiteral("Todas"));
    for (TNField *f : QRY_ESPECIAIS->FieldList())
        if (f->FieldName() != QLatin1String("TSYS_DESCRICAO")) {
            f->SetAlignment(TNAlignment::Center);
            f->SetDisplayWidth(6);
        }
}

// Places the tag editor over the current cell with the cell's value in it. On column T it starts
// empty, since that cell is a constant blank. Nothing is stored here: that happens when the editor
// is validated.
void TManAcessoUsuarioLight::EditSpecial()
{
    const QModelIndex index = GRID_ACESSOS_ESP->currentIndex();
    if (!index.isValid() || unitOfColumn(*GRID_ACESSOS_ESP, index.column()) < 0)
        return;
    refuseOwnRights();
    EDT_TAG->setGeometry(GRID_ACESSOS_ESP->visualRect(index));
    EDT_TAG->SetText(GRID_ACESSOS_ESP->ColumnField(index.column())->AsString().trimmed());
    EDT_TAG->show();
    EDT_TAG->setFocus();
}

// Stores the editor's value in the table and column named by the current special access. It takes
// the target from the grid's current cell and from the details query that AfterScroll opened, so
// both must still be on the edited row.
void TManAcessoUsuarioLight::WriteSpecial()
{
    const QModelIndex index = GRID_ACESSOS_ESP->currentIndex();
    const int unit = index.isValid() ? unitOfColumn(*GRID_ACESSOS_ESP, index.column()) : -1;
    if (unit < 0 || !QRY_DADOS_OPCAO_ESPECIAL->Active() || QRY_DADOS_OPCAO_ESPECIAL->IsEmpty())
        return;
    refuseOwnRights();
    const QString value = EDT_TAG->Text().trimmed();
    // An unchanged value for a single unit needs no write. Column T is left out of the test
    // because its blank cell holds no stored value to compare with.
    if (unit > 0 && value == GRID_ACESSOS_ESP->ColumnField(index.column())->AsString().trimmed())
        return;
    const QString table =
        QRY_DADOS_OPCAO_ESPECIAL->FieldByName(QStringLiteral("TSYS_TABELA_CHAVE"))->AsString();
    const QString column =
        QRY_DADOS_OPCAO_ESPECIAL->FieldByName(QStringLiteral("TSYS_CAMPO_CHAVE"))->AsString();
    // Names come from a table of ours: still, only plain identifiers reach the statement.
    if (!plainIdentifier(table) || !plainIdentifier(column))
        throw std::runtime_error(
            QStringLiteral("Nome inválido: %1.%2").arg(table, column).toStdString());
    // The value is stored for the unit (column "T": for every unit the user has a row in or is
    // linked to), its row made when the user has none there yet.
    const QString upsert =
        QStringLiteral("insert into %1 (tsys_usuario_fk_pk, tsys_unidade_fk_pk, %2) %3 on conflict "
                       "(tsys_usuario_fk_pk, tsys_unidade_fk_pk) do update set %2 = excluded.%2")
            .arg(table, column);
    QVariantMap params{{QStringLiteral("VALOR"), value}, {QStringLiteral("USUARIO"), FUser}};
    TNTransaction transaction(*GetDatabase());
    if (unit > 0) {
        params.insert(QStringLiteral("UNIDADE"), unit);
        // The earlier arg call filled marks 1 and 2 and left mark 3 open for the source of the
        // rows: one literal row here, a select in the other branch.
        GetDatabase()->ExecSQL(upsert.arg(QStringLiteral("values (:USUARIO, :UNIDADE, :VALOR)")),
                               params);
    } else {
        // The update reaches the rows the user already has, including units the user is not linked
        // to; the upsert then covers the linked ones. With rows in units 1 and 2 and links to 2
        // and 3, the update sets 1 and 2, and the upsert sets 2 again and adds 3.
        GetDatabase()->ExecSQL(
            QStringLiteral("update %1 set %2 = :VALOR where tsys_usuario_fk_pk = :USUARIO")
                .arg(table, column),
            params);
        GetDatabase()->ExecSQL(
            upsert.arg(QStringLiteral("select :USUARIO, tlnk_unidade_fk, :VALOR from "
                                      "tlnk_usuario_unidade where tlnk_usuario_fk = :USUARIO")),
            params);
    }
    transaction.commit();
    EDT_TAG->hide();
    ReopenSpecial();
    // Hiding the editor takes the focus away from it, so the grid gets it back and the keyboard
    // goes on working there.
    GRID_ACESSOS_ESP->setFocus();
}

// Carries out a key that eventFilter has picked out: plus and minus open and close a branch from
// either rights grid, Space toggles a right or a destination, and Enter edits a special access.
// Other pairs of grid and key do nothing.
void TManAcessoUsuarioLight::gridKey(TNCustomDBGrid &grid, int key)
{
    if (&grid == GridUnidades || &grid == GridAcessos) {
        if (key == Qt::Key_Plus)
            Expand(currentOption());
        else if (key == Qt::Key_Minus)
            Collapse(currentOption());
        else if (key == Qt::Key_Space && &grid == GridAcessos)
            ToggleRight(GridAcessos->currentIndex().column());
    } else if (&grid == GRID_ACESSOS_ESP && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        EditSpecial();
    } else if (&grid == GRID_UNIDADES_DESTINO && key == Qt::Key_Space) {
        ToggleDestination();
    }
}

bool TManAcessoUsuarioLight::eventFilter(QObject *watched, QEvent *event)
{
    // Entered forward from the last field (not when the window gets the focus back).
    if (watched == PNL_EXECUTA && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason) {
        Zemora::guarded([this] {
            RunReplication();
            return true;
        });
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        // Only this form's own grids: the keys of other forms' grids are theirs.
        auto *grid = dynamic_cast<TNCustomDBGrid *>(watched);
        if (grid && !isAncestorOf(grid))
            grid = nullptr;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (grid && (key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Space ||
                     key == Qt::Key_Return || key == Qt::Key_Enter)) {
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            // Enter is taken only on the special access grid, and the other keys only on the
            // remaining grids; both sides must be equal. Enter on GridAcessos, or Space on
            // GRID_ACESSOS_ESP, goes on to its normal handling. A key taken here is consumed even
            // if gridKey has no use for it, such as Space on GridUnidades.
            if (enter == (grid == GRID_ACESSOS_ESP)) {
                Zemora::guarded([&] {
                    gridKey(*grid, key);
                    return true;
                });
                return true;
            }
        }
        // Right at the last column of one grid, Left at the first of the other, crosses over.
        if (grid == GridUnidades || grid == GridAcessos) {
            const int column = grid->currentIndex().column();
            // Hidden columns at either end are skipped, so first and last are the outermost
            // visible ones. With two units, GridAcessos has TODAS at 3, the units at 4 and 5 and
            // the hidden TSYS_RAIZ at 6, which gives first 3 and last 5.
            int last = grid->model() ? grid->model()->columnCount() - 1 : -1;
            while (last > 0 && grid->isColumnHidden(last))
                --last;
            int first = 0;
            while (grid->model() && first < last && grid->isColumnHidden(first))
                ++first;
            if (key == Qt::Key_Right && grid == GridUnidades && column >= last) {
                GridAcessos->setFocus();
                return true;
            }
            if (key == Qt::Key_Left && grid == GridAcessos && column <= first) {
                GridUnidades->setFocus();
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseMove) {
        // The position is relative to the viewport that received the event, as columnAt and
        // logicalIndexAt expect. Hovering changes only the text below the grid; the current cell
        // stays, and over a column without a unit the last text remains.
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (watched == GridAcessos->viewport()) {
            const int unit = unitOfColumn(*GridAcessos, GridAcessos->columnAt(pos.x()));
            if (unit == 0)
                PnlBottomGrid->setText(SAllUnitsHover);
            else if (unit > 0)
                PnlBottomGrid->setText(SUnitHover + FUnitNames.value(unit));
        } else if (watched == GridAcessos->horizontalHeader()->viewport()) {
            const int unit = unitOfColumn(*GridAcessos,
                                          GridAcessos->horizontalHeader()->logicalIndexAt(pos.x()));
            if (unit == 0)
                PnlBottomGrid->setText(SAllUnitsTitle);
            else if (unit > 0)
                PnlBottomGrid->setText(SUnitTitle + FUnitNames.value(unit));
        }
    }
    return TTPLViewForm::eventFilter(watched, event);
}
