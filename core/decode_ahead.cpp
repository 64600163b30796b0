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

DecodeAhead::DecodeAhead(std::unique_ptr<ChunkReader> chunks)
    : chunks_(std::move(chunks)), size_(chunks_->remaining()), slots_(kDecodeAheadSlots) {
  Register(this);
  worker_ = std::thread([this] { run(); });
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
  freed_.notify_all();
  filled_.notify_all();
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void DecodeAhead::run() {
  try {
    for (;;) {
      {
        std::unique_lock<std::mutex> guard(lock_);
        freed_.wait(guard, [this] { return stopping_ || count_ < slots_.size(); });
        if (stopping_) break;
      }
      // The slot at tail_ is not published, so the caller does not touch it.
      Slot& s = slots_[tail_];
      if (s.bytes.size() < kPlainPiece) s.bytes.resize(kPlainPiece);
      size_t got = 0;
      const int err = chunks_->read(s.bytes.data(), kPlainPiece, got);
      s.size = got;
      s.code = err;
      s.chunkEnd = chunks_->position();
      s.inChunk = chunks_->chunkOpen();
      s.kind = err ? Slot::Kind::Error : got ? Slot::Kind::Data : Slot::Kind::End;
      {
        std::lock_guard<std::mutex> guard(lock_);
        tail_ = (tail_ + 1) % slots_.size();
        ++count_;
      }
      filled_.notify_one();
      if (s.kind != Slot::Kind::Data) break;
    }
  } catch (...) {
    std::lock_guard<std::mutex> guard(lock_);
    thrown_ = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    done_ = true;
  }
  filled_.notify_one();
}

const DecodeAhead::Slot* DecodeAhead::front() {
  std::unique_lock<std::mutex> guard(lock_);
  filled_.wait(guard, [this] { return count_ > 0 || done_ || stopping_; });
  if (count_ > 0 && !stopping_) return &slots_[head_];
  // The worker failed the way the chunk reader would have failed in the caller's thread.
  if (thrown_ && !stopping_) std::rethrow_exception(thrown_);
  return nullptr;
}

void DecodeAhead::pop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  taken_ = 0;
  freed_.notify_one();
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
  }
  return kOk;
}

void StopDecodeAhead() {
  std::lock_guard<std::mutex> guard(Live().lock);
  for (DecodeAhead* d : Live().decoders) d->stop();
}

}  // namespace setup
