// The installer file's own icon and version information as Windows reads them (ExtractIconExW,
// GetFileVersionInfoW and VerQueryValueW through the resinfo tool), on the installer and on the
// uninstaller copy that it writes; with them in place, the installer still passes its checksum
// and installs, and the uninstaller uninstalls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::DriveC;

// Written in binary mode, so the CRLF in app.txt and the icon's bytes reach the file unchanged.
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// Little-endian: 0x1234 is stored as 0x34 then 0x12.
void Put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
// The low half goes first, so 40 becomes 28 00 00 00.
void Put32(std::string& s, unsigned v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// An icon with a 16x16 and a 32x32 image of 32 bits.
std::string IconFile() {
  std::string images[2];
  const unsigned sides[2] = {16, 32};
  for (int i = 0; i < 2; ++i) {
    const unsigned n = sides[i];
    // A 40-byte bitmap header with width n, height 2n (the colour rows plus the mask rows, as icon
    // images store them), 1 plane and 32 bits. The six zero fields that follow fill the header out
    // to 40 bytes.
    Put32(images[i], 40), Put32(images[i], n), Put32(images[i], 2 * n), Put16(images[i], 1), Put16(images[i], 32);
    for (int k = 0; k < 6; ++k) Put32(images[i], 0);
    // n*n pixels of four bytes each, all the same. The first byte differs between the two images.
    for (unsigned k = 0; k < n * n; ++k) images[i] += std::string{char(0x30 * (i + 1)), char(0x60), char(0x20), char(0xFF)};
    // The 1-bit mask: each row is rounded up to 4 bytes, giving 4 bytes for both 16 and 32 pixels,
    // over n rows: 64 bytes for 16x16 and 128 for 32x32. The images total 1128 and 4264 bytes.
    images[i] += std::string((n + 31) / 32 * 4 * n, '\0');
  }
  std::string file;
  // Icon directory header: reserved 0, type 1, image count 2.
  Put16(file, 0), Put16(file, 1), Put16(file, 2);
  // The first image starts after the 6-byte header and two 16-byte entries, at offset 38; the
  // second starts at 38 + 1128 = 1166.
  unsigned offset = 6 + 2 * 16;
  for (int i = 0; i < 2; ++i) {
    // Width and height each fit in one byte, since the sides are 16 and 32, followed by a colour
    // count and a reserved byte, both 0.
    file += std::string{char(sides[i]), char(sides[i]), 0, 0};
    Put16(file, 1), Put16(file, 32), Put32(file, unsigned(images[i].size())), Put32(file, offset);
    offset += unsigned(images[i].size());
  }
  return file + images[0] + images[1];
}

// What resinfo prints about a file, name by name.
std::map<std::string, std::string> ResourceInfo(const fs::path& file) {
  const e2e::Output out = e2e::RunWindowsProgram(e2e::SupportDir() + "/resinfo.exe", {e2e::WindowsPath(file.string())}, false);
  std::map<std::string, std::string> info;
  std::istringstream lines(out.out);
  for (std::string line; std::getline(lines, line);) {
    // resinfo's lines end in CRLF; the \r is dropped so it does not end up in the values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    // The line is split at the first '=', so values may contain '='. Lines without '=' are
    // skipped, and a repeated name keeps its last value.
    if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return info;
}

TEST(InstallerResources, IconAndVersionReachTheInstallerAndItsUninstallerCopy) {
  char name[] = "/tmp/brimstead-res-XXXXXX";
  const fs::path dir = mkdtemp(name);
  WriteFile(dir / "app.txt", "the program\r\n");
  WriteFile(dir / "app.ico", IconFile());
  WriteFile(dir / "project.toml",
            "[product]\nname = \"E2E Resources\"\nversion = \"3.10.2\"\npublisher = \"Brimstead Tests\"\n"
            "icon = \"app.ico\"\nuninstall_folder = \"uninst\"\nuninstaller_file_name = \"remove.exe\"\n"
            "execution_level = \"asInvoker\"\n"
            "[version_info]\ncopyright = \"(c) Brimstead Tests\"\noriginal_filename = \"setup.exe\"\n"
            "[options]\nuninstaller = true\nuninstaller_without_data = true\n"
            "[wizard]\nintegrity = \"checksum\"\n"
            "[[files]]\nsource = \"app.txt\"\n");
  const fs::path exe = dir / "setup.exe";
  ASSERT_EQ("", e2e::BuildInstaller(dir / "project.toml", exe));

  const std::map<std::string, std::string> expected = {
      {"icons", "1"},
      {"large", "32x32"},
      {"small", "16x16"},
      {"fixed", "3.10.2.0 3.10.2.0"},
      {"translation", "040904b0"},
      {"CompanyName", "Brimstead Tests"},
      {"FileDescription", "E2E Resources Setup"},
      {"FileVersion", "3.10.2"},
      {"LegalCopyright", "(c) Brimstead Tests"},
      {"OriginalFilename", "setup.exe"},
      {"ProductName", "E2E Resources"},
      {"ProductVersion", "3.10.2"},
  };
  EXPECT_EQ(ResourceInfo(exe), expected) << "the installer";

  const std::string key = std::string(e2e::kUninstallList) + "E2E Resources";
  // Any leftover entry is removed first, so that QuietUninstallString and the final EntryExists
  // check refer to this install only.
  e2e::Reg({"delete", key, "/f"});
  const fs::path target = DriveC() / "e2e-resources";
  fs::remove_all(target);
  // Integrity mode "checksum": the engine checks its own bytes, resources included, before it installs.
  e2e::Launched install(e2e::ProgramCommandLine(exe.string(), "/silent /d:\"C:\\e2e-resources\""), false);
  ASSERT_EQ(1, install.wait(30000)) << install.output();
  ASSERT_TRUE(fs::exists(target / "app.txt"));

  const fs::path uninstaller = target / "uninst" / "remove.exe";
  ASSERT_TRUE(fs::exists(uninstaller));
  // With uninstaller_without_data the copy must be smaller than the installer, yet it carries the
  // same resources.
  EXPECT_LT(fs::file_size(uninstaller), fs::file_size(exe)) << "the copy leaves the installation data out";
  EXPECT_EQ(ResourceInfo(uninstaller), expected) << "the uninstaller";

  const std::optional<std::string> command = e2e::EntryValue("E2E Resources", "QuietUninstallString");
  ASSERT_TRUE(command);
  e2e::Launched uninstall(*command, false);
  // The uninstaller ends with 0 here, while the installer ends with 1.
  EXPECT_EQ(0, uninstall.wait(30000)) << uninstall.output();
  EXPECT_FALSE(fs::exists(target / "app.txt"));
  EXPECT_FALSE(e2e::EntryExists("E2E Resources"));

  // Repeated after the uninstall, which may already have removed the entry.
  e2e::Reg({"delete", key, "/f"});
  fs::remove_all(target);
  fs::remove_all(dir);
}

}  // namespace
