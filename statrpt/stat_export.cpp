// The statistics export. Printing the lines is most of the work once the
// log is read; with many devices a second thread prints every other
// device's lines ahead, into pieces that this thread writes out in turn;
// a piece's buffer is handed over, not copied.
#include "statrpt/stat_export.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The pieces printed ahead, oldest first: a device's text, then a piece
// that closes it and says whether it was read whole.
class PrintedAhead {
public:
    struct Piece {
        std::unique_ptr<char[]> text;  // a buffer of StatTally::kPieceRoom bytes
        size_t size = 0;
        bool last = false;  // closes a device
        bool read = true;   // the device was read whole (on its last piece)
    };

    // Waits while kWaiting pieces wait; drops the piece once Stop was called.
    void Push(Piece piece) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return waiting.size() < kWaiting || stopped; });
        if (stopped) return;
        waiting.push_back(std::move(piece));
        changed.notify_all();
    }
    // A piece that closes the printing, whatever waits before it.
    void PushFailure() {
        std::lock_guard<std::mutex> lock(mutex);
        Piece piece;
        piece.last = true;
        piece.read = false;
        waiting.push_back(std::move(piece));
        changed.notify_all();
    }
    // Waits for the oldest piece.
    Piece Pop() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !waiting.empty(); });
        Piece piece = std::move(waiting.front());
        waiting.pop_front();
        changed.notify_all();
        return piece;
    }
    // A written piece's buffer, for a later piece.
    void GiveBack(std::unique_ptr<char[]> text) {
        std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(std::move(text));
    }
    // A buffer for the next piece: a spare one, or a new one.
    std::unique_ptr<char[]> Room() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!spare.empty()) {
                std::unique_ptr<char[]> text = std::move(spare.back());
                spare.pop_back();
                return text;
            }
        }
        return std::unique_ptr<char[]>(new char[StatTally::kPieceRoom]);
    }
    bool Stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopped;
    }
    void Stop() {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }

private:
    static constexpr size_t kWaiting = 32;  // pieces of up to StatTally::kPrintBatch and a line
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> waiting;
    std::vector<std::unique_ptr<char[]>> spare;
    bool stopped = false;
};

// The devices' lines in their order, all printed here. False as soon as a
// device is not read whole; nothing after it is written.
bool WriteDevicesInTurn(StatTally& tally, std::FILE* out) {
    for (uint32_t device = 0; device < tally.DeviceCount(); ++device) {
        if (!tally.WriteExportLines(tally.GroupOfDevice(device), out)) return false;
    }
    return true;
}

// The devices' lines in their order: the even ones printed here, the odd
// ones by a second thread. False as soon as a device is not read whole;
// nothing after it is written. Without a second thread, all are printed
// here.
bool WriteDevicesInTwo(StatTally& tally, std::FILE* out) {
    const uint32_t count = static_cast<uint32_t>(tally.DeviceCount());
    PrintedAhead ahead;
    std::exception_ptr failure;
    std::thread second;
    try {
        second = std::thread([&] {
            try {
                for (uint32_t device = 1; device < count && !ahead.Stopped(); device += 2) {
                    PrintedAhead::Piece closing;
                    closing.last = true;
                    closing.read = tally.WriteExportLines(
                        tally.GroupOfDevice(device), [&](std::unique_ptr<char[]>& text, size_t size) {
                            // The piece is taken as it is, and the printing
                            // goes on in another buffer.
                            PrintedAhead::Piece piece;
                            piece.text = std::move(text);
                            piece.size = size;
                            text = ahead.Room();
                            ahead.Push(std::move(piece));
                        });
                    ahead.Push(std::move(closing));
                }
            } catch (...) {
                failure = std::current_exception();
                ahead.PushFailure();
            }
        });
    } catch (const std::system_error&) {
        return WriteDevicesInTurn(tally, out);
    }
    bool read = true;
    for (uint32_t device = 0; device < count && read; ++device) {
        if (device % 2 == 0) {
            read = tally.WriteExportLines(tally.GroupOfDevice(device), out);
            continue;
        }
        for (;;) {
            PrintedAhead::Piece piece = ahead.Pop();
            if (piece.last) {
                read = piece.read;
                break;
            }
            std::fwrite(piece.text.get(), 1, piece.size, out);
            ahead.GiveBack(std::move(piece.text));
        }
    }
    ahead.Stop();
    second.join();
    if (failure) std::rethrow_exception(failure);
    return read;
}

}  // namespace

int WriteStatExport(StatRun& run, StatTally& tally, std::FILE* out) {
    return FinishReport(run, tally, out, [&] {
        // deviceList holds the devices in the order of their numbers; a
        // spelling that differs in case prints its group's records again.
        // Text in the temporary file is read through one stream: then one
        // thread prints it all.
        if (tally.DeviceCount() >= 2 && tally.InMemory()) return WriteDevicesInTwo(tally, out);
        return WriteDevicesInTurn(tally, out);
    });
}
