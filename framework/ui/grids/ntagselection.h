#pragma once

#include "ui/graphics/nuiclasses.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QListWidget;
class QListWidgetItem;
class TNTagProvider;

// The tag check list: a lowered panel holding a flat check list of a tag provider's lines
// ("ID - Name"). The focus given to the panel goes to the list; leaving the list runs the
// field-exit protocol with the panel as sender (OnBeforeExit, then OnValidate while Validate
// stays true). OnClickCheck fires when the user checks or unchecks an item.
//
// Values reach SQL through the quoting helper: quoted ids have their quotes doubled, unquoted
// ones must be numbers in SQL form or the text is refused (EDatabaseError).
class TNCustomTagSelection : public QFrame
{
public:
    using BeforeExitEvent = std::function<void(QWidget *sender, bool &validate)>;
    using NotifyEvent = std::function<void(QWidget *sender)>;
    using ClickCheckEvent = std::function<void(QWidget *sender, int index, bool checked)>;

    explicit TNCustomTagSelection(QWidget *parent = nullptr);
    ~TNCustomTagSelection() override;

    TNTagProvider *TagProvider() const;
    void SetTagProvider(TNTagProvider *provider);
    bool QuoteValue() const { return m_quoteValue; }
    void SetQuoteValue(bool quote) { m_quoteValue = quote; }
    QListWidget *CheckList() const;
    // Colour of the list's background.
    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    BeforeExitEvent OnBeforeExit;
    NotifyEvent OnValidate;
    ClickCheckEvent OnClickCheck;

    int Count() const;
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    void SetAllChecked(bool checked);
    int GetCheckedCount() const;
    // Indexes (from 0) of the checked items joined by ", ".
    QString GetCheckedIndexes() const;
    // Unchecks all, then checks every listed index (comma-separated) that is a number of an
    // item; other entries are skipped. Nothing on an empty list.
    void SetCheckedIndexes(const QString &indexes);
    // "(TextField = id)" per checked item, joined by " OR ", in parentheses when several.
    QString GetFilter() const;

protected:
    virtual void DoBeforeExit(bool &validate);
    virtual void DoClickCheck(int index, bool checked);
    virtual void DoValidate();
    // Raises "TagProvider missing." without a provider.
    void CheckProvider() const;
    QString SqlId(int index) const;

private:
    class CheckListBox;
    friend class CheckListBox;

    QPointer<TNTagProvider> m_tagProvider;
    CheckListBox *m_list = nullptr;
    TColor m_color = clWhite;
    bool m_quoteValue = false;
    bool m_updating = false;
};

class TNTagSelection : public TNCustomTagSelection
{
public:
    using TNCustomTagSelection::TNCustomTagSelection;

    // Fills the list with the provider's lines and selects the first item; raises
    // "TagProvider missing." without a provider.
    void LoadTags();
    // Ids of the checked items in list order (quoted with QuoteValue), joined by ", ".
    QString GetValueList() const;
};
