#pragma once

#include <QtGlobal>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace beamlet::io {

// Runs `job` on the process-wide I/O worker thread. Jobs run one at a time, in the order posted,
// so the jobs of one file never overtake each other. Jobs still queued when the application
// object is destroyed are dropped.
void post(std::function<void()> job);

// Runs `done` on the main thread's event loop. Callable from any thread.
void postToMain(std::function<void()> done);

namespace detail {

template <typename R>
struct JobState {
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    std::optional<Stored> result;
    std::exception_ptr error;
    bool done = false;  // main thread only
    std::coroutine_handle<> waiter;
};

}  // namespace detail

// A job started on the worker. `co_await` it on the main loop for its result (or exception).
// Dropping it without awaiting is fine: the job still runs, its result is discarded.
template <typename R>
class Job {
public:
    explicit Job(std::shared_ptr<detail::JobState<R>> state) : m_state(std::move(state)) {}

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) { m_state->waiter = waiter; }
    R await_resume() {
        m_state->waiter = nullptr;
        if (m_state->error) std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<R>) return std::move(*m_state->result);
    }

private:
    std::shared_ptr<detail::JobState<R>> m_state;
};

// Starts fn on the worker at once. The function object is destroyed on the main thread once the
// job is done, so whatever it captured (open files, buffers) is released there.
template <typename F>
auto run(F fn) -> Job<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    auto state = std::make_shared<detail::JobState<R>>();
    auto shared = std::make_shared<F>(std::move(fn));
    post([state, shared]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                (*shared)();
                state->result.emplace(true);
            } else {
                state->result.emplace((*shared)());
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        postToMain([state, fn = std::move(shared)]() mutable {
            fn.reset();
            state->done = true;
            if (auto waiter = std::exchange(state->waiter, nullptr)) waiter.resume();
        });
    });
    return Job<R>(std::move(state));
}

}  // namespace beamlet::io
