#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_data_form.h"

#include <QChar>
#include <QTemporaryDir>

class QLabel;
class QModelIndex;
class TNDBGrid;
class TNEdit;
class TNKeyProvider;
class TNMercEdit;
class TNQuery;
class TNSpeedButton;
class TTPLFocusStrip;

// The numbered pictures of a goods with their descriptions: consult ("C"), new ("N") and edit
// ("E") modes; rows are written with empty pictures as soon as their number is entered, the
// pictures, descriptions and removals by "Gr&avar".
class TManMercadoriaImagem : public TTPLDataForm
{
public:
    explicit TManMercadoriaImagem(QWidget *owner = nullptr);

    void NFormShow() override;

    // The extensions a picture may have, compared as written.
    static bool IsPictureExtension(const QString &extension);

    void SetMode(QChar mode);
    QChar Mode() const { return m_mode; }
    bool Editing() const { return m_editing; }

    void EDT_MERCADORIAValidate(QWidget *edit);
    void PNL_INSERIREnter();
    void GRD_IMAGENSCellClick(const QModelIndex &index);
    void BtnEditarClick();
    void BtnNovoClick();
    void BtnGravarClick();
    void BtnConsultarClick();
    void BtnCancelarClick();
    // The file the preview of the current row is written to.
    QString PreviewFileName() const;

    TNMercEdit *EDT_MERCADORIA;
    TNEdit *EDT_QTDE_IMAGENS;
    TTPLFocusStrip *PNL_INSERIR;
    TNDBGrid *GRD_IMAGENS;
    QLabel *IMG_NAVEGACAO;
    TNSpeedButton *BtnEditar, *BtnNovo, *BtnGravar, *BtnConsultar, *BtnCancelar;
    TNKeyProvider *KP_MERCADORIA_1;
    TNQuery *QS_MERCADORIA_1, *QRY_MERCADORIA_GRID;

private:
    void reopen();
    void showPicture();
    void changePicture();

    QChar m_mode = QLatin1Char('C');
    bool m_editing = false;
    QString m_previewSuffix;
    QTemporaryDir m_previewDir; // the preview files, removed with the form
    TNUpdateSQL m_update;
};
