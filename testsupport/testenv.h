#pragma once

#include <QString>

#include <functional>

// Where the test servers are, read from the environment that scripts/test.sh exports (with the
// local defaults of scripts/servers.sh when a test binary is started by hand).
namespace TestEnv {
// The variable `name` of the environment, else of var/servers.env, else `fallback`.
QString setting(const char *name, const QString &fallback);
QString sourceDir();
QString pgHost();
int pgPort();
QString pgUser();
QString pgPassword();
// The SQL command tool's role and its password (setup.sh makes the role).
QString pgConsultaUser();
QString pgConsultaPassword();
QString fbHost();
QString fbUser();
QString fbPassword();
QString fbDir(); // folder the Firebird server can create database files in

// Runs `fn` after the last test, before the application object goes away.
void atTestExit(std::function<void()> fn);
void runExitHandlers();

// Runs a program and returns its exit code; stdout and stderr go to `output`.
int runProcess(const QString &program, const QStringList &args, const QByteArray &input,
               QByteArray *output, const QStringList &extraEnv = {});
} // namespace TestEnv
