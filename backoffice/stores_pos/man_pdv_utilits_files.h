#pragma once

#include "shell/templates/tpl_man_form.h"

#include <QStringList>

class TNDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;
class QPushButton;

// A file converted to base64 and cut into the pieces stored as rows.
struct TPdvFileContent
{
    QString Name;      // without folder
    QString Extension; // with its dot
    QString Md5;       // of the whole file, upper-case hex
    QStringList Pieces;
};

// Cuts a base64 text into pieces of 250 characters; once 251 or fewer remain they form the last.
QStringList SplitPdvFilePieces(const QString &text);

// The files kept for the PDVs (TPDV_UTILITS_FILES): a file is loaded from disk, converted to
// base64 by the outside library base64dll.dll and written as numbered rows under its code.
class TManPdvUtilitsFiles : public TTPLManSingleForm
{
public:
    explicit TManPdvUtilitsFiles(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ExecuteAction(quint8 action) override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void SetMode(quint8 mode) override;

    // Loads a file chosen in the file dialog ("Carre&gar Arquivo").
    void LoadFile();

    TNKeyEdit *EDT_CONSULTA_ARQUIVO;
    TNKeyProvider *KP_ARQUIVO;
    TNQuery *QS_ARQUIVO;
    TNDBEdit *EDT_TPDV_UNIDADE, *EDT_TPDV_CODIGO, *EDT_TPDV_MD5, *EDT_TPDV_DESCRICAO,
        *EDT_TPDV_EXTENSAO;
    TNTagDBEdit *EDT_TPDV_ATIVO;
    TNTagProvider *TAG_ATIVO;
    QPushButton *FLoadButton;

private:
    void checkCode(bool unique);
    void apply();
    void deleteFile();
    // The base64 text of `path` through base64dll.dll; false when nothing was converted.
    bool convert(const QString &path, QString &base64);
    QString code() const;

    bool FLoaded = false;
    TPdvFileContent FContent;
};
