/*
 * Tests the xz wrappers of lib/xz.h against data built here: reproducible noise from a seeded
 * generator, repetitive text, and this program's own machine code. Encoding must give the same
 * bytes every time and decode back to its input. The x86 branch filter must be kept in chunks only
 * where it shrinks them, and joined streams must decode as one. Damage, an output cap, a
 * dictionary above the memory limit, or a progress callback that asks to stop must each make the
 * decode fail and leave the output empty. The incremental XzDecoder is fed pieces of several sizes
 * and must match the one-call result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <lzma.h>

#include "lib/xz.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The same seed gives the same bytes, so a failure repeats from run to run.
Bytes Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// Repeats one 15-character phrase, which gives highly compressible input of any length.
Bytes Text(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t("installer data "[i % 15]);
  return b;
}

Bytes Encode(const Bytes& plain, vk::XzCheck check = vk::XzCheck::Crc64) {
  Bytes out;
  EXPECT_TRUE(vk::XzEncode(plain.data(), plain.size(), out, 6, check));
  return out;
}

TEST(Xz, RoundTripsAndEncodesDeterministically) {
  for (auto check : {vk::XzCheck::Crc32, vk::XzCheck::Crc64}) {
    // The empty input checks that a stream holding no data still round-trips.
    for (const Bytes& plain : {Bytes(), Text(5), Text(300000), Noise(70000, 1)}) {
      const Bytes packed = Encode(plain, check);
      EXPECT_EQ(packed, Encode(plain, check));
      // The output starts non-empty, so the test also shows that XzDecode replaces the old
      // contents rather than appending to them.
      Bytes out{9, 9};
      // SIZE_MAX as the cap lets the output grow without limit.
      ASSERT_TRUE(vk::XzDecode(packed.data(), packed.size(), out, SIZE_MAX)) << plain.size();
      EXPECT_EQ(out, plain);
    }
  }
}

// Chunks: machine code (this test program's own) gets the x86 filter and comes out smaller than
// without it, text does not and comes out no larger; both decode to what went in, with a
// dictionary no larger than the chunk.
TEST(Xz, ChunksTakeTheBranchFilterWhereItPaysOff) {
  std::ifstream self("/proc/self/exe", std::ios::binary);
  Bytes code((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  // At most 1 MiB of the executable is used, and the assert makes sure enough remains to measure a
  // gain.
  code.resize(std::min<size_t>(code.size(), 1 << 20));
  ASSERT_GT(code.size(), 100000u);
  struct Case {
    const char* name;
    Bytes plain;
    bool smaller;
  } const cases[] = {{"code", code, true}, {"text", Text(300000), false}, {"noise", Noise(70000, 3), false}};
  for (const Case& c : cases) {
    Bytes chunk, plain, back;
    ASSERT_TRUE(vk::XzEncodeChunk(c.plain.data(), c.plain.size(), chunk, 6, vk::XzCheck::Crc64)) << c.name;
    ASSERT_TRUE(vk::XzEncode(c.plain.data(), c.plain.size(), plain, 6)) << c.name;
    // Smaller here means by more than 2 percent: if the plain stream is 500000 bytes, the chunk
    // must stay under 490000.
    if (c.smaller)
      EXPECT_LT(chunk.size() * 100, plain.size() * 98) << c.name;
    else
      EXPECT_LE(chunk.size(), plain.size()) << c.name;
    // The cap equals the input size, so an exact fit must pass.
    ASSERT_TRUE(vk::XzDecode(chunk.data(), chunk.size(), back, c.plain.size())) << c.name;
    EXPECT_TRUE(back == c.plain) << c.name;
    Bytes again;
    // Encoding a second time shows that the filter choice gives the same bytes each time.
    ASSERT_TRUE(vk::XzEncodeChunk(c.plain.data(), c.plain.size(), again, 6, vk::XzCheck::Crc64));
    EXPECT_TRUE(again == chunk) << c.name << ": not the same bytes twice";
  }
}

TEST(Xz, ConcatenatedStreamsDecodeToTheJoinedData) {
  const Bytes a = Text(40000), b = Noise(30000, 2);
  Bytes packed = Encode(a);
  const Bytes second = Encode(b, vk::XzCheck::Crc32);
  // The second stream uses another check type, so the decoder must read each stream's header on
  // its own.
  packed.insert(packed.end(), second.begin(), second.end());
  Bytes out;
  ASSERT_TRUE(vk::XzDecode(packed.data(), packed.size(), out, SIZE_MAX));
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  EXPECT_EQ(out, joined);
}

TEST(Xz, DamagedInputFailsAndLeavesNoOutput) {
  const Bytes packed = Encode(Noise(50000, 3));
  Bytes flipped = packed;
  // A single bit flipped halfway through the stream must be caught.
  flipped[flipped.size() / 2] ^= 0x40;
  Bytes trailing = packed;
  trailing.insert(trailing.end(), {'x', 'y', 'z', '!'});
  struct Case {
    const char* name;
    Bytes input;
  };
  const Case cases[] = {
      {"truncated", Bytes(packed.begin(), packed.end() - 10)},
      {"only the first half", Bytes(packed.begin(), packed.begin() + packed.size() / 2)},
      {"garbage", Noise(1000, 4)},
      {"a flipped byte", flipped},
      {"garbage after the stream", trailing},
      {"empty", Bytes()},
  };
  for (const auto& c : cases) {
    // The output starts holding a byte, so each case also shows that a failure clears it.
    Bytes out{1};
    EXPECT_FALSE(vk::XzDecode(c.input.data(), c.input.size(), out, SIZE_MAX)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

// Many copies of one small stream: a little input that unpacks to a great deal.
Bytes Expanding(size_t streamSize, size_t copies) {
  // Zeros pack into very few bytes per stream; the test copies an 8 MiB stream 8 times, giving 64
  // MiB from under 20000 bytes.
  const Bytes one = Encode(Bytes(streamSize));
  Bytes packed;
  for (size_t i = 0; i < copies; ++i) packed.insert(packed.end(), one.begin(), one.end());
  return packed;
}

TEST(Xz, OutputAboveTheCapFailsWithoutGrowingPastIt) {
  const Bytes plain = Text(100000);
  const Bytes packed = Encode(plain);
  Bytes out;
  EXPECT_TRUE(vk::XzDecode(packed.data(), packed.size(), out, plain.size()));
  EXPECT_EQ(out, plain);
  // A cap one byte under the true size is enough to fail, and the output then holds nothing.
  EXPECT_FALSE(vk::XzDecode(packed.data(), packed.size(), out, plain.size() - 1));
  EXPECT_TRUE(out.empty());

  // 64 MiB from a few kilobytes, against a cap of 1 MiB.
  const Bytes bomb = Expanding(size_t(8) << 20, 8);
  ASSERT_LT(bomb.size(), 20000u);
  Bytes small;
  EXPECT_FALSE(vk::XzDecode(bomb.data(), bomb.size(), small, size_t(1) << 20));
  EXPECT_TRUE(small.empty());
  // The capacity check shows the decoder stopped growing its buffer near the cap instead of
  // filling it further first.
  EXPECT_LE(small.capacity(), (size_t(1) << 20) + 1);
}

// The stream with the dictionary its block header names set to (2 | (code & 1)) << (code / 2 + 11)
// bytes, the header's check mended, so only the decoder's memory limit can refuse it.
Bytes WithDictionaryCode(Bytes stream, uint8_t code) {
  // Offset 12 is the end of the fixed-size xz stream header, where the first block header starts.
  const size_t block = 12;  // behind the stream header
  // The first header byte counts 4-byte units less one, so a byte of 2 means a 12-byte header,
  // whose last 4 bytes hold its CRC32.
  const size_t headerSize = (size_t(stream[block]) + 1) * 4;
  const uint8_t flags = stream[block + 1];
  size_t at = block + 2;
  // The sizes are variable-length numbers whose bytes set the top bit while more bytes follow.
  const auto skipNumber = [&] { while (stream[at++] & 0x80) {} };
  if (flags & 0x40) skipNumber();  // compressed size
  if (flags & 0x80) skipNumber();  // uncompressed size
  EXPECT_EQ(flags & 3, 0);         // one filter: LZMA2
  // This is filter id 0x21 with a one-byte property; that byte, rewritten next, is the dictionary
  // code.
  EXPECT_EQ(stream[at], 0x21);
  EXPECT_EQ(stream[at + 1], 1);
  stream[at + 2] = code;
  // The CRC covers the header up to its check field and is stored little-endian.
  const uint32_t crc = lzma_crc32(&stream[block], headerSize - 4, 0);
  for (int i = 0; i < 4; ++i) stream[block + headerSize - 4 + i] = uint8_t(crc >> (8 * i));
  return stream;
}

TEST(Xz, AStreamAskingForMoreMemoryThanTheLimitFails) {
  const Bytes plain = Text(5000);
  const Bytes packed = Encode(plain);
  struct Row {
    uint8_t code;
    bool decodes;
  };
  // 16 MiB, 64 MiB (the largest the builder writes), 1 GiB, 4 GiB - 1.
  for (const Row& row : {Row{24, true}, Row{28, true}, Row{36, false}, Row{40, false}}) {
    // For example, code 24 gives (2 | 0) << (12 + 11) = 16 MiB and code 36 gives 2 << 29 = 1 GiB;
    // only the last two rows exceed the decoder's limit.
    const Bytes stream = WithDictionaryCode(packed, row.code);
    Bytes out;
    EXPECT_EQ(vk::XzDecode(stream.data(), stream.size(), out, SIZE_MAX), row.decodes) << int(row.code);
    if (row.decodes) {
      EXPECT_EQ(out, plain);
    }
  }
}

TEST(Xz, ProgressIsRateLimitedAndCanStopTheDecode) {
  const Bytes plain = Noise(400000, 5);
  const Bytes packed = Encode(plain);
  uint64_t now = 1000;
  // Each read of the clock moves it forward 70 ms, so time passes only when the decoder looks at
  // it.
  const vk::MillisecondClock clock = [&] { return now += 70; };

  std::vector<uint64_t> times;
  uint64_t lastIn = 0, lastBits = 0;
  Bytes out;
  ASSERT_TRUE(vk::XzDecode(packed.data(), packed.size(), out, SIZE_MAX,
                           [&](uint64_t in, uint64_t total, uint64_t bits) {
                             EXPECT_EQ(total, packed.size());
                             EXPECT_LE(in, total);
                             EXPECT_GE(in, lastIn);
                             EXPECT_GE(bits, lastBits);
                             EXPECT_EQ(bits % 8, 0u);
                             lastIn = in, lastBits = bits;
                             times.push_back(now);
                             // Returning false lets the decode go on.
                             return false;
                           },
                           clock));
  EXPECT_EQ(out, plain);
  ASSERT_GE(times.size(), 3u);
  // With 70 ms ticks, a gap of at least 201 ms means at least three clock reads, or 210 ms,
  // between two calls.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 201u);

  int calls = 0;
  // The callback returns true on its second call, which stops the decode: XzDecode then fails and
  // empties the output.
  EXPECT_FALSE(vk::XzDecode(packed.data(), packed.size(), out, SIZE_MAX, [&](uint64_t, uint64_t, uint64_t) { return ++calls == 2; },
                            clock));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(out.empty());
}

TEST(XzDecoder, DecodesPieceByPieceIntoTheSink) {
  const Bytes a = Noise(150000, 6), b = Text(200000);
  Bytes packed = Encode(a);
  const Bytes second = Encode(b);
  packed.insert(packed.end(), second.begin(), second.end());
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());

  // Pieces of one byte, an odd size, 16 KiB and the whole input show that the result does not
  // depend on how the input is split.
  for (size_t step : {size_t(1), size_t(777), size_t(16384), packed.size()}) {
    vk::XzDecoder decoder;
    Bytes out;
    size_t largest = 0;
    auto sink = [&](const uint8_t* p, size_t n) {
      largest = std::max(largest, n);
      out.insert(out.end(), p, p + n);
    };
    vk::XzDecoder::Status status = vk::XzDecoder::Status::More;
    for (size_t pos = 0; pos < packed.size(); pos += step) {
      const size_t n = std::min(step, packed.size() - pos);
      // The last flag is set only with the final piece, and every feed before it must answer More.
      status = decoder.feed(packed.data() + pos, n, pos + n == packed.size(), sink);
      if (pos + n < packed.size()) {
        ASSERT_EQ(status, vk::XzDecoder::Status::More) << step;
      }
    }
    EXPECT_EQ(status, vk::XzDecoder::Status::End) << step;
    EXPECT_EQ(out, joined) << step;
    // No sink call may hand over more than outputPiece bytes at once.
    EXPECT_LE(largest, vk::XzDecoder::outputPiece);
    EXPECT_EQ(decoder.totalOut(), joined.size());
  }
}

TEST(XzDecoder, TruncatedOrDamagedStreamEndsInError) {
  const Bytes packed = Encode(Text(100000));
  vk::XzDecoder decoder;
  // Without the last flag, a cut stream just waits for more; an empty final feed then reports the
  // truncation as Error.
  EXPECT_EQ(decoder.feed(packed.data(), packed.size() - 1, false, {}), vk::XzDecoder::Status::More);
  EXPECT_EQ(decoder.feed(nullptr, 0, true, {}), vk::XzDecoder::Status::Error);

  // reset clears the failed state, so the same decoder can start a new stream.
  decoder.reset();
  const Bytes garbage = Noise(5000, 7);
  EXPECT_EQ(decoder.feed(garbage.data(), garbage.size(), true, {}), vk::XzDecoder::Status::Error);

  // Usable again after reset.
  decoder.reset();
  EXPECT_EQ(decoder.feed(packed.data(), packed.size(), true, {}), vk::XzDecoder::Status::End);
}

}  // namespace
