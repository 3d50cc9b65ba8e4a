#include "util/HelperThreads.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

namespace {

// The pieces of one call of runPieces.
struct Pieces {
    Pieces(const std::function<void(int)>& p, int n) : piece(&p), count(n), unfinished(n - 1) {}
    const std::function<void(int)>* piece;
    int count;
    int next = 1;    // the next piece to take
    int unfinished;  // pieces from 1 on that have not ended
    std::exception_ptr failure;
};

class HelperPool {
public:
    void run(int count, const std::function<void(int)>& piece) {
        Pieces pieces(piece, count);
        {
            std::lock_guard<std::mutex> lock(mutex);
            waiting.push_back(&pieces);
            for (int missing = count - 1 - idle; missing > 0; --missing) {
                try {
                    std::thread(&HelperPool::serve, this).detach();
                } catch (...) {
                    break;  // no thread to be had: the caller takes its pieces
                }
                ++idle;  // counted as parked until it takes a piece
            }
        }
        for (int helper = 1; helper < count; ++helper) workToTake.notify_one();
        runOne(pieces, 0);
        std::unique_lock<std::mutex> lock(mutex);
        while (pieces.next < pieces.count) {
            const int index = take(pieces);
            lock.unlock();
            runOne(pieces, index);
            lock.lock();
            --pieces.unfinished;
        }
        piecesEnded.wait(lock, [&] { return pieces.unfinished == 0; });
        if (pieces.failure) std::rethrow_exception(pieces.failure);
    }

private:
    // Takes the next piece of a call that has some left; the mutex is held.
    int take(Pieces& pieces) {
        const int index = pieces.next++;
        if (pieces.next == pieces.count)
            waiting.erase(std::find(waiting.begin(), waiting.end(), &pieces));
        return index;
    }

    void runOne(Pieces& pieces, int index) {
        try {
            (*pieces.piece)(index);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!pieces.failure) pieces.failure = std::current_exception();
        }
    }

    // A helper's life: take a piece, run it, park again.
    void serve() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workToTake.wait(lock, [&] { return !waiting.empty(); });
            --idle;
            Pieces& pieces = *waiting.front();
            const int index = take(pieces);
            lock.unlock();
            runOne(pieces, index);
            lock.lock();
            ++idle;
            if (--pieces.unfinished == 0) piecesEnded.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable workToTake;
    std::condition_variable piecesEnded;
    std::vector<Pieces*> waiting;  // calls with pieces left to take
    int idle = 0;                  // helpers parked (or just started)
};

// Never destroyed: parked helpers wait on it until the process ends.
HelperPool& helperPool() {
    static HelperPool* pool = new HelperPool();
    return *pool;
}

}  // namespace

void runPieces(int count, const std::function<void(int)>& piece) {
    if (count <= 0) return;
    if (count == 1) {
        piece(0);
        return;
    }
    helperPool().run(count, piece);
}

}  // namespace korvane
