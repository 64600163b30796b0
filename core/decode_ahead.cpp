#include "core/decode_ahead.h"

#include <algorithm>
#include <cstring>

#include "lib/fatal.h"

namespace setup {

namespace {

struct Running {
  std::mutex lock;
  std::vector<DecodeAhead*> decoders;
};

Running& Live() {
  static Running running;
  return running;
}

void Register(DecodeAhead* d) {
  static std::once_flag cleanup;
  // The 8-bit fatal path runs these clean-ups; the engine's other exits call StopDecodeAhead.
  std::call_once(cleanup, [] { vk::AddFatalCleanup(&StopDecodeAhead); });
  std::lock_guard<std::mutex> guard(Live().lock);
  Live().decoders.push_back(d);
}

void Unregister(DecodeAhead* d) {
  std::lock_guard<std::mutex> guard(Live().lock);
  auto& all = Live().decoders;
  all.erase(std::remove(all.begin(), all.end(), d), all.end());
}

}  // namespace

size_t DecodeLanes(unsigned processors, bool compressed) {
  return compressed && processors >= 2 ? kMaxDecodeLanes : 1;
}

bool DecodeAhead::SerialSource::read(uint64_t offset, void* dst, size_t n) const {
  std::lock_guard<std::mutex> guard(lock_);
  return inner_->read(offset, dst, n);
}

DecodeAhead::DecodeAhead(const ByteSource& archive, const vk::Blowfish* cipher, bool compressed, size_t lanes)
    : source_(archive), size_(archive.size()) {
  start(cipher, compressed, lanes);
}

DecodeAhead::DecodeAhead(const uint8_t* archive, size_t size, const vk::Blowfish* cipher, bool compressed,
                         size_t lanes)
    : owned_(std::make_unique<MemorySource>(archive, size)), source_(*owned_), size_(size) {
  start(cipher, compressed, lanes);
}

void DecodeAhead::start(const vk::Blowfish* cipher, bool compressed, size_t lanes) {
  lanes = std::clamp<size_t>(lanes, 1, kMaxDecodeLanes);
  for (size_t i = 0; i < lanes; ++i)
    lanes_.push_back(std::make_unique<Lane>(source_, cipher, compressed, kDecodeAheadSlots / lanes));
  Register(this);
  for (size_t i = 0; i < lanes; ++i) lanes_[i]->worker = std::thread([this, i] { run(i); });
}

DecodeAhead::~DecodeAhead() {
  // Off the list first: StopDecodeAhead holds the list while it stops, so the two never join at once.
  Unregister(this);
  stop();
}

void DecodeAhead::stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  for (auto& lane : lanes_) lane->freed.notify_all();
  filled_.notify_all();
  for (auto& lane : lanes_)
    if (lane->worker.joinable() && lane->worker.get_id() != std::this_thread::get_id()) lane->worker.join();
}

DecodeAhead::Slot* DecodeAhead::acquire(Lane& lane) {
  std::unique_lock<std::mutex> guard(lock_);
  lane.freed.wait(guard, [&] { return stopping_ || lane.count < lane.slots.size(); });
  if (stopping_) return nullptr;
  // The slot at the tail is not published, so the caller does not touch it.
  Slot& s = lane.slots[lane.tail];
  guard.unlock();
  if (s.bytes.size() < kPlainPiece) s.bytes.resize(kPlainPiece);
  return &s;
}

void DecodeAhead::publish(Lane& lane) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    lane.tail = (lane.tail + 1) % lane.slots.size();
    ++lane.count;
  }
  filled_.notify_one();
}

void DecodeAhead::run(size_t index) {
  Lane& lane = *lanes_[index];
  ChunkReader& reader = lane.reader;
  try {
    uint64_t at = 0;  // where chunk k starts
    for (size_t k = 0;; ++k) {
      if (k % lanes_.size() != index) {
        // Another lane's chunk: only its head, to know where the next one starts. When it is
        // damaged, that lane says so and nothing behind it is read.
        uint64_t length = 0;
        uint32_t sum = 0;
        if (at == size_ || ReadChunkHead(source_, at, length, sum) != kOk) break;
        at += 8 + length;
        continue;
      }
      Slot* s = acquire(lane);
      if (!s) break;
      if (at == size_) {
        *s = Slot{Slot::Kind::End, std::move(s->bytes), 0, kOk, size_, false};
        publish(lane);
        break;
      }
      if (const int err = reader.openAt(at)) {
        *s = Slot{Slot::Kind::Error, std::move(s->bytes), 0, err, at, false};
        publish(lane);
        break;
      }
      bool failed = false;
      while (reader.chunkOpen()) {
        if (!s && !(s = acquire(lane))) {
          failed = true;
          break;
        }
        size_t got = 0;
        const int err = reader.readCurrent(s->bytes.data(), kPlainPiece, got);
        if (!err && got == 0) continue;  // the chunk ended with this step
        s->kind = err ? Slot::Kind::Error : Slot::Kind::Data;
        s->size = got;
        s->code = err;
        s->chunkEnd = reader.position();
        s->inChunk = reader.chunkOpen();
        publish(lane);
        s = nullptr;
        if ((failed = err != kOk)) break;
      }
      if (failed) break;
      if (!s && !(s = acquire(lane))) break;
      s->kind = Slot::Kind::ChunkDone;
      s->size = 0;
      publish(lane);
      at = reader.position();
    }
  } catch (...) {
    std::lock_guard<std::mutex> guard(lock_);
    lane.thrown = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    lane.done = true;
  }
  filled_.notify_one();
}

const DecodeAhead::Slot* DecodeAhead::front() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    Lane& lane = *lanes_[chunk_ % lanes_.size()];
    filled_.wait(guard, [&] { return lane.count > 0 || lane.done || stopping_; });
    if (stopping_) return nullptr;
    if (lane.count == 0) {
      // The worker failed the way the chunk reader would have failed in the caller's thread.
      if (lane.thrown) std::rethrow_exception(lane.thrown);
      return nullptr;
    }
    const Slot& s = lane.slots[lane.head];
    if (s.kind != Slot::Kind::ChunkDone) return &s;
    lane.head = (lane.head + 1) % lane.slots.size();
    --lane.count;
    lane.freed.notify_one();
    ++chunk_;
  }
}

void DecodeAhead::pop() {
  Lane& lane = *lanes_[chunk_ % lanes_.size()];
  {
    std::lock_guard<std::mutex> guard(lock_);
    lane.head = (lane.head + 1) % lane.slots.size();
    --lane.count;
  }
  taken_ = 0;
  lane.freed.notify_one();
}

size_t DecodeAhead::copy(const Slot& slot, uint8_t* out, size_t room) {
  const size_t n = std::min(room, slot.size - taken_);
  std::memcpy(out, slot.bytes.data() + taken_, n);
  taken_ += n;
  if (taken_ == slot.size) pop();
  return n;
}

int DecodeAhead::read(uint8_t* out, size_t room, size_t& produced) {
  produced = 0;
  if (error_) return error_;
  if (room == 0 || ended_) return kOk;
  const Slot* s = front();
  if (!s) return error_ = kArchiveReadFailed;
  // The chunk reader moves on to a chunk when bytes are asked for, and so does this.
  pos_ = s->chunkEnd;
  switch (s->kind) {
    case Slot::Kind::Error: return error_ = s->code;
    case Slot::Kind::End: ended_ = true; return kOk;
    case Slot::Kind::Data: produced = copy(*s, out, room); return kOk;
    case Slot::Kind::ChunkDone: break;  // front() passes these
  }
  return kOk;
}

int DecodeAhead::readCurrent(uint8_t* out, size_t room, size_t& produced) {
  produced = 0;
  if (error_ || ended_ || room == 0) return error_;
  const Slot* s = front();
  if (!s) return error_ = kArchiveReadFailed;
  // What follows belongs to the current chunk only when it carries the same chunk end (a failed
  // load of the next chunk carries it too, but leaves no chunk open).
  if (s->chunkEnd != pos_) return kOk;
  switch (s->kind) {
    case Slot::Kind::Error: return s->inChunk ? (error_ = s->code) : kOk;
    case Slot::Kind::End: return kOk;
    case Slot::Kind::Data: produced = copy(*s, out, room); return kOk;
    case Slot::Kind::ChunkDone: break;
  }
  return kOk;
}

void StopDecodeAhead() {
  std::lock_guard<std::mutex> guard(Live().lock);
  for (DecodeAhead* d : Live().decoders) d->stop();
}

}  // namespace setup
