// A message shown on leaving a field, on a failed opening or on an unexpected error comes once
// per user action on a real display: closing it hands the keyboard back to the form (the window
// activated again), which neither repeats the action nor shows the message again, and the form
// is left where the user goes on.
#include "app/tests/display/clientdisplay.h"
#include "commercial/man_mercadoria_imagem.h"
#include "fiscal_reports/viw_monitor_venda.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nmercedit.h"

#include <QTemporaryDir>

namespace {

class MessageOnceTest : public ClientDisplayTest
{
protected:
    // The modal windows seen since `from` whose text contains `text`.
    int shownSince(qsizetype from, const QString &text) const
    {
        int count = 0;
        for (qsizetype i = from; i < road.modals().size(); ++i)
            count += road.modals()[i].text.contains(text) ? 1 : 0;
        return count;
    }

    // `act` runs on `className` once it is in front; the message holding `text` is answered
    // with `button`; then, once the form has the keyboard back where `settled` says, the
    // message was shown once for the action.
    void once(const QString &what, const QString &className, std::function<void(TNForm *)> act,
              const QString &text, const QString &button, std::function<bool(TNForm *)> settled)
    {
        auto from = std::make_shared<qsizetype>(0);
        road.then(what, openIn(className), [this, className, act, from] {
            *from = road.modals().size();
            act(FormNamed(className));
        });
        road.then(
            what + QStringLiteral(": \"") + text + QStringLiteral("\" answered"),
            [this, text, button, from] {
                QWidget *modal = RoadDriver::activeModal();
                return modal && shownSince(*from, text) > 0 && RoadDriver::button(modal, button);
            },
            [button] { RoadDriver::click(RoadDriver::button(RoadDriver::activeModal(), button)); });
        road.then(
            what + QStringLiteral(": the form has the keyboard back"),
            [className, settled] {
                TNForm *form = FormNamed(className);
                return form && InFront(form) && form->window()->isActiveWindow() && settled(form);
            },
            [this, what, text, from] {
                EXPECT_EQ(shownSince(*from, text), 1)
                    << what.toStdString() << ": "
                    << road.modalTexts(*from).join(u'|').toStdString();
            });
    }

    void finish()
    {
        exitProgram();
        EXPECT_EQ(runClient(), 0);
        EXPECT_FALSE(road.failed())
            << road.failure().toStdString()
            << "\nmodal windows: " << road.modalTexts().join(u'|').toStdString();
        EXPECT_TRUE(road.finished());
    }
};

// A search code no register holds: "Não foi possível abrir a manutenção." once, the form
// keeping the keyboard.
TEST_F(MessageOnceTest, FailedOpeningOfTheMaintenance)
{
    struct Case
    {
        const char *menu, *form, *edit;
    };
    const Case cases[] = {
        {"MG_MAN_FABRICANTE_", "TManFabricante", "EDT_CONSULTA_FABRICANTE"},
        {"MG_MAN_FORMA_MKT_", "TManFormaMKT", "EDT_CONSULTA_FORMA_MKT"},
        {"MG_MAN_CONFIGURACAO_PARCELAS_SOROCRED_", "TManConfiguracaoParcelasSorocred",
         "EDT_CONSULTA_CONFIGURACAO"},
    };
    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), false);
    for (const Case &c : cases) {
        const QString form = QLatin1String(c.form);
        const QString edit = QLatin1String(c.edit);
        chooseMenu(QLatin1String(c.menu));
        once(
            form, form,
            [edit](TNForm *f) {
                auto *search = f->findChild<QLineEdit *>(edit);
                RoadDriver::typeOver(search, QStringLiteral("123456789012345"));
                QTest::keyClick(search, Qt::Key_Return);
            },
            QStringLiteral("Não foi possível abrir a manutenção."), QStringLiteral("OK"),
            [](TNForm *f) { return KeyboardIn(f) != nullptr; });
        closeWithEscape(form);
    }
    finish();
}

// The live sales monitor's selection with the base date emptied: store 2 and Tab run the
// search, whose "O preenchimento deste campo é obrigatório." comes once, the date focused.
TEST_F(MessageOnceTest, RequiredDateOfTheSalesMonitor)
{
    const QString form = QStringLiteral("TViwMonitorVenda");
    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), false);
    chooseMenu(QStringLiteral("MG_VIW_MONITOR_VENDA_"));
    once(
        QStringLiteral("the selection, the date emptied"), form,
        [](TNForm *f) {
            auto *monitor = dynamic_cast<TViwMonitorVenda *>(f);
            monitor->EDT_DATA_BASE->SetText(QString());
            RoadDriver::typeOver(monitor->FEditUnit, QStringLiteral("2"));
            QTest::keyClick(monitor->FEditUnit, Qt::Key_Tab);
        },
        QStringLiteral("O preenchimento deste campo é obrigatório."), QStringLiteral("OK"),
        [](TNForm *f) {
            auto *monitor = dynamic_cast<TViwMonitorVenda *>(f);
            return KeyboardIn(f) == monitor->EDT_DATA_BASE && !monitor->FQV_->Active();
        });
    closeWithEscape(form);
    finish();
}

// The live sales monitor's view of store 2, its grid focused: Esc goes back to the selection
// once, the monitor staying open.
TEST_F(MessageOnceTest, EscapeOnTheSalesMonitorsViewGoesBackToTheSelection)
{
    const QString form = QStringLiteral("TViwMonitorVenda");
    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), false);
    chooseMenu(QStringLiteral("MG_VIW_MONITOR_VENDA_"));
    road.then(QStringLiteral("store 2, Tab: the search"), openIn(form), [form] {
        auto *monitor = dynamic_cast<TViwMonitorVenda *>(FormNamed(form));
        RoadDriver::typeOver(monitor->FEditUnit, QStringLiteral("2"));
        QTest::keyClick(monitor->FEditUnit, Qt::Key_Tab);
    });
    road.then(
        QStringLiteral("the view, its grid focused, Esc"),
        [form] {
            auto *monitor = dynamic_cast<TViwMonitorVenda *>(FormNamed(form));
            return monitor && monitor->FQV_->Active() && InFront(monitor) &&
                   KeyboardIn(monitor) == monitor->DBG_CAIXA;
        },
        [form] { QTest::keyClick(KeyboardIn(FormNamed(form)), Qt::Key_Escape); });
    road.then(
        QStringLiteral("the selection, the monitor open"),
        [form] {
            auto *monitor = dynamic_cast<TViwMonitorVenda *>(FormNamed(form));
            return !Main()->FormOf(form) ||
                   (monitor && !monitor->FQV_->Active() && InFront(monitor));
        },
        [form] { EXPECT_NE(Main()->FormOf(form), nullptr) << "Esc closed the monitor"; });
    closeWithEscape(form);
    finish();
}

// The DIEF export's local parameters given and left with Return through the last one: the
// save question once after "Não" (nothing stored, asked again at the next opening) and once
// after "Sim" (stored), the main panel shown.
TEST_F(MessageOnceTest, SaveQuestionOfTheLocalParameters)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Value(QStringLiteral("DELETE FROM tsys_usuario_prefs"));
    const QString form = QStringLiteral("TManExportacaoDIEF");
    const QString question =
        QStringLiteral("Um ou mais parâmetros foram alterados. Deseja salvar agora ?");
    const auto stored = [] {
        return Value(QStringLiteral("SELECT count(*) FROM tsys_usuario_prefs"));
    };
    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), false);
    for (const QString &answer : {QStringLiteral("Não"), QStringLiteral("Sim")}) {
        chooseMenu(QStringLiteral("MG_MAN_EXPORTACAO_DIEF_"));
        // The notice asking for the parameters answered (again while it still shows: a click
        // that comes before its modal loop runs is lost), then the parameter panel.
        auto tried = std::make_shared<QElapsedTimer>();
        road.then(QStringLiteral("the notice answered, the parameters shown"), [form, tried] {
            QWidget *modal = RoadDriver::activeModal();
            if (auto *message = dynamic_cast<Zemora::DescribedDialog *>(modal)) {
                if (!message->describedText().contains(QStringLiteral("parâmetros locais (F4)")))
                    return false;
                if (tried->isValid() && !tried->hasExpired(500))
                    return false;
                tried->start();
                QPointer<QAbstractButton> ok = RoadDriver::button(modal, QStringLiteral("OK"));
                if (ok)
                    QTimer::singleShot(0, ok, [ok] { RoadDriver::click(ok); });
                return false;
            }
            TNForm *f = FormNamed(form);
            auto *destination =
                f ? f->findChild<QWidget *>(QStringLiteral("EDT_DESTINO_ARQUIVO")) : nullptr;
            return InFront(f) && destination && destination->isVisible();
        });
        once(
            QStringLiteral("the parameters, Return, Return: ") + answer, form,
            [&folder](TNForm *f) {
                auto *destination =
                    f->findChild<QLineEdit *>(QStringLiteral("EDT_DESTINO_ARQUIVO"));
                RoadDriver::typeOver(destination, folder.path());
                QTest::keyClick(destination, Qt::Key_Return);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            },
            question, answer,
            [](TNForm *f) {
                auto *destination = f->findChild<QWidget *>(QStringLiteral("EDT_DESTINO_ARQUIVO"));
                return !destination->isVisible();
            });
        road.then(
            QStringLiteral("stored after ") + answer, [] { return true; },
            [stored, answer] {
                EXPECT_EQ(stored(), answer == QLatin1String("Sim") ? QStringLiteral("2")
                                                                   : QStringLiteral("0"));
            });
        closeWithEscape(form);
    }
    finish();
}

// A number of pictures past what the sequence column holds: refused in its edit with one
// message, no error report, the edit keeping the keyboard.
TEST_F(MessageOnceTest, NumberOfPicturesPastItsColumnRefusedOnce)
{
    const QString form = QStringLiteral("TManMercadoriaImagem");
    const int reportsBefore = ErrorReportCount();
    login(QStringLiteral("999"), QStringLiteral("zemora"), QStringLiteral("1"), false);
    chooseMenu(QStringLiteral("MG_MAN_MERCADORIA_IMAGEM_"));
    road.then(QStringLiteral("\"&Novo\""), openIn(form), [form] {
        RoadDriver::click(dynamic_cast<TManMercadoriaImagem *>(FormNamed(form))->BtnNovo);
    });
    road.then(
        QStringLiteral("the goods typed"),
        [form] {
            auto *images = dynamic_cast<TManMercadoriaImagem *>(FormNamed(form));
            return images && InFront(images) && images->EDT_MERCADORIA->hasFocus();
        },
        [form] {
            auto *images = dynamic_cast<TManMercadoriaImagem *>(FormNamed(form));
            RoadDriver::typeOver(images->EDT_MERCADORIA, QStringLiteral("1004"));
            QTest::keyClick(images->EDT_MERCADORIA, Qt::Key_Tab);
        });
    road.then(QStringLiteral("the number focused"), [form] {
        auto *images = dynamic_cast<TManMercadoriaImagem *>(FormNamed(form));
        return images && InFront(images) && images->EDT_QTDE_IMAGENS->hasFocus();
    });
    auto from = std::make_shared<qsizetype>(0);
    road.then(
        QStringLiteral("5123456789012345, Tab"), [] { return true; },
        [this, form, from] {
            *from = road.modals().size();
            auto *images = dynamic_cast<TManMercadoriaImagem *>(FormNamed(form));
            RoadDriver::typeOver(images->EDT_QTDE_IMAGENS, QStringLiteral("5123456789012345"));
            QTest::keyClick(images->EDT_QTDE_IMAGENS, Qt::Key_Tab);
        });
    const QString refused = QStringLiteral(
        "O valor informado em \"Quantidade de Imagens\" é maior do que o campo comporta.");
    road.then(
        QStringLiteral("the refusal answered"),
        [this, from, refused] {
            QWidget *modal = RoadDriver::activeModal();
            return modal && shownSince(*from, refused) > 0 &&
                   RoadDriver::button(modal, QStringLiteral("OK"));
        },
        [] {
            RoadDriver::click(RoadDriver::button(RoadDriver::activeModal(), QStringLiteral("OK")));
        });
    road.then(
        QStringLiteral("the edit has the keyboard back"),
        [form] {
            auto *images = dynamic_cast<TManMercadoriaImagem *>(FormNamed(form));
            return images && InFront(images) && images->window()->isActiveWindow() &&
                   images->EDT_QTDE_IMAGENS->hasFocus();
        },
        [this, from, refused, reportsBefore] {
            EXPECT_EQ(shownSince(*from, refused), 1)
                << road.modalTexts(*from).join(u'|').toStdString();
            int errors = 0;
            for (qsizetype i = *from; i < road.modals().size(); ++i)
                errors += road.modals()[i].className.endsWith(QLatin1String("TEHeader")) ? 1 : 0;
            EXPECT_EQ(errors, 0) << road.modalTexts(*from).join(u'|').toStdString();
            EXPECT_EQ(ErrorReportCount(), reportsBefore);
        });
    road.then(
        QStringLiteral("\"&Cancelar\""), [] { return true; },
        [form] {
            RoadDriver::click(dynamic_cast<TManMercadoriaImagem *>(FormNamed(form))->BtnCancelar);
        });
    closeWithEscape(form);
    finish();
}

} // namespace
