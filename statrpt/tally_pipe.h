// TallyPipe: the kept lines of the pass on their way to the tally, which
// takes them on a second thread while the pass reads on. Reading and
// matching a line costs the same whatever the selection; what the tally
// does with a kept line (reading its numbers, coding an export record)
// grows with the devices selected, and on its own processor it no longer
// adds to the time of the pass.
//
// Each kept line is copied into a batch, since the reader's buffer moves
// on; full batches go to the thread, which gives them to the tally in the
// order they were added. A pass that keeps less than a batch starts no
// thread: Finish gives the lines to the tally on the calling thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "statrpt/stat_tally.h"
#include "statrpt/stream_line.h"

// Its own cache lines, like the tally's: only the pass writes them, but
// for the few fields shared with the thread, which have lines apart.
class alignas(kCacheLine) TallyPipe {
public:
    // `batchSize`: bytes of a batch (raised to hold the longest line).
    explicit TallyPipe(StatTally& tally, size_t batchSize = kBatchSize);
    // Stops the thread; lines not yet tallied are dropped.
    ~TallyPipe();
    TallyPipe(const TallyPipe&) = delete;
    TallyPipe& operator=(const TallyPipe&) = delete;

    // One kept line, as StatTally::Add takes it.
    void Add(const KeptLine& line);
    // Every line added is in the tally once this returns. What the tally
    // threw on the thread (running out of memory) is thrown here.
    void Finish();
    // True once a batch went to the thread.
    bool Threaded() const { return worker.joinable() || handed > 0; }

    static constexpr size_t kBatchSize = 1 << 20;
    static constexpr size_t kBatches = 4;  // batches filled or tallied at once
    // The longest entry of a batch: a head, a new device's name, and the
    // rest of a line.
    static constexpr size_t kLargestEntry = 16 + kNameLimit + kLinePieceLimit + 4;

private:
    struct AlignedDelete {
        void operator()(char* bytes) const { operator delete[](bytes, std::align_val_t{kCacheLine}); }
    };

    // Gives the batch being filled to the thread (starting it at the first
    // batch) and waits for a free one; or, without a thread, tallies it.
    void HandOver();
    // The tail's entries end the batch being filled.
    void CloseBatch();
    void Tally(const char* batch, size_t size);
    void Work();

    StatTally& tally;
    size_t batchSize;
    std::unique_ptr<char[], AlignedDelete> buffers[kBatches];
    size_t sizes[kBatches] = {};
    char* filling = nullptr;  // the batch being filled
    size_t filled = 0;        // its bytes used: whole lines until handed over
    bool alone = false;       // no thread could be started: tally here
    // The entries not yet in the batch: below one line between calls.
    alignas(kCacheLine) char tail[kLargestEntry + 2 * kCacheLine];
    size_t tailUsed = 0;

    // Shared with the thread, on lines of their own.
    alignas(kCacheLine) std::mutex mutex;
    std::condition_variable changed;
    uint64_t handed = 0;    // batches given to the thread
    uint64_t tallied = 0;   // batches the thread is done with
    bool closing = false;   // no batch follows
    bool dropping = false;  // batches left are not tallied
    std::exception_ptr failure;
    std::thread worker;
};
