// The writing side of the archive, used by the builder and the tests; the engine only reads, and
// this file is not linked into it, so neither is the xz encoder.
#include "core/archive.h"

#include "lib/bytes.h"
#include "lib/checksum.h"
#include "lib/xz.h"

namespace setup {

using vk::AppendLe32;

ArchiveWriter::ArchiveWriter(ArchiveWriterOptions options, Output output)
    : options_(options), output_(std::move(output)) {
  // A chunk size of 0 would give put() no room to fill, so it would loop without ever progressing.
  if (options_.chunkSize == 0) options_.chunkSize = 1;
  // A cipher without a key is dropped, so emit() stores payloads unenciphered.
  if (options_.cipher && !options_.cipher->hasKey()) options_.cipher = nullptr;
}

bool ArchiveWriter::put(const uint8_t* data, size_t size) {
  while (size && !failed_) {
    // The room left in the current chunk decides how much is copied. With 4 MiB chunks, 3 MiB
    // buffered and a 2 MiB write, 1 MiB fills and flushes the chunk, and the other 1 MiB starts
    // the next one.
    const size_t room = options_.chunkSize - plain_.size();
    const size_t piece = size < room ? size : room;
    plain_.insert(plain_.end(), data, data + piece);
    data += piece;
    size -= piece;
    // Once set, failed_ makes every later put(), beginItem() and finish() refuse.
    if (plain_.size() == options_.chunkSize && !flush()) failed_ = true;
  }
  return !failed_;
}

bool ArchiveWriter::flush() {
  if (plain_.empty()) return true;
  if (options_.compress && options_.compressor) {
    Bytes chunk;
    chunk.reserve(options_.chunkSize);
    // The swap hands the plain bytes to the compressor and leaves plain_ with the freshly reserved
    // empty buffer.
    chunk.swap(plain_);
    return options_.compressor->push(std::move(chunk), [this](Bytes& payload) { return emit(payload); });
  }
  Bytes payload;
  if (options_.compress) {
    if (!vk::XzEncodeChunk(plain_.data(), plain_.size(), payload, options_.xzPreset, options_.check)) return false;
  } else {
    payload.swap(plain_);
  }
  plain_.clear();
  return emit(payload);
}

// Enciphering, framing and the running checksum follow the chunk order, whoever compressed it.
bool ArchiveWriter::emit(Bytes& payload) {
  if (options_.cipher) payload = options_.cipher->Encipher(payload.data(), payload.size());
  // The reader rejects a length below 1, and the length field is an i32.
  if (payload.empty() || payload.size() > 0x7FFFFFFFu) return false;
  // The eight extra bytes are the frame's length and checksum head.
  if (stored_ + 8 + payload.size() > 0x7FFFFFFFu) return false;  // the archive size is an i32
  Bytes frame;
  AppendLe32(frame, uint32_t(payload.size()));
  AppendLe32(frame, vk::checksum(payload.data(), payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  // The archive checksum and size cover whole frames, heads included, in the order emit() receives
  // them.
  total_.add(frame.data(), frame.size());
  stored_ += frame.size();
  if (output_) return output_(frame.data(), frame.size());
  collected_.insert(collected_.end(), frame.begin(), frame.end());
  return true;
}

bool ArchiveWriter::beginItem(const ArchiveEntry& entry, int64_t size) {
  if (failed_ || inItem_ || size < 0 || size > kMaxItemSize) return false;
  Bytes record;
  if (entry.name.empty() || !EncodeEntryRecord(entry, record)) return false;
  const uint32_t length = RecordLength(record.size(), size);
  if (length == 0) return false;
  Bytes head;
  AppendLe32(head, length);
  if (!put(head.data(), head.size()) || !put(record.data(), record.size())) return false;
  sizes_.push_back(static_cast<int32_t>(size));
  // The data checksum is reset so that it covers only this item's bytes.
  item_ = RunningChecksum();
  left_ = size;
  inItem_ = true;
  return true;
}

bool ArchiveWriter::write(const uint8_t* data, size_t size) {
  // Writing outside an item, or past its declared size, poisons the writer for good.
  if (!inItem_ || int64_t(size) > left_) return failed_ = true, false;
  item_.add(data, size);
  left_ -= int64_t(size);
  return put(data, size);
}

bool ArchiveWriter::endItem() {
  // Ending an item before all its declared bytes have arrived also fails permanently.
  if (!inItem_ || left_ != 0) return failed_ = true, false;
  inItem_ = false;
  Bytes tail;
  AppendLe32(tail, item_.value());
  return put(tail.data(), tail.size());
}

bool ArchiveWriter::addItem(const ArchiveEntry& entry, const uint8_t* data, size_t size) {
  return beginItem(entry, int64_t(size)) && write(data, size) && endItem();
}

bool ArchiveWriter::finish() {
  if (failed_ || inItem_) return false;
  // The partial last chunk is flushed first, so the compressor holds every chunk before drain()
  // hands back the remaining payloads in order.
  if (!flush()) failed_ = true;
  if (!failed_ && options_.compress && options_.compressor &&
      !options_.compressor->drain([this](Bytes& payload) { return emit(payload); }))
    failed_ = true;
  return !failed_;
}

}  // namespace setup
