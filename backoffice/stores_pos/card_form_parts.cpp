/*
 * Gives the card forms their common pieces: running a stored procedure and judging its text
 * answer, building buttons and editing grids, and opening a query behind a wait window. The
 * helpers work on the form, layout or query passed in, and click handlers are tied to a context
 * object so that they end with it.
 */
#include "stores_pos/card_form_parts.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nstoredproc.h"
#include "shell/templates/tpl_custom_form.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>

int LoggedUserId(TTPLCustomForm &form)
{
    TInstanceUserInfo info;
    form.GetInstanceUserInfo(info);
    return info.UserID;
}

bool RunCardProc(TTPLCustomForm &form, TNStoredProc &proc, const QString &action,
                 const QVariantMap &params, const QString &answer)
{
    proc.SetParam(QStringLiteral("PI_ACAO"), action);
    proc.SetParam(QStringLiteral("PI_USUARIO"), LoggedUserId(form));
    // Set after the two fixed parameters, so an entry named PI_ACAO or PI_USUARIO would replace
    // them.
    for (auto it = params.begin(); it != params.end(); ++it)
        proc.SetParam(it.key(), it.value());
    {
        // The commit comes before the answer is read, so an answer other than "OK" does not roll
        // the work back. The block ends the transaction before the dialog waits for the user; an
        // exception skips the commit and reaches the caller.
        TNTransaction transaction(*form.GetDatabase());
        proc.ExecProc();
        transaction.commit();
    }
    const QString message = proc.ParamValue(answer).toString();
    // The match is exact, so an empty answer also counts as failure.
    if (message == QLatin1String("OK"))
        return true;
    ShowDialog(QStringLiteral("Não foi possível efetuar transação! Mensagem: ") + message,
               QString(), doOk, diInformation, dbOk);
    return false;
}

QVBoxLayout *AddCardClient(TTPLCustomForm &form)
{
    auto *client = new QWidget(form.FClientConteinerPanel);
    auto *root = new QVBoxLayout(client);
    form.FClientConteinerPanel->layout()->addWidget(client);
    return root;
}

QPushButton *AddCardButton(QObject *form, QBoxLayout *box, const char *name, const QString &caption,
                           std::function<void()> onClick)
{
    // parentWidget() is null until the layout sits inside a widget, so `box` must be nested in the
    // client's layout before this call.
    return ManPushButton(box, box->parentWidget(), name, caption, form, std::move(onClick));
}

void OnMarkColumnClick(TNDBGrid *grid, QObject *context, std::function<void()> toggle)
{
    // `toggle` receives no index, so the handler has to find the row itself.
    QObject::connect(grid, &QAbstractItemView::clicked, context,
                     [grid, toggle = std::move(toggle)](const QModelIndex &index) {
                         if (IsMarkColumn(grid, index))
                             toggle();
                     });
}

void SendEscape(QWidget *form)
{
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &escape);
}

TNDBGrid *AddEditGrid(QWidget *parent, QBoxLayout *box, const char *name, TNQuery *query)
{
    auto *grid = ManNamed(new TNDBGrid(parent), name);
    grid->SetDataSet(query);
    grid->SetCellEditing(true);
    grid->SetCanAppend(true);
    box->addWidget(grid, 1);
    return grid;
}

TNSpeedButton *AddSideButton(QWidget *parent, QBoxLayout *box, const char *name,
                             const QString &caption, std::function<void()> onClick)
{
    auto *button = ManNamed(new TNSpeedButton(parent), name);
    button->setText(caption);
    // AddSaveReplicateGrid's handlers hold the form by reference; passing that form as `parent`
    // keeps them from outliving it.
    QObject::connect(button, &QAbstractButton::clicked, parent,
                     ManButtonAction(button, std::move(onClick)));
    box->addWidget(button);
    return button;
}

void OpenWithWait(TNQuery &query, const QString &text)
{
    // The wait window goes away whether the query opens or throws.
    struct Shown
    {
        ~Shown() { Wait.Hide(); }
    } shown;
    // The guard already exists here, so Hide runs even if Show throws.
    Wait.Show(text, false);
    query.Open();
}
