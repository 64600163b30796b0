/*
 * Encodes and decodes archive entry records, and reads an archive as a stream of items.
 * ChunkReader splits the archive into chunks, each with an 8-byte head holding a length and a
 * checksum. It checks each payload, optionally deciphers it, and xz-decodes it when compressed.
 * ArchiveReader cuts the resulting plain stream into items, using item sizes given from outside.
 * Each item is a 4-byte length, the record fields, the data, and a 4-byte checksum of the data.
 * Callers alternate nextEntry and readData once per size, then call finish.
 */
#include "core/archive.h"

#include <algorithm>
#include <cstring>

#include "lib/bytes.h"

namespace setup {

namespace {

using vk::AppendLe32;
using vk::Le32;
using RecordCursor = vk::ByteCursor;

// Zero-terminated text. A text with an embedded zero is refused because the decoder would stop
// reading it there.
bool PutText8(Bytes& out, const vk::String& s) {
  if (s.find('\0') != vk::String::npos) return false;
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
  return true;
}

// Each character is written as two bytes, low byte first, followed by a two-byte zero terminator.
// A zero character is refused for the same reason as in PutText8.
bool PutText16(Bytes& out, const vk::Streng& s) {
  for (char16_t c : s) {
    if (c == 0) return false;
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return true;
}

}  // namespace

// Field order must match DecodeEntryRecord exactly. On failure out may hold a partial record. The
// result is false also when the record grows beyond kMaxRecordLength.
bool EncodeEntryRecord(const ArchiveEntry& e, Bytes& out) {
  out.clear();
  if (!PutText8(out, e.name)) return false;
  AppendLe32(out, uint32_t(e.kind));
  AppendLe32(out, e.flags);
  AppendLe32(out, uint32_t(e.attributes));
  for (int32_t t : e.time) AppendLe32(out, uint32_t(t));
  if (!PutText8(out, e.textA)) return false;
  // Whether textB is present depends on the entry itself. The decoder asks hasTextB at the same
  // point, after the same fields are filled.
  if (e.hasTextB() && !PutText16(out, e.textB)) return false;
  if (!PutText8(out, e.textC) || !PutText16(out, e.destination) || !PutText8(out, e.textD)) return false;
  if (IsKind(e.kind, EntryKind::MsiPackageFile)) AppendLe32(out, uint32_t(e.msiUiLevel));
  return out.size() <= kMaxRecordLength;
}

// e is reset first, so fields absent from the record keep their defaults. Every failure to read a
// field returns kCorruptEntry.
int DecodeEntryRecord(const uint8_t* record, size_t size, ArchiveEntry& e) {
  e = ArchiveEntry{};
  RecordCursor c{record, size};
  int32_t kind = 0;
  if (!c.text8(e.name) || !c.i32(kind) || !c.u32(e.flags) || !c.i32(e.attributes)) return kCorruptEntry;
  e.kind = kind;
  for (int32_t& t : e.time)
    if (!c.i32(t)) return kCorruptEntry;
  if (!c.text8(e.textA)) return kCorruptEntry;
  if (e.hasTextB() && !c.text16(e.textB)) return kCorruptEntry;
  if (!c.text8(e.textC) || !c.text16(e.destination) || !c.text8(e.textD)) return kCorruptEntry;
  if (IsKind(e.kind, EntryKind::MsiPackageFile) && !c.i32(e.msiUiLevel)) return kCorruptEntry;
  // The builder writes exactly these fields; anything more means the record is not what it claims.
  if (c.pos != size) return kCorruptEntry;
  if (e.name.empty()) return kEmptyItemName;
  return kOk;
}

// The stored length counts the fields, the data and the 4-byte data checksum, but not the length
// field itself. For example, 100 bytes of fields and 1000 of data give 1104. A negative data size,
// or a length beyond 32 bits, gives 0.
uint32_t RecordLength(size_t fieldsSize, int64_t dataSize) {
  const uint64_t length = uint64_t(fieldsSize) + uint64_t(dataSize) + 4;
  return dataSize < 0 || length > 0xFFFFFFFFu ? 0 : uint32_t(length);
}

// sum_ only ever sees the stream in whole groups of four bytes, with at most three bytes held in
// carry_. For example, adding 6 bytes and then 2 sums 4, carries 2, then completes and sums the
// carried group.
void RunningChecksum::add(const uint8_t* data, size_t size) {
  if (carried_) {
    while (carried_ < 4 && size) {
      carry_[carried_++] = *data++;
      --size;
    }
    if (carried_ < 4) return;
    sum_.add(carry_, 4);
    carried_ = 0;
  }
  const size_t whole = size / 4 * 4;
  if (whole) sum_.add(data, whole);
  // carried_ is zero here, and at most three bytes are left to carry.
  for (size_t i = whole; i < size; ++i) carry_[carried_++] = data[i];
}

// The carried tail is added to a copy, so add can still continue afterwards.
uint32_t RunningChecksum::value() const {
  vk::Checksum c = sum_;
  c.add(carry_, carried_);
  return c.value();
}

// Consumed bytes are dropped before appending, so bytes_ always starts at unread data after an
// append.
void ByteQueue::append(const uint8_t* data, size_t size) {
  if (head_) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(head_));
    head_ = 0;
  }
  bytes_.insert(bytes_.end(), data, data + size);
}

// n is clamped to what is queued. A fully consumed queue is emptied and restarted.
void ByteQueue::consume(size_t n) {
  head_ += n < size() ? n : size();
  if (head_ == bytes_.size()) {
    bytes_.clear();
    head_ = 0;
  }
}

int ReadChunkHead(const ByteSource& source, uint64_t position, uint64_t& length, uint32_t& checksum) {
  // left is how far the source runs past position, and zero when position is beyond its end.
  const uint64_t left = position <= source.size() ? source.size() - position : 0;
  // A partial chunk head cannot be a chunk.
  if (left < 8) return kChunkTooLong;
  uint8_t head[8];
  if (!source.read(position, head, 8)) return kArchiveReadFailed;
  const int32_t stored = static_cast<int32_t>(Le32(head));
  checksum = Le32(head + 4);
  // The length is read as signed, so zero or a value with the top bit set is refused as a length.
  if (stored <= 0) return kChunkLength;
  // For example, a 100-byte source read at position 90 leaves room for a payload of at most 2
  // bytes.
  if (uint64_t(stored) > left - 8) return kChunkTooLong;
  length = uint64_t(stored);
  return kOk;
}

// Validates the chunk at pos_ and makes it current. Every path that returns kOk leaves pos_ at the
// next chunk and the decoder reset, so each chunk decodes independently.
int ChunkReader::load() {
  uint64_t length = 0;
  uint32_t sum = 0;
  if (int err = ReadChunkHead(*source_, pos_, length, sum)) return err;
  payloadStart_ = pos_ + 8;
  payloadLength_ = length;
  payloadRead_ = 0;
  left_ = 0;

  if (cipher_) {
    input_.resize(size_t(length));
    if (!source_->read(payloadStart_, input_.data(), input_.size())) return kArchiveReadFailed;
    // The checksum covers the enciphered bytes. Deciphering works in place and may change the
    // size.
    if (vk::checksum(input_.data(), input_.size()) != sum) return kChunkChecksum;
    cipher_->Decipher(input_);
    if (input_.empty()) return kChunkUndecodable;
    payloadRead_ = payloadLength_;
    next_ = input_.data();
    left_ = input_.size();
  } else {
    // The whole payload is read once only to check its checksum, before any of it is handed out.
    // payloadRead_ then goes back to 0, so readCurrent reads it from the source again.
    RunningChecksum check;
    while (payloadRead_ < payloadLength_) {
      if (!refill()) return kArchiveReadFailed;
      check.add(next_, left_);
    }
    if (check.value() != sum) return kChunkChecksum;
    payloadRead_ = 0;
    left_ = 0;
  }
  pos_ = payloadStart_ + payloadLength_;
  decoder_.reset();
  loaded_ = true;
  return kOk;
}

bool ChunkReader::refill() {
  // n is at most one piece, and less for the last part of the payload.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(payloadLength_ - payloadRead_, kChunkInputPiece));
  if (input_.size() < n) input_.resize(kChunkInputPiece);
  if (!source_->read(payloadStart_ + payloadRead_, input_.data(), n)) return false;
  payloadRead_ += n;
  next_ = input_.data();
  left_ = n;
  return true;
}

// Output is taken from the current chunk only. produced is 0 when no chunk is loaded. loaded_
// turns false once the chunk is used up, so read moves on to the next chunk.
int ChunkReader::readCurrent(uint8_t* out, size_t room, size_t& produced) {
  produced = 0;
  if (!loaded_) return kOk;
  if (!compressed_) {
    while (produced < room) {
      if (left_ == 0) {
        if (payloadRead_ == payloadLength_) break;
        if (!refill()) return kArchiveReadFailed;
      }
      const size_t n = std::min(left_, room - produced);
      std::memcpy(out + produced, next_, n);
      next_ += n;
      left_ -= n;
      produced += n;
    }
    if (left_ == 0 && payloadRead_ == payloadLength_) loaded_ = false;
    return kOk;
  }
  // Decoder steps until some output comes or the chunk's streams end.
  while (produced == 0) {
    // The decoder is told the input is final once the whole payload has been read.
    if (left_ == 0 && payloadRead_ < payloadLength_ && !refill()) return kArchiveReadFailed;
    const vk::XzDecoder::Status status =
        decoder_.step(next_, left_, payloadRead_ == payloadLength_, out, room, produced);
    // What the decoder gave before it found the damage is handed out first and the error with the
    // next call (the decoder keeps it), so the bytes before an error never depend on how much
    // room each call had.
    if (status == vk::XzDecoder::Status::Error) return produced ? kOk : kChunkUndecodable;
    if (status == vk::XzDecoder::Status::End) {
      loaded_ = false;
      break;
    }
  }
  return kOk;
}

// Loads chunks until some output comes. produced is 0 with kOk only at the end of the archive or
// when room is 0.
int ChunkReader::read(uint8_t* out, size_t room, size_t& produced) {
  produced = 0;
  while (produced == 0 && room != 0) {
    if (!loaded_) {
      if (pos_ == size_) return kOk;
      if (int err = load()) return err;
    }
    if (int err = readCurrent(out, room, produced)) return err;
  }
  return kOk;
}

ArchiveReader::ArchiveReader(const uint8_t* archive, size_t size, std::vector<int32_t> itemSizes,
                             const vk::Blowfish* cipher, bool compressed)
    : chunks_(std::make_unique<ChunkReader>(archive, size, cipher, compressed)), sizes_(std::move(itemSizes)) {}

ArchiveReader::ArchiveReader(const ByteSource& archive, std::vector<int32_t> itemSizes, const vk::Blowfish* cipher,
                             bool compressed)
    : chunks_(std::make_unique<ChunkReader>(archive, cipher, compressed)), sizes_(std::move(itemSizes)) {}

// Takes an already-built plain stream instead of reading chunks itself.
ArchiveReader::ArchiveReader(std::unique_ptr<PlainSource> chunks, std::vector<int32_t> itemSizes)
    : chunks_(std::move(chunks)), sizes_(std::move(itemSizes)) {}

ArchiveReader::~ArchiveReader() = default;

// Reads until the queue holds at least need bytes.
int ArchiveReader::fill(size_t need) {
  if (piece_.empty()) piece_.resize(kPlainPiece);
  while (queue_.size() < need) {
    // No more than the record still lacks, so that the queue never holds much beyond it.
    const size_t lack = need - queue_.size();
    size_t got = 0;
    if (int err = chunks_->read(piece_.data(), lack < piece_.size() ? lack : piece_.size(), got)) return err;
    // Running out of chunks before need is reached means the archive ends inside an item.
    if (got == 0) return kCorruptEntry;  // the archive ends inside an item
    queue_.append(piece_.data(), got);
  }
  return kOk;
}

int ArchiveReader::nextEntry(ArchiveEntry& entry, int32_t& dataSize) {
  dataSize = 0;
  // Each item's entry must be followed by its readData before the next nextEntry. No more entries
  // are read than there are sizes.
  if (inItem_ || index_ >= sizes_.size()) return kCorruptEntry;
  const int32_t size = sizes_[index_];
  if (size < 0) return kItemSizeNegative;
  if (size > kMaxItemSize) return kItemSizeTooLarge;
  if (int err = fill(4)) return err;
  // The length covers the fields, the data and its checksum: what is left for the fields must be
  // a plausible record.
  const uint64_t length = Le32(queue_.data());
  // For example, size 1000 with length 1104 leaves 100 bytes of fields. Then 104 bytes are filled:
  // the length field and the record.
  if (length < uint64_t(size) + 4) return kCorruptEntry;
  const uint64_t fields = length - uint64_t(size) - 4;
  if (fields > kMaxRecordLength) return kCorruptEntry;
  if (int err = fill(4 + size_t(fields))) return err;
  // Decoding happens before anything is consumed, so a failed record leaves the queue untouched.
  const int err = DecodeEntryRecord(queue_.data() + 4, size_t(fields), entry);
  if (err) return err;
  // Whatever the queue still holds after the record is the start of the item's data.
  queue_.consume(4 + size_t(fields));
  dataSize_ = dataSize = size;
  inItem_ = true;
  return kOk;
}

// An empty sink skips the data, but the checksum is still checked. The item counts as read and
// inItem_ is cleared even when the checksum does not match.
int ArchiveReader::readData(const Sink& sink) {
  if (!inItem_) return kCorruptEntry;
  if (piece_.empty()) piece_.resize(kPlainPiece);
  RunningChecksum sum;
  size_t left = size_t(dataSize_);
  const auto take = [&](const uint8_t* data, size_t n) {
    sum.add(data, n);
    if (sink) sink(data, n);
    left -= n;
  };
  // What the record's read left in the queue first, then straight from the chunks.
  if (queue_.size()) {
    const size_t n = queue_.size() < left ? queue_.size() : left;
    take(queue_.data(), n);
    queue_.consume(n);
  }
  while (left) {
    size_t got = 0;
    if (int err = chunks_->read(piece_.data(), left < piece_.size() ? left : piece_.size(), got)) return err;
    if (got == 0) return kCorruptEntry;
    take(piece_.data(), got);
  }
  // The 4-byte data checksum follows the data in the stream.
  if (int err = fill(4)) return err;
  const uint32_t stored = Le32(queue_.data());
  queue_.consume(4);
  inItem_ = false;
  ++index_;
  return stored == sum.value() ? kOk : kItemChecksum;
}

// Succeeds only when every item has been read and nothing follows the last one: no chunk left, no
// queued bytes, and no further output from the current chunk.
int ArchiveReader::finish() {
  if (inItem_ || index_ != sizes_.size()) return kCorruptEntry;
  if (chunks_->remaining()) return kArchiveLeftOver;
  if (queue_.size()) return kQueueLeftOver;
  // The last chunk must end where the last item does.
  uint8_t probe[16];
  size_t got = 0;
  if (int err = chunks_->readCurrent(probe, sizeof probe, got)) return err;
  return got ? kQueueLeftOver : kOk;
}

}  // namespace setup
