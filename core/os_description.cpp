/*
 * Builds the operating-system description text from an OsFacts record, with no system calls of its
 * own. DescribeOperatingSystem assembles it in a fixed order. First comes an optional emulator and
 * "Windows " prefix, then the version name that VersionName picks from the platform, version
 * numbers, product type, suite mask and metric flags. After that it appends the GetProductInfo
 * edition from kEditions and " x64", then the service pack and the release id. The flags select a
 * short form or leave out editions or the service pack, and trailing white space is trimmed last.
 */
#include "core/os_description.h"

#include "lib/format.h"

namespace setup {

namespace {

// One row of the edition table: a GetProductInfo type and the text appended after the version
// name, each text starting with its own space so that it can be appended directly.
struct Edition {
  uint32_t type;
  const char* text;
};

// OsEditionName searches this linearly, so unlisted types, including the gaps in the numbering,
// add nothing; some texts repeat, such as " Enterprise" for 4 and 10.
constexpr Edition kEditions[] = {
    {1, " Ultimate"},
    {2, " Home Basic"},
    {3, " Home Premium"},
    {4, " Enterprise"},
    {5, " Home Basic N"},
    {6, " Business"},
    {7, " Server Standard"},
    {8, " Datacenter"},
    {9, " Small Business Server"},
    {10, " Enterprise"},
    {11, " Starter"},
    {12, " Datacenter (core)"},
    {13, " Server Standard (core)"},
    {14, " Enterprise (core)"},
    {15, " Enterprise for Itanium"},
    {16, " Business N"},
    {17, " Web Server"},
    {18, " Cluster Server"},
    {20, " Storage Server Express"},
    {21, " Storage Server Standard"},
    {22, " Storage Server Workgroup"},
    {23, " Storage Server Enterprise"},
    {24, " for Windows Essential Server Solutions"},
    {25, " Small Business Server Premium"},
    {26, " Home Premium N"},
    {27, " Enterprise N"},
    {28, " Ultimate N"},
    {29, " Web Server (core)"},
    {30, " Essential Business Server Management Server"},
    {31, " Essential Business Server Security Server"},
    {32, " Essential Business Server Messaging Server"},
    {33, " Server Foundation"},
    {35, " for Windows Essential Server Solutions (without Hyper-V)"},
    {36, " Server Standard (without Hyper-V)"},
    {37, " Server Datacenter (without Hyper-V)"},
    {38, " Server Enterprise (without Hyper-V)"},
    {39, " Server Datacenter (without Hyper-V) (core)"},
    {40, " Server Standard (without Hyper-V) (core)"},
    {41, " Server Enterprise (without Hyper-V) (core)"},
    {42, " Hyper-V Server"},
    {43, " Storage Server Express (core)"},
    {44, " Storage Server Standard (core)"},
    {45, " Storage Server Workgroup (core)"},
    {46, " Storage Server Enterprise (core)"},
    {47, " Starter N"},
    {48, " Professional"},
    {49, " Professional N"},
    {56, " MultiPoint Server"},
    {57, " MultiPoint Server (core)"},
    {63, " Small Business Server Premium (core)"},
    {64, " Cluster Server (without Hyper-V)"},
};

// The GetProductInfo type that turns a 6.1 system into Home Server 2011 instead of 7 or Server
// 2008 R2.
constexpr uint32_t kHomeServer2011 = 0x22;

// Version name and, unless edition details are left out, the suite and metric words.
vk::String VersionName(const OsFacts& f, bool shortForm, bool editions) {
  // Tests one suite-mask bit; the callers below pass only OsSuite values.
  const auto suite = [&](uint32_t bit) { return (f.suiteMask & bit) != 0; };
  vk::String s;
  // Win32s and 9x names are complete here and return at once; only NT falls through to the version
  // tables, and an unknown platform gives an empty name, leaving only the prefix and later parts
  // in the description.
  switch (f.platform) {
    case kPlatformWin32s:
      return vk::Format("%d.%d", f.major, f.minor);
    case kPlatformWindows9x:
      // Only major 4 is named: minor below 10 is 95, below 90 is 98, otherwise ME. Example: 4.10
      // build 2222 with editions gives "98 SE".
      if (f.major != 4) return vk::Format("9x %d.%d", f.major, f.minor);
      if (f.minor < 10) {
        s = "95";
        if (editions && f.build == 1111) s += " OSR2";
      } else if (f.minor < 90) {
        s = "98";
        if (editions && f.build == 2222) s += " SE";
      } else {
        s = "ME";
      }
      return s;
    case kPlatformNT:
      break;
    default:
      return {};
  }

  const bool workstation = f.isWorkstation();
  // Edition words are tested in the order written, so a 5.0 workstation is "2000 Professional"
  // whatever its suite bits.
  if (f.major == 5) {
    switch (f.minor) {
      case 0:
        s = "2000";
        if (editions) {
          if (workstation) s += " Professional";
          else if (suite(kSuiteEnterprise)) s += " Advanced Server";
          else if (suite(kSuiteDatacenter)) s += " Datacenter Server";
          else s += " Server";
        }
        return s;
      case 1:
        s = "XP";
        if (editions) {
          s += suite(kSuitePersonal) ? " Home" : " Professional";
          if (suite(kSuiteEmbeddedNT)) s += " Embedded";
          if (f.mediaCenter) s += " Media Center";
          if (f.starter) s += " Starter";
          if (f.tabletPc) s += " Tablet PC";
        }
        return s;
      case 2:
        // 5.2 is shared by three products: the Home Server suite bit is checked first and wins,
        // then a 64-bit workstation, otherwise the server name. Example: a server with the
        // Enterprise bit and serverR2 gives "Server 2003 R2 Enterprise" in the long form and "2003
        // Enterprise" without it.
        if (suite(kSuiteHomeServer)) return shortForm ? "XP" : "Home Server";
        if (workstation && f.is64Bit()) return editions ? "XP Professional" : "XP";
        if (shortForm) {
          s = "2003";
        } else {
          s = suite(kSuiteStorageServer) ? "Storage Server 2003" : "Server 2003";
          if (f.serverR2) s += " R2";
        }
        if (editions) {
          if (suite(kSuiteEnterprise)) s += " Enterprise";
          if (suite(kSuiteDatacenter)) s += " Datacenter";
          if (suite(kSuiteBlade)) s += " Web";
          if (suite(kSuiteComputeServer)) s += " Compute Cluster";
        }
        return s;
      default:
        return vk::Format("NT 5.%d", f.minor);
    }
  }

  if (f.major == 6) {
    // The suite words of 6.0 and 6.1 servers stand only where GetProductInfo names no edition.
    const auto serverSuites = [&](vk::String name) {
      if (editions && f.productInfo == 0) {
        if (suite(kSuiteDatacenter)) name += " Datacenter";
        if (suite(kSuiteEnterprise)) name += " Enterprise";
      }
      return name;
    };
    // 6.0 and 6.1 servers both become "2008" in the short form, so only the long form tells them
    // apart.
    switch (f.minor) {
      case 0:
        if (workstation) {
          s = "Vista";
          if (editions && f.productInfo == 0 && suite(kSuitePersonal)) s += " Home";
          return s;
        }
        return serverSuites(shortForm ? "2008" : "Server 2008");
      case 1:
        // Checked before the workstation test so that the Home Server 2011 type decides the name
        // whatever the product type.
        if (f.productInfo == kHomeServer2011) return shortForm ? "7" : "Home Server 2011";
        if (workstation) return "7";
        return serverSuites(shortForm ? "2008" : "Server 2008 R2");
      case 2:
        if (workstation) return "8";
        return shortForm ? "2012" : "Server 2012";
      case 3:
        if (workstation) return "8.1";
        return shortForm ? "2012" : "Server 2012 R2";
      case 4:
        return shortForm ? "10" : "10 alpha";
      default:
        return shortForm ? vk::String("NT6") : vk::Format("NT 6.%d", f.minor);
    }
  }

  if (f.major == 10) {
    // All these versions report major 10, so the build number alone separates the names: a
    // workstation below build 21996 is "10", else "11"; a server below 17733 is 2016, up to 20297
    // inclusive 2019, above that 2022.
    if (workstation) return f.build < 21996 ? "10" : "11";
    if (f.build < 17733) return shortForm ? "2016" : "Server 2016";
    if (f.build <= 20297) return shortForm ? "2019" : "Server 2019";
    return shortForm ? "2022" : "Server 2022";
  }

  // Any other NT version falls back to its numbers, e.g. 3.51 gives "NT 3.51".
  return vk::Format("NT %d.%d", f.major, f.minor);
}

}  // namespace

const char* OsEditionName(uint32_t productInfo) {
  for (const Edition& e : kEditions)
    if (e.type == productInfo) return e.text;
  return "";
}

vk::String DescribeOperatingSystem(const OsFacts& facts, uint32_t flags) {
  // The short form turns editions off whatever kOsNoEdition says: flags 4 gives no editions, while
  // flags 1 keeps editions and drops only the service pack.
  const bool shortForm = (flags & kOsShort) != 0;
  const bool editions = !shortForm && !(flags & kOsNoEdition);

  vk::String text;
  if (!shortForm) {
    // Under an emulator its version text is quoted before "Windows ", which still follows.
    if (!facts.emulatorVersion.empty()) text += "WINE " + facts.emulatorVersion + " reporting as ";
    text += "Windows ";
  }
  text += VersionName(facts, shortForm, editions);

  if (editions) {
    // Edition names come from GetProductInfo, so they are appended only for major 6 and later; "
    // x64" follows the native processor architecture, not this process.
    if (facts.major > 5) text += OsEditionName(facts.productInfo);
    if (facts.is64Bit()) text += " x64";
  }

  if (!shortForm) {
    if (!(flags & kOsNoServicePack) && !facts.servicePack.empty()) {
      // A service-pack text that already begins with a space gets no second one.
      if (facts.servicePack[0] != ' ') text += ' ';
      text += facts.servicePack;
    }
    // Only 10.0 workstations get the release id, which includes builds that VersionName names
    // "11".
    if (facts.platform == kPlatformNT && facts.major == 10 && facts.minor == 0 &&
        facts.isWorkstation() && !facts.releaseId.empty()) {
      text += ' ';
      text += facts.releaseId;
    }
  }

  // Trailing spaces, tabs and line ends are cut, so an empty name or a service-pack text with
  // trailing blanks leaves no dangling separator.
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                     text[end - 1] == '\n'))
    --end;
  text.resize(end);
  return text;
}

}  // namespace setup
