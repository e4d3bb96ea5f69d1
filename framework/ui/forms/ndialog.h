#pragma once

#include "ui/forms/nbasedialogform.h"

class QLabel;
class QPushButton;
class TNTilePushButton;

enum TDialogOption { doOk, doOkCancel, doYesNo, doYesNoCancel };
enum TDialogImage { diInformation, diWarning, diQuestion, diStop, diDefault, diNone };
enum TDefaultButton { dbOk, dbCancel, dbYes, dbNo, dbDefault };
enum TDialogResult { drOk, drCancel, drYes, drNo, drNone };
enum TDialogStyle { dsDefault, dsSystem };

// The message box form: header, icon, message and up to three buttons whose captions, positions,
// results and focus follow the option and the default button (see TDialogButtons). The whole box
// is drawn in the scheme colour with white text. Esc does not close it; closing it other than by
// a button leaves drNone.
class TDialog : public TBaseDialogForm
{
public:
    explicit TDialog(QWidget *owner = nullptr);

    TDefaultButton DefaultButton() const { return FDefaultButton; }
    void SetDefaultButton(TDefaultButton value) { FDefaultButton = value; }
    TDialogOption DialogOption() const { return FDialogOption; }
    void SetDialogOption(TDialogOption value) { FDialogOption = value; }
    TDialogStyle DialogStyle() const { return FDialogStyle; }
    void SetDialogStyle(TDialogStyle value) { FDialogStyle = value; }
    TDialogResult DialogResult() const { return FDialogResult; }
    TDialogImage DialogImage() const { return FDialogImage; }
    // Loads DLG_INFO, DLG_WARN, DLG_QUEST or DLG_STOP; diNone and diDefault show none.
    void SetDialogImage(TDialogImage value);
    // The message; the box grows by its wrapped lines (capped at the screen height - 100).
    void SetDialogText(const QString &text);
    void SetDialogHeader(const QString &text) override { TBaseDialogForm::SetDialogHeader(text); }

    QString describedText() const override { return FText; }

    TNTilePushButton *btnLeft;
    TNTilePushButton *btnMid;
    TNTilePushButton *btnRight;
    QLabel *sttMessage;
    QWidget *bvlClientLeft;
    QWidget *bvlClientRight;

    static constexpr int DesignWidth = 784;
    static constexpr int DesignHeight = 169;

protected:
    void LoadTexts() override;
    void showEvent(QShowEvent *event) override;

private:
    void ButtonClick(int index);

    TDefaultButton FDefaultButton = dbDefault;
    TDialogOption FDialogOption = doOk;
    TDialogStyle FDialogStyle = dsDefault;
    TDialogResult FDialogResult = drNone;
    TDialogImage FDialogImage = diNone;
    QString FText;
    QString FCaptions[4]; // yes, no, cancel, ok
};

// Captions, positions, results and focus of the three buttons of a message box.
namespace TDialogButtons {
// Shows and places the buttons for `option` with left edges x1 < x2 < x3 (one button at x3, two
// at x2 and x3), captions yes/no/cancel/ok, and focuses the default one (or `noFocus`).
void Arrange(TDialogOption option, TDefaultButton defaultButton, QPushButton *const buttons[3],
             const QString captions[4], const int x[3], QWidget *noFocus);
// The result of a click on button `index` (0 left, 1 middle, 2 right).
TDialogResult ResultOf(TDialogOption option, int index);
// The button that receives the focus: 0..2, or -1 for none.
int FocusIndex(TDialogOption option, TDefaultButton defaultButton);
} // namespace TDialogButtons

// The framework's message box; diDefault shows the information icon for doOk and the question
// icon otherwise. Modal; the box is freed before returning and pending events are processed.
TDialogResult ShowDialog(const QString &text, const QString &header, TDialogOption option,
                         TDialogImage image, TDefaultButton defaultButton,
                         TDialogStyle style = dsDefault);

// The box of a failed validation: an OK box with the warning (kind 0) or stop (kind 1) icon,
// then the focus goes to focusControl when it can take it.
void ShowAlertDialog(const QString &text, const QString &header, int kind, QWidget *focusControl,
                     TDefaultButton defaultButton = dbDefault);

// Focuses `control`: when its window is visible and enabled it gets the focus, otherwise it
// becomes the window's focus widget. nullptr and controls that cannot take it are ignored.
void FocusControlSafely(QWidget *control);
