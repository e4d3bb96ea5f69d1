#pragma once

#include <QBoxLayout>
#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;
class QPushButton;
class QWidget;
class TNDBGrid;
class TNQuery;
class TNSpeedButton;
class TNStoredProc;
class TTPLCustomForm;

// What the card forms share: their selection procedures, their close button and their
// editing grids with the save and replicate buttons beside them.

// The logged user's id.
int LoggedUserId(TTPLCustomForm &form);

// Runs `proc` with the action, the logged user and `params` in a committed transaction of the
// form's session. True when its output parameter `answer` says "OK"; else that answer is shown
// and the result is false.
bool RunCardProc(TTPLCustomForm &form, TNStoredProc &proc, const QString &action,
                 const QVariantMap &params, const QString &answer);

// The client widget of the card forms, in the form's client panel; returns its layout.
QVBoxLayout *AddCardClient(TTPLCustomForm &form);

// A push button in `box`, a layout already inside the client; a click runs `onClick` while
// `form` lives.
QPushButton *AddCardButton(QObject *form, QBoxLayout *box, const char *name, const QString &caption,
                           std::function<void()> onClick);

// A click on the mark column of `grid` runs `toggle` while `context` lives.
void OnMarkColumnClick(TNDBGrid *grid, QObject *context, std::function<void()> toggle);

// Sends Escape to `form`, as its close button does.
void SendEscape(QWidget *form);

// A grid of `query` edited in its cells, new rows appended, stretched into `box`.
TNDBGrid *AddEditGrid(QWidget *parent, QBoxLayout *box, const char *name, TNQuery *query);

// A button beside the grid; its click runs `onClick` while `parent` lives.
TNSpeedButton *AddSideButton(QWidget *parent, QBoxLayout *box, const char *name,
                             const QString &caption, std::function<void()> onClick);

// The body of the grid forms that save and replicate: the grid FGRD of `query`, edited in its
// cells, and beside it BTN_GRAVAR and BTN_REPLICAR running the form's handlers of the same
// names; returns the buttons' column for the form's own additions.
template <class Form>
QVBoxLayout *AddSaveReplicateGrid(Form &form, QBoxLayout *root, TNQuery *query)
{
    auto *body = new QHBoxLayout;
    root->addLayout(body);
    form.FGRD = AddEditGrid(&form, body, "FGRD", query);
    auto *side = new QVBoxLayout;
    body->addLayout(side);
    form.BTN_GRAVAR = AddSideButton(&form, side, "BTN_GRAVAR", QStringLiteral("Grav&ar"),
                                    [&form] { form.BTN_GRAVARClick(); });
    form.BTN_REPLICAR = AddSideButton(&form, side, "BTN_REPLICAR", QStringLiteral("&Replicar"),
                                      [&form] { form.BTN_REPLICARClick(); });
    return side;
}

// Opens `query` under the wait message `text`.
void OpenWithWait(TNQuery &query, const QString &text);
