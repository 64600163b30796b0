// Encoding, apart from the decoder: the engine only decodes, and linking the encoder with it
// would bring liblzma's encoders and match finders into every installer.
#include <lzma.h>

#include "lib/xz.h"

namespace vk {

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
