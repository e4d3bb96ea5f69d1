/*
 * Presents a hidden menu as a tree and runs the entry the user picks. The constructor fills the
 * menu and creates the tree and the connector; NFormCreate then gives the connector its source
 * menu and tree before activating it. Enter and a double-click both end in the connector's
 * ExecuteSelected.
 */
#include "shell/users/man_senhas.h"

#include "ui/browse/ntmconnect.h"
#include "ui/graphics/nextctrls.h"

#include <QAction>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

TManSenhas::TManSenhas(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManSenha"));
    setWindowTitle(QStringLiteral("Alterar Senhas"));
    MNU_SENHAS = new QMenuBar(this);
    MNU_SENHAS->setObjectName(QStringLiteral("MNU_SENHAS"));
    // The bar is kept as the source of the entries and is not meant to be seen.
    MNU_SENHAS->hide();
    QMenu *menu = MNU_SENHAS->addMenu(QStringLiteral("Senhas"));
    menu->setObjectName(QStringLiteral("MNU_SENHAS_"));
    const struct
    {
        const char *name;
        const char *caption;
    } entries[] = {{"TSYS_SN_OUTROS_MOV", "Outros Movimentos"},
                   {"TSYS_SN_OUTROS_MOV_CUST", "Outros Movimentos Custo"},
                   {"TSYS_SN_ANALISE", "Pedido"},
                   {"TSYS_SN_EQUACAO_ESTOQUE", "Equação de Estoque"}};
    for (const auto &e : entries)
        menu->addAction(QString::fromUtf8(e.caption))->setObjectName(QLatin1String(e.name));

    TreeView = new QTreeWidget(FClientConteinerPanel);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    FClientConteinerPanel->layout()->addWidget(TreeView);
    FTMConnect = new TNTMConnect(this);
    FTMConnect->setObjectName(QStringLiteral("FTMConnect"));
    TreeView->installEventFilter(this);
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this,
            [this] { FTMConnect->ExecuteSelected(); });
    resize(420, 320);
}

void TManSenhas::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    FFitToScreen = false;
    FTMConnect->SetSourceMenu(MNU_SENHAS);
    FTMConnect->SetSourceTree(TreeView);
    FTMConnect->SetActive(true);
    // Expanding affects the items that exist at this moment, so it has to follow the activation.
    TreeView->expandAll();
}

// Handles both the main and the keypad Enter key. Returning true consumes the key, so the tree
// does not process it as well; other events go on to the base class.
bool TManSenhas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FTMConnect->ExecuteSelected();
            return true;
        }
    }
    return TTPLDataForm::eventFilter(watched, event);
}
