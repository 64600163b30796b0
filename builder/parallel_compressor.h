#pragma once
// Chunks of the archive compressed on several threads at once. Each chunk is its own xz stream
// and the encoder gives the same bytes for the same chunk on any thread, so the archive is the
// same as a one-thread build's.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/archive.h"

namespace builder {

class ParallelCompressor : public setup::ChunkCompressor {
public:
  // threads >= 1. At most inFlight chunks (at least threads + 1) are held at a time, plain or
  // compressed, so memory stays bounded whatever the archive's size.
  ParallelCompressor(unsigned threads, uint32_t preset, vk::XzCheck check, size_t inFlight = 0);
  ~ParallelCompressor() override;

  bool push(setup::Bytes plain, const Ready& ready) override;
  bool drain(const Ready& ready) override;

  size_t peakInFlight() const { return peak_; }

private:
  struct Chunk {
    setup::Bytes plain;
    setup::Bytes payload;
    bool started = false;
    bool done = false;
    bool ok = false;
  };

  void work();
  // Hands the oldest chunk to ready once it is done; waits for it when wait is set.
  bool takeFront(const Ready& ready, bool wait, bool& took);

  const uint32_t preset_;
  const vk::XzCheck check_;
  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable workReady_;  // a chunk waits to be compressed, or stop
  std::condition_variable chunkDone_;
  std::deque<std::shared_ptr<Chunk>> order_;  // every chunk held, oldest first
  size_t next_ = 0;                           // index in order_ of the first chunk not yet started
  size_t peak_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// The number of compression threads for this machine: one per core, fewer when the encoders of
// the preset, each with the chunks it holds, would not fit in half the memory.
unsigned DefaultCompressionThreads(uint32_t preset, size_t chunkSize);

}  // namespace builder
