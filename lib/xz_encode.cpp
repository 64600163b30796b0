// Encoding, apart from the decoder: the engine only decodes, and linking the encoder with it
// would bring liblzma's encoders and match finders into every installer.
#include <lzma.h>

#include "lib/xz.h"

namespace vk {

namespace {

lzma_check CheckOf(XzCheck check) { return check == XzCheck::Crc32 ? LZMA_CHECK_CRC32 : LZMA_CHECK_CRC64; }

// The stream of the filter chain, or false.
bool EncodeWith(const uint8_t* data, size_t size, std::vector<uint8_t>& out, const lzma_options_lzma& lzma, bool x86,
                XzCheck check) {
  lzma_options_lzma options = lzma;
  lzma_filter filters[3];
  size_t n = 0;
  if (x86) filters[n++] = {LZMA_FILTER_X86, nullptr};
  filters[n++] = {LZMA_FILTER_LZMA2, &options};
  filters[n] = {LZMA_VLI_UNKNOWN, nullptr};
  out.assign(lzma_stream_buffer_bound(size), 0);
  size_t written = 0;
  if (lzma_stream_buffer_encode(filters, CheckOf(check), nullptr, data, size, out.data(), &written, out.size()) !=
      LZMA_OK) {
    out.clear();
    return false;
  }
  out.resize(written);
  return true;
}

constexpr size_t kFilterTrial = 256 * 1024;  // bytes of the chunk's start that decide the filter

}  // namespace

bool XzEncodeChunk(const void* data, size_t size, std::vector<uint8_t>& out, uint32_t preset, XzCheck check) {
  lzma_options_lzma lzma;
  if (lzma_lzma_preset(&lzma, preset)) return false;
  uint32_t dictionary = LZMA_DICT_SIZE_MIN;
  while (dictionary < size && dictionary < lzma.dict_size) dictionary <<= 1;
  lzma.dict_size = dictionary;

  // The filter pays off on machine code and costs a little elsewhere; a quick encoding of the
  // start with and without it tells which this chunk is.
  const auto* bytes = static_cast<const uint8_t*>(data);
  const size_t trial = size < kFilterTrial ? size : kFilterTrial;
  lzma_options_lzma quick;
  lzma_lzma_preset(&quick, 1);
  std::vector<uint8_t> plain, filtered;
  const bool x86 = EncodeWith(bytes, trial, plain, quick, false, check) &&
                   EncodeWith(bytes, trial, filtered, quick, true, check) && filtered.size() * 100 < plain.size() * 99;
  return EncodeWith(bytes, size, out, lzma, x86, check);
}

bool XzEncode(const void* data, size_t size, std::vector<uint8_t>& out, uint32_t preset, XzCheck check) {
  out.assign(lzma_stream_buffer_bound(size), 0);
  size_t written = 0;
  const lzma_ret ret = lzma_easy_buffer_encode(preset, check == XzCheck::Crc32 ? LZMA_CHECK_CRC32 : LZMA_CHECK_CRC64,
                                               nullptr, static_cast<const uint8_t*>(data), size, out.data(),
                                               &written, out.size());
  if (ret != LZMA_OK) {
    out.clear();
    return false;
  }
  out.resize(written);
  return true;
}

uint64_t XzEncoderMemory(uint32_t preset) {
  const uint64_t bytes = lzma_easy_encoder_memusage(preset);
  return bytes == UINT64_MAX ? 0 : bytes;
}

}  // namespace vk
