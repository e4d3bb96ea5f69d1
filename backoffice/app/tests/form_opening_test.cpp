// Every registered form opened as a user opens it in the program's main window: through its menu
// item, or through OpenForm when no menu item names it; then closed with Esc.
#include "app/startup.h"
#include "app/tests/menuwalk.h"
#include "core/db/nfield.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
#include "shell/main/sys_framework.h"
#include "shell/modules/dm_access.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/businessfixture.h"
#include "testsupport/contrast.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nmaskedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/tests/rawtitles.h"
#include "ui/helpers/nprocsui.h"
#include "ui/login/nsysconnectiondialog.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class FormOpeningTest : public MenuWalkFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        BusinessFixture::SetUp();
        if (HasFatalFailure())
            return;
        LoginWithEveryMenuItem();
        if (HasFatalFailure())
            return;
        ShowMainWindow();
    }
    // Esc where the focus is, as a user closes the task (clicking the window first when a closed
    // dialog left no window active).
    void pressEscape()
    {
        if (!QApplication::activeWindow())
            showActive(*window);
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window.get(), Qt::Key_Escape);
        letEventsRun();
    }
};

TEST_P(FormOpeningTest, OpensWithoutAnErrorAndClosesWithEscape)
{
    const QString className = QString::fromStdString(GetParam());
    const qsizetype before = presenter->records().size();
    const TMenuEntry *entry = MenuEntryOf(className);
    openAsUser(className, entry);
    if (HasFatalFailure())
        return;

    if (entry && (entry->Flags & mfModal)) {
        // Run modally: the presenter showed and closed it.
        bool shown = false;
        for (qsizetype i = before; i < presenter->records().size(); ++i)
            shown = shown || presenter->records()[i].className == className;
        EXPECT_TRUE(shown) << "no modal window of the class";
        EXPECT_EQ(window->FormOf(className), nullptr);
        return;
    }
    TNForm *task = window->FormOf(className);
    ASSERT_NE(task, nullptr) << "no open form of the class";
    EXPECT_EQ(window->ActiveChild(), task);
    EXPECT_TRUE(task->isVisible());

    // Esc on a parameter panel only leaves the panel; the next one closes the task. A closing
    // form validates nothing: no message window at all.
    const qsizetype beforeClose = presenter->records().size();
    for (int i = 0; i < 2 && window->FormOf(className); ++i)
        pressEscape();
    EXPECT_TRUE(exceptions.isEmpty())
        << "exceptions on closing: " << exceptions.join(u'|').toStdString();
    EXPECT_EQ(windowsShown(beforeClose), QStringList()) << "message windows on closing";
    EXPECT_EQ(window->FormOf(className), nullptr) << "still open after Esc";
}

// The captions of `root`'s visible buttons and labels that are wider than the room their widget
// gives them, as "name "caption": needed > room".
QStringList CutCaptions(QWidget *root)
{
    QStringList cut;
    const auto noMnemonic = [](QString text) {
        text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    };
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        QString text;
        int room = w->contentsRect().width();
        QStringList pieces; // what must fit on one line
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            text = noMnemonic(button->text());
            if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                const auto element = qobject_cast<QCheckBox *>(button)
                                         ? QStyle::SE_CheckBoxContents
                                         : QStyle::SE_RadioButtonContents;
                room = button->style()->subElementRect(element, &option, button).width();
            }
            pieces = text.split(u'\n');
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
                continue;
            // A label shows its '&' as a mnemonic only with a buddy.
            text = label->buddy() ? noMnemonic(label->text()) : label->text();
            room -= 2 * label->margin();
            if (label->indent() > 0)
                room -= label->indent();
            pieces = label->wordWrap() ? text.split(QRegularExpression(QStringLiteral("\\s+")))
                                       : text.split(u'\n');
        } else {
            continue;
        }
        for (const QString &piece : std::as_const(pieces)) {
            const int need = w->fontMetrics().horizontalAdvance(piece);
            if (!piece.isEmpty() && need > room)
                cut << QStringLiteral("%1 \"%2\": %3 > %4")
                           .arg(w->objectName(), piece)
                           .arg(need)
                           .arg(room);
        }
    }
    return cut;
}

// Whether `w` lies inside `ancestor` (or is it).
bool Inside(const QWidget *w, const QWidget *ancestor)
{
    return w && ancestor && (w == ancestor || ancestor->isAncestorOf(w));
}

// The search panel's captions laid out wrong: a caption over nothing, its edit further down than
// a row's spacing (the label mid-height and its edit at the panel's bottom edge).
QStringList MisplacedSearchRows(QWidget &form)
{
    QStringList faults;
    auto *panel = form.findChild<QWidget *>(QStringLiteral("FSearchPanel"));
    if (!panel || !panel->isVisible())
        return faults;
    QList<QWidget *> edits;
    for (QWidget *w : panel->findChildren<QWidget *>())
        if (w->isVisible() && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)) &&
            !qobject_cast<QComboBox *>(w->parentWidget()))
            edits << w;
    const auto inPanel = [panel](QWidget *w) {
        return QRect(w->mapTo(panel, QPoint(0, 0)), w->size());
    };
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect caption = inPanel(label);
        // A caption beside its edit (the unit row) has its edit on its own line.
        bool beside = false;
        int gap = -1;
        for (QWidget *edit : std::as_const(edits)) {
            const QRect e = inPanel(edit);
            if (e.top() <= caption.bottom() && e.bottom() >= caption.top()) {
                beside = true;
                break;
            }
            if (e.top() > caption.bottom() && e.left() <= caption.right() &&
                e.right() >= caption.left()) {
                const int below = e.top() - caption.bottom() - 1;
                if (gap < 0 || below < gap)
                    gap = below;
            }
        }
        if (!beside && gap > 12)
            faults << QStringLiteral("search caption \"%1\" %2 px above its edit")
                          .arg(label->text())
                          .arg(gap);
    }
    return faults;
}

// The data-aware edits and memos that take more characters than their text field holds.
QStringList LongerThanTheirFields(QWidget &form)
{
    QStringList faults;
    const auto check = [&faults](QWidget *control, const TNField *field, int maxLength) {
        if (field && IsTextType(field->DataType()) && field->Size() > 0 &&
            (maxLength <= 0 || maxLength > field->Size()))
            faults << QStringLiteral("%1 takes %2 characters for %3 of %4")
                          .arg(control->objectName())
                          .arg(maxLength)
                          .arg(field->FieldName())
                          .arg(field->Size());
    };
    for (TNCustomDBEdit *edit : form.findChildren<TNCustomDBEdit *>())
        if (!edit->IsMasked())
            check(edit, edit->Field(), edit->MaxLength());
    for (TNCustomDBMemo *memo : form.findChildren<TNCustomDBMemo *>())
        check(memo, memo->Field(), memo->MaxLength());
    return faults;
}

// The controls Tab reaches in `form` (Qt's own rule: shown, enabled, taking Tab focus) that the
// user cannot see: cut to (nearly) nothing by a collapsed or zero-size panel around them. A
// scroll area's content counts as seen: scrolling brings it into view.
QStringList HiddenTabStops(QWidget &form)
{
    constexpr int seen = 4; // pixels each way
    QStringList faults;
    for (QWidget *w : TabOrderList(&form)) {
        // Controls only: the templates' focus stops (thin panels whose entry runs an action)
        // are no place to type or click.
        const bool control = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w) ||
                             qobject_cast<QAbstractSpinBox *>(w) ||
                             qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w);
        if (!control || !w->isVisible() || !w->isEnabled() ||
            (w->focusPolicy() & Qt::TabFocus) == 0 || w->focusProxy() ||
            w->window() != form.window())
            continue;
        QRect area = w->rect();
        for (QWidget *c = w; c != &form && c->parentWidget(); c = c->parentWidget()) {
            QWidget *p = c->parentWidget();
            if (auto *scroll = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
                scroll && scroll->viewport() == p) {
                area = p->rect();
                continue;
            }
            area = area.translated(c->pos()).intersected(p->rect());
            if (area.width() < seen || area.height() < seen) {
                faults << QStringLiteral("Tab reaches %1 (%2), hidden in %3 (%4x%5)")
                              .arg(w->objectName(),
                                   QString::fromLatin1(w->metaObject()->className()),
                                   p->objectName())
                              .arg(p->width())
                              .arg(p->height());
                break;
            }
        }
    }
    return faults;
}

// Every form as its user first meets it: the search panel's captions right above their edits,
// every caption whole, no control Tab reaches hidden; then "&Novo" (where the form has it) shows
// no message window before a key is typed, puts the focus into the record, no control Tab
// reaches is hidden, no data-aware edit takes more than its field and no visible grid column is
// titled with its field's bare name.
TEST_P(FormOpeningTest, LaidOutWholeAndNewAsksNothing)
{
    const QString className = QString::fromStdString(GetParam());
    const TMenuEntry *entry = MenuEntryOf(className);
    QStringList faults;
    const auto inspect = [&](QWidget &form) {
        faults << MisplacedSearchRows(form) << CutCaptions(&form) << HiddenTabStops(form)
               << RawColumnTitles(&form);
        auto *newButton = form.findChild<QAbstractButton *>(QStringLiteral("FNewButton"));
        if (!newButton || !newButton->isVisible() || !newButton->isEnabled())
            return;
        const qsizetype shown = presenter->records().size();
        QTest::mouseClick(newButton, Qt::LeftButton);
        letEventsRun();
        for (const QString &w : windowsShown(shown))
            faults << QStringLiteral("after &Novo: ") + w;
        QWidget *focus = QApplication::focusWidget();
        if (!Inside(focus, &form) || newButton->parentWidget()->isAncestorOf(focus) ||
            Inside(focus, form.findChild<QWidget *>(QStringLiteral("FSearchPanel"))))
            faults << QStringLiteral("after &Novo the focus is on %1")
                          .arg(focus ? focus->objectName() + QStringLiteral(" of ") +
                                           focus->window()->objectName()
                                     : QStringLiteral("nothing"));
        faults << LongerThanTheirFields(form) << HiddenTabStops(form) << RawColumnTitles(&form);
        // Each pick list the new record offers opens with its title.
        for (QLineEdit *edit : form.findChildren<QLineEdit *>()) {
            QAbstractButton *button = nullptr;
            if (auto *tag = dynamic_cast<TNTagDBEdit *>(edit))
                button = tag->Button();
            else if (auto *plain = dynamic_cast<TNTagEdit *>(edit))
                button = plain->Button();
            if (!button || !button->isVisible() || !button->isEnabled() || !edit->isEnabled() ||
                !edit->text().trimmed().isEmpty())
                continue;
            const qsizetype opened = presenter->records().size();
            QTest::mouseClick(button, Qt::LeftButton);
            letEventsRun();
            for (qsizetype i = opened; i < presenter->records().size(); ++i)
                if (presenter->records()[i].className == QLatin1String("TNFSelect") &&
                    presenter->records()[i].header.trimmed().isEmpty())
                    faults
                        << QStringLiteral("the list of %1 opens untitled").arg(edit->objectName());
        }
        if (auto *cancel = form.findChild<QAbstractButton *>(QStringLiteral("FCancelButton"));
            cancel && cancel->isVisible() && cancel->isEnabled()) {
            presenter->answer(QStringLiteral("Sim"));
            QTest::mouseClick(cancel, Qt::LeftButton);
            letEventsRun();
        }
    };
    bool inspected = false;
    const bool modal = entry && (entry->Flags & mfModal);
    if (modal)
        presenter->push([&](QWidget &w) {
            if (w.objectName() == className.mid(1)) {
                inspected = true;
                inspect(w);
            }
        });
    openAsUser(className, entry);
    if (HasFatalFailure())
        return;
    if (modal) {
        EXPECT_TRUE(inspected) << "the modal form was not the first window shown";
    } else {
        TNForm *task = window->FormOf(className);
        ASSERT_NE(task, nullptr) << "no open form of the class";
        inspect(*task);
    }
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join(u'|').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Registered, FormOpeningTest, ::testing::ValuesIn(RegisteredClasses()),
                         FormClassName);

// How `w` reads where it stands in its window: its background (the commonest colour of its
// area; a corner may be a picture's edge) against the pixel that differs most from it.
double ReadingContrast(QWidget *w)
{
    // Cut from the whole window as it is drawn (a grab of a part alone paints the panels behind
    // it apart from their window), without its outermost pixels: a panel's 1 px frame line may
    // run along a widget's edge, and on a vertical gradient, where each row is a colour of its
    // own, that line would tie with the background's rows.
    const QImage shot = w->window()->grab().toImage().copy(
        QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()).adjusted(1, 1, -1, -1));
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    const QColor background = QColor::fromRgb(commonest);
    double best = 1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            best = std::max(best, ContrastRatio(shot.pixelColor(x, y), background));
    return best;
}

// The client's windows outside the forms: the login dialog's unit page and the main window's
// header, as the super user sees them.
class ClientLayoutTest : public BusinessFixture
{
protected:
    void RegisterForms(TFormRegistry &forms) override { ClientStartup::wire(forms); }
};

TEST_F(ClientLayoutTest, TheLoginUnitPageShowsItsTextsWhole)
{
    InstallSessionDialogs(System().Connection);
    System().Connection.Logout();
    QStringList cut;
    int rows = 0;
    presenter->push([&](QWidget &w) {
        auto &login = dynamic_cast<TNFSysConnectionDialog &>(w);
        const auto press = [](QWidget *target, Qt::Key k) {
            target->setFocus();
            QTest::keyClick(target, k);
        };
        login.FUserCodeEdit->setFocus();
        QTest::keyClicks(login.FUserCodeEdit, QStringLiteral("701"));
        press(login.FUserCodeEdit, Qt::Key_Return);
        login.FUserPwrdEdit->setFocus();
        QTest::keyClicks(login.FUserPwrdEdit, QStringLiteral("senha"));
        press(login.FUserPwrdEdit, Qt::Key_Return);
        press(login.btnOk, Qt::Key_Return);
        if (!login.grdUnits->isVisible())
            return;
        cut = CutCaptions(&login);
        // Every cell and title of the unit grid fits its column, with the cell's margins.
        QAbstractItemModel *model = login.grdUnits->model();
        rows = model->rowCount();
        const int margin = login.grdUnits->style()->pixelMetric(QStyle::PM_FocusFrameHMargin,
                                                                nullptr, login.grdUnits) +
                           1;
        const QFontMetrics cells(login.grdUnits->font());
        const QFontMetrics titles(login.grdUnits->horizontalHeader()->font());
        for (int c = 0; c < model->columnCount(); ++c) {
            const int width = login.grdUnits->columnWidth(c);
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            if (titles.horizontalAdvance(title) + 2 * margin > width)
                cut << QStringLiteral("title \"%1\" > %2").arg(title).arg(width);
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->index(r, c).data().toString();
                if (cells.horizontalAdvance(text) + 2 * margin > width)
                    cut << QStringLiteral("cell \"%1\" > %2").arg(text).arg(width);
            }
        }
        press(login.grdUnits, Qt::Key_Escape);
    });
    EXPECT_FALSE(System().Connection.Login());
    EXPECT_EQ(rows, 2); // units 1 and 2 of user 701
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
}

TEST_F(ClientLayoutTest, TheHeaderReadsWholeAndInContrastNormalAndHovered)
{
    ASSERT_TRUE(LoginAs(System().Connection.SuperUserInfo.ID, 1));
    TFormRegistry registry;
    ClientStartup::wire(registry);
    TMainForm window(&registry);
    window.AfterConstruction();
    window.resize(1000, 700);
    showActive(window);
    window.OpenForm(QStringLiteral("TManFornecedor"), nullptr);
    // Until the event loop has nothing left: the layouts and repaints the opening posted.
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents))
            break;
    }
    ASSERT_NE(window.FormOf(QStringLiteral("TManFornecedor")), nullptr);
    ASSERT_FALSE(window.lblCaption->text().isEmpty());
    ASSERT_TRUE(window.lblUser->text().startsWith(QStringLiteral("999-")));
    const QStringList cut = CutCaptions(window.pnlHeader);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
    for (QLabel *label : {window.lblUser, window.lblDate, window.lblCaption})
        EXPECT_GE(ReadingContrast(label), 4.5) << label->objectName().toStdString();

    for (TNTileImageButton *button :
         {window.btnPrev, window.btnHome, window.btnNext, window.btnStop}) {
        const std::string name = button->objectName().toStdString();
        EXPECT_GE(ReadingContrast(button), 4.5) << name;
        if (!button->isEnabled())
            continue; // no hover state without a task to go to
        // The hover state from the button's own enter event, wherever the cursor stands.
        const QPointF centre = button->rect().center();
        QEnterEvent enter(centre, centre, button->mapToGlobal(centre));
        QApplication::sendEvent(button, &enter);
        ASSERT_TRUE(button->MouseInControl()) << name;
        EXPECT_GE(ReadingContrast(button), 4.5) << name << " hovered";
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }
    window.OnClose = nullptr;
    window.OnCloseQuery = nullptr;
}

} // namespace
