// The floor of a cold start: a bare Qt program that opens a QPSQL connection, runs one query and
// shows a dialog of the login dialog's size. Arguments: host port database user password.
#include <QApplication>
#include <QDialog>
#include <QSqlDatabase>
#include <QSqlQuery>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    db.setHostName(args[1]);
    db.setPort(args[2].toInt());
    db.setDatabaseName(args[3]);
    db.setUserName(args[4]);
    db.setPassword(args[5]);
    if (!db.open())
        return 1;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM tsys_usuario")) || !query.next())
        return 1;
    QDialog dialog;
    dialog.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dialog.setFixedSize(960, 651);
    dialog.show();
    return app.exec();
}
