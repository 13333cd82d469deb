#pragma once

#include "platform/foundation/RunLoop.h"

#include <memory>

namespace brontalzel::platform {

// A small thread pool for the work that runs off the main thread.
class BackgroundExecutor {
public:
    static BackgroundExecutor& shared();

    explicit BackgroundExecutor(unsigned threads = 0);  // 0: 2 to 4 by the machine
    ~BackgroundExecutor();                               // drops queued tasks, joins
    BackgroundExecutor(const BackgroundExecutor&) = delete;
    BackgroundExecutor& operator=(const BackgroundExecutor&) = delete;

    void post(Task task);
    // Blocks until no task is queued or running. Returns at once when called
    // from one of this executor's own threads (it could never become idle).
    void waitIdle();
    unsigned threadCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brontalzel::platform
