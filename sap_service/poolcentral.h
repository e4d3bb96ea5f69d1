#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>

// The bound on the service's central connections: a pass takes a place before it opens its
// central connection and gives it back once that connection is closed, so that however many
// stores the service serves, no more connections than places are open at once. Places are
// handed out in the order they were asked for; a pass waits its turn rather than failing. A place
// given back goes straight to the first waiting request, and only its thread is woken.
class TPoolCentral
{
public:
    // A place taken; given back when destroyed. Empty when none was given.
    class Vaga
    {
    public:
        Vaga() = default;
        ~Vaga() { devolver(); }
        Vaga(Vaga &&o) noexcept : m_pool(o.m_pool) { o.m_pool = nullptr; }
        Vaga &operator=(Vaga &&o) noexcept
        {
            if (this != &o) {
                devolver();
                m_pool = o.m_pool;
                o.m_pool = nullptr;
            }
            return *this;
        }
        explicit operator bool() const { return m_pool != nullptr; }
        void devolver();

    private:
        friend class TPoolCentral;
        explicit Vaga(TPoolCentral *pool) : m_pool(pool) {}
        TPoolCentral *m_pool = nullptr;
    };

    TPoolCentral() = default;
    TPoolCentral(const TPoolCentral &) = delete;
    TPoolCentral &operator=(const TPoolCentral &) = delete;

    // Waits until fewer than `tamanho` places are taken and every earlier request was served;
    // an empty place when `parada` was requested or encerrar() was called first.
    Vaga emprestar(int tamanho, std::stop_token parada = {});
    // The service is stopping: requests waiting and later ones get no place.
    void encerrar();
    int emUso() const;
    int aguardando() const;

private:
    // A waiting request, on its thread's stack while it is in the queue.
    struct Pedido
    {
        int limite = 1;
        bool atendido = false; // a place was counted for it
        std::condition_variable_any cv;
    };

    void devolver();
    // Gives the free places to the requests at the head of the queue (mutex held).
    void atender();

    mutable std::mutex m_mutex;
    std::deque<Pedido *> m_fila; // requests waiting, first come first
    int m_emUso = 0;
    bool m_encerrado = false;
};
