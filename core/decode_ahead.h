#pragma once
// Decoding the archive's chunks on worker threads while the caller writes the items.
//
// Chunk k is decoded by lane k % lanes, each lane a thread with its own chunk reader and its own
// ring of slots; a lane stops when its ring is full, so no more than kDecodeAheadSlots x
// kPlainPiece plain bytes wait, whatever the archive or item size, and each lane holds one
// decoder. The chunks are independent xz streams, so lanes decode them at once; the caller takes
// the rings in chunk order and sees the same bytes, positions and errors as from one ChunkReader:
// an error is a slot of its own behind the bytes decoded before it, and it reaches the caller
// only when the caller asks for a byte beyond them.
//
// Every path out of the process must stop the workers first (StopDecodeAhead): a thread killed by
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

constexpr size_t kDecodeAheadSlots = 128;  // with 64 KiB pieces: 8 MiB ahead at most, over all lanes
constexpr size_t kMaxDecodeLanes = 2;     // each lane holds a decoder (up to its dictionary's size)

// The lanes worth running: two where there is a second processor for them and the chunks are
// compressed (stored chunks only want copying).
size_t DecodeLanes(unsigned processors, bool compressed);

class DecodeAhead : public PlainSource {
public:
  // archive must outlive this; its reads are serialised, so a file source may seek.
  DecodeAhead(const ByteSource& archive, const vk::Blowfish* cipher, bool compressed, size_t lanes = 1);
  DecodeAhead(const uint8_t* archive, size_t size, const vk::Blowfish* cipher, bool compressed, size_t lanes = 1);
  ~DecodeAhead() override;
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  int read(uint8_t* out, size_t room, size_t& produced) override;
  int readCurrent(uint8_t* out, size_t room, size_t& produced) override;
  uint64_t remaining() const override { return size_ - pos_; }

  // Ends the workers and waits for them; reads afterwards fail with kArchiveReadFailed.
  void stop();

private:
  struct Slot {
    enum class Kind { Data, ChunkDone, End, Error } kind = Kind::Data;
    Bytes bytes;
    size_t size = 0;
    int code = 0;
    uint64_t chunkEnd = 0;  // stored position behind the chunk the slot belongs to
    bool inChunk = false;   // an error of the loaded chunk, not of loading it
  };
  // One at a time through the archive's source.
  class SerialSource : public ByteSource {
  public:
    explicit SerialSource(const ByteSource& inner) : inner_(&inner) {}
    uint64_t size() const override { return inner_->size(); }
    bool read(uint64_t offset, void* dst, size_t n) const override;

  private:
    const ByteSource* inner_;
    mutable std::mutex lock_;
  };
  struct Lane {
    Lane(const ByteSource& source, const vk::Blowfish* cipher, bool compressed, size_t slots)
        : reader(source, cipher, compressed), slots(slots) {}
    ChunkReader reader;
    std::vector<Slot> slots;
    size_t head = 0, tail = 0, count = 0;  // published slots, from head on
    bool done = false;                     // the worker has returned
    std::exception_ptr thrown;
    std::condition_variable freed;
    std::thread worker;
  };

  void start(const vk::Blowfish* cipher, bool compressed, size_t lanes);
  void run(size_t lane);
  Slot* acquire(Lane& lane);  // the slot at the lane's tail once free; null when stopping
  void publish(Lane& lane);
  const Slot* front();        // null once stopped with nothing left
  void pop();
  size_t copy(const Slot& slot, uint8_t* out, size_t room);

  std::unique_ptr<MemorySource> owned_;
  SerialSource source_;
  const uint64_t size_;
  std::vector<std::unique_ptr<Lane>> lanes_;

  std::mutex lock_;
  std::condition_variable filled_;
  bool stopping_ = false;

  // The caller's side.
  size_t chunk_ = 0;  // the chunk whose lane is read (fewer than 2^28: each takes 9 bytes at least)
  size_t taken_ = 0;
  uint64_t pos_ = 0;
  int error_ = 0;
  bool ended_ = false;
};

// Stops every running decoder thread. For the process's exit paths; safe to call at any time.
void StopDecodeAhead();

}  // namespace setup
