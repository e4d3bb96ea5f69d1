/*
 * Builds the main window's menus from a table and turns item clicks into opened forms. The
 * constructor creates the tree, AfterConstruction hands it to the base class, and MenuItemClick
 * reads the clicked row's flags to pick a modal or ordinary opening.
 */
#include "shell/main/main_form.h"

#include "shell/main/menutable.h"
#include "ui/edits/ndbvalid.h"
#include "ui/graphics/nuiclasses.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

TMainForm::TMainForm(const TFormRegistry *registry, QWidget *owner) : TTPLMainForm(registry, owner)
{
    setObjectName(QStringLiteral("MainForm"));
    FMainMenu = new QMenuBar(this);
    FMainMenu->setObjectName(QStringLiteral("MainMenu"));
    FViewMenu = new QMenu(this);
    FViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    SetTag(FViewMenu, 14);

    QHash<QString, QMenu *> groups;
    // A group's row must precede its children's: with its parent not yet in the hash, a group
    // lands on the menu bar, and a leaf needs a non-null parent.
    for (const TMenuEntry &entry : MainMenuTable()) {
        QMenu *parent = groups.value(entry.Parent);
        QAction *item = nullptr;
        if (entry.IsGroup()) {
            QMenu *menu =
                parent ? parent->addMenu(entry.Caption) : FMainMenu->addMenu(entry.Caption);
            menu->setObjectName(entry.Key + QStringLiteral("Menu"));
            groups.insert(entry.Key, menu);
            item = menu->menuAction();
        } else {
            item = parent->addAction(entry.Caption);
            // The lambda holds a reference to the table's row, so the table must outlive the menu
            // items.
            connect(item, &QAction::triggered, this,
                    [this, &entry, item] { MenuItemClick(entry, item); });
        }
        item->setObjectName(entry.Key);
        SetTag(item, entry.Tag);
    }
}

void TMainForm::AfterConstruction()
{
    SetMenus(FMainMenu, FViewMenu);
    TTPLMainForm::AfterConstruction();
}

QAction *TMainForm::MenuItem(const QString &key) const
{
    // The search is recursive, so items in nested submenus are found too, by the object name the
    // constructor set.
    for (QAction *item : FMainMenu->findChildren<QAction *>(key))
        return item;
    return nullptr;
}

void TMainForm::MenuItemClick(const TMenuEntry &entry, QAction *item)
{
    // Nothing returns here, so the raise in desativarMenu is what keeps the form from opening.
    if (entry.Flags & mfNotAvailable)
        desativarMenu();
    QObject *sender = (entry.Flags & mfItemId) ? item : nullptr;
    if (entry.Flags & mfModal)
        ShowModalForm(entry.FormClass, sender);
    else
        OpenForm(entry.FormClass, sender);
}

void TMainForm::desativarMenu()
{
    RaiseValidationIf(QStringLiteral("Opção ainda não disponível!"), true, nullptr);
}

void TMainForm::MG_MAN_EDI_EXPORTACAO_ESPHERAClick()
{
    OpenForm(QStringLiteral("TManEdiExportacaoEsphera"), nullptr);
}

void TMainForm::Sada1Click()
{
    close();
}
