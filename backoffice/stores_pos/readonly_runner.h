#pragma once

#include <QString>

#include <memory>

class TNQuery;
class TNSession;

// Runs one statement of the SQL command tool without letting it change anything: on a
// connection of its own (no statement can end a transaction of the program's session), inside a
// read-only transaction that is always rolled back, under a statement time-out, and through the
// extended protocol, which accepts a single statement only. The rows go into an in-memory
// dataset whose fields take the result's column types.
class TReadOnlyRunner
{
public:
    // `main`: the session whose connection parameters the runner's own session copies.
    explicit TReadOnlyRunner(const TNSession &main, int timeoutSeconds = 300);
    ~TReadOnlyRunner();
    TReadOnlyRunner(const TReadOnlyRunner &) = delete;
    TReadOnlyRunner &operator=(const TReadOnlyRunner &) = delete;

    // Opens `target` on every row of `sql`; EDatabaseError with the server's text on failure
    // (`target` then closed).
    void Open(const QString &sql, TNQuery &target);

private:
    std::unique_ptr<TNSession> m_session;
    int m_timeoutSeconds;
};
