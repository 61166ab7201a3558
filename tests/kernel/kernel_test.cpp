// The kernel stand-in: the Windows calls plugins make, with the failure
// results Windows gives for bad handles and missing things.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "zelkwin32/control.h"

namespace {

// Calls the Windows functions for memory, registry, libraries and bitmaps and checks return values
// together with GetLastError. The zelkwin32 functions let a test look inside, such as at lock
// counts and open keys, or arrange conditions such as a failing allocation. Those settings and
// counters outlive a single test, so tests clear or reset what they changed and compare the count
// of live handles with its starting value. Each GetLastError check has to come straight after the
// call it concerns, before another call can replace the code.
TEST(GlobalMemory, ZeroFilledMoveableBlocksCountTheirLocks) {
  const size_t before = zelkwin32::LiveGlobalHandles();
  HGLOBAL block = GlobalAlloc(GHND, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 64u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(GlobalLock(block), bytes) << "a live block does not move";
  EXPECT_EQ(zelkwin32::GlobalLockCount(block), 2);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Two locks need two unlocks: the first leaves a count of 1 and returns TRUE, the second reaches
  // 0 and returns FALSE. Since FALSE also signals failure, the error code tells the two apart.
  EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), DWORD(NO_ERROR)) << "FALSE with no error: now unlocked";
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(zelkwin32::LiveGlobalHandles(), before);
}

TEST(GlobalMemory, BadHandlesGiveTheFailureResults) {
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
  GlobalFree(freed);
  // Covers a handle that was once valid, one that never came from GlobalAlloc, and null.
  for (HGLOBAL bad : {freed, reinterpret_cast<HGLOBAL>(0x1234), HGLOBAL(nullptr)}) {
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GlobalSize(bad), 0u);
  }
  EXPECT_EQ(GlobalFree(freed), freed) << "a failed free hands the handle back";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(zelkwin32::GlobalLockCount(freed), -1);
}

TEST(GlobalMemory, AllocationsCanBeMadeToFail) {
  // The forced failure is used up by one call, so the same request succeeds right afterwards.
  zelkwin32::FailNextGlobalAllocs(1);
  EXPECT_EQ(GlobalAlloc(GHND, 4), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  HGLOBAL fine = GlobalAlloc(GHND, 4);
  EXPECT_NE(fine, nullptr);
  GlobalFree(fine);
  zelkwin32::SetGlobalAllocLimit(1000);
  EXPECT_EQ(GlobalAlloc(GHND, 1001), nullptr);
  // Raises the shared limit to 2^30 bytes again, so later tests are not refused for asking for
  // more than 1000.
  zelkwin32::SetGlobalAllocLimit(size_t(1) << 30);
}

TEST(Registry, ReadsWhatATestSet) {
  zelkwin32::ClearRegistry();
  zelkwin32::SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Example\\Tool", "Path",
                               "C:\\Tools\\x.dll");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\example\\tool", 0, KEY_READ, &key),
            ERROR_SUCCESS)
      << "key names are case-insensitive";
  char text[64];
  DWORD size = sizeof text, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "path", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_STREQ(text, "C:\\Tools\\x.dll");
  EXPECT_EQ(size, DWORD(std::strlen(text) + 1));
  // The value needs 15 bytes with its terminator, so a 3-byte buffer must be reported as too small
  // and not filled with a cut-off string.
  DWORD tiny = 3;
  EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &tiny),
            ERROR_MORE_DATA);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nowhere", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  // The failed open must not leave a key counted, and the second close must not disturb the count.
  EXPECT_EQ(zelkwin32::OpenRegistryKeys(), 0u);
  zelkwin32::ClearRegistry();
}

TEST(Libraries, LoadsByWindowsPathAndFindsItsExport) {
  std::string path = std::string(ZELK_PLUGIN_DIR) + "/geomtypes.so";
  // Turns the build's path into Windows form, so loading succeeds only if backslashes are accepted
  // as separators.
  for (char& c : path)
    if (c == '/') c = '\\';
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "ZELKPluginMain"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "NotThere"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetModuleHandleA("GEOMTYPES.SO"), module);
  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(module, name, sizeof name), 0u);
  EXPECT_NE(std::string(name).find("geomtypes.so"), std::string::npos);
  // One load is balanced by one free, after which looking the module up by name must find nothing.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleA("geomtypes.so"), nullptr);
  EXPECT_EQ(LoadLibraryA("no-such-library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
}

TEST(Libraries, BareNamesSearchTheProgramFolderThenTheSystemDirectory) {
  // The program folder does not exist, so the library can be found only by going on to the system
  // directory.
  zelkwin32::SetExecutablePath("/nonexistent/bin/host.exe");
  zelkwin32::SetSystemDirectory(ZELK_PLUGIN_DIR);
  char directory[MAX_PATH];
  EXPECT_EQ(GetSystemDirectoryA(directory, sizeof directory), std::strlen(ZELK_PLUGIN_DIR));
  EXPECT_STREQ(directory, ZELK_PLUGIN_DIR);
  // On success the length excludes the terminator, but the size asked for when the buffer is too
  // small includes it.
  EXPECT_EQ(GetSystemDirectoryA(directory, 2), std::strlen(ZELK_PLUGIN_DIR) + 1)
      << "too small: the size needed";
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  EXPECT_STREQ(program, "/nonexistent/bin/host.exe");
  HMODULE module = LoadLibraryA("geomtypes.so");
  EXPECT_NE(module, nullptr) << "found in the system directory";
  if (module != nullptr) FreeLibrary(module);
  // Empties both process-wide paths so that later library lookups do not depend on this test.
  zelkwin32::SetExecutablePath("");
  zelkwin32::SetSystemDirectory("");
}

TEST(Bitmaps, DibSectionsDescribeThemselvesThroughGetObject) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 3;
  // A negative height asks for top-down rows; the size is still two rows.
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION section{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), int(sizeof section));
  // With 4-byte pointers and handles the parts add up to 24 + 40 + 12 + 4 + 4 = 84.
  EXPECT_EQ(sizeof section, 84u);
  EXPECT_EQ(section.dsBm.bmBits, bits);
  // Three 24-bit pixels take 9 bytes, rounded up to a multiple of 4 as DIB rows require; two such
  // rows make the image size of 24.
  EXPECT_EQ(section.dsBm.bmWidthBytes, 12);
  EXPECT_EQ(section.dsBmih.biSizeImage, 24u);
  EXPECT_EQ(section.dsBmih.biHeight, -2) << "the row order is kept";
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(GetObjectA(bitmap, sizeof section, &section), 0);
  EXPECT_FALSE(DeleteObject(bitmap));
  // 7 is not a bit depth a DIB can have, so creation must fail with a null handle.
  info.bmiHeader.biBitCount = 7;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

}  // namespace
