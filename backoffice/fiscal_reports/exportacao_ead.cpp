/*
 * Runs a state export from start to end: a stored procedure prepares a work table, its lines are
 * gathered into one Windows-1252 body per file number, and each body is written with a closing EAD
 * line that signs it. RunStateExport drives the steps and turns failures into validation messages,
 * WriteExportFiles splits the lines into files, and WriteSignedFile asks EadSignature for the RSA
 * result computed with GMP. The key is read only when a file is about to be saved, so a missing or
 * refused key stops the run after the procedure has already done its work.
 */
#include "fiscal_reports/exportacao_ead.h"

#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/db/nstoredproc.h"
#include "core/silentabort.h"
#include "fiscal_reports/man_exportacao_sintegra_erros.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include <gmp.h>

#include <stdexcept>

namespace {

// The order by file number comes first because WriteExportFiles closes a file as soon as the
// number changes; unsorted rows would write the same name more than once. The two pieces cover the
// first 400 characters of the text.
const QString SQL_LINES =
    QStringLiteral("SELECT RFIS_TIPO, RFIS_ARQUIVO, SUBSTR(RFIS_TEXTO,1,200) TEXTO1, "
                   "SUBSTR(RFIS_TEXTO,201,200) TEXTO2 FROM %1 WHERE RFIS_TIPO <> 'ERR' "
                   "ORDER BY RFIS_ARQUIVO, RFIS_TIPO, RFIS_LINHA");

const QString SGerandoDados = QStringLiteral("Gerando os dados da exportação...");
const QString SGerandoArquivo =
    QStringLiteral("Gerando o arquivo de exportação Equipamentos ECF...");
const QString SErroProcesso = QStringLiteral("Ocorreu Algum Problema no Processo.");
const QString SSemDados = QStringLiteral("Não Existem dados no Período Informado.");
const QString SNaoConcluido = QStringLiteral("O Processo não foi concluído corretamente.");
const QString SNaoGerado = QStringLiteral("O Arquivo não foi gerado corretamente.");
const QString SSucesso = QStringLiteral("A Exportação foi realizada com sucesso!");
const QString SFinalizada = QStringLiteral("Exportação Finalizada!");

// 256 hexadecimal digits are 128 bytes. The digit count in setHex and the 109 padding bytes in
// EadSignature depend on the same size, so they have to change together.
constexpr int KeyDigits = 256;
constexpr int BlockBytes = 128;

// A 256-digit hexadecimal text as a number; false for anything else.
bool setHex(mpz_t value, const QString &text)
{
    // The pattern is tested first because mpz_set_str alone would also take shorter texts, a minus
    // sign or white space.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{256}$"));
    return hex.match(text).hasMatch() && mpz_set_str(value, text.toLatin1().constData(), 16) == 0;
}

const QString SQuebraRemovida =
    QStringLiteral("Exportação fiscal: %1, linha %2: quebra de linha removida do registro %3");

// A file line: carriage returns and line feeds inside the text removed.
QString clean(QString text)
{
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return text;
}

} // namespace

QString EadKeyFileName()
{
    return QDir::current().filePath(QStringLiteral("../INI/ChaveEAD.txt"));
}

TEadKey ReadEadKey(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(
            QStringLiteral("Chave de assinatura não encontrada: %1").arg(fileName).toStdString());
    QStringList values;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char(';')))
            values << line;
    }
    // With fewer than two values the key stays empty and fails the length check below, so both
    // cases give the same message. Only the length is checked here; the digits themselves are
    // checked by setHex when signing.
    TEadKey key;
    if (values.size() >= 2)
        key = {values.at(0), values.at(1)};
    if (key.Modulus.size() != KeyDigits || key.PrivateExponent.size() != KeyDigits)
        throw std::runtime_error(
            QStringLiteral("Chave de assinatura inválida: %1").arg(fileName).toStdString());
    if (IsPublishedEadKey(key))
        throw std::runtime_error(
            QStringLiteral("A chave de assinatura %1 é a chave de testes, que é pública: os "
                           "arquivos não serão assinados com ela. Instale a chave própria da "
                           "empresa nesse arquivo.")
                .arg(fileName)
                .toStdString());
    return key;
}

bool IsPublishedEadKey(const TEadKey &key)
{
    // SHA-256 of the modulus (upper-case hexadecimal text) of the key pair the tests sign with.
    static const QByteArray published =
        QByteArrayLiteral("2fa327404b4d25ad510a896c58fd9049bc158a41d37dbe7c8dd6b532ce83c683");
    // The modulus is upper-cased before hashing, so a key file in lower case is recognised too.
    // toHex gives lower-case digits, so the constant must stay in lower case.
    return QCryptographicHash::hash(key.Modulus.toUpper().toLatin1(), QCryptographicHash::Sha256)
               .toHex() == published;
}

QString EadSignature(const QByteArray &digestText, const TEadKey &key)
{
    const QByteArray h = QCryptographicHash::hash(digestText, QCryptographicHash::Md5);
    // From the least significant byte up.
    QByteArray block = h;
    // The parts add up to the block size: 16 hash bytes + 1 + 109 + 1 + 1 = 128. The last byte is
    // the most significant one, and being 00 it keeps the number below any modulus whose first
    // byte is not 00.
    block += '\x00';
    block += QByteArray(109, '\xFF');
    block += '\x01';
    block += '\x00';

    mpz_t m, n, d, s;
    mpz_inits(m, n, d, s, nullptr);
    // The modulus must be above zero because mpz_powm divides by it. The error is thrown only
    // after mpz_clears, since these numbers have no destructor to free them.
    const bool valid = setHex(n, key.Modulus) && setHex(d, key.PrivateExponent) && mpz_sgn(n) > 0;
    QString result;
    if (valid) {
        mpz_import(m, size_t(block.size()), -1, 1, 0, 0, block.constData());
        mpz_powm(s, m, d, n);
        // mpz_export writes only the bytes the number needs. The zero-filled buffer keeps the
        // missing ones as 00 at the most significant end, so the text has 256 digits even for a
        // small result; the result is below the modulus and cannot exceed 128 bytes.
        QByteArray out(BlockBytes, '\0');
        size_t count = 0;
        mpz_export(out.data(), &count, -1, 1, 0, 0, s);
        result = QString::fromLatin1(out.toHex().toUpper());
    }
    mpz_clears(m, n, d, s, nullptr);
    if (!valid)
        throw std::runtime_error("Chave de assinatura inválida.");
    return result.leftJustified(KeyDigits, QLatin1Char(' '));
}

void WriteSignedFile(const QString &fileName, const QByteArray &body, const TEadKey &key)
{
    // Only the body is digested; the EAD line is added afterwards and is not covered by its own
    // signature.
    const QByteArray digest =
        QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper();
    const QByteArray bytes =
        body + "EAD" + EadSignature(digest, key).toLatin1() + QByteArrayLiteral("\r\n");
    // Put in place whole, signature line included, or not at all.
    QString error;
    if (!WriteWholeFile(fileName, bytes, &error))
        throw std::runtime_error(error.toStdString());
}

// Unit 7, March 2024 and a run at 14:05:09 give "ECF_TD-REDF_07_202403140509" with the time and
// "ECF_TD-REDF_07_202403" without it. The folder is joined as it stands, so it must end with a
// separator.
QString ExportBaseName(const QString &folder, int unit, const QDate &start, bool addTime,
                       const QTime &runTime)
{
    return folder + QStringLiteral("ECF") + QStringLiteral("_TD-REDF_") +
           QString::number(unit).rightJustified(2, QLatin1Char('0')) + QLatin1Char('_') +
           start.toString(QStringLiteral("yyyyMM")) +
           (addTime ? runTime.toString(QStringLiteral("HHmmss")) : QString());
}

QStringList WriteExportFiles(TNQuery &lines, const QString &baseName)
{
    QStringList names;
    QByteArray body;
    int current = 0, count = 0;
    // The file's lines that had a line break removed (line, record type), for the client's log.
    QList<std::pair<int, QString>> broken;
    // Closes the current file: signs and writes it, then notes its name and logs its removed line
    // breaks. The body, the notes and the line count start afresh for the next file.
    const auto save = [&] {
        const QString name = baseName + QLatin1Char('_') +
                             QString::number(current).rightJustified(4, QLatin1Char('0')) +
                             QStringLiteral(".TXT");
        // The key is read again for every file.
        WriteSignedFile(name, body, ReadEadKey(EadKeyFileName()));
        names << name;
        QStringList notes;
        for (const auto &[line, record] : std::as_const(broken))
            notes << SQuebraRemovida.arg(name).arg(line).arg(record);
        QString error;
        if (!AppendClientLog(notes, &error))
            throw std::runtime_error(error.toStdString());
        body.clear();
        broken.clear();
        count = 0;
    };
    TNField *type = lines.FieldByName(QStringLiteral("RFIS_TIPO"));
    TNField *file = lines.FieldByName(QStringLiteral("RFIS_ARQUIVO"));
    TNField *text1 = lines.FieldByName(QStringLiteral("TEXTO1"));
    TNField *text2 = lines.FieldByName(QStringLiteral("TEXTO2"));
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const int number = file->AsInteger();
        // For file numbers 1, 1, 2 the third row saves "_0001" and the call after the loop saves
        // "_0002". The number is updated only after saving, because save builds the name from it.
        if (!body.isEmpty() && number != current)
            save();
        current = number;
        const QString text = type->AsString() + text1->AsString() + text2->AsString();
        const QString line = clean(text);
        ++count;
        if (line != text)
            broken.append({count, type->AsString().trimmed()});
        body += ToWindows1252(line) + QByteArrayLiteral("\r\n");
    }
    if (!body.isEmpty())
        save();
    return names;
}

void RunStateExport(QWidget *owner, const TStateExport &run)
{
    try {
        Wait.Show(SGerandoDados, false);
        run.Procedure->ExecProc();
        Wait.Hide();
        const QString result = run.Procedure->ParamValue(QStringLiteral("PO_RETORNO")).toString();
        RaiseValidationIf(SErroProcesso, result == QLatin1String("ERRO"), nullptr);
        // With NoDataFileMessage the user gets an alert about the missing data and then the
        // message that no file was made; without it, only the missing data is reported.
        if (result == QLatin1String("NO_DATA_FOUND")) {
            if (run.NoDataFileMessage)
                ShowAlertDialog(SSemDados, DBValidTexts().SHeaderMsg, 0, nullptr);
            RaiseValidationIf(run.NoDataFileMessage ? SNaoGerado : SSemDados, true, nullptr);
        }
        // Any answer but "OK" builds no file.
        RaiseValidationIf(SNaoGerado, result != QLatin1String("OK"), nullptr);
        // Comes before any file is written, so a run stopped by inconsistencies leaves none
        // behind.
        RaiseValidationIf(SNaoConcluido, ShowExportInconsistencies(owner, run.Unit), nullptr);

        Wait.Show(SGerandoArquivo, false);
        TNQuery lines(run.Session, SQL_LINES.arg(run.WorkTable));
        lines.Open();
        const QStringList names = WriteExportFiles(lines, run.BaseName);
        Wait.Hide();
        // Every line adds at least CR LF to a body, so an empty list means that the query returned
        // no rows.
        RaiseValidationIf(SNaoGerado, names.isEmpty(), nullptr);
        QStringList shown;
        for (const QString &name : names)
            shown << QDir::toNativeSeparators(name);
        ShowDialog(SSucesso + QLatin1Char('\r') + shown.join(QLatin1Char('\r')), SFinalizada, doOk,
                   diInformation, dbOk);
    } catch (const SilentAbort &) {
        // Passed on unchanged, without the alert of the next handler; the wait dialog may still be
        // open at this point.
        Wait.Hide();
        throw;
    } catch (const std::exception &e) {
        Wait.Hide();
        // The texts thrown above were made with toStdString, which gives UTF-8, so reading them as
        // UTF-8 keeps the accents.
        ShowAlertDialog(QString::fromUtf8(e.what()), DBValidTexts().SHeaderMsg, 1, nullptr);
        RaiseValidationIf(SNaoGerado, true, nullptr);
    }
}
