/*
 * Maps the step that PageExitStep picks for leaving a page to one of three callbacks; on None
 * nothing runs and the page stays as it is.
 */
#include "shell/templates/tpl_man_bar.h"

void RunPageExit(const QTabWidget *pages, bool enter, bool canApply,
                 const std::function<void()> &apply, const std::function<void()> &refocus,
                 const std::function<void()> &nextPage)
{
    switch (PageExitStep(pages, enter, canApply)) {
    case TTPLPageExit::Apply:
        apply();
        break;
    case TTPLPageExit::Refocus:
        refocus();
        break;
    case TTPLPageExit::NextPage:
        nextPage();
        break;
    case TTPLPageExit::None:
        break;
    }
}
