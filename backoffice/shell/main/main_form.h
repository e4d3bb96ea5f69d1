#pragma once

#include "shell/templates/tpl_main_form.h"

class QAction;
struct TMenuEntry;

// The program's main window: the main menu built from the menu table (each item's objectName its
// access key, its Tag the option number) and the empty view menu.
class TMainForm : public TTPLMainForm
{
public:
    explicit TMainForm(const TFormRegistry *registry, QWidget *owner = nullptr);

    void AfterConstruction() override;

    // The click handler of a menu entry.
    void MenuItemClick(const TMenuEntry &entry, QAction *item);
    // Reports that the option is not available yet (a validation failure).
    void desativarMenu();
    // Handlers bound to no menu item.
    void MG_MAN_EDI_EXPORTACAO_ESPHERAClick();
    void Sada1Click();

    // The menu item of `key`; nullptr when none.
    QAction *MenuItem(const QString &key) const;

    QMenuBar *FMainMenu;
    QMenu *FViewMenu;
};
