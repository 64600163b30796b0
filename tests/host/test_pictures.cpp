// The wizard's default pictures: the bitmaps in the source tree are what their drawing program
// makes, and they are bitmaps the system loads as they are (uncompressed, bottom-up, with the
// sizes and depths the pages expect), small enough to carry in every installer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
unsigned U16(const std::string& b, size_t at) { return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8; }

struct PictureRow {
  const char* file;
  int32_t width, height;
  unsigned bits;
};

const PictureRow kPictures[] = {
    {"side-picture.bmp", 86, 172, 4},
    {"header-band.bmp", 280, 26, 4},
    {"button-accept.bmp", 10, 10, 32},
    {"button-cancel.bmp", 10, 10, 32},
    {"button-folder.bmp", 10, 10, 32},
};

TEST(Pictures, SourceTreeHoldsWhatTheProgramDraws) {
  const fs::path out = fs::temp_directory_path() / ("brimstead-pictures-" + std::to_string(::getpid()));
  fs::create_directories(out);
  const std::string command = std::string("\"") + BRIMSTEAD_DRAW_PICTURES + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const PictureRow& row : kPictures) {
    SCOPED_TRACE(row.file);
    const std::string drawn = Read(out / row.file);
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn == Read(fs::path(BRIMSTEAD_PICTURES_DIR) / row.file))
        << "the bitmap differs from the program's output: run draw_pictures ui/pictures";
  }
  fs::remove_all(out);
}

TEST(Pictures, PlainBitmapsOfTheExpectedShape) {
  for (const PictureRow& row : kPictures) {
    SCOPED_TRACE(row.file);
    const std::string b = Read(fs::path(BRIMSTEAD_PICTURES_DIR) / row.file);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 14), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(int32_t(U32(b, 18)), row.width);
    EXPECT_EQ(int32_t(U32(b, 22)), row.height);  // positive: bottom-up
    EXPECT_EQ(U16(b, 28), row.bits);
    EXPECT_EQ(U32(b, 30), 0u);  // BI_RGB
    const size_t stride = (size_t(row.width) * row.bits + 31) / 32 * 4;
    EXPECT_EQ(U32(b, 10) + stride * row.height, b.size());
    EXPECT_LE(b.size(), 8u * 1024);
  }
}

}  // namespace
