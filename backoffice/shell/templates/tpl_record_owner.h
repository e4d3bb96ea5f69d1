#pragma once

#include <functional>

class QWidget;

// A form whose record its detail forms, side buttons and dialogs may change: they change it
// only as the form's own buttons would, for the user logged in.
class TTPLRecordOwner
{
public:
    virtual ~TTPLRecordOwner() = default;
    // True while an edit or insert of the record is under way, or when the record in browse may
    // be edited (Edit enabled by the permission mask and the form's own rules).
    virtual bool MayChangeRecord() = 0;
};

// The record owner above `form` (its master: the nearest parent that is one); null without.
TTPLRecordOwner *RecordOwnerAbove(const QWidget *form);
// Whether `form` (a detail or dialog of a record) may change its master's record: true when
// it has no master.
bool MasterAllowsChange(const QWidget *form);
// A change through `form` that its master refuses: the silent abort.
void CheckMasterAllowsChange(const QWidget *form);
// The rule a maintenance form answers MayChangeRecord by: in browse (state 1) whether its Edit
// button is enabled once `refreshButtons` has run; during an edit or insert (2, 3) yes; else no.
bool MayChangeInState(int state, const std::function<void()> &refreshButtons,
                      const QWidget *editButton, const QWidget *buttonsPanel);
