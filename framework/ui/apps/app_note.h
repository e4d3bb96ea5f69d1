#pragma once

#include "ui/apps/app_base.h"

class QLabel;
class QPlainTextEdit;
class TNTileImageButton;
class TNTileImagePushButton;

// The notepad: plain text files, asking before unsaved text is dropped.
class TNoteForm : public TAppBaseForm
{
public:
    enum TAskResult { SaveFirst, GoOn, Stop };

    explicit TNoteForm(QWidget *owner = nullptr);

    void NewNote();
    // Asks the open dialog for a file and loads it.
    void OpenNote();
    // Asks the save dialog for a name and writes the text; false when cancelled or failed.
    bool SaveNote();
    TAskResult AskSave();

    QString FileName() const { return FFileName; }
    bool Saved() const { return FSaved; }

    // Folder the file dialogs start in (the user's home by default).
    static QString InitialFolder;

    TNTileImagePushButton *FNewButton;
    TNTileImagePushButton *FOpenButton;
    TNTileImagePushButton *FSaveButton;
    QPlainTextEdit *FMemo;
    TNImage *FStatusImage;
    QLabel *FTitle;

protected:
    void LoadTexts() override;

private:
    void SetSaved(bool value);
    void NewClick();
    void OpenClick();
    void SaveClick();
    QString Text(const char *key) const;

    QString FFileName;
    bool FSaved = true;
};

void ExecuteNotepad();
