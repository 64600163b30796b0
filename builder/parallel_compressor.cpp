/*
 * Compresses archive chunks on a pool of worker threads and still hands the results to the caller
 * in the order they were pushed. push appends a chunk to the shared deque under mutex_ and wakes
 * one worker. It then passes every finished chunk at the front to ready, and blocks on the oldest
 * chunk once limit_ chunks are held. Workers take the chunk at next_, compress it with the lock
 * released, and signal chunkDone_. drain must follow the last push to flush the remaining chunks;
 * the destructor stops and joins the workers, and chunks not yet started are then never
 * compressed.
 */
#include "builder/parallel_compressor.h"

#include <algorithm>

#include <unistd.h>

namespace builder {

ParallelCompressor::ParallelCompressor(unsigned threads, uint32_t preset, vk::XzCheck check, size_t inFlight)
    : preset_(preset), check_(check), limit_(std::max<size_t>(inFlight ? inFlight : size_t(threads) * 2, threads + 1)) {
  threads = std::max(1u, threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ParallelCompressor::~ParallelCompressor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  workReady_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ParallelCompressor::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    workReady_.wait(lock, [this] { return stop_ || next_ < order_.size(); });
    // stop_ is tested before taking work, so after the destructor sets it, queued chunks are not
    // started.
    if (stop_) return;
    std::shared_ptr<Chunk> chunk = order_[next_++];
    chunk->started = true;
    // Compression runs without the lock, so other workers and push can proceed meanwhile.
    lock.unlock();
    setup::Bytes payload;
    const bool ok = vk::XzEncodeChunk(chunk->plain.data(), chunk->plain.size(), payload, preset_, check_);
    lock.lock();
    chunk->payload.swap(payload);
    // The plain bytes are freed as soon as the payload exists, so a finished chunk holds only its
    // compressed form.
    setup::Bytes().swap(chunk->plain);
    chunk->ok = ok;
    chunk->done = true;
    chunkDone_.notify_all();
  }
}

bool ParallelCompressor::takeFront(const Ready& ready, bool wait, bool& took) {
  took = false;
  std::shared_ptr<Chunk> front;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (order_.empty()) return true;
    if (wait) chunkDone_.wait(lock, [&] { return order_.front()->done; });
    if (!order_.front()->done) return true;
    front = order_.front();
    order_.pop_front();
    // The front chunk was done, and therefore already started, so next_ is at least 1. Removing
    // the front shifts every index down by one.
    --next_;
  }
  took = true;
  // took is true here, so a failed encode or a false from ready ends the callers' loops through
  // their return false.
  return front->ok && ready(front->payload);
}

bool ParallelCompressor::push(setup::Bytes plain, const Ready& ready) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto chunk = std::make_shared<Chunk>();
    chunk->plain = std::move(plain);
    order_.push_back(std::move(chunk));
    peak_ = std::max(peak_, order_.size());
  }
  workReady_.notify_one();
  // Whatever is finished at the front goes out now; a full pipeline waits for its oldest chunk.
  bool took = true;
  while (took) {
    size_t held = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held = order_.size();
    }
    // This only waits when the pipeline is full. Otherwise takeFront returns took = false at the
    // first unfinished front chunk, and push returns to the caller.
    if (!takeFront(ready, held >= limit_, took)) return false;
  }
  return true;
}

bool ParallelCompressor::drain(const Ready& ready) {
  bool took = true;
  while (took)
    if (!takeFront(ready, true, took)) return false;
  return true;
}

unsigned DefaultCompressionThreads(uint32_t preset, size_t chunkSize) {
  // hardware_concurrency may return 0, so at least one core is assumed.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  const uint64_t encoder = vk::XzEncoderMemory(preset);
  // Without memory figures, or without the encoder's memory for the preset, one thread per core is
  // used.
  if (pages <= 0 || pageSize <= 0 || encoder == 0) return cores;
  // Two chunks in flight per thread, and the packed form of one.
  const uint64_t each = encoder + 3 * uint64_t(chunkSize);
  const uint64_t half = uint64_t(pages) * uint64_t(pageSize) / 2;
  // The result is half of physical memory divided by each thread's share, kept within 1..cores.
  // For example, 4096 MiB of half memory and 1024 MiB per thread give 4 threads, or fewer when
  // there are fewer cores.
  return unsigned(std::clamp<uint64_t>(half / each, 1, cores));
}

}  // namespace builder
