// The builder's half of the container that needs the xz encoder, apart from the reading side
// that the engine links.
#include "core/container.h"

#include "lib/checksum.h"
#include "lib/xz.h"

namespace setup {

bool PackSettings(SetupHeader& header, const vk::Blowfish& cipher, const Bytes& plain, Bytes& packed,
                  uint32_t xzPreset) {
  if (plain.size() > kMaxSettingsSize) return false;
  header.blockChecksum = vk::checksum(plain.data(), plain.size());
  Bytes compressed;
  if (!vk::XzEncode(plain.data(), plain.size(), compressed, xzPreset)) return false;
  if (header.enciphered()) {
    if (!cipher.hasKey()) return false;
    packed = cipher.Encipher(compressed.data(), compressed.size());
  } else {
    vk::XorScramble(compressed.data(), compressed.size(), header.blockChecksum);
    packed = std::move(compressed);
  }
  return packed.size() >= 1 && packed.size() <= size_t(kMaxBlockSize);
}

}  // namespace setup
