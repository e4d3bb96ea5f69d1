#pragma once

#include "shell/templates/tpl_man_core.h"

#include <cstddef>
#include <functional>

// What the record templates share of their button bars and page exits.

// The record buttons of the templates' bars and the actions their clicks run.
enum class TTPLBarButton { Edit, New, Delete, Cancel, Apply, Search };
struct TTPLBarAction
{
    TTPLBarButton Button;
    quint8 Action;
};
// The maintenance templates' row and the detail templates' row.
inline constexpr TTPLBarAction ManBarActions[] = {
    {TTPLBarButton::Edit, 3},   {TTPLBarButton::New, 0},   {TTPLBarButton::Delete, 4},
    {TTPLBarButton::Cancel, 5}, {TTPLBarButton::Apply, 6}, {TTPLBarButton::Search, 1}};
inline constexpr TTPLBarAction DetailBarActions[] = {{TTPLBarButton::Edit, 2},
                                                     {TTPLBarButton::New, 0},
                                                     {TTPLBarButton::Delete, 3},
                                                     {TTPLBarButton::Cancel, 4},
                                                     {TTPLBarButton::Apply, 5}};
// Adds the buttons of `row` to the form's FButtonsPanel in their order, each into its member
// (FEditButton, FNewButton, ...) and running the form's ExecuteAction with its action.
template <class Form, std::size_t N>
void ManBarButtons(Form &form, const TTPLBarAction (&row)[N],
                   const QString &applyCaption = QStringLiteral("Gr&avar"))
{
    for (const TTPLBarAction &entry : row) {
        const quint8 action = entry.Action;
        auto add = [&form, action](TNSpeedButton *&member, const char *name,
                                   const QString &caption) {
            member = ManButton(form.FButtonsPanel, name, caption,
                               [&form, action] { form.ExecuteAction(action); });
        };
        switch (entry.Button) {
        case TTPLBarButton::Edit:
            add(form.FEditButton, "FEditButton", QStringLiteral("&Editar"));
            break;
        case TTPLBarButton::New:
            if constexpr (requires { form.FNewButton; })
                add(form.FNewButton, "FNewButton", QStringLiteral("&Novo"));
            break;
        case TTPLBarButton::Delete:
            if constexpr (requires { form.FDeleteButton; })
                add(form.FDeleteButton, "FDeleteButton", QStringLiteral("E&xcluir"));
            break;
        case TTPLBarButton::Cancel:
            add(form.FCancelButton, "FCancelButton", QStringLiteral("&Cancelar"));
            break;
        case TTPLBarButton::Apply:
            add(form.FApplyButton, "FApplyButton", applyCaption);
            break;
        case TTPLBarButton::Search:
            if constexpr (requires { form.FSearchButton; })
                add(form.FSearchButton, "FSearchButton", QStringLiteral("Cons&ultar"));
            break;
        }
    }
}

// Does what PageExitStep decides: `apply`, `refocus`, or `nextPage`.
void RunPageExit(const QTabWidget *pages, bool enter, bool canApply,
                 const std::function<void()> &apply, const std::function<void()> &refocus,
                 const std::function<void()> &nextPage);
