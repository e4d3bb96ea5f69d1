// Every maintenance form that creates records, opened from its menu item by the demo's super user
// over the demo set, walked along its whole road through clicks, keys and the answers of the
// modal presenter: Novo with every required field given a value its column takes (a code from
// its list, today for a date, a fresh key where the key is typed), Gravar, the row read back
// with SQL; Editar of one field, Gravar, nothing else of the row changed; Excluir while a row of
// another table refers to the record, refused with the form's message and the same record shown,
// which Editar then changes; Excluir once the reference is gone; Novo with the key of an existing
// record, refused with the values kept. Nowhere an unexpected error.
#include "app/tests/recordroad.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "shell/templates/tpl_man_form.h"
#include "shell/templates/tpl_man_page_form.h"
#include "ui/browse/nbrowse.h"
#include "ui/browse/nselect.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"

#include "testsupport/centraldb.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <map>
#include <ostream>
#include <string>

namespace {

// The forms that create records but whose road cannot be walked by the generic filling, and why.
// Each walks a road of its own: fiscal_roads_test.cpp (the fiscal printer and the day-close),
// condition_user_roads_test.cpp (the sales condition and the user), single_file_roads_test.cpp
// (the Sorocred configuration and the PDV files).
const std::map<std::string, const char *> &NotWalked()
{
    static const std::map<std::string, const char *> forms{
        {"TManConfiguracaoParcelasSorocred",
         "holds one configuration only (\"Apenas um\"), which the demo set has"},
        {"TManCondicaoVenda", "a new condition needs its instalment plan typed in the modal "
                              "\"Cadastro de Prazos da Condição de Venda\""},
        {"TManEquipamentoECF", "a new fiscal printer needs its totalizer rows typed in its grid"},
        {"TManPdvUtilitsFiles", "a record is a file loaded through the file dialog"},
        {"TManUsuarios", "a new user needs its units chosen in the modal \"Cadastro de Usuário por "
                         "Unidade de Negócio\""},
        {"TManRegistro60M", "a record needs totalizer rows in its grid that sum to its gross sale"},
    };
    return forms;
}

// Tables that refer to a form's record but that the form writes itself with it (in statements
// of its save, not in a query of its own), so a row there does not put the record in use.
const std::map<std::string, const char *> &OwnReferences()
{
    static const std::map<std::string, const char *> forms{
        {"TManProVendaCascata", "tped_promo_casca_sel"},
    };
    return forms;
}

// The field's value as the database prints it, for comparing with `col::text`.
QString AsColumnText(const TNField &field)
{
    const QVariant v = field.Value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return field.AsString().trimmed();
}

bool SameColumnText(const QString &stored, const QString &held)
{
    if (stored == held)
        return true;
    bool a = false, b = false;
    const double x = stored.toDouble(&a), y = QString(held).replace(u',', u'.').toDouble(&b);
    if (a && b)
        return qAbs(x - y) < 1e-9;
    // A timestamp column of a date field.
    return stored.startsWith(held + QStringLiteral(" 00:00:00")) ||
           held.startsWith(stored + QStringLiteral(" 00:00:00"));
}

class RecordRoadTest : public RecordRoadFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    // The catalogue of the record's table.
    void readTable(const ManForm &m)
    {
        table = m.core->KeyTable().toLower();
        if (table.isEmpty()) {
            // A record query without a key provider: the table its insert writes.
            static const QRegularExpression into(QStringLiteral("INSERT\\s+INTO\\s+(\\w+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
            auto *f = dynamic_cast<TTPLManForm *>(m.form);
            auto *p = dynamic_cast<TTPLManPageForm *>(m.form);
            const QString sql = f ? f->FUpdateQM.InsertSQL : p ? p->FUpdateQM.InsertSQL : QString();
            table = into.match(sql).captured(1).toLower();
        }
        if (table.isEmpty())
            return;
        keyColumns =
            ShellValue(QStringLiteral("SELECT string_agg(a.attname, ',' ORDER BY k.i) FROM "
                                      "pg_constraint c, unnest(c.conkey) WITH ORDINALITY k(n, i), "
                                      "pg_attribute a WHERE c.contype = 'p' AND c.conrelid = "
                                      "'%1'::regclass AND a.attrelid = c.conrelid AND a.attnum = "
                                      "k.n")
                           .arg(table))
                .split(u',', Qt::SkipEmptyParts);
        notNull = ShellValue(QStringLiteral("SELECT string_agg(column_name, ',') FROM "
                                            "information_schema.columns WHERE table_schema = "
                                            "'public' AND table_name = '%1' AND is_nullable = "
                                            "'NO' AND column_default IS NULL")
                                 .arg(table))
                      .split(u',', Qt::SkipEmptyParts);
        columns = ShellValue(QStringLiteral("SELECT string_agg(column_name, ',') FROM "
                                            "information_schema.columns WHERE table_schema = "
                                            "'public' AND table_name = '%1'")
                                 .arg(table))
                      .split(u',', Qt::SkipEmptyParts);
    }

    // The column of the record's table `field` shows; empty when it shows none.
    QString columnOf(const TNField &field) const
    {
        const QString origin = field.Origin().trimmed().toLower();
        QString column = field.FieldName().toLower();
        if (!origin.isEmpty()) {
            const qsizetype dot = origin.lastIndexOf(u'.');
            if (dot < 0 || origin.left(dot).section(u'.', -1) != table)
                return {};
            column = origin.mid(dot + 1);
        }
        return columns.contains(column) ? column : QString();
    }

    // The record's key, as a condition on the table's key columns, from the record query.
    QString keyCondition(const TNQuery &record) const
    {
        QStringList terms;
        for (const QString &column : keyColumns) {
            const TNField *field = nullptr;
            for (TNField *f : record.FieldList())
                if (columnOf(*f) == column)
                    field = f;
            if (!field || field->IsNull())
                return {};
            terms << QStringLiteral("%1 = %2").arg(column, Quoted(AsColumnText(*field)));
        }
        return terms.join(QStringLiteral(" AND "));
    }

    // A value the column of `field` takes, typed into `edit`: a code chosen from the edit's
    // list, today for a date, else a text or number for the column. `said` is the message the
    // form refused the last value with; `attempt` counts the refusals of this edit.
    void fill(QWidget *edit, TNField *field, const QString &column, const QString &said = {},
              int attempt = 0)
    {
        if (!Reach(edit))
            return;
        click(edit);
        const auto empty = [edit] {
            if (auto *line = qobject_cast<QLineEdit *>(edit)) {
                line->selectAll();
                QTest::keyClick(line, Qt::Key_Delete);
            } else if (auto *memo = qobject_cast<QPlainTextEdit *>(edit)) {
                memo->selectAll();
                QTest::keyClick(memo, Qt::Key_Delete);
            }
        };
        empty();
        const bool date = dynamic_cast<TNDateDBEdit *>(edit) != nullptr;
        auto *list = edit->findChild<QAbstractButton *>(QStringLiteral("Button"));
        const bool fresh = keyColumns.contains(column) && attempt == 0 &&
                           !said.contains(QLatin1String("não foi cadastrado"));
        if (!date && list && list->isVisible() && list->isEnabled() && !fresh) {
            QTest::mouseClick(list, Qt::LeftButton);
            letEventsRun();
            if (!TextOf(edit).trimmed().isEmpty()) {
                typed[edit] = TextOf(edit);
                return;
            }
            empty();
        }
        if (date) {
            QTest::keyClick(edit, Qt::Key_Home);
            QTest::keyClicks(edit, QDate::currentDate().toString(u"ddMMyyyy"));
        } else {
            QTest::keyClicks(edit, valueFor(edit, field, column, said, attempt));
        }
        typed[edit] = TextOf(edit);
    }

    QString valueFor(QWidget *edit, TNField *field, const QString &column, const QString &said,
                     int attempt)
    {
        const bool number = IsIntegerType(field->DataType()) || IsFloatType(field->DataType());
        int length = field->Size() > 0 ? field->Size() : 30;
        auto *line = qobject_cast<QLineEdit *>(edit);
        if (line && line->maxLength() > 0)
            length = std::min(length, line->maxLength());
        const QString base = hinted(edit, field, column, said, length, number, attempt);
        return keyColumns.contains(column) ? fresh(column, base, length) : base;
    }

    // What the message or the column's name asks for, else a text or number the column takes.
    QString hinted(QWidget *edit, TNField *field, const QString &column, const QString &said,
                   int length, bool number, int attempt) const
    {
        static const QRegularExpression listed(QStringLiteral("válidos são: ([^,. ]+)"));
        if (const QRegularExpressionMatch m = listed.match(said); m.hasMatch())
            return m.captured(1);
        const QString name = said.toUpper() + u' ' + column.toUpper();
        // The message's document before the column's.
        const qsizetype cpf = name.indexOf(QLatin1String("CPF"));
        qsizetype cnpj = name.indexOf(QLatin1String("CNPJ"));
        if (cnpj < 0)
            cnpj = name.indexOf(QLatin1String("CGC"));
        if (cpf >= 0 && (cnpj < 0 || cpf < cnpj))
            return QStringLiteral("52998224725");
        if (cnpj >= 0)
            return QStringLiteral("11222333000181");
        if (name.contains(QLatin1String("CEP")))
            return QStringLiteral("01310100");
        if (name.contains(QLatin1String("INSCR")))
            return attempt == 0 ? QStringLiteral("ISENTO") : QStringLiteral("110042490114");
        if (field->DataType() == TNFieldType::Time || name.contains(QLatin1String("HORA")))
            return QStringList{QStringLiteral("1200"), QStringLiteral("12:00"),
                               QStringLiteral("120000")}
                .value(attempt, QStringLiteral("12:00:00"));
        if (number || said.contains(QLatin1String("número")) ||
            said.contains(QLatin1String("numérico")))
            return QStringLiteral("1");
        auto *line = qobject_cast<QLineEdit *>(edit);
        if (line && line->echoMode() != QLineEdit::Normal)
            return QStringLiteral("senha123");
        if (name.contains(QLatin1String("EMAIL")))
            return QStringLiteral("road@example.com").left(length);
        if (length <= 2)
            return name.contains(QLatin1String("UF")) ? QStringLiteral("SP")
                                                      : QStringLiteral("S").left(length);
        return QStringLiteral("ROAD %1")
            .arg(column.toUpper().section(u'_', -1))
            .left(length)
            .trimmed();
    }

    // A key no stored record holds, near `base`: digits counted up in their width, a number
    // column past its largest value, else "RW" and a count.
    QString fresh(const QString &column, const QString &base, int length) const
    {
        const auto taken = [&](const QString &key) {
            return ShellValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3")
                                  .arg(table, column, Quoted(key))) != QLatin1String("0");
        };
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        if (digits.match(base).hasMatch() && base.size() > 1) {
            const qint64 start = base.toLongLong();
            for (qint64 n = start; n < start + 1000; ++n) {
                const QString key = QStringLiteral("%1").arg(n, base.size(), 10, QChar(u'0'));
                if (!taken(key))
                    return key;
            }
        }
        if (columnTypeIsNumber(column))
            return ShellValue(
                QStringLiteral("SELECT coalesce(max(%1), 0) + 1 FROM %2").arg(column, table));
        for (int n = 1;; ++n) {
            const QString key = QString(QStringLiteral("RW") + QString::number(n)).right(length);
            if (!taken(key))
                return key;
        }
    }
    bool columnTypeIsNumber(const QString &column) const
    {
        const QString type = ShellValue(QStringLiteral("SELECT data_type FROM "
                                                       "information_schema.columns WHERE "
                                                       "table_schema = 'public' AND table_name "
                                                       "= '%1' AND column_name = '%2'")
                                            .arg(table, column));
        return type.contains(QLatin1String("int")) || type == QLatin1String("numeric");
    }

    // Gravar until the form stores the record or no refusal points at a control to fill; true
    // when stored (the form back in "Consultando").
    bool saveFilling(const ManForm &m, const QString &step, QStringList &refusals)
    {
        QHash<QWidget *, int> attempts;
        for (int attempt = 0; attempt < 40; ++attempt) {
            const qsizetype from = presenter->records().size();
            click(m.applyButton);
            noUnexpectedError(from, step);
            if (m.status() == QLatin1String("Consultando"))
                return true;
            const QStringList said = messages(from);
            refusals << said;
            if (QWidget *held = LastValidatedControl())
                refusals << QStringLiteral("(at %1)").arg(held->objectName());
            QWidget *control = LastValidatedControl();
            if (!control || control->window() != m.form->window())
                control = QApplication::focusWidget();
            if (!control || attempts.value(control) >= 3)
                return false;
            const int tried = attempts[control]++;
            if (auto *combo = qobject_cast<QComboBox *>(control)) {
                combo->setCurrentIndex(std::min(tried + 1, int(combo->count()) - 1));
                continue;
            }
            TNField *field = nullptr;
            QWidget *edit = nullptr;
            for (const RecordEdit &e : RecordEditsOf(*m.form, m.record))
                if (e.edit == control || e.edit->isAncestorOf(control)) {
                    field = e.field;
                    edit = e.edit;
                }
            if (field) {
                fill(edit, field, columnOf(*field), said.value(said.size() - 1), tried);
            } else if (auto *line = qobject_cast<QLineEdit *>(control); line && Reach(line)) {
                // An edit of no column of the record (a detail's, a confirmation).
                line->selectAll();
                QTest::keyClick(line, Qt::Key_Delete);
                auto *list = line->findChild<QAbstractButton *>(QStringLiteral("Button"));
                if (list && list->isVisible() && list->isEnabled()) {
                    QTest::mouseClick(list, Qt::LeftButton);
                    letEventsRun();
                }
                if (line->text().trimmed().isEmpty())
                    QTest::keyClicks(line, line->echoMode() != QLineEdit::Normal
                                               ? QStringLiteral("senha123")
                                               : QStringLiteral("1"));
            } else {
                return false;
            }
        }
        return false;
    }

    // A row of a table that refers to the record `condition` names: a copy of one of its rows
    // pointing at the record; else a scratch table's. The statement that takes it away again.
    QString refer(const ManForm &m, const QString &condition, QString &how)
    {
        // The tables the form reads or writes itself (its details, deleted with the record) are
        // no use.
        QString owned;
        for (const TNQuery *q : m.form->findChildren<TNQuery *>()) {
            owned += q->SQL();
            if (const TNUpdateSQL *u = q->UpdateObject())
                owned += u->InsertSQL + u->ModifySQL + u->DeleteSQL;
        }
        owned = owned.toLower();
        const QString constraints = ShellValue(
            QStringLiteral(
                "SELECT string_agg(c.conrelid::regclass::text || '|' || (SELECT "
                "string_agg(a.attname, "
                "',' ORDER BY k.i) FROM unnest(c.conkey) WITH ORDINALITY k(n, i) JOIN pg_attribute "
                "a "
                "ON a.attrelid = c.conrelid AND a.attnum = k.n) || '|' || (SELECT "
                "string_agg(a.attname, ',' ORDER BY k.i) FROM unnest(c.confkey) WITH ORDINALITY "
                "k(n, "
                "i) JOIN pg_attribute a ON a.attrelid = c.confrelid AND a.attnum = k.n), ';') FROM "
                "pg_constraint c WHERE c.contype = 'f' AND c.confrelid = '%1'::regclass AND "
                "c.conrelid <> c.confrelid AND c.confdeltype IN ('a', 'r')")
                .arg(table));
        for (const QString &constraint : constraints.split(u';', Qt::SkipEmptyParts)) {
            const QString referring = constraint.section(u'|', 0, 0);
            // A detail is named after its master.
            const auto own = OwnReferences().find(GetParam());
            if (owned.contains(referring.toLower()) || referring.toLower().startsWith(table) ||
                (own != OwnReferences().end() && referring == QLatin1String(own->second)))
                continue;
            const QStringList from = constraint.section(u'|', 1, 1).split(u',');
            const QStringList to = constraint.section(u'|', 2, 2).split(u',');
            QStringList pairs, match;
            for (qsizetype i = 0; i < from.size(); ++i) {
                const QString value = ShellValue(QStringLiteral("SELECT %1::text FROM %2 WHERE %3")
                                                     .arg(to[i], table, condition));
                pairs << Quoted(from[i]) << Quoted(value);
                match << QStringLiteral("%1 = %2").arg(from[i], Quoted(value));
            }
            try {
                const QString inserted = ShellValue(
                    QStringLiteral(
                        "WITH i AS (INSERT INTO %1 SELECT (jsonb_populate_record(NULL::%1, "
                        "to_jsonb(t) || jsonb_build_object(%2))).* FROM %1 t LIMIT 1 "
                        "RETURNING 1) SELECT count(*) FROM i")
                        .arg(referring, pairs.join(u',')));
                if (inserted == QLatin1String("1")) {
                    how = referring;
                    const QString undo = QStringLiteral("DELETE FROM %1 WHERE %2")
                                             .arg(referring, match.join(QStringLiteral(" AND ")));
                    cleanUps << undo;
                    return undo;
                }
            } catch (const std::exception &) {
                // That table's copy breaks one of its own rules: the next one.
            }
        }
        // No table refers to it, or none took a copy: a scratch table of its key.
        QStringList definitions, values;
        for (const QString &column : keyColumns) {
            definitions << QStringLiteral("%1 %2").arg(
                column, ShellValue(QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM "
                                                  "pg_attribute WHERE attrelid = "
                                                  "'%1'::regclass AND attname = '%2'")
                                       .arg(table, column)));
            values << QStringLiteral("%1").arg(column);
        }
        const QString scratch = QStringLiteral("road_ref_") + table;
        ShellSql(QStringLiteral("CREATE TABLE %1 (%2, FOREIGN KEY (%3) REFERENCES %4 (%3))")
                     .arg(scratch, definitions.join(u','), keyColumns.join(u','), table));
        cleanUps << QStringLiteral("DROP TABLE IF EXISTS ") + scratch;
        ShellSql(QStringLiteral("INSERT INTO %1 SELECT %2 FROM %3 WHERE %4")
                     .arg(scratch, values.join(u','), table, condition));
        how = QStringLiteral("scratch table");
        return QStringLiteral("DELETE FROM ") + scratch;
    }

    // Editar, one text field changed, Gravar; the change checked with SQL, the rest of the row
    // unchanged. False when no field could be changed.
    bool editOneField(const ManForm &m, const QString &condition, const QString &value,
                      const QString &step)
    {
        const qsizetype from = presenter->records().size();
        click(m.editButton);
        noUnexpectedError(from, step);
        EXPECT_EQ(m.status(), QStringLiteral("Editando")) << step.toStdString();
        if (m.status() != QLatin1String("Editando"))
            return false;
        RecordEdit chosen{nullptr, nullptr};
        QString column;
        for (const RecordEdit &e : RecordEditsOf(*m.form, m.record)) {
            const QString c = columnOf(*e.field);
            auto *line = dynamic_cast<TNCustomDBEdit *>(e.edit);
            if (c.isEmpty() || keyColumns.contains(c) ||
                e.field->DataType() != TNFieldType::String || e.field->Size() < 4 ||
                (line && line->IsMasked()) ||
                e.edit->findChild<QAbstractButton *>(QStringLiteral("Button")) ||
                dynamic_cast<TNFloatDBEdit *>(e.edit) || !Reach(e.edit))
                continue;
            chosen = e;
            column = c;
            break;
        }
        if (!chosen.edit) {
            notes << step + QStringLiteral(": no text field to change");
            saying = true;
            click(m.cancelButton);
            return false;
        }
        const QString before = rowText(condition, column);
        click(chosen.edit);
        const QString text = value.left(chosen.field->Size());
        if (auto *line = qobject_cast<QLineEdit *>(chosen.edit)) {
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(chosen.edit)) {
            memo->selectAll();
            QTest::keyClick(memo, Qt::Key_Delete);
        }
        QTest::keyClicks(chosen.edit, text);
        const QString held = TextOf(chosen.edit).trimmed();
        const qsizetype saving = presenter->records().size();
        click(m.applyButton);
        noUnexpectedError(saving, step);
        EXPECT_EQ(m.status(), QStringLiteral("Consultando"))
            << step.toStdString() << ": " << messages(saving).join(u'|').toStdString();
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT rtrim(%1::text) FROM %2 WHERE %3")
                                 .arg(column, table, condition)),
                  held)
            << step.toStdString() << " (" << column.toStdString() << ")";
        EXPECT_EQ(rowText(condition, column), before)
            << step.toStdString() << ": more of the row changed than " << column.toStdString();
        return true;
    }

    QStringList keyColumns, notNull, columns, notes;
    QHash<QWidget *, QString> typed;
};

TEST_P(RecordRoadTest, CreatesEditsRefusesAndDeletesItsRecord)
{
    const std::string name = GetParam();
    const QString className = QString::fromStdString(name);
    const TMenuEntry *entry = MenuEntryOf(className);
    if (entry && (entry->Flags & mfModal))
        GTEST_SKIP() << "a modal window, not a register";
    if (const auto it = NotWalked().find(name); it != NotWalked().end())
        GTEST_SKIP() << "not walked: " << it->second;
    openAsUser(className, entry);
    if (HasFatalFailure())
        return;
    TNForm *task = window->FormOf(className);
    ASSERT_NE(task, nullptr);
    const ManForm m = ManForm::Of(task);
    if (!m.form)
        GTEST_SKIP() << "no maintenance template of records";
    if (!m.newButton->isVisible() || !m.newButton->isEnabled())
        GTEST_SKIP() << "creates no record (no Novo)";
    readTable(m);
    ASSERT_FALSE(table.isEmpty()) << "no table of the record";
    ASSERT_FALSE(keyColumns.isEmpty()) << table.toStdString() << " has no primary key";

    // Novo, every required field filled, Gravar: the row holds what the fields held.
    const qsizetype start = presenter->records().size();
    click(m.newButton);
    noUnexpectedError(start, QStringLiteral("Novo"));
    ASSERT_EQ(m.status(), QStringLiteral("Incluindo"));
    for (const RecordEdit &e : RecordEditsOf(*m.form, m.record)) {
        const QString column = columnOf(*e.field);
        if (!column.isEmpty() && notNull.contains(column) && e.field->IsNull() &&
            TextOf(e.edit).trimmed().isEmpty())
            fill(e.edit, e.field, column);
    }
    QStringList refusals;
    const bool stored = saveFilling(m, QStringLiteral("Novo, Gravar"), refusals);
    ASSERT_TRUE(stored) << "not stored; shown: " << refusals.join(u'|').toStdString() << "; status "
                        << m.status().toStdString();
    const QString condition = keyCondition(*m.record);
    ASSERT_FALSE(condition.isEmpty()) << "the record shows no key";
    ASSERT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, condition)),
              QStringLiteral("1"))
        << condition.toStdString() << "; last row: "
        << ShellValue(
               QStringLiteral("SELECT to_jsonb(t)::text FROM %1 t ORDER BY ctid DESC LIMIT 1")
                   .arg(table))
               .toStdString();
    QHash<QString, QString> held; // column -> the field's value, for the duplicate
    for (const RecordEdit &e : RecordEditsOf(*m.form, m.record)) {
        const QString column = columnOf(*e.field);
        if (column.isEmpty() || !typed.contains(e.edit))
            continue;
        held[column] = typed[e.edit];
        EXPECT_FALSE(e.field->IsNull()) << column.toStdString() << " typed \""
                                        << typed[e.edit].toStdString() << "\" holds nothing";
        const QString stored = ShellValue(QStringLiteral("SELECT rtrim(%1::text) FROM %2 WHERE %3")
                                              .arg(column, table, condition));
        EXPECT_TRUE(SameColumnText(stored, AsColumnText(*e.field)))
            << column.toStdString() << ": stored \"" << stored.toStdString() << "\", typed \""
            << typed[e.edit].toStdString() << "\"";
    }

    // Editar of one field, Gravar.
    editOneField(m, condition, QStringLiteral("EDITADO NA ESTRADA"), QStringLiteral("Editar"));

    // Excluir while in use: refused, the same record shown, and Editar edits that record.
    if (m.deleteButton->isVisible() && m.deleteButton->isEnabled()) {
        QString how;
        const QString unrefer = refer(m, condition, how);
        RecordProperty("reference", how.toStdString());
        const qsizetype deleting = presenter->records().size();
        click(m.deleteButton);
        noUnexpectedError(deleting, QStringLiteral("Excluir in use"));
        const QStringList said = messages(deleting);
        EXPECT_EQ(said.size(), 1) << said.join(u'|').toStdString();
        EXPECT_TRUE(said.join(u'|').contains(m.core->Texts.SCannotDelete))
            << "refused with: " << said.join(u'|').toStdString() << " (reference in "
            << how.toStdString() << ")";
        EXPECT_EQ(
            ShellValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, condition)),
            QStringLiteral("1"));
        EXPECT_EQ(m.status(), QStringLiteral("Consultando"));
        EXPECT_EQ(keyCondition(*m.record), condition) << "another record shown after the refusal";
        editOneField(m, condition, QStringLiteral("EM USO"),
                     QStringLiteral("Editar after the refused delete"));

        // Excluir once free: deleted.
        ShellSql(unrefer);
        const qsizetype freeing = presenter->records().size();
        click(m.deleteButton);
        noUnexpectedError(freeing, QStringLiteral("Excluir"));
        EXPECT_EQ(
            ShellValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, condition)),
            QStringLiteral("0"))
            << "not deleted: " << messages(freeing).join(u'|').toStdString();
    } else {
        notes << QStringLiteral("deletes no record (no Excluir)");
        ShellSql(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, condition));
    }

    // Novo with the key of an existing record, where the key is typed: refused, values kept.
    if (m.core->Settings.AutoKeyMode != 1) {
        const qsizetype from = presenter->records().size();
        click(m.newButton);
        // The key of a stored record that agrees with the key parts the form filled itself.
        QStringList agreed, typedKeys;
        QHash<QString, QWidget *> keyEdits;
        for (const RecordEdit &e : RecordEditsOf(*m.form, m.record)) {
            const QString column = columnOf(*e.field);
            if (!keyColumns.contains(column))
                continue;
            if (Reach(e.edit) && TextOf(e.edit).trimmed().isEmpty())
                keyEdits[column] = e.edit;
            else if (!e.field->IsNull())
                agreed << QStringLiteral("%1 = %2").arg(column, Quoted(AsColumnText(*e.field)));
        }
        for (const QString &column : std::as_const(keyColumns))
            if (keyEdits.contains(column))
                typedKeys << column;
        // Each key as typed: a number with a decimal comma and no trailing zeros.
        QStringList shown;
        for (const QString &column : std::as_const(typedKeys))
            shown << QStringLiteral("CASE WHEN pg_typeof(%1) = 'numeric'::regtype THEN "
                                    "replace(trim_scale(%1::numeric)::text, '.', ',') ELSE "
                                    "%1::text END")
                         .arg(column);
        const QString existing =
            typedKeys.isEmpty()
                ? QString()
                : ShellValue(QStringLiteral("SELECT concat_ws('|', %1) FROM %2 WHERE %3 LIMIT 1")
                                 .arg(shown.join(u','), table,
                                      agreed.isEmpty() ? QStringLiteral("true")
                                                       : agreed.join(QStringLiteral(" AND "))));
        if (typedKeys.isEmpty() || existing.isEmpty()) {
            notes << (typedKeys.isEmpty() ? QStringLiteral("no key typed")
                                          : QStringLiteral("no stored record to duplicate"));
        } else {
            typed.clear();
            for (const RecordEdit &e : RecordEditsOf(*m.form, m.record)) {
                const QString column = columnOf(*e.field);
                const qsizetype k = typedKeys.indexOf(column);
                const QString text = k >= 0 ? existing.section(u'|', k, k) : held.value(column);
                if (text.isEmpty() || !Reach(e.edit))
                    continue;
                click(e.edit);
                if (auto *line = qobject_cast<QLineEdit *>(e.edit)) {
                    line->selectAll();
                    QTest::keyClick(line, Qt::Key_Delete);
                }
                QTest::keyClicks(e.edit, text);
                typed[e.edit] = TextOf(e.edit);
            }
            const qsizetype saving = presenter->records().size();
            const QString rows = ShellValue(QStringLiteral("SELECT count(*) FROM %1").arg(table));
            click(m.applyButton);
            noUnexpectedError(from, QStringLiteral("duplicate key"));
            EXPECT_FALSE(messages(saving).isEmpty()) << "the duplicate key says nothing";
            EXPECT_EQ(m.status(), QStringLiteral("Incluindo"))
                << messages(saving).join(u'|').toStdString();
            for (auto it = typed.cbegin(); it != typed.cend(); ++it)
                EXPECT_TRUE(
                    SameColumnText(QString(TextOf(it.key())).remove(u'.').replace(u',', u'.'),
                                   QString(it.value()).remove(u'.').replace(u',', u'.')))
                    << it.key()->objectName().toStdString() << " typed \""
                    << it.value().toStdString() << "\" now \"" << TextOf(it.key()).toStdString()
                    << "\"";
            EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM %1").arg(table)), rows);
        }
        saying = true;
        click(m.cancelButton);
    }
    if (!notes.isEmpty())
        RecordProperty("notes", notes.join(QStringLiteral("; ")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Roads, RecordRoadTest, ::testing::ValuesIn(RegisteredClasses()),
                         FormClassName);

} // namespace
