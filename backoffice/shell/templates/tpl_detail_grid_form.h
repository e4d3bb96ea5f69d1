#pragma once

#include "shell/templates/tpl_custom_detail_form.h"

class QFrame;
class TNDBGrid;

// The cached detail with a read-only grid of its rows under the record panel: Enter on the
// grid edits, Insert adds, Delete deletes; the last remaining row is kept unless allowed.
class TTPLDetailGridForm : public TTPLCustomDetailForm
{
public:
    explicit TTPLDetailGridForm(QWidget *owner = nullptr);

    void NFormCreate() override;
    void LoadResources() override;
    void ExecuteAction(quint8 action) override;
    void SetMode(quint8 mode) override;

    void NFormKeyDown(int key, Qt::KeyboardModifiers shift);

    // Settings (descendants set them after the inherited create handler).
    bool AllowDeleteLast = false;
    QString DeleteMessage; // empty: SCannotDelete

    TNDBGrid *FGrid;
    QFrame *FGridBevel;

    // Unit texts.
    QString SCannotDelete;
};
