// The state of one report run, shared by the job, its worker thread and
// its preview window: the run's phase and progress as atomics, the
// finished document or the error under a mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "reportengine/report_model.h"

namespace reportengine {

struct RunState {
    std::atomic<int16_t> state{1};          // JobStatus values of engine.h
    std::atomic<long long> rowsRead{0};
    std::atomic<long long> rowsSelected{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};      // the worker is done

    std::mutex mutex;                       // guards the fields below
    std::shared_ptr<const ReportDocument> document;  // set when completed
    int16_t errorCode = 0;
    std::string errorText;
};

}  // namespace reportengine
