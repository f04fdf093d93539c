// The tally pipe. A batch is a run of entries, each a fixed head and the
// bytes of the line the tally needs: the device name when the device is
// new, and the rest of the line.
#include "statrpt/tally_pipe.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "statrpt/short_copy.h"
#include "statrpt/stream_line.h"

namespace {

// The fields that are neighbours in a KeptLine are not neighbours here, so
// the compiler does not join their loads into one wider load, which could
// not take the values the filter has only just stored.
struct EntryHead {
    int32_t date;
    uint16_t restSize;
    uint8_t nameSize;  // 0 unless the device is new
    uint8_t flags;
    int32_t time;
    uint32_t device;
};
static_assert(sizeof(EntryHead) == 16 && alignof(EntryHead) == 4 && kNameLimit <= UINT8_MAX);

constexpr uint8_t kNewDevice = 1;
static_assert(TallyPipe::kLargestEntry >= sizeof(EntryHead) + kNameLimit + kLinePieceLimit + 3);

// The bytes of an entry, a multiple of four.
constexpr size_t EntrySize(size_t nameSize, size_t restSize) {
    return (sizeof(EntryHead) + nameSize + restSize + 3) & ~size_t{3};
}

}  // namespace

TallyPipe::TallyPipe(StatTally& tally, size_t batchSize)
    : tally(tally), batchSize(std::max(batchSize, kLargestEntry)) {
    buffers[0].reset(new (std::align_val_t{kCacheLine}) char[this->batchSize]);
    filling = buffers[0].get();
}

TallyPipe::~TallyPipe() {
    if (worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
            dropping = true;
        }
        changed.notify_all();
        worker.join();
    }
}

void TallyPipe::Add(const KeptLine& line) {
    const size_t nameSize = line.newDevice ? line.nameSize : 0;
    const size_t size = EntrySize(nameSize, line.restSize);
    if (size > batchSize - filled - tailUsed) HandOver();
    // Composed in the tail, which stays in this processor's cache; whole
    // lines of 64 bytes go on to the batch past the cache, since the
    // thread reads them next and would otherwise fetch each one from here.
    char* at = tail + tailUsed;
    // Written in place: a whole head read back from a copy would wait for
    // each of its parts to be stored.
    EntryHead& head = *new (at) EntryHead;
    head.date = line.date;
    head.restSize = static_cast<uint16_t>(line.restSize);
    head.nameSize = static_cast<uint8_t>(nameSize);
    head.flags = line.newDevice ? kNewDevice : 0;
    head.time = line.time;
    head.device = line.device;
    at += sizeof head;
    if (nameSize > 0) {
        std::memcpy(at, line.name, nameSize);
        at += nameSize;
    }
    CopyShort(at, line.rest, line.restSize);
    tailUsed += size;
    if (tailUsed >= kCacheLine) {
        const size_t lines = tailUsed / kCacheLine;
        for (size_t i = 0; i < lines; ++i) StreamLine(filling + filled + i * kCacheLine, tail + i * kCacheLine);
        filled += lines * kCacheLine;
        tailUsed -= lines * kCacheLine;
        std::memcpy(tail, tail + lines * kCacheLine, kCacheLine);  // what is left, less than a line
    }
}

void TallyPipe::Tally(const char* batch, size_t size) {
    KeptLine line;
    for (const char* at = batch; at < batch + size;) {
        EntryHead head;
        std::memcpy(&head, at, sizeof head);
        const char* text = at + sizeof head;
        line.device = head.device;
        line.date = head.date;
        line.time = head.time;
        line.newDevice = (head.flags & kNewDevice) != 0;
        line.name = text;
        line.nameSize = head.nameSize;
        // The head and the name before the rest are readable, which is all
        // the tally's readers of whole words ask of the bytes before it.
        line.rest = text + head.nameSize;
        line.restSize = head.restSize;
        line.restAt = sizeof head + head.nameSize;
        // The tabs the filter found are not passed on: the tally finds
        // them again where it reads numbers, here on its own processor.
        line.restTabs = 0;
        line.restTabsKnown = false;
        tally.Add(line);
        at += EntrySize(head.nameSize, head.restSize);
    }
}

void TallyPipe::CloseBatch() {
    std::memcpy(filling + filled, tail, tailUsed);
    filled += tailUsed;
    tailUsed = 0;
}

void TallyPipe::HandOver() {
    if (!worker.joinable() && !alone) {
        try {
            worker = std::thread(&TallyPipe::Work, this);
        } catch (const std::system_error&) {
            alone = true;
        }
    }
    CloseBatch();
    if (alone) {
        Tally(filling, filled);
        filled = 0;
        return;
    }
    SettleStreamedLines();
    std::unique_lock<std::mutex> lock(mutex);
    sizes[handed % kBatches] = filled;
    ++handed;
    changed.notify_all();
    changed.wait(lock, [&] { return handed - tallied < kBatches; });
    lock.unlock();
    auto& next = buffers[handed % kBatches];
    if (!next) next.reset(new (std::align_val_t{kCacheLine}) char[batchSize]);
    filling = next.get();
    filled = 0;
}

void TallyPipe::Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return tallied < handed || closing; });
        if (tallied == handed) return;  // closing, and nothing left
        const size_t index = tallied % kBatches;
        const bool skip = dropping || failure;
        lock.unlock();
        if (!skip) {
            try {
                Tally(buffers[index].get(), sizes[index]);
            } catch (...) {
                lock.lock();
                failure = std::current_exception();
                lock.unlock();
            }
        }
        lock.lock();
        ++tallied;
        changed.notify_all();
    }
}

void TallyPipe::Finish() {
    if (!worker.joinable()) {
        CloseBatch();
        Tally(filling, filled);
        filled = 0;
        return;
    }
    if (filled + tailUsed > 0) HandOver();
    {
        std::lock_guard<std::mutex> lock(mutex);
        closing = true;
    }
    changed.notify_all();
    worker.join();
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}
