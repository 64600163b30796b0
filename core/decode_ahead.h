#pragma once
// Decoding the archive's chunks on a worker thread while the caller writes the items.
//
// The worker reads plain pieces through a ChunkReader into a fixed ring of slots and stops when
// the ring is full, so no more than kDecodeAheadSlots x kPlainPiece plain bytes wait, whatever
// the archive or item size. The caller sees the same bytes, positions and errors as from the
// ChunkReader itself: an error is a slot of its own behind the bytes decoded before it, and it
// reaches the caller only when the caller asks for a byte beyond them.
//
// Every path out of the process must stop the worker first (StopDecodeAhead): a thread killed by
// ExitProcess in the middle of an allocation can leave the heap locked for the exit code.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/archive.h"

namespace setup {

constexpr size_t kDecodeAheadSlots = 64;  // with 64 KiB pieces: 4 MiB ahead at most

class DecodeAhead : public PlainSource {
public:
  explicit DecodeAhead(std::unique_ptr<ChunkReader> chunks);
  ~DecodeAhead() override;
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  int read(uint8_t* out, size_t room, size_t& produced) override;
  int readCurrent(uint8_t* out, size_t room, size_t& produced) override;
  uint64_t remaining() const override { return size_ - pos_; }

  // Ends the worker and waits for it; reads afterwards fail with kArchiveReadFailed.
  void stop();

private:
  struct Slot {
    enum class Kind { Data, End, Error } kind = Kind::Data;
    Bytes bytes;
    size_t size = 0;
    int code = 0;
    uint64_t chunkEnd = 0;  // stored position behind the chunk the slot belongs to
    bool inChunk = false;   // an error of the loaded chunk, not of loading the next one
  };

  void run();
  const Slot* front();  // null once stopped with nothing left
  void pop();
  size_t copy(const Slot& slot, uint8_t* out, size_t room);

  std::unique_ptr<ChunkReader> chunks_;
  const uint64_t size_;
  std::vector<Slot> slots_;

  std::mutex lock_;
  std::condition_variable filled_, freed_;
  size_t count_ = 0;  // published slots, from head_ on
  bool stopping_ = false;
  bool done_ = false;  // the worker has returned
  std::exception_ptr thrown_;

  size_t head_ = 0;  // the caller's side
  size_t taken_ = 0;
  uint64_t pos_ = 0;
  int error_ = 0;
  bool ended_ = false;

  size_t tail_ = 0;  // the worker's side
  std::thread worker_;
};

// Stops every running decoder thread. For the process's exit paths; safe to call at any time.
void StopDecodeAhead();

}  // namespace setup
