#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Bounds a wait that the waiting thread can't bound itself (a network call that gets no answer
// and no reset): armed with a time limit, it calls `aoEstourar` on its own thread once the limit
// passes without a new armar() or desarmar(). The callback must make the blocked call fail
// (TConexaoBanco::cancelar).
class TVigia
{
public:
    TVigia(std::chrono::milliseconds limite, std::function<void()> aoEstourar);
    ~TVigia();
    TVigia(const TVigia &) = delete;
    TVigia &operator=(const TVigia &) = delete;

    // Starts, or restarts, the limit from now; clears estourou().
    void armar();
    // The same with a new limit.
    void armar(std::chrono::milliseconds limite);
    // Stops the limit; a call of the limit's function under way is waited for. Not from that
    // function.
    void desarmar();
    // Whether the limit passed since the last armar().
    bool estourou() const { return m_estourou.load(); }
    std::chrono::milliseconds limite() const { return m_limite.load(); }
    // When the limit passes (time_point::max() while unarmed, and once it passed).
    std::chrono::steady_clock::time_point prazo() const;

private:
    void vigiar(std::stop_token parada);

    std::atomic<std::chrono::milliseconds> m_limite;
    std::function<void()> m_aoEstourar;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::chrono::steady_clock::time_point m_prazo; // max(): unarmed
    std::atomic<bool> m_estourou{false};
    bool m_disparando = false; // the limit's function runs
    std::jthread m_thread;
};
