/*
 * Edits which menu items one user may reach in one business unit. Two trees mirror the main
 * window's menus, and the image number kept on each node is the working copy of the rights.
 * ShowForUser fixes the user and either takes the only unit or waits for FEditUnit to be
 * validated; LoadRights then builds and marks the trees. SwitchNode changes marks in the edit
 * state, and SaveRights turns them into one ";"-joined list of names for DM_ACCESS. SetState
 * decides which buttons and panels are live, so every change of state goes through it.
 */
#include "shell/main/man_usuarios_acesso.h"

#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/session/nsysconnection.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_access.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_system.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/templates/tpl_record_owner.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/ntreemenu.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// Runs fn when the scope is left, by return or by exception. The destructor is implicitly
// noexcept, so an exception that escapes fn ends the program.
template <class F> struct Finally
{
    F fn;
    ~Finally() { fn(); }
};
// Lets `Finally hide{lambda}` deduce F: the struct is an aggregate and has no constructor to
// deduce it from before C++20.
template <class F> Finally(F) -> Finally<F>;

// Green stands for ImageGranted; any other number is drawn red.
QIcon stateIcon(int image)
{
    QPixmap pixmap(12, 12);
    // A new QPixmap has undefined content, so it is filled before the circle is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(image == TManUsuariosAcesso::ImageGranted ? Qt::darkGreen : Qt::red);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(pixmap);
}

// A node that was never marked has no data, and toInt() then gives 0, the same as ImageBlocked.
int imageOf(const QTreeWidgetItem *node)
{
    return node->data(0, MenuImageRole).toInt();
}

// The role data is what the code here reads back through imageOf; the icon only shows it. Both are
// set together so that the screen and the saved rights cannot differ.
void setImage(QTreeWidgetItem *node, int image)
{
    node->setData(0, MenuImageRole, image);
    node->setIcon(0, stateIcon(image));
}

// Overwrites the whole branch with one image, whatever marks the descendants had.
void setSubtree(QTreeWidgetItem *node, int image)
{
    setImage(node, image);
    for (int i = 0; i < node->childCount(); ++i)
        setSubtree(node->child(i), image);
}

// Post-order: a node with children is granted when one of them is granted, blocked otherwise.
void updateParents(QTreeWidgetItem *node)
{
    // A leaf keeps the mark it already has and ends the recursion.
    if (node->childCount() == 0)
        return;
    bool granted = false;
    for (int i = 0; i < node->childCount(); ++i) {
        // The child is settled before its image is read. The call stands apart from the || below,
        // which would otherwise skip the remaining children once one is granted.
        updateParents(node->child(i));
        granted = granted || imageOf(node->child(i)) == TManUsuariosAcesso::ImageGranted;
    }
    // Replaces the group's own mark: children 0, 1, 0 give 1, and children 0, 0 give 0 even when
    // the group itself was marked granted.
    setImage(node, granted ? TManUsuariosAcesso::ImageGranted : TManUsuariosAcesso::ImageBlocked);
}

// Visits parents before children, in menu order, with a list used as a stack. Nodes are pushed in
// reverse because takeLast takes from the end: for A(a1, a2) and B the stack is B, A; taking A
// pushes a2, a1, so the visits run A, a1, a2, B. As fn runs before the children are read, it must
// not delete the node.
template <class F> void forEachNode(QTreeWidget *tree, F fn)
{
    QList<QTreeWidgetItem *> pending;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        pending << tree->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem *node = pending.takeLast();
        fn(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending << node->child(i);
    }
}

// Item names are matched without regard to case, both when marking the trees and when saving.
bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Builds the widgets and their wiring only. Texts come from LoadResources, the tree builders from
// CreateObjects, and the user's data from ShowForUser.
TManUsuariosAcesso::TManUsuariosAcesso(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManUsuariosAcesso"));
    // The panel's layout must be a QVBoxLayout, since static_cast does not check it.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    auto *header = new QGridLayout;
    auto value = [this](const char *name) {
        auto *label = new QLabel(FClientConteinerPanel);
        label->setObjectName(QString::fromLatin1(name));
        label->setFrameShape(QFrame::StyledPanel);
        return label;
    };
    header->addWidget(captionLabel(QStringLiteral("Código Usuário"), FClientConteinerPanel), 0, 0);
    header->addWidget(captionLabel(QStringLiteral("Nome"), FClientConteinerPanel), 0, 1);
    header->addWidget(captionLabel(QStringLiteral("Setor"), FClientConteinerPanel), 0, 2);
    header->addWidget(LBL_USUARIO_A_ = value("LBL_USUARIO_A_"), 1, 0);
    header->addWidget(LBL_USUARIO_B_ = value("LBL_USUARIO_B_"), 1, 1);
    header->addWidget(LBL_USUARIO_C_ = value("LBL_USUARIO_C_"), 1, 2);
    header->setColumnStretch(1, 1);
    client->addLayout(header);

    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, FClientConteinerPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        buttons->addWidget(b);
        return b;
    };
    FEditButton = button("FEditButton", QStringLiteral("&Editar"));
    FCancelButton = button("FCancelButton", QStringLiteral("&Cancelar"));
    FApplyButton = button("FApplyButton", QStringLiteral("&Aplicar"));
    FCloseButton = button("FCloseButton", QStringLiteral("&Fechar"));
    buttons->addStretch(1);
    lblStatus = new QLabel(FClientConteinerPanel);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    buttons->addWidget(lblStatus);
    client->addLayout(buttons);
    connect(FEditButton, &QPushButton::clicked, this, [this] { FEditButtonClick(); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { FCancelButtonClick(); });
    connect(FApplyButton, &QPushButton::clicked, this, [this] { FApplyButtonClick(); });
    connect(FCloseButton, &QPushButton::clicked, this, [this] { FCloseButtonClick(); });

    FManUnitPanel = new QWidget(FClientConteinerPanel);
    FManUnitPanel->setObjectName(QStringLiteral("FManUnitPanel"));
    auto *unit = new QHBoxLayout(FManUnitPanel);
    unit->addWidget(captionLabel(QStringLiteral("Pesquisar Unidade de Negócios"), FManUnitPanel));
    FEditUnit = new TNKeyEdit(FManUnitPanel);
    FEditUnit->setObjectName(QStringLiteral("FEditUnit"));
    unit->addWidget(FEditUnit, 1);
    client->addWidget(FManUnitPanel);

    FKeyUnit = new TNKeyProvider(this);
    FKeyUnit->setObjectName(QStringLiteral("FKeyUnit"));
    // Without the search data module the provider is left without a query.
    if (DM_SEARCH)
        FKeyUnit->SetQuery(DM_SEARCH->QRY_USUARIO_UNIDADE);
    FKeyUnit->KeyList().Strings() = {QStringLiteral("0=TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK"),
                                     QStringLiteral("1=TUND_UNIDADE.TUND_RAZAO_SOCIAL")};
    FKeyUnit->SearchField = QStringLiteral("TLNK_UNIDADE_FK");
    FKeyUnit->InfoField = QStringLiteral("TUND_RAZAO_SOCIAL");
    // FUserID is read when the query is prepared, not now, so the search follows the user that
    // ShowForUser sets later.
    FKeyUnit->OnSetParams = [this](TNKeyProvider &, TNQuery &params) { FKeyUnitSetParams(params); };
    FEditUnit->SetKeyProvider(FKeyUnit);
    FEditUnit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    FEditUnit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FEditUnit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    // A validated unit is what loads the rights and leaves the search state.
    FEditUnit->OnValidate = [this](QWidget *s) { FEditUnitValidate(s); };

    FTreePanel = new QWidget(FClientConteinerPanel);
    FTreePanel->setObjectName(QStringLiteral("FTreePanel"));
    auto *trees = new QHBoxLayout(FTreePanel);
    auto tree = [this, trees](const char *name) {
        auto *t = new QTreeWidget(FTreePanel);
        t->setObjectName(QString::fromLatin1(name));
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The filter sees Enter and Space before the tree applies its own handling to them.
        t->installEventFilter(this);
        trees->addWidget(t, 1);
        return t;
    };
    FMenuTree = tree("FMenuTree");
    FMenuTree->setHeaderLabel(QStringLiteral("Manutenções, Processos e Relatórios"));
    FViewTree = tree("FViewTree");
    FViewTree->setHeaderLabel(QStringLiteral("Consultas Gerais e Visões"));
    client->addWidget(FTreePanel, 1);

    FInfoPanel = new QWidget(FClientConteinerPanel);
    FInfoPanel->setObjectName(QStringLiteral("FInfoPanel"));
    auto *info = new QHBoxLayout(FInfoPanel);
    lblUnitInfo = new QLabel(FInfoPanel);
    lblUnitInfo->setObjectName(QStringLiteral("lblUnitInfo"));
    info->addWidget(lblUnitInfo, 1);
    client->addWidget(FInfoPanel);
    resize(760, 560);
}

// Inside a destructor the call resolves to this class's DestroyObjects, not to an override further
// down.
TManUsuariosAcesso::~TManUsuariosAcesso()
{
    DestroyObjects();
}

void TManUsuariosAcesso::NFormCreate()
{
    SetTopBarVisible(true);
    TTPLDataForm::NFormCreate();
}

// The builders are bound to trees made in the constructor, and LoadRights and RightStream use them
// without a null check, so this must run before either.
void TManUsuariosAcesso::CreateObjects()
{
    TTPLDataForm::CreateObjects();
    FMenuTreeClass = new TTreeMenuClass(FMenuTree);
    FMenuTreeClass->ImageIndex = ImageGranted;
    FViewTreeClass = new TTreeMenuClass(FViewTree);
    FViewTreeClass->ImageIndex = ImageGranted;
}

// Undoes CreateObjects in reverse, the base last. The pointers are cleared because the destructor
// calls this again, and deleting nullptr does nothing.
void TManUsuariosAcesso::DestroyObjects()
{
    delete FMenuTreeClass;
    FMenuTreeClass = nullptr;
    delete FViewTreeClass;
    FViewTreeClass = nullptr;
    TTPLDataForm::DestroyObjects();
}

// The title and hints are set last because they use the strings read just above.
void TManUsuariosAcesso::LoadResources()
{
    TTPLDataForm::LoadResources();
    const Ti18n texts(QStringLiteral("MAN_USUARIOS_ACESSO"));
    SCaption = texts.Get(QStringLiteral("SCaption"));
    SBrowse = texts.Get(QStringLiteral("SBrowse"));
    SEdit = texts.Get(QStringLiteral("SEdit"));
    SSearch = texts.Get(QStringLiteral("SSearch"));
    SNotRegistered = texts.Get(QStringLiteral("SNotRegistered"));
    SUnitNotAccessible = texts.Get(QStringLiteral("SUnitNotAccessible"));
    SSaveFailed = texts.Get(QStringLiteral("SSaveFailed"));
    SCancelQuestion = texts.Get(QStringLiteral("SCancelQuestion"));
    SApplyQuestion = texts.Get(QStringLiteral("SApplyQuestion"));
    SAnswerHeader = texts.Get(QStringLiteral("SAnswerHeader"));
    SSaved = texts.Get(QStringLiteral("SSaved"));
    SInfoHeader = texts.Get(QStringLiteral("SInfoHeader"));
    SLoadWait = texts.Get(QStringLiteral("SLoadWait"));
    SSaveWait = texts.Get(QStringLiteral("SSaveWait"));
    STreeHint = texts.Get(QStringLiteral("STreeHint"));
    setWindowTitle(SCaption);
    SetTopBarCaption(SCaption);
    FMenuTree->setToolTip(STreeHint);
    FViewTree->setToolTip(STreeHint);
}

// The search starts at the parent, so the owner given to the constructor decides which menus are
// shown. LoadRights accepts nullptr and builds empty trees.
TTPLMainForm *TManUsuariosAcesso::MainWindow() const
{
    return TTPLMainForm::Find(parentWidget());
}

// The text of FEditUnit is the only record of the unit being edited: loading and saving both read
// it here. Empty or non-numeric text gives 0.
int TManUsuariosAcesso::UnitID() const
{
    return Trim(FEditUnit->Text()).toInt();
}

// Needs a connection, which is dereferenced at once. The user's labels and FUserID are filled
// before any rights are loaded, because LoadRights works on FUserID.
int TManUsuariosAcesso::ShowForUser(int userId)
{
    TNSysConnection &connection = *GetConnection();
    TUserInfo user;
    if (!connection.GetUserInfo(userId, user))
        RaiseValidationIf(SNotRegistered, true, nullptr);
    FUserID = userId;
    LBL_USUARIO_A_->setText(QString::number(user.TSYS_USUARIO_PK));
    LBL_USUARIO_B_->setText(user.TSYS_NOME);
    LBL_USUARIO_C_->setText(user.TBAS_NOME);
    // Counts the units of the signed-in user, not of the user being edited. With 0 or 1 there is
    // nothing to choose and the search panel stays hidden; from 2 on the unit is searched for.
    FSingleUnit = connection.CountUserUnits(connection.UserID) < 2;
    FManUnitPanel->setVisible(!FSingleUnit);
    if (FSingleUnit) {
        int unit = 0;
        // The edited user's first unit must be the unit of the current session: first unit 7 in a
        // session on unit 3 is refused. The lookup stands left of || because it fills `unit`
        // before the comparison reads it.
        RaiseValidationIf(SUnitNotAccessible,
                          !connection.GetFirstUserUnit(userId, unit) || unit != connection.UnitID,
                          nullptr);
        // Set before LoadRights, which takes the unit from this field.
        FEditUnit->SetText(QString::number(unit));
        LoadRights(true);
        SetState(asBrowse);
    } else {
        SetState(asSearch);
    }
    return ShowModal();
}

// Derives every button and panel from the state alone, so callers need not know which state they
// came from.
void TManUsuariosAcesso::SetState(int state)
{
    FState = state;
    const bool search = state == asSearch;
    // Users cannot edit their own rights: Edit stays disabled when the shown user is the signed-in
    // one.
    const bool own = GetConnection() && FUserID == GetConnection()->UserID;
    // The rights of the shown user change only as his register's Edit may change him.
    FEditButton->setEnabled(state == asBrowse && !own && MasterAllowsChange(this));
    FApplyButton->setEnabled(state == asEdit);
    FCancelButton->setEnabled(state == asEdit);
    FTreePanel->setVisible(!search);
    FInfoPanel->setVisible(!search);
    lblStatus->setText(state == asBrowse ? SBrowse : state == asEdit ? SEdit : SSearch);
    if (search) {
        // With a single unit there is no search: the session's unit is loaded and the state
        // becomes asBrowse. The nested call goes no deeper, since asBrowse does not enter this
        // branch.
        if (FSingleUnit) {
            FEditUnit->SetText(QString::number(GetConnection()->UnitID));
            LoadRights(true);
            SetState(asBrowse);
            return;
        }
        FManUnitPanel->setVisible(true);
        FocusControlSafely(FEditUnit);
        return;
    }
    FManUnitPanel->setVisible(false);
    // Stays empty for a single unit or a failed lookup, which also clears the name of the unit
    // shown before.
    QString unitLine;
    TUnitInfo unit;
    if (!FSingleUnit && GetConnection()->GetUnitInfo(UnitID(), unit))
        unitLine = Capitalize(RemoveAccents(unit.TUND_RAZAO_SOCIAL));
    lblUnitInfo->setText(unitLine);
    FocusControlSafely(FMenuTree);
}

// The first parameter is the edited user, so only that user's units are offered; a query without
// parameters is left alone.
void TManUsuariosAcesso::FKeyUnitSetParams(TNQuery &params)
{
    if (params.ParamCount() > 0)
        params.SetParam(0, FUserID);
}

// Access to the unit is checked before anything is loaded. If loading fails the form goes back to
// the search, so half-marked trees are not shown as the unit's rights, and the same exception goes
// on to the caller.
void TManUsuariosAcesso::FEditUnitValidate(QWidget *sender)
{
    ValidateUnitAccess(sender);
    try {
        LoadRights(true);
    } catch (...) {
        SetState(asSearch);
        throw;
    }
    SetState(asBrowse);
}

// Marks in two passes: first each node by its own item's name, then each group from its children.
// A node without a menu item starts blocked, and a stored group name has no effect when none of
// its children is granted.
void TManUsuariosAcesso::MarkRights(QTreeWidget *tree, const QStringList &names)
{
    forEachNode(tree, [&names](QTreeWidgetItem *node) {
        const QAction *item = MenuItemOf(node);
        setImage(node,
                 item && containsName(names, item->objectName()) ? ImageGranted : ImageBlocked);
    });
    // A separate pass is needed because forEachNode reaches a parent before its children are
    // marked.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        updateParents(tree->topLevelItem(i));
}

void TManUsuariosAcesso::LoadRights(bool rebuild)
{
    Wait.Show(SLoadWait, false);
    // Hides the wait dialog on each way out, including the early return and an exception.
    Finally hide{[] { Wait.Hide(); }};
    if (rebuild) {
        TTPLMainForm *main = MainWindow();
        FMenuTreeClass->BuildItems(main && main->MainMenu() ? main->MainMenu()->actions()
                                                            : QList<QAction *>());
        FViewTreeClass->BuildItems(main && main->ViewMenu() ? main->ViewMenu()->actions()
                                                            : QList<QAction *>());
        // New nodes start granted; for a super user the return below leaves them so.
        for (QTreeWidget *tree : {FMenuTree, FViewTree})
            forEachNode(tree, [](QTreeWidgetItem *node) { setImage(node, ImageGranted); });
    }
    if (GetConnection()->IsSuperUser(FUserID))
        return;
    QStringList view, mainList;
    // The lists come back view first, then main, the reverse of the order in which the trees are
    // handled elsewhere.
    DM_ACCESS->LoadUserAccess(FUserID, UnitID(), view, mainList);
    MarkRights(FMenuTree, mainList);
    MarkRights(FViewTree, view);
}

// Empty lists are left out so that no stray ";" appears: "A;B" and "" give "A;B", while "A" and
// "C" give "A;C".
QString TManUsuariosAcesso::RightStream() const
{
    QStringList parts;
    for (const QString &names :
         {FMenuTreeClass->GetItemNames(ImageGranted), FViewTreeClass->GetItemNames(ImageGranted)})
        if (!names.isEmpty())
            parts << names;
    return parts.join(QLatin1Char(';'));
}

bool TManUsuariosAcesso::SaveRights()
{
    Wait.Show(SSaveWait, false);
    Finally hide{[] { Wait.Hide(); }};
    // Standard exceptions become false; anything else passes through. Either way the wait dialog
    // is hidden before the caller shows a message.
    try {
        // The stored names that are nodes of neither tree (items the editor cannot see) are
        // written back unchanged: the procedure replaces all of the user's rows for the unit.
        QStringList shown;
        // Blocked nodes are collected too. Were only granted ones taken, an item just blocked
        // would look unseen and its stored name would be written back.
        for (QTreeWidget *tree : {FMenuTree, FViewTree})
            forEachNode(tree, [&shown](QTreeWidgetItem *node) {
                if (const QAction *item = MenuItemOf(node))
                    shown << item->objectName();
            });
        QStringList kept;
        // With A, X and x stored, A and B in the trees and only B granted, A is dropped as shown,
        // x as a repeat of X, and the stream becomes "B;X".
        for (const QString &name : DM_ACCESS->LoadStoredNames(FUserID, UnitID()))
            if (!containsName(shown, name) && !containsName(kept, name))
                kept << name;
        kept.sort();
        QString stream = RightStream();
        // The separator is added only after a non-empty stream, so kept names alone do not begin
        // with ";".
        if (!kept.isEmpty())
            stream +=
                (stream.isEmpty() ? QString() : QStringLiteral(";")) + kept.join(QLatin1Char(';'));
        DM_ACCESS->SaveUserAccess(FUserID, UnitID(), stream);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Does nothing without a node, as when the tree has no current item.
void TManUsuariosAcesso::SwitchNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const int image = imageOf(node) == ImageGranted ? ImageBlocked : ImageGranted;
    setSubtree(node, image);
    // Climbs to the root. A granted child grants its parent at once; a blocked one blocks it only
    // when all its siblings are blocked. With a and b granted under P, blocking a leaves P
    // granted, and blocking b as well blocks P. Each step reads the image the previous one left.
    for (QTreeWidgetItem *child = node; QTreeWidgetItem *parent = child->parent(); child = parent) {
        const int state = imageOf(child);
        if (state == ImageGranted) {
            setImage(parent, ImageGranted);
            continue;
        }
        bool same = true;
        for (int i = 0; i < parent->childCount(); ++i)
            same = same && imageOf(parent->child(i)) == state;
        if (same)
            setImage(parent, state);
    }
}

// The button's enabled flag carries the rules worked out in SetState, so a direct call is held to
// them as well.
void TManUsuariosAcesso::FEditButtonClick()
{
    if (!FEditButton->isEnabled())
        return;
    SetState(asEdit);
}

void TManUsuariosAcesso::FCancelButtonClick()
{
    if (ShowDialog(SCancelQuestion, SAnswerHeader, doYesNo, diQuestion, dbNo) != drYes) {
        FocusControlSafely(FMenuTree);
        return;
    }
    // Runs after the reload, even when that throws, so the form does not stay in the edit state.
    Finally browse{[this] { SetState(asBrowse); }};
    LoadRights(false);
}

void TManUsuariosAcesso::FApplyButtonClick()
{
    if (ShowDialog(SApplyQuestion, SAnswerHeader, doYesNo, diQuestion, dbNo) != drYes) {
        FocusControlSafely(FMenuTree);
        return;
    }
    if (!SaveRights()) {
        // A failed save keeps the edit state and the marks, so the user can try again; the state
        // is set before the error is raised.
        SetState(asEdit);
        RaiseValidationIf(SSaveFailed, true, nullptr);
    }
    SetState(asBrowse);
    ShowDialog(SSaved, SInfoHeader, doOk, diInformation, dbOk);
}

// Sets -1 as the modal result; marks changed in the trees are not saved here.
void TManUsuariosAcesso::FCloseButtonClick()
{
    SetModalResultValue(-1);
    SetModalResult(-1);
}

// Closing steps back one state at a time. With several units, closing from edit first asks whether
// to cancel, the next close returns to the unit search, and only a third leaves canClose as it
// came. With a single unit the browse state closes directly.
void TManUsuariosAcesso::QueryClose(QObject *, bool &canClose)
{
    if (FState == asEdit) {
        canClose = false;
        FCancelButtonClick();
    } else if (FState == asBrowse && !FSingleUnit) {
        canClose = false;
        SetState(asSearch);
    }
}

bool TManUsuariosAcesso::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == FMenuTree || watched == FViewTree) && event->type() == QEvent::KeyPress) {
        auto *tree = static_cast<QTreeWidget *>(watched);
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter moves to the other tree if it has nodes, and is consumed in either case.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QTreeWidget *other = tree == FMenuTree ? FViewTree : FMenuTree;
            if (other->topLevelItemCount() > 0)
                other->setFocus();
            return true;
        }
        // Space is consumed in every state but changes rights only in asEdit.
        if (key == Qt::Key_Space) {
            if (FState == asEdit)
                SwitchNode(tree->currentItem());
            return true;
        }
    }
    return TTPLDataForm::eventFilter(watched, event);
}
